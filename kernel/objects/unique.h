// Unique names: "u" followed by nine digits, given back for reuse when their object goes.
#pragma once

#include "rux_types.h"

namespace rux {

void unique_giveback(t_symbol *name);

}  // namespace rux
