// The distorted noise functor "distorted" ("noise.distorted"): the outer functor at the point
// displaced by the inner one. The inner functor's value at the point, times the axis's
// "distortion" factor, is added to every coordinate; the outer functor's value there is scaled by
// "result". The two functors are any, named by "inner" ("noise.simplex" at first) and "outer"
// ("noise.gradient"). Those made at creation give values in [0, 1) ("sign" 0), so a displacement
// has the sign of its factor; those named later are told "sign" 1.
//
// "inner" and "outer" free the functor they replace: set them between evaluations, or through the
// evaluation operator, whose calculation holds the lock its "setattr" takes.
#include <cstddef>

#include "pxm_library.h"
#include "matrix/functor/pxm_fixed.h"
#include "matrix/functor/pxm_functor_class.h"
#include "matrix/functor/pxm_functor_internal.h"
#include "matrix/functor/noise/pxm_noise_lattice.h"
#include "rux_atom.h"
#include "rux_object.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

constexpr int32_t kFactors = 32;

struct Distorted {
    t_object ob;
    t_symbol *outer;
    t_symbol *inner;
    int32_t distortion16[kFactors];
    float distortion32[kFactors];
    double distortion64[kFactors];
    int32_t distortion_count;
    int32_t result16;
    float result32;
    double result64;
    t_pxm_functor_wrapper outer_functor;
    t_pxm_functor_wrapper inner_functor;
};

t_class *g_class = nullptr;

struct Syms {
    t_symbol *outer, *inner, *sign;
};
Syms g_syms{};

// "sign" to a functor that was made for this object.
void send_sign(void *functor, t_atom_long v) {
    if (!functor) return;
    t_atom a;
    atom_setlong(&a, v);
    pxm_object_method(functor, g_syms.sign, 1L, &a);
}

void set_factor(Distorted *x, int32_t i, double v) {
    x->distortion64[i] = v;
    x->distortion32[i] = static_cast<float>(v);
    x->distortion16[i] = fixed_from(static_cast<double>(x->distortion32[i]));
}

void set_result(Distorted *x, double v) {
    x->result64 = v;
    x->result32 = static_cast<float>(v);
    x->result16 = fixed_from(v);
}

void *distorted_new() {
    auto *x = g_class ? static_cast<Distorted *>(object_alloc(g_class)) : nullptr;
    if (!x) return nullptr;
    x->outer = gensym("noise.gradient");
    x->inner = gensym("noise.simplex");
    for (int32_t i = 0; i < kFactors; ++i) set_factor(x, i, 1.0);
    x->distortion_count = 3;
    set_result(x, 1.0);
    pxm_functor_new_object_with_interface(&x->outer_functor.object, &x->outer_functor.iface, nullptr, x->outer);
    pxm_functor_new_object_with_interface(&x->inner_functor.object, &x->inner_functor.iface, nullptr, x->inner);
    send_sign(x->outer_functor.object, 0);
    send_sign(x->inner_functor.object, 0);
    return x;
}

void release(t_pxm_functor_wrapper &w) {
    if (w.object) pxm_object_free(w.object);
    w.object = nullptr;
    w.iface = nullptr;
}

void distorted_free(Distorted *x) {
    if (!x) return;
    release(x->outer_functor);
    release(x->inner_functor);
}

// A functor named anew replaces the one held; it is told "sign" 1.
void *set_functor(Distorted *x, long ac, t_atom *av, t_symbol *Distorted::*name,
                  t_pxm_functor_wrapper Distorted::*wrapper) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    t_symbol *s = atom_symbol(ac, av);
    if (s == x->*name) return nullptr;
    x->*name = s;
    const t_pxm_result r = pxm_functor_wrapper_init(&(x->*wrapper), nullptr, s);
    if (r != PXM_ERR_NONE) return result_of(r);
    send_sign((x->*wrapper).object, 1);
    return nullptr;
}

void *set_outer(Distorted *x, void *, long ac, t_atom *av) {
    return set_functor(x, ac, av, &Distorted::outer, &Distorted::outer_functor);
}

