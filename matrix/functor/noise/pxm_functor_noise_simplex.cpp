// The simplex noise functor "simplex" ("noise.simplex"): gradient noise on a simplex grid for one
// to four coordinates (one coordinate is evaluated as two with the second 0; none as the one
// coordinate 0). More than four are refused with a message at every evaluation, which then
// answers 0.
//
// The gradients and grid factors of each count are fixed tables shared by every object, so an
// evaluation changes nothing but a missing permutation table, which it builds under the object's
// lock from a generator of its own and publishes whole.
#include <cstddef>
#include <mutex>
#include <new>

#include "pxm_library.h"
#include "pxm_memory.h"
#include "matrix/functor/pxm_fixed.h"
#include "matrix/functor/pxm_functor_class.h"
#include "matrix/functor/pxm_functor_internal.h"
#include "matrix/functor/noise/pxm_noise_attr.h"
#include "matrix/functor/noise/pxm_noise_lattice.h"
#include "matrix/functor/noise/pxm_noise_simplex.h"
#include "rux_object.h"

namespace pxm {

namespace {

t_class *g_class = nullptr;

constexpr int32_t kDefaultSize = 2048;
constexpr int32_t kDefaultSeed = -1138;
constexpr int32_t kMaxCoords = 4;

using Noise = t_pxm_functor_noise_simplex;

void rebuild(Noise *x) {
    std::lock_guard<std::mutex> hold(x->lock);
    pxm_noise_permutation_build(&x->perm, x->tablesize, x->seed);
}

// Twice the smallest power of two at least v, within the lattice's limit.
int32_t doubled_size(int32_t v) {
    const int32_t size = noise_tablesize(v);
    return size >= kNoiseMaxTableSize ? kNoiseMaxTableSize : size * 2;
}

void *noise_new() {
    auto *x = g_class ? static_cast<Noise *>(object_alloc(g_class)) : nullptr;
    if (!x) return nullptr;
    new (&x->lock) std::mutex();
    x->tablesize = kDefaultSize;
    x->mask = kDefaultSize - 1;
    x->seed = kDefaultSeed;
    pxm_noise_permutation_build(&x->perm, x->tablesize, x->seed);
    return x;
}

void noise_free(Noise *x) {
    if (!x) return;
    if (int32_t *perm = table_acquire(&x->perm)) pxm_disposeptr(perm);
    x->lock.~mutex();
}

__attribute__((noinline)) const int32_t *build_perm(Noise *x) {
    std::lock_guard<std::mutex> hold(x->lock);
    if (!table_acquire(&x->perm)) pxm_noise_permutation_build(&x->perm, x->tablesize, x->seed);
    return table_acquire(&x->perm);
}

template <typename T> T map_output(const Noise *x, T r) {
    if (!x->sign) r = T(0.5) * r + T(0.5);
    return (x->abs && r < T(0)) ? -r : r;
}

// One coordinate is two with the second 0; none is the one coordinate 0.
template <typename T, typename Noise2> T evaluate(void *o, int32_t n, const T *v, Noise2 noise) {
    auto *x = static_cast<Noise *>(o);
    if (n > kMaxCoords) {
        pxm_object_error(x, "pxm.noise.simplex: dimcount too high -- max dimcount is 4");
        return T(0);
    }
    const int32_t *perm = table_acquire(&x->perm);
    if (!perm && !(perm = build_perm(x))) return T(0);
    T pair[2] = {n > 0 && v ? v[0] : T(0), T(0)};
    if (n >= 2 && v) return map_output(x, noise(perm, x->mask, n, v));
    return map_output(x, noise(perm, x->mask, 2, pair));
}

double eval64(void *o, int32_t n, const double *v) { return evaluate(o, n, v, simplex_noise_float64); }
float eval32(void *o, int32_t n, const float *v) { return evaluate(o, n, v, simplex_noise_float32); }
int32_t evalfixed(void *o, int32_t n, const int32_t *v) { return pxm_functor_eval_fixed_with_float32(o, n, v, eval32); }

}  // namespace

}  // namespace pxm

using namespace pxm;

extern "C" {

t_pxm_result pxm_functor_noise_simplex_init(void) {
    t_class *c = functor_class_new("noise", "simplex", method_of(noise_new), method_of(noise_free), sizeof(Noise));
    if (!c) return PXM_ERR_NONE;
    functor_addattr(c, "abs", _pxm_sym_long, offsetof(Noise, abs), method_of(set_noise_flag<Noise, &Noise::abs>));
    functor_addattr(c, "sign", _pxm_sym_long, offsetof(Noise, sign), method_of(set_noise_flag<Noise, &Noise::sign>));
    functor_addattr(c, "seed", _pxm_sym_long, offsetof(Noise, seed), method_of(set_noise_seed<Noise, rebuild>));
    functor_addattr(c, "tablesize", _pxm_sym_long, offsetof(Noise, tablesize),
                    method_of(set_noise_tablesize<Noise, doubled_size, rebuild>));
    functor_addevaluators(c, evalfixed, eval32, eval64);
    g_class = c;
    functor_class_finish(c, "noise", "simplex");
    return PXM_ERR_NONE;
}

}  // extern "C"
