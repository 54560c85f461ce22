/* Patchers: what boxes made from the older patcher text ask of the patcher that holds them. */
#ifndef RUX_JPATCHER_H
#define RUX_JPATCHER_H

#include "rux_types.h"
#include "rux_object.h"

RUX_BEGIN_DECLS

/* The font of a box made from the older text: while the text set a default font ("window
 * setfont"), that font (*size cut to a whole number) and 0; otherwise the font the table gives
 * the number, and the number. */
RUX_API long jpatcher_getboxfont(t_object *patcher, short fontnumber, double *size, t_symbol **name);

/* Scripting names. The box under the name in the patcher, else the box a name path leads to:
 * steps parted by ":" ("sub::osc"), "parent" for the patcher above, a leading ":" for a patcher
 * by its global name, "name.N" for voice N of a polyphonic box. A path ending in an attribute of
 * a box that holds no patcher gives that box and the attribute's name in *attrname. Null when
 * nothing is found. The pointers may be null. */
RUX_API t_object *jpatcher_resolvebox(t_object *patcher, t_symbol *name, t_symbol **attrname);
/* The same, also giving the patcher that holds the box (or the patcher a "parent" or global
 * path names). */
RUX_API t_object *jpatcher_resolvebox_ex(t_object *patcher, t_symbol *name, t_symbol **attrname, t_object **holder);
/* The object of the box found: its inner object, else the box. */
RUX_API t_object *jpatcher_resolveobj(t_object *patcher, t_symbol *name, t_symbol **attrname);
/* The patcher a name or path names: a voice, the patcher a box holds, or the patcher of a
 * "parent" or global path. */
RUX_API t_object *jpatcher_resolvepatcher(t_object *patcher, t_symbol *name);
/* A scripting name no box of the patcher has: the name itself when free, else "name[1]",
 * "name[2]" ... */
RUX_API t_symbol *jpatcher_uniqueboxname(t_object *patcher, t_symbol *name);

/* The box of the patcher whose "id" is the symbol, or null. */
RUX_API t_object *jpatcher_getboxbyid(t_object *patcher, t_symbol *id);
/* The patcher that holds this one: the patcher of the box that holds it, else what the object
 * that owns it answers to "parentpatcher"; null for a top-level patcher. */
RUX_API t_object *jpatcher_getparentpatcher(t_object *patcher);
/* The outermost patcher above this one, following parents; the patcher itself when it has no
 * parent. */
RUX_API t_object *jpatcher_gettoppatcher(t_object *patcher);

RUX_END_DECLS

#endif
