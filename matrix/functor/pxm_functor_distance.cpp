// The distance functors: the length of a vector of n components by seven measures ("chebychev",
// "euclidean", "euclidean.squared", "manhattan", "manhattan.radial", "minkovsky",
// "superquadratic"). The first 32 components count, as the per-axis weights and exponents are 32;
// no components (or none given) measure 0.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "pxm_library.h"
#include "matrix/functor/pxm_functor_class.h"
#include "matrix/functor/pxm_functor_internal.h"
#include "matrix/functor/pxm_functor_separable.h"

namespace {

using namespace pxm;

constexpr int32_t kAxes = 32;

// One type per stateless measure, as each class keeps its own pointer.
template <int Kind> struct Plain {
    t_object ob;
};

struct Minkovsky {
    t_object ob;
    double exponent;
    double inverse;  // 1 / exponent
};

struct Radial {
    t_object ob;
    double radius[kAxes];  // the weight of each component
};

struct Superquadratic {
    t_object ob;
    double coefficients[kAxes];  // the exponent of each component
};

// The components a measure reads.
template <typename T> int32_t components(int32_t n, const T *v) { return !v || n <= 0 ? 0 : (n > kAxes ? kAxes : n); }

// The measures with a float32 form of their own: every partial result in T.
template <typename T> T chebychev(const void *, int32_t n, const T *v) {
    if ((n = components(n, v)) == 0) return T(0);
    T r = std::fabs(v[0]);
    for (int32_t i = 1; i < n; ++i) {
        const T a = std::fabs(v[i]);
        if (!(a < r)) r = a;
    }
    return r;
}

template <typename T> T squared(const void *, int32_t n, const T *v) {
    // Three components, the usual offset in space, without the loop; the same sums in the same order.
    if (n == 3 && v) return (v[0] * v[0] + v[1] * v[1]) + v[2] * v[2];
    n = components(n, v);
    T r = T(0);
    for (int32_t i = 0; i < n; ++i) r += v[i] * v[i];
    return r;
}

template <typename T> T euclidean(const void *x, int32_t n, const T *v) { return std::sqrt(squared(x, n, v)); }

double manhattan(const void *, int32_t n, const double *v) {
    n = components(n, v);
    double r = 0.0;
    for (int32_t i = 0; i < n; ++i) r += std::fabs(v[i]);
    return r;
}

double radial(const void *o, int32_t n, const double *v) {
    const auto *x = static_cast<const Radial *>(o);
    n = components(n, v);
    double r = 0.0;
    for (int32_t i = 0; i < n; ++i) r += x->radius[i] * std::fabs(v[i]);
    return r;
}

double superquadratic(const void *o, int32_t n, const double *v) {
    const auto *x = static_cast<const Superquadratic *>(o);
    n = components(n, v);
    double r = 0.0;
    for (int32_t i = 0; i < n; ++i) r += std::pow(std::fabs(v[i]), x->coefficients[i]);
    return r;
}

// The exponents 0.5 and 4, compared exactly, take their roots directly.
double minkovsky(const void *o, int32_t n, const double *v) {
    const auto *x = static_cast<const Minkovsky *>(o);
    n = components(n, v);
    double r = 0.0;
    if (x->exponent == 0.5) {
        for (int32_t i = 0; i < n; ++i) r += std::sqrt(std::fabs(v[i]));
        return r * r;
    }
    if (x->exponent == 4.0) {
        for (int32_t i = 0; i < n; ++i) r += (v[i] * v[i]) * (v[i] * v[i]);
        return std::sqrt(std::sqrt(r));
    }
    for (int32_t i = 0; i < n; ++i) r += std::pow(std::fabs(v[i]), x->exponent);
    return std::pow(r, x->inverse);
}

// A measure with its own float32 form; 16.16 goes through float32.
template <float (*F32)(const void *, int32_t, const float *), double (*F64)(const void *, int32_t, const double *)>
struct Own32 {
    static double eval64(void *x, int32_t n, const double *v) { return F64(x, n, v); }
    static float eval32(void *x, int32_t n, const float *v) { return F32(x, n, v); }
    static int32_t evalfixed(void *x, int32_t n, const int32_t *v) {
        return pxm_functor_eval_fixed_with_float32(x, n, v, eval32);
    }
    static void add_evaluators(t_class *c) { functor_addevaluators(c, evalfixed, eval32, eval64); }
};

// A measure in float64 alone; the other forms go through it.
template <double (*F64)(const void *, int32_t, const double *)> struct Through64 {
    static double eval64(void *x, int32_t n, const double *v) { return F64(x, n, v); }
    static float eval32(void *x, int32_t n, const float *v) {
        return pxm_functor_eval_float32_with_float64(x, n, v, eval64);
    }
    static int32_t evalfixed(void *x, int32_t n, const int32_t *v) {
        return pxm_functor_eval_fixed_with_float64(x, n, v, eval64);
    }
    static void add_evaluators(t_class *c) { functor_addevaluators(c, evalfixed, eval32, eval64); }
};

void minkovsky_init(Minkovsky *x) {
    x->exponent = 0.5;
    x->inverse = 2.0;
}

void radial_init(Radial *x) {
    for (double &r : x->radius) r = 0.5;
}

void superquadratic_init(Superquadratic *x) {
    for (double &c : x->coefficients) c = 1.0;
}

void *set_exponent(Minkovsky *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    const double e = atom_number(ac, av);
    if (e != x->exponent) {
        x->exponent = e;
        x->inverse = 1.0 / e;
    }
    return nullptr;
}

// Element i takes atom i, for the atoms given and at most 32; the others keep their values.
template <typename Obj, double (Obj::*Array)[kAxes]> void *set_each(Obj *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    const long n = !av || ac <= 0 ? 0 : (ac > kAxes ? kAxes : ac);
    for (long i = 0; i < n; ++i) (x->*Array)[i] = atom_number(1, av + i);
    return nullptr;
}

// All 32 elements, read back whole.
void add_array(t_class *c, const char *name, size_t offset, t_method set) {
    functor_addattr_array(c, name, _pxm_sym_float64, kAxes, 0, offset, set);
}

template <typename Obj, void (*Init)(Obj *)> t_class *distance_class_new(const char *name) {
    using F = FunctorClass<Obj>;
    F::cls = functor_class_new("distance", name, method_of(F::template make<Init>), method_of(F::nothing),
                               sizeof(Obj));
    return F::cls;
}

template <int Kind, typename Evaluators> t_pxm_result plain_init(const char *name) {
    using P = Plain<Kind>;
    t_class *c = distance_class_new<P, FunctorClass<P>::nothing>(name);
    if (!c) return PXM_ERR_NONE;
    Evaluators::add_evaluators(c);
    functor_class_finish(c, "distance", name);
    return PXM_ERR_NONE;
}

}  // namespace

