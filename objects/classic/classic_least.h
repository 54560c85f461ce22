// Constructors of classic objects that this build does not have yet.
#pragma once

#include "rux_types.h"

namespace rux {
// A constructor that posts that the object is not available yet against the box under
// construction and makes nothing; any argument codes.
void *classic_unavailable(t_symbol *s, long ac, t_atom *av);
}  // namespace rux
