// Start-up of the registration tables.
#pragma once

#include "rux_types.h"

namespace rux {

// Makes the registration classes, the namespace directory and the pointer map (object_init).
t_rux_err registry_init();

}  // namespace rux
