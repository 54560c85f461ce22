// Making and finding patch cords between the boxes of a patcher.
#pragma once

#include "jpatcher.h"
#include "patcher/cords/jpatchline.h"

namespace rux {

// Makes the cord from outlet of box1 to inlet of box2 unless one with the same ends exists;
// colour c != 0 takes box colour c - 1, hidden != 0 hides it. 0, or -1.
long jpatcher_connectboxes(t_jbox *box1, long outlet, t_jbox *box2, long inlet, t_jpatcher *x, long colour,
                           long hidden);
// Calls fn(cord, 0, 1, data) for every cord in list order.
void jpatcher_applytocords(t_jpatcher *x, void (*fn)(t_object *cord, long, long, void *data), void *data);
// "connect", "fasten", "disconnect", "linefromobjects".
void jpatcher_addconnectmethods(t_class *c);

}  // namespace rux
