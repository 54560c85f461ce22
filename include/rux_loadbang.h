/* The loadbang queue: patchers (and other objects answering "getnextloadbang" and
 * "setnextloadbang") waiting for "loadbang" at the end of the load that made them. */
#ifndef RUX_LOADBANG_H
#define RUX_LOADBANG_H

#include "rux_types.h"

RUX_BEGIN_DECLS

/* Puts the object at the front of the queue. */
RUX_API void loadbang_queueobject(t_object *x);
/* Sends every queued object "loadbang" and then "clean", the object queued first first, and
 * empties the queue. */
RUX_API void loadbang_dequeue(void);
/* Takes the object out of the queue; nothing when it is not queued. */
RUX_API void loadbang_removeobject(t_object *x);
/* The "noloadbangdisable" setting: when on, holding Control and Shift while a patcher loads
 * does not hold back its loadbang objects. */
RUX_API long noloadbangdisable_get(void);

RUX_END_DECLS

#endif
