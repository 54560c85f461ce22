/* Questions about objects and patchers: what an object is (a patcher, an object box, a
 * bpatcher), what an object box's object understands, which subpatchers an object holds, and a
 * box's scripting name. */
#ifndef RUX_PATCHER_H
#define RUX_PATCHER_H

#include "rux_types.h"
#include "rux_object.h"

RUX_BEGIN_DECLS

/* 1 when the object's class is "jpatcher" ("newobj", "bpatcher"); 0 otherwise and for null. */
RUX_API long ispatcher(t_object *x);
RUX_API long isnewex(t_object *x);
RUX_API long isbpatcher(t_object *x);
/* What an object box answers "understands" with the selector; 0 for anything else. */
RUX_API long newex_knows(t_object *box, t_symbol *selector);
/* The subpatcher number *index of the object (its "subpatcher" method), or null; *index grows
 * by one when one is answered. Call with *index starting at 0 until it answers null. */
RUX_API void *object_subpatcher(t_object *x, long *index, void *arg);
/* The box's scripting name in *name; -1 for a null box or pointer. */
RUX_API t_rux_err patcher_boxname(t_object *patcher, t_object *box, t_symbol **name);

RUX_END_DECLS

#endif
