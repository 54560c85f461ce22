// The polynomial transfers "cubic" and "quintic". Each coefficient is held in float32 and, with
// exactly the same value, in float64, so both forms evaluate the same polynomial.
#include <cstddef>

#include "pxm_library.h"
#include "matrix/functor/pxm_functor_cubic.h"
#include "matrix/functor/pxm_functor_internal.h"
#include "matrix/functor/pxm_functor_separable.h"

namespace {

using namespace pxm;

// The object of "cubic". Its coefficients sit in a CubicCoefficients of their own, so cubic_value
// can evaluate them and transfer_cubic_coefficients can hand them out as one block.
struct Cubic {
    t_object ob;
    CubicCoefficients k;
};

// The object of "quintic". a is the constant term and f the factor of x^5. Each coefficient's two
// widths must be written together, or the float32 and float64 evaluators would give different
// curves.
struct Quintic {
    t_object ob;
    float a32, b32, c32, d32, e32, f32;
    double a, b, c, d, e, f;
};

// 3x^2 - 2x^3
void cubic_init(Cubic *x) {
    // Only c and d are written, so the curve relies on a and b being zero already. At x = 0.5 it
    // gives 3 * 0.25 - 2 * 0.125 = 0.5.
    x->k.c32 = 3.0f;
    x->k.d32 = -2.0f;
    x->k.c = 3.0;
    x->k.d = -2.0;
}

// 10x^3 - 15x^4 + 6x^5
void quintic_init(Quintic *x) {
    // a, b and c are left as they are and must already be zero. At x = 0.5 the sum is 1.25 -
    // 0.9375 + 0.1875 = 0.5.
    x->d32 = 10.0f;
    x->e32 = -15.0f;
    x->f32 = 6.0f;
    x->d = 10.0;
    x->e = -15.0;
    x->f = 6.0;
}

double cubic64(const Cubic *o, double x) { return cubic_value(o->k, x); }
float cubic32(const Cubic *o, float x) { return cubic_value(o->k, x); }

double quintic64(const Quintic *o, double x) {
    // Horner's scheme: five multiplications and five additions, with no separate powers of x.
    return ((((o->f * x + o->e) * x + o->d) * x + o->c) * x + o->b) * x + o->a;
}
float quintic32(const Quintic *o, float x) {
    return ((((o->f32 * x + o->e32) * x + o->d32) * x + o->c32) * x + o->b32) * x + o->a32;
}

// The offset passed is that of the float64 field, which the attribute exposes, while the setter is
// given both fields.
template <typename Obj, float Obj::*F32, double Obj::*F>
void add_coefficient(t_class *c, const char *name, size_t offset) {
    functor_addattr(c, name, _pxm_sym_float64, offset, method_of(set_coefficient<Obj, F32, F>));
}

using K = CubicCoefficients;

// The cubic needs its own setter because its coefficients are members of k, not of the object
// itself.
template <float K::*F32, double K::*F> void *set_cubic(Cubic *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    store_coefficient(x->k.*F32, x->k.*F, atom_number(ac, av));
    return nullptr;
}

// "a" to "d" read back the float64 coefficient.
template <float K::*F32, double K::*F> void add_cubic(t_class *c, const char *name, size_t offset) {
    // The offset counts from the start of the coefficient block, so the block's place in the
    // object is added.
    functor_addattr(c, name, _pxm_sym_float64, offsetof(Cubic, k) + offset, method_of(set_cubic<F32, F>));
}

}  // namespace

namespace pxm {

const CubicCoefficients *transfer_cubic_coefficients(void *object) {
    t_class *c = FunctorClass<Cubic>::cls;
    // The cast is made only after an exact class match; a null object, another class or an
    // unregistered "cubic" answers null. The pointer leads into the object, so it must not outlive
    // it.
    return c && object && object_class(object) == c ? &static_cast<Cubic *>(object)->k : nullptr;
}

}  // namespace pxm

extern "C" {

t_pxm_result pxm_functor_transfer_cubic_init(void) {
    t_class *c = transfer_class_new<Cubic, cubic_init>("cubic");
    // Without a class nothing is added, yet the result is still PXM_ERR_NONE.
    if (!c) return PXM_ERR_NONE;
    add_cubic<&K::a32, &K::a>(c, "a", offsetof(K, a));
    add_cubic<&K::b32, &K::b>(c, "b", offsetof(K, b));
    add_cubic<&K::c32, &K::c>(c, "c", offsetof(K, c));
    add_cubic<&K::d32, &K::d>(c, "d", offsetof(K, d));
    Separable<Cubic, cubic64, cubic32>::add_evaluators(c);
    functor_class_finish(c, "transfer", "cubic");
    return PXM_ERR_NONE;
}

t_pxm_result pxm_functor_transfer_quintic_init(void) {
    t_class *c = transfer_class_new<Quintic, quintic_init>("quintic");
    if (!c) return PXM_ERR_NONE;
    add_coefficient<Quintic, &Quintic::a32, &Quintic::a>(c, "a", offsetof(Quintic, a));
    add_coefficient<Quintic, &Quintic::b32, &Quintic::b>(c, "b", offsetof(Quintic, b));
    add_coefficient<Quintic, &Quintic::c32, &Quintic::c>(c, "c", offsetof(Quintic, c));
    add_coefficient<Quintic, &Quintic::d32, &Quintic::d>(c, "d", offsetof(Quintic, d));
    add_coefficient<Quintic, &Quintic::e32, &Quintic::e>(c, "e", offsetof(Quintic, e));
    add_coefficient<Quintic, &Quintic::f32, &Quintic::f>(c, "f", offsetof(Quintic, f));
    Separable<Quintic, quintic64, quintic32>::add_evaluators(c);
    functor_class_finish(c, "transfer", "quintic");
    return PXM_ERR_NONE;
}

}  // extern "C"
