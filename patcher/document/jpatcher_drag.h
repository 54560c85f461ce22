// Drops on a patcher: which actions it offers for the dragged items, by their role, and the boxes
// and commands each action makes at the drop point; also the patcher's "extension".
#pragma once

#include "rux_atom.h"
#include "rux_dictionary.h"
#include "rux_object.h"

namespace rux {

// Adds "acceptsdrag", "dragenter", "dragexit", "dragdrop", the "drag_" actions and "extension".
void jpatcher_adddragmethods(t_class *c);

// How the actions make their boxes: by default the drag's own box makers. Tests replace them to
// see what would be made; null restores the defaults.
struct DragMakers {
    t_object *(*object)(t_object *drag, t_object *view, t_dictionary *d);
    t_object *(*newobj)(t_object *drag, t_object *view, const char *classname, const char *args);
    t_object *(*message)(t_object *drag, t_object *view, t_symbol *word, long argc, t_atom *argv);
};
void jpatcher_setdragmakers(const DragMakers *makers);

}  // namespace rux
