// The order in which a box's attributes are written to its document.
#pragma once

#include <algorithm>
#include <cstring>

#include "rux_symbol.h"

namespace rux {

// The attributes are written in the order of their names: the tables that hold them keep no
// order of their own that would be the same from one run to the next.
inline void sort_attr_names(t_symbol **names, long count) {
    if (names && count > 1)
        std::sort(names, names + count, [](t_symbol *a, t_symbol *b) { return std::strcmp(a->name, b->name) < 0; });
}

}  // namespace rux
