// Committing typed text through the patcher's editing controller, so that it can be undone.
#pragma once

#include "rux_object.h"

namespace boxcommit {
// Records the box as it is before the first change of its text.
void savebox(t_object *box);
// Enters the box's text with undo, the controller knowing the view for the duration; `fix`
// fixes the width of the box to what it now shows.
void entertext(t_object *box, t_object *view, bool fix);
// Forgets the box as savebox recorded it: its typing ends without being entered.
void forget(t_object *box);
// Removes a box with its cords as one step that can be undone, the controller knowing the view
// for the duration.
void remove(t_object *box, t_object *view);
// Removes a box that stands for nothing (an object box left empty), recording no undo step: the
// steps that made or emptied it undo as well without it.
void discard(t_object *box);
}  // namespace boxcommit
