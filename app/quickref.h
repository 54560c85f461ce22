// The documentable methods of a class, for the quick reference of objects.
#pragma once

#include "rux_class.h"
#include "rux_linklist.h"

namespace rux {

// A new list (items not owned) of the method entries of the class's method-list block that can
// be documented: callable by message, and not one of the internal mouse and drag methods.
// `block` is the class's method list (header slot first); `flags` 9, or 11 for an object
// wrapping a matrix-library object. The caller frees the list.
void quickref_collectmethods(t_messlist *block, t_class *c, t_object *x, void *classword, t_linklist **out,
                             long flags);

}  // namespace rux
