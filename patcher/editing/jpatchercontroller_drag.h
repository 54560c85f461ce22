// What the drop actions of boxes and drag objects ask of the patcher's editing controller:
// creating a box, connecting two boxes and applying a prototype with the dropping view as the
// controller's view.
#pragma once

#include "rux_object.h"

namespace rux {

// Creates a box from a box dictionary in the patcher through its controller, with the view as
// the controller's view for the call; the box, or null.
t_object *jpatchercontroller_drag_createobject(t_object *patcher, t_object *view, t_dictionary *d, long flags);
// Connects outlet of box1 to inlet of box2 (no colour, not hidden; nothing when that cord
// exists) with the view as the controller's view: 0, or -1.
long jpatchercontroller_drag_connect(t_object *view, t_object *box1, long outlet, t_object *box2, long inlet);
// Applies the prototype of that name to the box's object through its patcher's controller: 0,
// or -1 when there is none.
long jpatchercontroller_drag_applyprototype(t_object *box, t_symbol *name);

}  // namespace rux
