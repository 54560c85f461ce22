// The boxes of a patcher that asked to be drawn again, so that the patcher's redraw trigger tells
// those boxes, in list order, instead of looking at every box for the few that asked.
#pragma once

#include "jpatcher.h"

namespace rux {

// The box asked for a redraw (its state is set); the box is freed.
void jpatcher_redraws_add(t_jpatcher *x, t_jbox *b);
void jpatcher_redraws_forget(t_jpatcher *x, t_jbox *b);
// The trigger's task: each box of the list with a pending redraw is told once, in list order,
// "redrawcontents" or "redraw".
void jpatcher_redraws_run(t_jpatcher *x);
// Made with the patcher's redraw trigger (a box may ask from any thread).
void jpatcher_redraws_new(t_jpatcher *x);
// Drops what the patcher keeps (it is being freed).
void jpatcher_redraws_free(t_jpatcher *x);
// The boxes looked at by the trigger's task, since the start.
long jpatcher_redraws_visits();

}  // namespace rux
