// The patcher's walks over the patchers inside it (least form).
#pragma once

#include "rux_types.h"

namespace rux {

// Adds "traverse" (function, data, out), "traverseunique" (function, data, visited table, out)
// and "getvnewobj" (out: the box that holds the patcher) to the patcher class.
void jpatcher_addtraversal(t_class *c);

}  // namespace rux
