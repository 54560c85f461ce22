// The debug statistics: named values on the global statistics object "ruxdebug".
#pragma once

#include "rux_types.h"

extern "C" {
// Sets the attribute `name` of the statistics object to the atoms made from the format ('l' a
// long, 'f' a double, 's' a symbol) and the values, when the debug-statistics option is on.
void ruxdebug_setattr(t_symbol *name, const char *fmt, ...);
}

namespace rux {
// Whether the debug-statistics option is on.
bool ruxdebug_enabled();
}  // namespace rux
