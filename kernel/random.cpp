// The kernel's random numbers: the minimal-standard generator (16807 · s mod 2^31 − 1) shuffled
// through a table of 32 values.
#include <mutex>

#include "rux_random.h"

namespace rux {

constexpr int32_t kModulus = 2147483647;

int32_t step(int32_t s) {
    // Schrage's method: 16807 · s mod (2^31 − 1) without overflow.
    int32_t hi = s / 127773;
    int32_t lo = s % 127773;
    int32_t r = 16807 * lo - 2836 * hi;
    return r < 0 ? r + kModulus : r;
}

namespace {

std::mutex g_mutex;
t_randstate g_state = {0, {}, 0};

}  // namespace

std::mutex &random_mutex() { return g_mutex; }
t_randstate &random_state() { return g_state; }

// Seeds the process-wide generator and draws one number, which fills the table.
void random_seed(int32_t seed) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_state.seed = seed;
    g_state.last = 0;
    rand_next_state(&g_state.seed, g_state.table, &g_state.last);
}

}  // namespace rux

extern "C" {

RUX_API long rand_next_state(int32_t *seed, int32_t *table, int32_t *last) {
    int32_t s = *seed;
    if (s <= 0 || *last == 0) {
        if (s == 0) s = 1;
        if (s < 0) s = s == INT32_MIN ? 1 : -s;
        for (int k = 39; k >= 0; --k) {
            s = rux::step(s);
            if (k < 32) table[k] = s;
        }
    }
    s = rux::step(s);
    int j = table[0] / 67108864;  // 2^26: 0 to 31
    int32_t y = table[j];
    table[j] = s;
    *seed = s;
    *last = y;
    return y;
}

RUX_API long rand_next(void) {
    std::lock_guard<std::mutex> lock(rux::random_mutex());
    t_randstate &st = rux::random_state();
    return rand_next_state(&st.seed, st.table, &st.last);
}

RUX_API long rerand(void) { return rand_next(); }

}  // extern "C"
