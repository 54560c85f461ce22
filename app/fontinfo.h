// The font table: the numbered faces of older patchers.
#pragma once

#include "rux_fontinfo.h"

extern "C" {
// Registers (or replaces) the name of a font number; 0.
t_rux_err fonttable_add(short number, t_symbol *name);
// The name registered for the number as stored (possibly the empty symbol), or null.
t_symbol *fonttable_lookup(short number);
}
