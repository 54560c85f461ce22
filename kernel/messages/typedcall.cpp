// Calling a method with mixed arguments. On this platform integer-class arguments and doubles
// travel in separate sequences (integer registers then the stack, vector registers), so one
// call through a variadic prototype with every word and every double reaches a method whose
// declared arguments interleave words and doubles in any order. Words the method does not
// declare are ignored by it.
#include "kernel/objects/object_internal.h"

namespace rux {

namespace {

using t_noreceiver = void *(*)(intptr_t, ...);

constexpr int kWords = 16;
constexpr int kDoubles = 8;
constexpr int kRegisterWords = 6;

}  // namespace

void *call_method_words(t_method fun, void *receiver, bool with_receiver, const intptr_t *words, int nwords,
                        const double *doubles, int ndoubles) {
    // The usual call carries few words: when they all fit in the integer registers beside the
    // receiver, nothing need be passed on the stack, and a method reads only what it declares.
    // The values go straight into the argument registers, not through an array in memory.
    if (nwords <= kRegisterWords - (with_receiver ? 1 : 0) && ndoubles <= kDoubles) {
        auto w = [&](int k) { return k < nwords ? words[k] : intptr_t{0}; };
        auto d = [&](int k) { return k < ndoubles ? doubles[k] : 0.0; };
        if (with_receiver)
            return fun(receiver, w(0), w(1), w(2), w(3), w(4), d(0), d(1), d(2), d(3), d(4), d(5), d(6), d(7));
        return reinterpret_cast<t_noreceiver>(fun)(w(0), w(1), w(2), w(3), w(4), w(5), d(0), d(1), d(2), d(3), d(4),
                                                   d(5), d(6), d(7));
    }
    intptr_t w[kWords] = {};
    double d[kDoubles] = {};
    for (int i = 0; i < nwords && i < kWords; ++i) w[i] = words[i];
    for (int i = 0; i < ndoubles && i < kDoubles; ++i) d[i] = doubles[i];
    if (with_receiver)
        return fun(receiver, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11], w[12], w[13],
                   w[14], w[15], d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
    auto bare = reinterpret_cast<t_noreceiver>(fun);
    return bare(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11], w[12], w[13], w[14], w[15],
                d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
}

}  // namespace rux
