/* Bringing the patcher that holds an object to the front: revealing it (its window opens and its
 * view is answered), showing objects (revealed and highlighted) and inspecting them (revealed,
 * with the inspector on their boxes). The console's double-click and its "reveal" and "dialog"
 * commands use them. Main thread. */
#ifndef RUX_REVEAL_H
#define RUX_REVEAL_H

#include "rux_types.h"

RUX_BEGIN_DECLS

/* The view of the patcher that holds the object (an object's "#P", else that of the object of its
 * box); with bringtofront non-zero the patcher's window is opened and brought to the front. A
 * patcher inside a bpatcher box is revealed in a window of its own. Null for a null object or
 * one in no patcher. */
RUX_API t_object *object_reveal(t_object *x, long bringtofront);
/* Reveals the first object and highlights all of them in its view. */
RUX_API void object_show(long count, t_object **objects);
/* Reveals the first object and asks its view for the inspector on the objects' boxes (objects
 * without a box are skipped). */
RUX_API void object_inspect(long count, t_object **objects);
/* Highlights the objects (at most 256) in the view: "tinge" with 1, 1 and 0. */
RUX_API void patcherview_tingeobjects(long count, t_object **objects, t_object *view);

RUX_END_DECLS

#endif
