// The constructor of the "expr" box.
#pragma once

#include "rux_types.h"

namespace rux {

void *expr_box_new(t_symbol *s, long ac, t_atom *av);

}  // namespace rux
