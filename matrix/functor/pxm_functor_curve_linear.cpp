// The curve "linear": knots spread evenly over [0, 1] and joined by straight lines; below 0 the
// first knot, above 1 the last. With several inputs the values at each are multiplied.
#include <cstddef>

#include "pxm_library.h"
#include "pxm_memory.h"
#include "matrix/functor/pxm_functor_internal.h"
#include "matrix/functor/pxm_functor_separable.h"
#include "rux_atom.h"

namespace {

using namespace pxm;

struct Curve {
    t_object ob;
    double *knots;
    int32_t knotcount;
};

void curve_free(Curve *x) {
    if (x && x->knots) pxm_disposeptr(x->knots);
}

// The knots replace the curve's; a failed allocation leaves it without knots.
void *set_knots(Curve *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    if (x->knots) pxm_disposeptr(x->knots);
    x->knots = nullptr;
    x->knotcount = 0;
    const long n = av && ac > 0 ? ac : 0;
    if (n == 0) return nullptr;
    auto *k = static_cast<double *>(pxm_newptr(static_cast<long>(sizeof(double)) * n));
    if (!k) return result_of(PXM_ERR_INVALID_PTR);
    for (long i = 0; i < n; ++i) k[i] = atom_number(1, av + i);
    x->knots = k;
    x->knotcount = static_cast<int32_t>(n);
    return nullptr;
}

// The knots as float atoms, in the caller's room (at most its count) or in new library memory.
void *get_knots(Curve *x, void *, long *ac, t_atom **av) {
    if (!x || !ac || !av) return result_of(PXM_ERR_INVALID_PTR);
    return result_of(float64_atoms_out(x->knots, x->knots ? x->knotcount : 0, ac, av));
}

// The value at x of the knots 0 .. m spread over [0, 1]. An input that is not a number selects no
// knot and gives itself.
template <typename T> T interpolate(const Curve *o, T x, T m) {
    const T p = x < T(0) ? T(0) : (x > T(1) ? m : x * m);
    if (p != p) return p;
    const int32_t i = static_cast<int32_t>(p);
    const int32_t last = o->knotcount - 1;
    if (i >= last) return static_cast<T>(o->knots[last]);
    const T f = p - static_cast<T>(i);
    const T k0 = static_cast<T>(o->knots[i]);
    const T k1 = static_cast<T>(o->knots[i + 1]);
    return k0 + f * (k1 - k0);
}

double curve64(const Curve *o, double x) {
    if (!o->knots || o->knotcount < 2) return 0.0;
    return interpolate(o, x, static_cast<double>(o->knotcount - 1));
}

float curve32(const Curve *o, float x) {
    if (!o->knots || o->knotcount < 2) return 0.0f;
    return interpolate(o, x, static_cast<float>(o->knotcount - 1));
}

}  // namespace

extern "C" {

t_pxm_result pxm_functor_curve_linear_init(void) {
    using F = FunctorClass<Curve>;
    t_class *c = functor_class_new("curve", "linear", method_of(F::make<F::nothing>), method_of(curve_free),
                                   sizeof(Curve));
    F::cls = c;
    if (!c) return PXM_ERR_NONE;
    functor_addattr(c, "knots", _pxm_sym_float64, offsetof(Curve, knots), method_of(set_knots), method_of(get_knots));
    Separable<Curve, curve64, curve32>::add_evaluators(c);
    functor_class_finish(c, "curve", "linear");
    return PXM_ERR_NONE;
}

}  // extern "C"
