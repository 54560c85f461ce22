// Dragged things in their least form: a drag object holding the dragged items, written into the
// toolkit's drag description as its address in hexadecimal. Drop actions and the drop targets
// come with the drag-and-drop manager.
#pragma once

#include <vector>

#include "rux_types.h"

extern "C" {
// A new drag object with no items; freed with freeobject.
t_object *jdrag_new(void);
// Appends a dragged item holding the object.
void jdrag_appenditem(t_object *jdrag, t_object *object);
// The drag object as the description text; valid until the next call.
const char *jdrag_tostring(t_object *jdrag);
// The drag object a description names, or null unless it is a live drag object.
t_object *jdrag_fromstring(const char *text);
}

namespace rux {
// The objects of the dragged items, in order.
std::vector<t_object *> jdrag_items(t_object *jdrag);
}  // namespace rux
