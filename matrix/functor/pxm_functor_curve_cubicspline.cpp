// The curve "cubicspline": knots joined by cubic segments of a named basis ("catmullrom" at
// first), evaluated at positions in [0, 1) across all segments; outside that range the end
// segments extend, and an input that is not a number gives itself. With several inputs the
// values at each are multiplied.
//
// The knots are held twice, in float32 and in float64, each with its basis matrix and step.
// "knots", "resize" and "basis" replace what the evaluators read: set them between evaluations,
// or through the evaluation operator, whose calculation holds the lock its "setattr" takes.
#include <cstddef>
#include <cstring>

#include "pxm_cubicspline.h"
#include "pxm_library.h"
#include "pxm_memory.h"
#include "matrix/core/math/pxm_cubicspline_eval.h"
#include "matrix/functor/pxm_functor_internal.h"
#include "matrix/functor/pxm_functor_separable.h"
#include "rux_atom.h"
#include "rux_symbol.h"

namespace {

using namespace pxm;

// More knots than this are refused as an allocation that cannot be had.
constexpr long kMaxKnots = 1L << 24;

template <typename T> struct Record {
    int32_t step;
    int32_t count;
    T *knots;
    T matrix[16];
};

struct Spline {
    t_object ob;
    t_symbol *basis;
    Record<float> f32;
    Record<double> f64;
};

void fill_bases(Spline *x) {
    pxm_cubicspline_fillbasis_float32(x->basis, x->f32.matrix, &x->f32.step);
    pxm_cubicspline_fillbasis_float64(x->basis, x->f64.matrix, &x->f64.step);
}

void spline_init(Spline *x) {
    x->basis = gensym("catmullrom");
    fill_bases(x);
}

void spline_free(Spline *x) {
    if (!x) return;
    if (x->f32.knots) pxm_disposeptr(x->f32.knots);
    if (x->f64.knots) pxm_disposeptr(x->f64.knots);
}

// n knots: the first of the old ones kept, the rest 0. False when they cannot be allocated.
template <typename T> bool resize_record(Record<T> &r, int32_t n) {
    T *k = nullptr;
    if (n > 0) {
        k = static_cast<T *>(pxm_newptr(static_cast<long>(sizeof(T)) * n));
        if (!k) return false;
        const int32_t kept = r.knots ? (r.count < n ? r.count : n) : 0;
        if (kept > 0) std::memcpy(k, r.knots, sizeof(T) * static_cast<size_t>(kept));
        std::memset(k + kept, 0, sizeof(T) * static_cast<size_t>(n - kept));
    }
    if (r.knots) pxm_disposeptr(r.knots);
    r.knots = k;
    r.count = n;
    return true;
}

t_pxm_result resize(Spline *x, long n) {
    if (n < 0) return PXM_ERR_INVALID_PTR;
    if (n > kMaxKnots) {
        pxm_object_error(x, "pxm.functor.curve.cubicspline: %ld knots are more than the %ld a curve may hold", n,
                         kMaxKnots);
        return PXM_ERR_INVALID_PTR;
    }
    if (!resize_record(x->f32, static_cast<int32_t>(n)) || !resize_record(x->f64, static_cast<int32_t>(n)))
        return PXM_ERR_INVALID_PTR;
    return PXM_ERR_NONE;
}

// "resize" n (the low 32 bits of the word): a count below 0 changes nothing.
void *m_resize(Spline *x, long n) {
    if (!x) return nullptr;
    return result_of(resize(x, static_cast<int32_t>(n)));
}

void *m_setbasis(Spline *x, t_symbol *s) {
    if (!x || !s) return result_of(PXM_ERR_GENERIC);
    if (s == x->basis) return nullptr;
    x->basis = s;
    fill_bases(x);  // an unknown name keeps the matrices and steps
    return nullptr;
}

void *set_basis(Spline *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    m_setbasis(x, atom_symbol(ac, av));
    return nullptr;
}

void *set_knots(Spline *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    const long n = av && ac > 0 ? ac : 0;
    if (const t_pxm_result r = resize(x, n)) return result_of(r);
    for (long i = 0; i < n; ++i) {
        x->f64.knots[i] = atom_number(1, av + i);
        x->f32.knots[i] = static_cast<float>(x->f64.knots[i]);
    }
    return nullptr;
}

void *get_knots(Spline *x, void *, long *ac, t_atom **av) {
    if (!x || !ac || !av) return result_of(PXM_ERR_INVALID_PTR);
    return result_of(float64_atoms_out(x->f64.knots, x->f64.knots ? x->f64.count : 0, ac, av));
}

template <typename T> T value(const Record<T> &r, T x) {
    if (x != x) return x;
    return cubicspline_eval(x, r.step, r.count, r.knots, r.matrix);
}

double curve64(const Spline *o, double x) { return value(o->f64, x); }
float curve32(const Spline *o, float x) { return value(o->f32, x); }

}  // namespace

extern "C" {

t_pxm_result pxm_functor_curve_cubicspline_init(void) {
    using F = FunctorClass<Spline>;
    t_class *c = functor_class_new("curve", "cubicspline", method_of(F::make<spline_init>), method_of(spline_free),
                                   sizeof(Spline));
    F::cls = c;
    if (!c) return PXM_ERR_NONE;
    functor_addattr(c, "basis", _pxm_sym_symbol, offsetof(Spline, basis), method_of(set_basis));
    functor_addattr(c, "knots", _pxm_sym_float64, offsetof(Spline, f64), method_of(set_knots), method_of(get_knots));
    Separable<Spline, curve64, curve32>::add_evaluators(c);
    pxm_class_addmethod(c, method_of(m_resize), "resize", A_CANT, 0);
    pxm_class_addmethod(c, method_of(m_setbasis), "setbasis", A_CANT, 0);
    functor_class_finish(c, "curve", "cubicspline");
    return PXM_ERR_NONE;
}

}  // extern "C"
