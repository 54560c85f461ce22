// The document windows as the native menus and the application see them.
#pragma once

#include <vector>

#include "rux_types.h"

namespace rux {

// The owners of the document windows (each answers "getsyswind" with its native window), last
// window first: the window containers, and the stand-ins tests add below.
std::vector<t_object *> jwind_toplevelowners();
// A stand-in for a document window joins and leaves the list (containers join by themselves).
void jwind_toplevel_add(t_object *owner);
void jwind_toplevel_remove(t_object *owner);

}  // namespace rux

extern "C" {
// Keeps the menu bar of the document window the word names (as "getsyswind" answers it) on one
// row at the given size: menus that do not fit go into the overflow menu ">>". Nothing for a
// window without a bar of its own.
void jwind_fitmenubar(void *window, long width, long height);
// Raises every window of the program above the other windows of the desktop, keeping their own
// order and giving none the focus, then activates the uppermost with a menu bar of its own.
// Nothing without a display.
void jwind_bringalltofront(void);
}

namespace rux {
// Registers the window container class "jwind" in "nobox" (view/windows/jwind_class.cpp). Its
// class methods: "iterate" (null, function, argument) calls function(contained object,
// argument, container) for every document window, last window first, until the function
// answers non-zero (a stand-in is passed as both); "closeall" (null) closes every document
// window (a stand-in through its method "wclose") and answers non-zero as soon as one refuses.
void jwind_initclass();
}  // namespace rux
