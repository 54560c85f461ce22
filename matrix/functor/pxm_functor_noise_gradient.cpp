// The gradient noise functor "gradient" ("noise.gradient"): lattice gradient noise of 1 to 32
// coordinates, weighted along each axis by its "filter" functor ("cubic" at first).
//
// Evaluations may run on many threads at once. The tables an evaluation lacks are built under the
// object's lock from a generator of their own and published whole, so every thread sees the
// values one thread alone would get. The setters replace tables and the filter; like every
// attribute they must not run while the object is being evaluated.
#include <cstddef>
#include <mutex>
#include <new>

#include "pxm_library.h"
#include "pxm_memory.h"
#include "matrix/functor/pxm_fixed.h"
#include "matrix/functor/pxm_functor_class.h"
#include "matrix/functor/pxm_functor_cubic.h"
#include "matrix/functor/pxm_functor_gradient.h"
#include "matrix/functor/pxm_functor_internal.h"
#include "matrix/functor/pxm_noise_lattice.h"
#include "rux_object.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

t_class *g_class = nullptr;
t_symbol *g_sym_filter = nullptr;

constexpr int32_t kDefaultSize = 1024;
constexpr int32_t kDefaultSeed = -1138;

using Noise = t_pxm_functor_noise_gradient;

void discard_gradients(Noise *x) {
    for (GradientTable *&slot : x->gradients) {
        GradientTable *t = table_acquire(&slot);
        table_publish<GradientTable>(&slot, nullptr);
        gradient_table_free(t);
    }
}

// Replaces the weighting functor by the one of the name; posts and answers the lookup's code when
// there is none, leaving no functor.
t_pxm_result make_filter(Noise *x, t_symbol *name) {
    x->filter_cubic = nullptr;
    const t_pxm_result r = pxm_functor_wrapper_init(&x->filter_functor, nullptr, name);
    if (r == PXM_ERR_NONE) {
        x->filter_cubic = transfer_cubic_coefficients(x->filter_functor.object);
        return r;
    }
    x->filter_functor.object = nullptr;
    x->filter_functor.iface = nullptr;
    pxm_object_error(x, "pxm.functor.noise.gradient: unable to create filter object '%s'.", name->name);
    return r;
}

void *noise_new() {
    auto *x = g_class ? static_cast<Noise *>(object_alloc(g_class)) : nullptr;
    if (!x) return nullptr;
    new (&x->lock) std::mutex();
    x->filter = gensym("cubic");
    x->tablesize = kDefaultSize;
    x->mask = kDefaultSize - 1;
    x->seed = kDefaultSeed;
    pxm_noise_permutation_build(&x->perm, x->tablesize, x->seed);
    make_filter(x, x->filter);
    return x;
}

void noise_free(Noise *x) {
    if (!x) return;
    if (int32_t *perm = table_acquire(&x->perm)) pxm_disposeptr(perm);
    discard_gradients(x);
    if (x->filter_functor.object) pxm_object_free(x->filter_functor.object);
    x->filter_functor.object = nullptr;
    x->filter_functor.iface = nullptr;
    x->lock.~mutex();
}

void *set_abs(Noise *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    const int32_t v = atom_integer(ac, av);
    if (v != x->abs) x->abs = noise_flag(v);
    return nullptr;
}

void *set_sign(Noise *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    const int32_t v = atom_integer(ac, av);
    if (v != x->sign) x->sign = noise_flag(v);
    return nullptr;
}

void *set_seed(Noise *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    const int32_t v = atom_integer(ac, av);
    if (v == x->seed) return nullptr;
    std::lock_guard<std::mutex> hold(x->lock);
    x->seed = v;
    pxm_noise_permutation_build(&x->perm, x->tablesize, x->seed);
    discard_gradients(x);
    return nullptr;
}

void *set_tablesize(Noise *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    const int32_t v = atom_integer(ac, av);
    if (v == x->tablesize || v <= 0) return nullptr;
    std::lock_guard<std::mutex> hold(x->lock);
    x->tablesize = noise_tablesize(v);
    x->mask = x->tablesize - 1;
    pxm_noise_permutation_build(&x->perm, x->tablesize, x->seed);
    discard_gradients(x);
    return nullptr;
}

void *set_filter(Noise *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    t_symbol *name = atom_symbol(ac, av);
    if (name == x->filter) return nullptr;
    x->filter = name;
    return result_of(make_filter(x, name));
}

void *subfunctor(Noise *x, t_symbol *s) { return x && s == g_sym_filter ? x->filter_functor.object : nullptr; }

