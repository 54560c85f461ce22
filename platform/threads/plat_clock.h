// The monotonic clock.
#pragma once

#include <cstdint>

namespace plat {

// Nanoseconds and milliseconds of CLOCK_MONOTONIC.
uint64_t clock_monotonic_ns();
double clock_monotonic_ms();

}  // namespace plat
