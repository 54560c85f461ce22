// The random generators' parts that tests reach.
#pragma once

#include <cstdint>

namespace pxm {

// One step of a generator: 16807 * s mod (2^31 - 1), for 0 < s < 2^31 - 1.
int32_t rand_step(int32_t s);
// Where the seed 0 takes its tick count (the runtime's by default; tests put a fixed one).
void rand_set_tickcount(uint32_t (*ticks)(void));

// The seed a generator starts from, as pxm_rand_setseed makes it: 0 takes the tick count (-777
// when that is 0 too) and a positive seed is negated.
int32_t rand_seed_value(int32_t seed);

// A generator of one's own, seeded and stepped exactly as the library's shared one after
// pxm_rand_setseed, so a table drawn from it is the one the shared generator would give, without
// sharing its state with other threads.
struct RandSequence {
    explicit RandSequence(int32_t seed) : state(rand_seed_value(seed)) {}
    int32_t next();

    int32_t state;
    int32_t last = 0;
    int32_t table[32] = {};
};

}  // namespace pxm
