// "comlet" of the older text format: the comment of an inlet or outlet box.
#pragma once

#include "rux_types.h"

namespace rux {
// Keeps the atoms in the process-wide binbuf bound to "g_inout_binlet" (made on first use);
// makes no object.
void *comlet_new(t_symbol *s, long ac, t_atom *av);
}  // namespace rux
