/* Preferences: the user's settings of the whole program, kept as attributes of the control
 * object (the thing of the symbol "rux"). Modules define their own preferences and read and
 * write them by name; the saved ones are written to "ruxpreferences.ruxpref" in the preferences
 * folder at quit and read back at the next start.
 *
 * Definition flags: PREFERENCES_FLAG_INVISIBLE (not shown in the Preferences window) and
 * PREFERENCES_FLAG_NOSAVE (not written to the preferences file). Types are given as text:
 * "symbol", "long", "char", "float32", "float64" or "atom". */
#ifndef RUX_PREFERENCES_H
#define RUX_PREFERENCES_H

#include "rux_types.h"
#include "rux_object.h"
#include "rux_dictionary.h"

RUX_BEGIN_DECLS

enum {
    PREFERENCES_FLAG_INVISIBLE = 0x1,
    PREFERENCES_FLAG_NOSAVE = 0x2
};

/* Called after an option preference changed, with the attribute and the new value. */
typedef void (*t_preferences_notifier)(t_object *attr, long value);

/* A preference of the control object: the existing attribute of that name (a placeholder read
 * from the preferences file gets the getter and setter, and the setter is called at once with
 * the value read) or a new one. */
RUX_API t_object *preferences_define(const char *name, const char *type, const char *label, const char *style,
                                     const char *category, long attrflags, t_method get, t_method set,
                                     long flags);
/* A preference of a class (the flags are also the attribute's flags). */
RUX_API t_object *preferences_class_define(t_class *c, const char *name, const char *type, const char *label,
                                           const char *style, const char *category, long ignored, t_method get,
                                           t_method set, long flags);
/* An on/off option of the control object bound to the char variable (its value read from the
 * preferences file is stored there and reported to the notifier at once). */
RUX_API t_object *preferences_defineoption(const char *name, const char *label, const char *category, char *ptr,
                                           t_preferences_notifier notify, long flags);
RUX_API t_object *preferences_class_defineoption(t_class *c, const char *name, const char *label,
                                                 const char *category, char *ptr, t_preferences_notifier notify,
                                                 long flags);

/* Reading and writing by name. The setters answer non-zero and do nothing while the control
 * object does not exist. */
RUX_API t_symbol *preferences_getsym(const char *name);
RUX_API t_rux_err preferences_setsym(const char *name, t_symbol *value);
RUX_API t_atom_long preferences_getlong(const char *name);
RUX_API t_rux_err preferences_setlong(const char *name, t_atom_long value);
RUX_API char preferences_getchar(const char *name);
RUX_API t_rux_err preferences_setchar(const char *name, char value);
RUX_API t_rux_err preferences_getatoms(const char *name, long *argc, t_atom **argv);
RUX_API t_rux_err preferences_setatoms(const char *name, long argc, t_atom *argv);

/* The value stored under the key in the preferences file read at start-up: 0 when found, -1
 * when no file was loaded, else the dictionary's error. */
RUX_API t_rux_err preferences_getatomforkey(t_symbol *key, t_atom *value);

/* A dictionary as a JSON file in the preferences folder, and back: 0, the folder's error, or
 * the file's error. */
RUX_API t_rux_err preferences_writedictionary(t_dictionary *d, const char *filename);
RUX_API t_rux_err preferences_readdictionary(const char *filename, t_dictionary **d);

/* The preferences folder (name: "" for the program's own): 0 with its path id, or -1. */
RUX_API short preferences_path(const char *name, short create, short *path);

RUX_END_DECLS

#endif
