// What set-up gives every functor class: the default fixed and float32 evaluators, the messages
// "eval" and "evaluate", and "setattr", which reaches sub-functors.
#include "pxm_functor.h"
#include "pxm_library.h"
#include "matrix/functor/pxm_functor_class.h"
#include "matrix/functor/pxm_functor_internal.h"
#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_object.h"

namespace pxm {

namespace {

constexpr long kMaxEvalAtoms = 256;

// Falls back to the zero evaluator passed in, so callers can call the result without a null check.
// The cast is unchecked: a method registered under s must really have the signature Fn.
template <typename Fn> Fn method_typed(void *x, t_symbol *s, Fn zero) {
    const t_method m = object_getmethod(x, s);
    return method_absent(m) ? zero : reinterpret_cast<Fn>(m);
}

}  // namespace

int32_t eval_zero_fixed(void *, int32_t, const int32_t *) { return 0; }
float eval_zero_float32(void *, int32_t, const float *) { return 0.0f; }
double eval_zero_float64(void *, int32_t, const double *) { return 0.0; }

t_pxm_functor_evalfixed method_evalfixed(void *x, t_symbol *s) { return method_typed(x, s, eval_zero_fixed); }
t_pxm_functor_evalfloat32 method_evalfloat32(void *x, t_symbol *s) { return method_typed(x, s, eval_zero_float32); }
t_pxm_functor_evalfloat64 method_evalfloat64(void *x, t_symbol *s) { return method_typed(x, s, eval_zero_float64); }

}  // namespace pxm

using namespace pxm;

extern "C" {

int32_t pxm_functor_class_evalfixed(void *x, int32_t n, const int32_t *v) {
    return pxm_functor_eval_fixed_with_float64(x, n, v, method_evalfloat64(x, functor_syms().evalfloat64));
}

float pxm_functor_class_evalfloat32(void *x, int32_t n, const float *v) {
    return pxm_functor_eval_float32_with_float64(x, n, v, method_evalfloat64(x, functor_syms().evalfloat64));
}

void *pxm_functor_class_eval(void *x, t_symbol *, long ac, t_atom *av, t_atom *rv) {
    const t_pxm_functor_evalfloat32 eval = method_evalfloat32(x, functor_syms().evalfloat32);
    // A null array or a count of 0 or less gives no coordinates; 300 atoms are cut to the first
    // 256, which keeps the loop below within v.
    const long n = !av || ac <= 0 ? 0 : (ac > kMaxEvalAtoms ? kMaxEvalAtoms : ac);
    float v[kMaxEvalAtoms];
    v[0] = 0.0f;  // an evaluator given no coordinates may still read the first
    for (long i = 0; i < n; ++i) v[i] = atom_getfloat(av + i);
    const float r = eval(x, static_cast<int32_t>(n), v);
    if (rv) atom_setfloat(rv, static_cast<double>(r));
    return nullptr;
}

PXM_API t_pxm_result pxm_functor_setattr(void *x, t_symbol *s, long ac, t_atom *av) {
    // The tests run left to right: the count and pointer must pass before the atom is read, and
    // its type before its word is taken as a symbol.
    if (ac <= 0 || !av || av->a_type != A_SYM || !av->a_w.w_sym || av->a_w.w_sym == _pxm_sym_nothing)
        return PXM_ERR_GENERIC;
    t_symbol *name = av->a_w.w_sym;
    const t_method sub = object_getmethod(x, functor_syms().subfunctor);
    if (!method_absent(sub)) {
        void *functor = reinterpret_cast<void *(*)(void *, t_symbol *)>(sub)(x, name);
        // Drops the leading name and forwards the rest under the same selector s: "filter width 3"
        // reaches the sub-functor as "width 3". More than two atoms are needed, so "filter
        // gaussian" falls through and sets the object's own attribute, as does a name for which no
        // sub-functor is returned.
        if (functor && ac > 2) return static_cast<t_pxm_result>(object_method_typed(functor, s, ac - 1, av + 1, nullptr));
    }
    // A name with no values arrives here with a count of 0.
    return static_cast<t_pxm_result>(object_attr_setvalueof(x, name, ac - 1, av + 1));
}

void *pxm_functor_setattr_method(void *x, t_symbol *s, long ac, t_atom *av) {
    return result_of(pxm_functor_setattr(x, s, ac, av));
}

}  // extern "C"
