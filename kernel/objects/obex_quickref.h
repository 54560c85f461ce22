// The quick reference with a choice of options: 1 lists attributes the user may not set, 2 puts
// an empty line before each section, 8 lists attributes marked "jboxattr".
#pragma once

#include "rux_types.h"

namespace rux {

// Fills `items` (room for 256 symbols) with the lines and stores their number.
t_rux_err object_obex_quickref_options(void *x, long *numitems, t_symbol **items, long options);

}  // namespace rux
