// Unique names for objects and temporary files.
#pragma once

#include "rux_types.h"

extern "C" {
// A new name of the form "u" followed by nine digits: three from a random number, then a
// counter of six digits.
t_symbol *symbol_unique(void);
}
