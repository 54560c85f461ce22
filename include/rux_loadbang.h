/* The loadbang queue: the objects (patchers, as a rule) waiting for "loadbang" after the load
 * that made them. The links live in the objects themselves, read and written through their
 * "getnextloadbang" and "setnextloadbang" methods. */
#ifndef RUX_LOADBANG_H
#define RUX_LOADBANG_H

#include "rux_types.h"
#include "rux_object.h"

RUX_BEGIN_DECLS

/* Puts the object at the head of the queue. */
RUX_API void loadbang_queueobject(t_object *x);
/* Sends every queued object "loadbang" and then "clean", in the order they were queued, and
 * empties the queue. */
RUX_API void loadbang_dequeue(void);
/* Takes the object out of the queue; nothing for an object that is not in it. */
RUX_API void loadbang_removeobject(t_object *x);

RUX_END_DECLS

#endif
