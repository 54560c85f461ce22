// Ending the text editing of boxes beyond one view: in every window of a document (its
// subpatchers' included), and below a box that is about to go (the windows of its subpatchers).
#pragma once

#include "rux_object.h"

namespace rux {

// The typing in every view of the document the patcher belongs to becomes boxes.
void patcherview_enddocumentediting(t_object *patcher);
// The typing in every view of the box's subpatchers, and of those below them, becomes boxes.
void patcherview_endeditingbelow(t_object *box);

}  // namespace rux