void *set_inner(Distorted *x, void *, long ac, t_atom *av) {
    return set_functor(x, ac, av, &Distorted::inner, &Distorted::inner_functor);
}

// Factors that differ are set; the count becomes the number given only when one of them changed.
void *set_distortion(Distorted *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    const int32_t n = av && ac > 0 ? static_cast<int32_t>(ac < kFactors ? ac : kFactors) : 0;
    bool changed = false;
    for (int32_t i = 0; i < n; ++i) {
        const double v = atom_number(1, av + i);
        if (v == x->distortion64[i]) continue;
        set_factor(x, i, v);
        changed = true;
    }
    if (changed) x->distortion_count = n;
    return nullptr;
}

void *set_result_attr(Distorted *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    const double v = atom_number(ac, av);
    if (v != x->result64) set_result(x, v);
    return nullptr;
}

void *subfunctor(Distorted *x, t_symbol *s) {
    if (!x) return nullptr;
    if (s == g_syms.outer) return x->outer_functor.object;
    if (s == g_syms.inner) return x->inner_functor.object;
    return nullptr;
}

bool usable(const t_pxm_functor_wrapper &w) { return w.object && w.iface; }

inline t_pxm_functor_evalfloat64 eval_of(const t_pxm_functor_wrapper &w, double) { return w.iface->evalfloat64; }
inline t_pxm_functor_evalfloat32 eval_of(const t_pxm_functor_wrapper &w, float) { return w.iface->evalfloat32; }
inline const double *factors(const Distorted *x, double) { return x->distortion64; }
inline const float *factors(const Distorted *x, float) { return x->distortion32; }
inline double scale(const Distorted *x, double) { return x->result64; }
inline float scale(const Distorted *x, float) { return x->result32; }

template <typename T> T evaluate(void *o, int32_t n, const T *v) {
    const auto *x = static_cast<const Distorted *>(o);
    if (!usable(x->outer_functor) || !usable(x->inner_functor)) return T(0);
    v = noise_coordinates(n, v, kFactors);
    const T b = eval_of(x->inner_functor, T())(x->inner_functor.object, n, v);
    const T *k = factors(x, T());
    T y[kFactors + 1];
    for (int32_t i = 0; i < n; ++i) y[i] = v[i] + b * k[i];
    return eval_of(x->outer_functor, T())(x->outer_functor.object, n, y) * scale(x, T());
}

double eval64(void *o, int32_t n, const double *v) { return evaluate(o, n, v); }
float eval32(void *o, int32_t n, const float *v) { return evaluate(o, n, v); }
int32_t evalfixed(void *o, int32_t n, const int32_t *v) { return pxm_functor_eval_fixed_with_float32(o, n, v, eval32); }

}  // namespace

}  // namespace pxm

using namespace pxm;

extern "C" {

t_pxm_result pxm_functor_noise_distorted_init(void) {
    t_class *c = functor_class_new("noise", "distorted", method_of(distorted_new), method_of(distorted_free),
                                   sizeof(Distorted));
    if (!c) return PXM_ERR_NONE;
    functor_addattr(c, "outer", _pxm_sym_symbol, offsetof(Distorted, outer), method_of(set_outer));
    functor_addattr(c, "inner", _pxm_sym_symbol, offsetof(Distorted, inner), method_of(set_inner));
    functor_addattr_array(c, "distortion", _pxm_sym_float64, kFactors, offsetof(Distorted, distortion_count),
                          offsetof(Distorted, distortion64), method_of(set_distortion));
    functor_addattr(c, "result", _pxm_sym_float64, offsetof(Distorted, result64), method_of(set_result_attr));
    functor_addevaluators(c, evalfixed, eval32, eval64);
    pxm_class_addmethod(c, method_of(subfunctor), "subfunctor", A_CANT, 0);
    g_class = c;
    functor_class_finish(c, "noise", "distorted");
    g_syms = {gensym("outer"), gensym("inner"), gensym("sign")};
    return PXM_ERR_NONE;
}

}  // extern "C"