extern "C" {

t_pxm_result pxm_functor_distance_chebychev_init(void) {
    return plain_init<0, Own32<chebychev<float>, chebychev<double>>>("chebychev");
}

t_pxm_result pxm_functor_distance_euclidean_init(void) {
    return plain_init<1, Own32<euclidean<float>, euclidean<double>>>("euclidean");
}

t_pxm_result pxm_functor_distance_euclidean_squared_init(void) {
    return plain_init<2, Own32<squared<float>, squared<double>>>("euclidean.squared");
}

t_pxm_result pxm_functor_distance_manhattan_init(void) { return plain_init<3, Through64<manhattan>>("manhattan"); }

t_pxm_result pxm_functor_distance_manhattan_radial_init(void) {
    t_class *c = distance_class_new<Radial, radial_init>("manhattan.radial");
    if (!c) return PXM_ERR_NONE;
    add_array(c, "radius", offsetof(Radial, radius), method_of(set_each<Radial, &Radial::radius>));
    Through64<radial>::add_evaluators(c);
    functor_class_finish(c, "distance", "manhattan.radial");
    return PXM_ERR_NONE;
}

t_pxm_result pxm_functor_distance_minkovsky_init(void) {
    t_class *c = distance_class_new<Minkovsky, minkovsky_init>("minkovsky");
    if (!c) return PXM_ERR_NONE;
    functor_addattr(c, "exponent", _pxm_sym_float64, offsetof(Minkovsky, exponent), method_of(set_exponent));
    Through64<minkovsky>::add_evaluators(c);
    functor_class_finish(c, "distance", "minkovsky");
    return PXM_ERR_NONE;
}

t_pxm_result pxm_functor_distance_superquadratic_init(void) {
    t_class *c = distance_class_new<Superquadratic, superquadratic_init>("superquadratic");
    if (!c) return PXM_ERR_NONE;
    add_array(c, "coefficients", offsetof(Superquadratic, coefficients),
              method_of(set_each<Superquadratic, &Superquadratic::coefficients>));
    Through64<superquadratic>::add_evaluators(c);
    functor_class_finish(c, "distance", "superquadratic");
    return PXM_ERR_NONE;
}

}  // extern "C"
