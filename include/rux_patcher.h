/* Patcher queries and traversal: what an object is (a patcher, an object box, a bpatcher),
 * whether an object box's object understands a message, the subpatchers an object holds, and a
 * function run over every patcher of every open window. */
#ifndef RUX_PATCHER_H
#define RUX_PATCHER_H

#include "rux_object.h"
#include "rux_types.h"

RUX_BEGIN_DECLS

/* 1 when the object's class is "jpatcher" (0 for null). */
RUX_API long ispatcher(t_object *x);
/* 1 when the object's class is "newobj" (an object box). */
RUX_API long isnewex(t_object *x);
/* 1 when the object's class is "bpatcher". */
RUX_API long isbpatcher(t_object *x);
/* 1 when the object's "box" attribute holds an object of the named class (a patcher held by a
 * bpatcher: "bpatcher"); 0 without such an attribute. */
RUX_API long object_box_isclass(t_object *x, t_symbol *classname);
/* What an object box answers to "understands" with the selector; 0 for anything else. */
RUX_API long newex_knows(t_object *box, t_symbol *selector);
/* The object's subpatcher at *index (then *index grows by one), or null; an object without a
 * "subpatcher" method gives null and leaves *index alone. Call from index 0 until null. */
RUX_API void *object_subpatcher(t_object *x, long *index, void *arg);
/* Calls fn(patcher, arg) once for every distinct patcher of every open window; a non-zero
 * answer stops the walk of that window. */
RUX_API void patcher_eachdo(t_method fn, void *arg);
/* The box's scripting name: 0, or -1 for a null box or out pointer. */
RUX_API long patcher_boxname(t_object *patcher, t_object *box, t_symbol **name);

RUX_END_DECLS

#endif
