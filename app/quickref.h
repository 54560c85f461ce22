// Which methods of a class a user should see in its quick reference, and in what order.
#pragma once

#include "rux_class.h"
#include "rux_linklist.h"

namespace rux {

// Bits of the flag word of quickref_collectmethods.
enum : long {
    kQuickrefStrict = 0x1,     // also hide the general internal methods
    kQuickrefMatrix = 0x2,     // apply the filters of objects wrapping a matrix-library object
    kQuickrefUIEvents = 0x4,   // let user-interface events and documented uncallable methods in
    kQuickrefKeepDraw = 0x8,   // keep the selectors of the two bits below
    kQuickrefHide3D = 0x10,    // hide "bang", "draw" and the other drawing selectors
    kQuickrefHideMop = 0x20,   // hide "clear" and "bang"
};

// Appends to *out (a list of t_messlist entries, made on first use; the caller frees it) the
// entries of the method list `list` (header slot first, `count` slots) that the quick reference
// of object `x` of class `c` shows, each selector once, in quickref_compare order. 0, or -1 when
// the list, the count or the out pointer is missing.
long quickref_collectmethods(t_messlist *list, long count, t_class *c, t_object *x, t_linklist **out, long flags);
// Whether the method is internal: not callable by message, "signal" for an object without
// signal inlets, the plumbing methods, and with `strict` the general ones ("help", ...).
bool quickref_isinternal(const t_messlist *m, t_object *x, bool strict);
// Whether the documentation record (a method object, or null) hides its method from object x:
// "undocumented" or "obsolete", or x's help name among the first 32 of "undocumentedfor".
bool quickref_ishidden(t_object *record, t_object *x);
// 1 when entry a goes before entry b: "bang", "int", "float", "list", "anything" first in this
// order, then the others by their names, byte by byte.
long quickref_compare(const t_messlist *a, const t_messlist *b);
// The documentation group of an object wrapping a matrix-library object: none is kept, so
// always null.
t_object *classname_getpxmgroup(t_object *x);

}  // namespace rux
