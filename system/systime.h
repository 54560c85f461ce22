// Time internals shared with other modules and the tests.
#pragma once

#include <cstdint>

#include "rux_systime.h"

namespace rux {

// Milliseconds of the monotonic clock as a double: the time base of the parallel tasks'
// benchmark until the scheduler's timer provides one.
double systime_monotonic_ms();

// Sixtieths of a second in a count of milliseconds, computed in 64 bits and wrapped to 32.
uint32_t systime_ticks_from_ms(uint64_t ms);

}  // namespace rux
