// The attribute inspector: the "inspector" box, the floating inspector window that follows the
// selection of the active patcher window, and the single inspector windows ("singleinspector",
// one per object, such as the preferences window).
#pragma once

#include "rux_atom.h"
#include "rux_object.h"

namespace rux {

// Registers the family of classes and makes the controller of the floating window (once).
void inspector_initclass();
// Inspects the boxes (object atoms) of the view in the floating window and brings the window to
// the front; no boxes show the view's patcher itself.
void inspector_showfor(t_object *view, long ac, t_atom *av);
// The floating window, or null while it is closed.
t_object *inspector_window();
// The single inspector of the object, or null.
t_object *singleinspector_for(t_object *o);
// The single inspector of the object, made when there is none; its window shows.
t_object *singleinspector_open(t_object *o);
// How many window places are kept for objects whose single inspector was closed.
long singleinspector_keptrects();

}  // namespace rux
