/*
 * Reads CLOCK_MONOTONIC as whole nanoseconds and derives fractional milliseconds from them:
 * 1500000 ns gives 1.5 ms.
 */
#include "plat_clock.h"

#include <time.h>

namespace plat {

uint64_t clock_monotonic_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

double clock_monotonic_ms() { return static_cast<double>(clock_monotonic_ns()) / 1.0e6; }

}  // namespace plat
