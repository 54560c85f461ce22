// The random generators' parts that tests reach.
#pragma once

#include <cstdint>

namespace pxm {

// One step of a generator: 16807 * s mod (2^31 - 1), for 0 < s < 2^31 - 1.
int32_t rand_step(int32_t s);
// Where the seed 0 takes its tick count (the runtime's by default; tests put a fixed one).
void rand_set_tickcount(uint32_t (*ticks)(void));

}  // namespace pxm
