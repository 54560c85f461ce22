// Inlet and outlet boxes: an inlet box gives its patcher one more inlet, whose messages come out
// of the box's outlet inside; an outlet box gives the patcher one more outlet, fed by the box's
// inlet. Their order in the box that holds the patcher follows their horizontal positions.
#pragma once

#include "rux_dictionary.h"
#include "rux_jbox.h"

namespace rux {

struct t_jpatcher;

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
// The patcher whose port an inlet or outlet box made, also after the box left it (a box deleted
// while it sends keeps its port until it is freed); null for other boxes.
t_jpatcher *inoutbox_patcher(t_jbox *box);
// A patcher that is being freed frees its ports itself: the inlet and outlet boxes that made them,
// in it or already out of it, let go of the patcher and their ports.
void inoutbox_patchergoing(t_jpatcher *p);

}  // namespace rux
