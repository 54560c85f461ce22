// The name under which a class is documented.
#pragma once

#include "rux_types.h"

namespace rux {

// The reference name registered for the object name, else "patcher" for "jpatcher", else the
// name itself.
t_symbol *classname_getrefname(t_symbol *classname);

}  // namespace rux
