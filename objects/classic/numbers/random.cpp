// "random": the minimal standard generator (16807 modulo 2^31 - 1, by Schrage's method) with a
// 32-entry shuffle table, scaled to the object's range.
#include <atomic>
#include <cstdint>

#include "rux_inlet.h"
#include "rux_outlet.h"
#include "rux_systime.h"
#include "objects/classic/classic.h"
#include "objects/classic/numbers/storage.h"

namespace rux {

namespace {

constexpr int32_t kModulus = 2147483647;
constexpr int32_t kMultiplier = 16807;
constexpr int32_t kQuotient = 127773;  // modulus / multiplier
constexpr int32_t kRemainder = 2836;   // modulus % multiplier
constexpr int kTable = 32;
constexpr int32_t kDivisor = 67108864;  // 2^26: a state's index into the table

struct t_random {
    t_object ob;
    t_atom_long range;
    int32_t seed;
    int32_t table[kTable];
    int32_t last;
};

t_classhandle g_random = nullptr;
// The tick count taken by the latest seeding from the clock, by any random object.
std::atomic<uint32_t> g_lasttick{0};

// Test hook: the millisecond tick count.
uint32_t (*g_ticks)() = systime_ms;

void step(int32_t *seed) {
    int32_t k = *seed / kQuotient;
    *seed = kMultiplier * (*seed - k * kQuotient) - kRemainder * k;
    if (*seed < 0) *seed += kModulus;
}

// One draw over the table with the given seed word (1 to 2^31 - 2).
int32_t draw(int32_t *seed, int32_t *table, int32_t *last) {
    if (*seed <= 0 || *last == 0) {
        // 0 becomes 1 and a negative seed is negated; the most negative one, which has no
        // negation, and the modulus itself are reduced into the generator's range.
        int64_t s = *seed < 0 ? -static_cast<int64_t>(*seed) : *seed;
        s %= kModulus;
        *seed = s == 0 ? 1 : static_cast<int32_t>(s);
        for (int j = kTable + 7; j >= 0; --j) {
            step(seed);
            if (j < kTable) table[j] = *seed;
        }
        *last = table[0];
    }
    step(seed);
    int index = *last / kDivisor;
    *last = table[index];
    table[index] = *seed;
    return *last;
}

void seed_from_clock(t_random *x) {
    uint32_t t = g_ticks();
    uint32_t previous = g_lasttick.load();
    for (;;) {
        uint32_t next = t > previous ? t : previous + 1;
        if (g_lasttick.compare_exchange_weak(previous, next)) {
            t = next;
            break;
        }
    }
    int32_t temp = -static_cast<int32_t>(t & 0x7fffffffu);
    int32_t last = 0;
    draw(&temp, x->table, &last);
    x->seed = -temp;
    x->last = 0;
}

void *random_bang(t_random *x) {
    int32_t r = draw(&x->seed, x->table, &x->last);
    t_atom_long out;
    if (x->range >= 32767)
        out = r % x->range;
    else
        out = static_cast<t_atom_long>((static_cast<int64_t>(r % 32767) * x->range) >> 15);
    outlet_int(x->ob.outlets, out);
    return nullptr;
}

void *random_range(t_random *x, long n) {
    x->range = n < 1 ? 1 : static_cast<t_atom_long>(n);
    return nullptr;
}

void *random_seed(t_random *x, long n) {
    if (n != 0) {
        x->seed = static_cast<int32_t>(0u - static_cast<uint32_t>(n));
        x->last = 0;
    } else {
        seed_from_clock(x);
    }
    return nullptr;
}

void *random_assist(t_random *, void *, long kind, long index, char *dst) {
    static const char *const inlets[] = {" Causes Random Number Output", " Set the Random Number Range", nullptr};
    classic_assist(dst, "%s", kind == 1 ? classic_pick(inlets, index) : " Random Number Output");
    return nullptr;
}

void define() {
    classic_defineclass("random", nullptr, sizeof(t_random));
    classic_addmess(random_bang, "bang");
    classic_addmess(random_range, "in1", "\x01");
    classic_addmess(random_seed, "seed", "\x01");
    classic_addmess(random_assist, "assist", "\x09");
    classic_addmess(stdinletinfo, "inletinfo", "\x09");
}

}  // namespace

void random_setticks(uint32_t (*ticks)()) { g_ticks = ticks ? ticks : systime_ms; }

void *random_new(long range, long seed) {
    auto *x = static_cast<t_random *>(classic_newobject(&g_random, define));
    if (!x) return nullptr;
    outlet_new(x, "int");
    intin(x, 1);
    random_range(x, range);
    random_seed(x, seed);
    return x;
}

}  // namespace rux
