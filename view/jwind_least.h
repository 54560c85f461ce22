// The document windows as the native menus see them, in the least form until windows exist.
#pragma once

#include <vector>

#include "rux_types.h"

namespace rux {

// The owner objects of the document windows (each answers "getsyswind" with its native
// window), last window first. Empty until document windows exist.
std::vector<t_object *> jwind_toplevelowners();
// What a document window does when it opens and when it closes.
void jwind_toplevel_add(t_object *owner);
void jwind_toplevel_remove(t_object *owner);

}  // namespace rux

extern "C" {
// Keeps the window's menu bar on one row at the given size (overflow menu). Nothing yet: no
// window shows a bar.
void jwind_fitmenubar(void *window, long width, long height);
}

namespace rux {
// Registers the window class "jwind" in "nobox" with its class methods: "iterate" (null,
// function, argument) calls function(window, argument) for every document window, last window
// first, until the function answers non-zero; "closeall" (null) asks every document window to
// close through its method "wclose" and answers non-zero as soon as one answers non-zero (its
// user cancelled), else 0.
void jwind_initclass();
}  // namespace rux
