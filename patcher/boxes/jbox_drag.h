// The drag-and-drop methods and the "droprole" attribute of boxes.
#pragma once

#include "rux_class.h"

namespace rux {
// Adds "acceptsdrag", "dragenter", "dragexit", "dragdrop", the drop actions and "droprole".
void jbox_adddragmethods(t_class *c);
}  // namespace rux
