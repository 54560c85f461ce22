// What a patcher view keeps and answers as the contained object of a window container: its
// container and frame, showing and hiding, the title, the dirty flag and file names, the
// close questions ("okclose", "forbidclose", "refcountoverride", "close", "hidewindow"),
// activation, and the window messages it forwards. Kept beside the view, by view.
#pragma once

#include "rux_atom.h"
#include "rux_object.h"

namespace rux {

// The view was made with these atoms (patcher, then an optional container kind and the atoms
// for the container): makes the frame (kind "jwind" only) and the container.
void patcherview_window_new(t_object *view, long ac, t_atom *av);
// The view goes: hides it, frees its container and frame.
void patcherview_window_free(t_object *view);
// Adds the attributes and methods above (and "saveto") to the view class.
void patcherview_window_addmethods(t_class *c);
// A "window" message the view heard: forwarded to the container.
void patcherview_window_forward(t_object *view, long ac, t_atom *av);

// A "patchernotify" the view heard: its patcher going takes the view's container and frame with
// it; a new title or file
// reaches the container as a change of the view's "title".
void patcherview_window_patchernotify(t_object *view, t_symbol *event);

// The view's container, or null.
t_object *patcherview_getholder(t_object *view);

// "saveto" (file name, path id, flag): the view's patcher written to the file (patcherview_saveto.cpp).
void patcherview_saveto_addmethod(t_class *c);

}  // namespace rux
