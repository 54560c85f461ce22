// Inlet and outlet boxes: an inlet box gives its patcher one more inlet, whose messages come out
// of the box's outlet inside; an outlet box gives the patcher one more outlet, fed by the box's
// inlet. Their order in the box that holds the patcher follows their horizontal positions.
#pragma once

#include "rux_dictionary.h"
#include "rux_jbox.h"

namespace rux {

// Registers "inlet" and "outlet" in "box" (once).
void inoutbox_initclasses();
// The one-based position of the box's port among the holding box's inlets (outlets); 0 when the
// patcher sits in no box.
long inoutbox_getindex(t_jbox *box);
// The box dictionary of a line of the older text "x y width": "patching_rect" is the square at
// x, y; a comment that "comlet" left waiting becomes "comment" and is no longer waiting.
void inoutbox_stdargs(t_dictionary *d, long ac, t_atom *av);
// Drops a comment that "comlet" left waiting (a load that ends).
void inoutbox_droppendingcomment();

}  // namespace rux
