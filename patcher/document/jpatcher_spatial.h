// A spatial index of a patcher's box rectangles, so that the hit tests of the views touch the
// boxes near the point instead of every box. It is made on the first question and then kept in
// step by the places that add, remove, move and restack boxes; it answers exactly what a walk of
// the box list from back to front answers, z-order ties included.
#pragma once

#include "rux_jbox.h"
#include "jpatcher.h"

namespace rux {

struct t_jpatchline;

// The box list changed around the box: it was just put at the head (back), appended (front),
// placed anywhere else, or taken out of the list.
enum class t_spatial_place { head, tail, other };
void jpatcher_spatial_boxadded(t_jpatcher *x, t_jbox *b, t_spatial_place where);
void jpatcher_spatial_boxremoved(t_jpatcher *x, t_jbox *b);
// A box moved in the list in a way none of the above describes (swaps, reorders).
void jpatcher_spatial_reordered(t_jpatcher *x);
// One of the box's rectangles, or its "hidden" or "presentation" flag, changed.
void jpatcher_spatial_boxmoved(t_jbox *b);
// The cord joined the patcher's cord list (or got its missing end), left it (or is about to
// change an end), its path was dropped (its bounds are to be measured again), or its "hidden"
// flag may have changed.
void jpatcher_spatial_cordadded(t_jpatcher *x, t_jpatchline *c);
void jpatcher_spatial_cordremoved(t_jpatcher *x, t_jpatchline *c);
void jpatcher_spatial_cordchanged(t_jpatchline *c);
void jpatcher_spatial_cordhidden(t_jpatchline *c);
// A box or cord of the patcher told its views of a change to its rectangle or its flags: the
// index follows the box (or cord) if it is one of the patcher's, whoever changed it.
void jpatcher_spatial_itemnotified(t_jpatcher *x, t_object *item);
// Drops the index (the patcher is being freed).
void jpatcher_spatial_free(t_jpatcher *x);

// The squared distance from the point to the rectangle (0 inside or on its edge).
double jpatcher_distance2(const t_rect &r, t_pt pt);

// The shown box (not hidden, not a background box while the background is locked) whose layer
// rectangle holds the point and lies in front of every other such box; else the shown box
// nearest the point, the first in list order among equally near ones; else null.
t_jbox *jpatcher_spatial_hit(t_jpatcher *x, bool presentation, t_pt pt);
// The rectangle of every box the display (a view's presentation and locked state; a null view is
// unlocked patching) shows and, in the patching displays, of the cords shown whose two ends are
// boxes of the list: what a walk of both lists answers. False when there is no index to keep it
// (the patcher is being freed).
bool jpatcher_spatial_extent(t_jpatcher *x, bool presentation, bool locked, t_rect *out);
// The boxes and cords looked at one by one to measure a display again, since the start.
long jpatcher_spatial_extentvisits();
// The boxes' places in list order: a smaller rank lies further back. Boxes not in the list
// answer false.
bool jpatcher_spatial_rank(t_jpatcher *x, t_jbox *b, double *rank);

}  // namespace rux
