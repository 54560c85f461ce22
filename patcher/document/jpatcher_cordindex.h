// The patcher's index of the cords touching each box, so that moving or freeing a box and
// looking a cord up by its ends cost the box's own cords rather than a pass over every cord.
// A cord enters when it joins the patcher's cord list and leaves when it is freed; a cord whose
// missing end is supplied later is filed under its new box as well.
#pragma once

#include <vector>

#include "jpatcher.h"

namespace rux {

struct t_jpatchline;

void jpatcher_cordindex_new(t_jpatcher *x);
void jpatcher_cordindex_free(t_jpatcher *x);

// Files the cord under its end boxes; a cord already filed keeps its place in the list order.
void jpatcher_cordindex_add(t_jpatcher *x, t_jpatchline *cord);
// Takes the cord out; whether it was filed.
bool jpatcher_cordindex_remove(t_jpatcher *x, t_jpatchline *cord);
// Whether the object is a cord of the patcher (the pointer alone is looked at).
bool jpatcher_cordindex_has(t_jpatcher *x, const void *cord);
// Forgets the box (its cords have gone, its address may be reused).
void jpatcher_cordindex_forgetbox(t_jpatcher *x, t_jbox *box);

// The cords with the box at either end, in the patcher's cord-list order (newest first).
std::vector<t_jpatchline *> jpatcher_cordsof(t_jpatcher *x, t_jbox *box);
// The cords with any of the boxes at either end, each once, in cord-list order.
std::vector<t_jpatchline *> jpatcher_cordsofboxes(t_jpatcher *x, const std::vector<t_jbox *> &boxes);

}  // namespace rux
