// Time internals shared with other modules and the tests.
#pragma once

#include <cstdint>

#include "rux_systime.h"

namespace rux {

// Sixtieths of a second in a count of milliseconds, computed in 64 bits and wrapped to 32.
uint32_t systime_ticks_from_ms(uint64_t ms);

}  // namespace rux