// Builds the tables of a count of coordinates that are absent, under the lock; false when one
// cannot be allocated.
__attribute__((noinline)) bool build_tables(Noise *x, int32_t n, GradientLattice &g) {
    const int32_t slot = gradient_table_slot(n);
    std::lock_guard<std::mutex> hold(x->lock);
    if (!(g.perm = table_acquire(&x->perm))) {
        pxm_noise_permutation_build(&x->perm, x->tablesize, x->seed);
        g.perm = table_acquire(&x->perm);
    }
    if (!(g.table = table_acquire(&x->gradients[slot]))) {
        g.table = gradient_table_new(gradient_table_dims(n), x->tablesize, x->seed);
        table_publish(&x->gradients[slot], const_cast<GradientTable *>(g.table));
    }
    return g.perm && g.table;
}

// The tables of a count of coordinates, built when absent; false when one cannot be allocated.
inline bool lattice_for(Noise *x, int32_t n, GradientLattice &g) {
    g.perm = table_acquire(&x->perm);
    g.table = table_acquire(&x->gradients[gradient_table_slot(n)]);
    if ((!g.perm || !g.table) && !build_tables(x, n, g)) return false;
    g.mask = x->mask;
    g.filter = &x->filter_functor;
    g.cubic = x->filter_cubic;
    return true;
}

// The coordinates an evaluation reads: the first 32 at most; none (or no array) stands for the one
// coordinate 0.
template <typename T> const T *coordinates(int32_t &n, const T *v, const T &zero) {
    const bool given = n > 0 && v;
    n = given ? noise_gradient_coordinates(n) : 1;
    return given ? v : &zero;
}

template <typename T> T map_output(const Noise *x, T r) { return noise_gradient_map(x, r); }

int32_t map_output_fixed(const Noise *x, int32_t r) {
    if (!x->sign) r = static_cast<int32_t>(static_cast<uint32_t>((r >> 8) + 256) << 7);
    return (x->abs && r < 0) ? wrap_sub(0, r) : r;
}

bool usable(const Noise *x) { return x->filter_functor.object && x->filter_functor.iface; }

// An evaluation: 0 without a weighting functor or tables, else the noise mapped.
template <typename T, typename Form, typename Map> T evaluate(void *o, int32_t n, const T *v, Form noise, Map map) {
    auto *x = static_cast<Noise *>(o);
    GradientLattice g;
    const T zero = T(0);
    if (!usable(x)) return T(0);
    v = coordinates(n, v, zero);
    if (!lattice_for(x, n, g)) return T(0);
    return map(x, noise(g, n, v));
}

}  // namespace

double noise_gradient_eval_float64(void *o, int32_t n, const double *v) {
    return evaluate(o, n, v, gradient_noise_float64, map_output<double>);
}

float noise_gradient_eval_float32(void *o, int32_t n, const float *v) {
    return evaluate(o, n, v, gradient_noise_float32, map_output<float>);
}

int32_t noise_gradient_eval_fixed(void *o, int32_t n, const int32_t *v) {
    return evaluate(o, n, v, gradient_noise_fixed, map_output_fixed);
}

int32_t noise_gradient_coordinates(int32_t n) { return n < 1 ? 1 : (n > kNoiseMaxCoords ? kNoiseMaxCoords : n); }

bool noise_gradient_lattice(t_pxm_functor_noise_gradient *x, int32_t n, GradientLattice *g) {
    return x && g && usable(x) && lattice_for(x, noise_gradient_coordinates(n), *g);
}

}  // namespace pxm

using namespace pxm;

extern "C" {

t_pxm_result pxm_functor_noise_gradient_init(void) {
    t_class *c = functor_class_new("noise", "gradient", method_of(noise_new), method_of(noise_free), sizeof(Noise));
    if (!c) return PXM_ERR_NONE;
    functor_addattr(c, "abs", _pxm_sym_long, offsetof(Noise, abs), method_of(set_abs));
    functor_addattr(c, "sign", _pxm_sym_long, offsetof(Noise, sign), method_of(set_sign));
    functor_addattr(c, "seed", _pxm_sym_long, offsetof(Noise, seed), method_of(set_seed));
    functor_addattr(c, "tablesize", _pxm_sym_long, offsetof(Noise, tablesize), method_of(set_tablesize));
    functor_addattr(c, "filter", _pxm_sym_symbol, offsetof(Noise, filter), method_of(set_filter));
    functor_addevaluators(c, noise_gradient_eval_fixed, noise_gradient_eval_float32, noise_gradient_eval_float64);
    pxm_class_addmethod(c, method_of(subfunctor), "subfunctor", A_CANT, 0);
    g_class = c;
    functor_class_finish(c, "noise", "gradient");
    g_sym_filter = gensym("filter");
    return PXM_ERR_NONE;
}

}  // extern "C"
