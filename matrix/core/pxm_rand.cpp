// The library's two random generators. Their words are relaxed atomics and no lock is taken:
// draws from several threads at once are defined but interleave and may repeat values; a
// repeatable sequence needs one thread.
#include "pxm_rand.h"

#include <atomic>
#include <initializer_list>

#include "matrix/core/pxm_rand_internal.h"
#include "rux_systime.h"

namespace pxm {

namespace {

constexpr int32_t kModulus = 2147483647;  // 2^31 - 1
constexpr int32_t kQuotient = kModulus / 16807;
constexpr int32_t kRemainder = kModulus % 16807;

struct Generator {
    std::atomic<int32_t> state{1};
    std::atomic<int32_t> last{0};
    std::atomic<int32_t> table[32] = {};
};

Generator g_generator1;
Generator g_generator2;
std::atomic<bool> g_first_drawn{false};
std::atomic<uint32_t (*)(void)> g_ticks{systime_ticks};

constexpr auto kRelaxed = std::memory_order_relaxed;

int32_t draw(Generator &g) {
    int32_t state = g.state.load(kRelaxed);
    if (state <= 0 || g.last.load(kRelaxed) == 0) {
        // Negated in 64 bits and brought into the generator's range, so no seed overflows.
        int64_t s = -static_cast<int64_t>(state);
        s %= kModulus;
        state = s < 1 ? 1 : static_cast<int32_t>(s);
        for (int j = 39; j >= 0; --j) {
            state = rand_step(state);
            if (j < 32) g.table[j].store(state, kRelaxed);
        }
        g.last.store(g.table[0].load(kRelaxed), kRelaxed);
    }
    state = rand_step(state);
    g.state.store(state, kRelaxed);
    const int32_t j = static_cast<int32_t>(static_cast<uint32_t>(g.last.load(kRelaxed)) >> 26) & 31;
    const int32_t out = g.table[j].load(kRelaxed);
    g.table[j].store(state, kRelaxed);
    g.last.store(out, kRelaxed);
    return out;
}

}  // namespace

int32_t rand_step(int32_t s) {
    const int32_t hi = s / kQuotient;
    const int32_t lo = s % kQuotient;
    int32_t r = 16807 * lo - kRemainder * hi;
    if (r < 0) r += kModulus;
    return r;
}

void rand_set_tickcount(uint32_t (*ticks)(void)) { g_ticks.store(ticks ? ticks : systime_ticks); }

}  // namespace pxm

using namespace pxm;

extern "C" {

PXM_API int32_t pxm_rand_generator1(void) { return draw(g_generator1); }

PXM_API int32_t pxm_rand_generator2(void) { return draw(g_generator2); }

PXM_API int32_t pxm_rand(void) {
    if (!g_first_drawn.exchange(true, kRelaxed)) return draw(g_generator1);
    return draw(g_generator2);
}

PXM_API int32_t pxm_rand_setseed(int32_t seed) {
    if (seed == 0) {
        seed = static_cast<int32_t>(g_ticks.load()());
        if (seed == 0) seed = -777;
    }
    if (seed > 0) seed = -seed;
    for (Generator *g : {&g_generator1, &g_generator2}) g->state.store(seed, kRelaxed);
    return seed;
}

}  // extern "C"
