// A separable functor class from its one-value function in float64 and float32: its float forms
// are the products of the function over the coordinates, its fixed form goes through float64.
// Also the setters that the shaping functors share.
#pragma once

#include <cstdint>

#include "pxm_functor.h"
#include "matrix/functor/pxm_functor_class.h"
#include "rux_object.h"

namespace pxm {

template <typename Obj, double (*H64)(const Obj *, double), float (*H32)(const Obj *, float)> struct Separable {
    static double one64(void *x, double v) { return H64(static_cast<const Obj *>(x), v); }
    static float one32(void *x, float v) { return H32(static_cast<const Obj *>(x), v); }
    static double eval64(void *x, int32_t n, const double *v) {
        return pxm_functor_eval_float64_with_scalar_product(x, n, v, one64);
    }
    static float eval32(void *x, int32_t n, const float *v) {
        return pxm_functor_eval_float32_with_scalar_product(x, n, v, one32);
    }
    static int32_t evalfixed(void *x, int32_t n, const int32_t *v) {
        return pxm_functor_eval_fixed_with_float64(x, n, v, eval64);
    }
    static void add_evaluators(t_class *c) { functor_addevaluators(c, evalfixed, eval32, eval64); }
};

// One class's pointer and its plain constructor: the object zeroed, then `init` sets its fields.
template <typename Obj> struct FunctorClass {
    static inline t_class *cls = nullptr;
    template <void (*Init)(Obj *)> static void *make() {
        auto *x = cls ? static_cast<Obj *>(object_alloc(cls)) : nullptr;
        if (x) Init(x);
        return x;
    }
    static void nothing(Obj *) {}
};

// A float64 field: a changed value is stored.
template <typename Obj, double Obj::*F> void *set_float64(Obj *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    x->*F = atom_number(ac, av);
    return nullptr;
}

// A float64 field kept with a float32 copy of its value.
template <typename Obj, double Obj::*F, float Obj::*F32> void *set_float64_pair(Obj *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    const double v = atom_number(ac, av);
    if (v != x->*F) {
        x->*F = v;
        x->*F32 = static_cast<float>(v);
    }
    return nullptr;
}

// A coefficient held in float32 and, with exactly that value, in float64: the value rounded to
// float32 replaces both when it differs.
inline void store_coefficient(float &f32, double &f64, double value) {
    const float v = static_cast<float>(value);
    if (v != f32) {
        f32 = v;
        f64 = static_cast<double>(v);
    }
}

template <typename Obj, float Obj::*F32, double Obj::*F> void *set_coefficient(Obj *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    store_coefficient(x->*F32, x->*F, atom_number(ac, av));
    return nullptr;
}

// One limit of a pair kept ordered: the limits are exchanged when the lower passes the upper.
template <typename Obj, double Obj::*F, double Obj::*Lo, double Obj::*Hi>
void *set_ordered(Obj *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    const double v = atom_number(ac, av);
    if (v == x->*F) return nullptr;
    x->*F = v;
    if (x->*Lo > x->*Hi) {
        const double t = x->*Lo;
        x->*Lo = x->*Hi;
        x->*Hi = t;
    }
    return nullptr;
}

// A shaping functor's class in the category "transfer".
template <typename Obj, void (*Init)(Obj *)> t_class *transfer_class_new(const char *name) {
    using F = FunctorClass<Obj>;
    F::cls = functor_class_new("transfer", name, method_of(F::template make<Init>), method_of(F::nothing),
                               sizeof(Obj));
    return F::cls;
}

// s(t) = (3 - 2t) t^2, the smooth step between 0 and 1.
template <typename T> T smooth(T t) { return (T(3) - T(2) * t) * t * t; }

}  // namespace pxm
