// The library's two random generators. Their words are relaxed atomics and no lock is taken:
// draws from several threads at once are defined but interleave and may repeat values; a
// repeatable sequence needs one thread.
#include "pxm_rand.h"

#include <atomic>
#include <initializer_list>

#include "pxm_rand_internal.h"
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

int32_t load(const std::atomic<int32_t> &w) { return w.load(kRelaxed); }
void store(std::atomic<int32_t> &w, int32_t v) { w.store(v, kRelaxed); }
int32_t load(const int32_t &w) { return w; }
void store(int32_t &w, int32_t v) { w = v; }

// One draw of a generator, shared or private (its words atomics or plain integers).
template <typename G> int32_t draw(G &g) {
    int32_t state = load(g.state);
    if (state <= 0 || load(g.last) == 0) {
        // Negated in 64 bits and brought into the generator's range, so no seed overflows.
        int64_t s = -static_cast<int64_t>(state);
        s %= kModulus;
        state = s < 1 ? 1 : static_cast<int32_t>(s);
        for (int j = 39; j >= 0; --j) {
            state = rand_step(state);
            if (j < 32) store(g.table[j], state);
        }
        store(g.last, load(g.table[0]));
    }
    state = rand_step(state);
    store(g.state, state);
    const int32_t j = static_cast<int32_t>(static_cast<uint32_t>(load(g.last)) >> 26) & 31;
    const int32_t out = load(g.table[j]);
    store(g.table[j], state);
    store(g.last, out);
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

int32_t rand_seed_value(int32_t seed) {
    if (seed == 0) {
        seed = static_cast<int32_t>(g_ticks.load()());
        if (seed == 0) seed = -777;
    }
    // Negated without overflow: INT32_MIN stays as it is, which the first draw brings into range.
    return seed > 0 ? -seed : seed;
}

int32_t RandSequence::next() { return draw(*this); }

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
    seed = rand_seed_value(seed);
    for (Generator *g : {&g_generator1, &g_generator2}) g->state.store(seed, kRelaxed);
    return seed;
}

}  // extern "C"
