/* Global symbols: names that carry a reference-counted binding to one object of one class.
 * Objects that refer to a name are attached to it and hear, through their "notify" method,
 * "globalsymbol_binding" and "globalsymbol_unbinding" with the bound object as data. Names and
 * class names are zero-terminated strings; the empty name is never a global symbol. */
#ifndef RUX_GLOBALSYMBOL_H
#define RUX_GLOBALSYMBOL_H

#include "rux_types.h"

RUX_BEGIN_DECLS

/* Makes the class and the table of global symbols (start-up); safe to call again. */
RUX_API void globalsymbol_init(void);

/* Takes a reference on the name for objects of the class and attaches the referrer. Answers
 * the bound object, or null while none is bound, for the empty name and after a class
 * conflict (posted on the referrer). */
RUX_API void *globalsymbol_reference(t_object *x, const char *name, const char *classname);
/* Gives a reference back and detaches the referrer; the entry goes when nothing refers to it
 * and nothing is bound. */
RUX_API void globalsymbol_dereference(t_object *x, const char *name, const char *classname);
/* Binds the object under the name (the class is the object's class): 0, or -1 for the empty
 * name and a class conflict. `flags` is not used. */
RUX_API t_rux_err globalsymbol_bind(t_object *x, const char *name, long flags);
RUX_API void globalsymbol_unbind(t_object *x, const char *name);
/* object_notify from the name's entry to all its referrers. */
RUX_API void globalsymbol_notify(t_object *x, const char *name, t_symbol *message, void *data);

RUX_END_DECLS

#endif
