// The filter kernels: reconstruction and smoothing weights of an offset of n components.
// "box", "lanczossinc", "mitchell", "sinc" and "triangle" are products of a one-input kernel over
// the components; "bessel", "disk" and "gaussian" are radial, and "catmullrom" combines a sum of
// magnitudes with a sum of squares. The setters keep every value that depends on the attributes
// alone, so an evaluation only reads.
//
// No kernel answers NaN: where a formula has no value (a width of 0, NaN inputs) the weight is 0.
// No components (or none given) stand for the one component 0, the kernel's centre.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "pxm_library.h"
#include "pxm_math.h"
#include "matrix/functor/pxm_fixed.h"
#include "matrix/functor/pxm_functor_class.h"
#include "matrix/functor/pxm_functor_internal.h"
#include "matrix/functor/pxm_functor_separable.h"

namespace {

using namespace pxm;

constexpr double kPi = 3.14159265358979323846;

struct Bessel {
    t_object ob;
    double width;
    double radius2;  // (width / 2)^2
};

struct Box {
    t_object ob;
    double width;
    double half;     // width / 2
    int32_t half16;  // half in 16.16, held within the int32 range
};

struct Catmullrom {
    t_object ob;
    double width;
    double invwidth;
};

struct Disk {
    t_object ob;
    double width;
    double invradius2;  // 1 / (width / 2)^2
    int64_t k16;        // invradius2 in 16.16, at most 2^62; -1 when no point lies inside
};

struct Gaussian {
    t_object ob;
    double width;
    double alpha;
    double offset;  // exp(-alpha width^2), which makes the weight reach 0 at the rim
};

struct Lanczossinc {
    t_object ob;
    double width;
    double alpha;
    double invwidth;
};

struct Mitchell {
    t_object ob;
    double width;
    double invwidth;
    double b, c;
    double p3, p2, p1, p0, pscale;  // the outer cubic, 1 < a < 2
    double q3, q2, q0, qscale;      // the inner cubic, a <= 1
};

struct Sinc {
    t_object ob;
    double alpha;
    double width;
    double invwidth;
};

struct Triangle {
    t_object ob;
    double width;
    int32_t width16;  // width in 16.16, held within the int32 range
};

// A real as 16.16 held within the int32 range; NaN as INT32_MIN, which no magnitude reaches.
int32_t fixed_held(double x) {
    const double f = x * kFixedOne;
    if (!(f == f)) return INT32_MIN;
    if (f >= 2147483647.0) return INT32_MAX;
    if (f <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(f);
}

template <typename T> T no_nan(T r) { return r == r ? r : T(0); }

// The components an evaluation reads and how many: none stands for the one component 0.
template <typename T> const T *inputs(int32_t &n, const T *v) {
    static const T zero = T(0);
    if (n > 0 && v) return v;
    n = 1;
    return &zero;
}

// The product of a one-input kernel over the components, each partial product in T.
template <typename T, typename K> T product(int32_t n, const T *v, K k) {
    v = inputs(n, v);
    T r = k(v[0]);
    for (int32_t i = 1; i < n; ++i) r = r * k(v[i]);
    return no_nan(r);
}

// The three forms of a kernel from its float64 and float32 bodies, and its 16.16 one.
template <typename Obj, double (*F64)(const Obj *, int32_t, const double *),
          float (*F32)(const Obj *, int32_t, const float *), int32_t (*FX)(const Obj *, int32_t, const int32_t *)>
struct Kernel {
    static double eval64(void *x, int32_t n, const double *v) { return F64(static_cast<const Obj *>(x), n, v); }
    static float eval32(void *x, int32_t n, const float *v) { return F32(static_cast<const Obj *>(x), n, v); }
    static int32_t evalfixed(void *x, int32_t n, const int32_t *v) { return FX(static_cast<const Obj *>(x), n, v); }
};

// 16.16 through float32 or float64, for the kernels without integer arithmetic of their own.
template <typename Obj, float (*F32)(const Obj *, int32_t, const float *)>
int32_t fixed_via32(const Obj *x, int32_t n, const int32_t *v) {
    return pxm_functor_eval_fixed_with_float32(const_cast<Obj *>(x), n, v, [](void *o, int32_t m, const float *w) {
        return F32(static_cast<const Obj *>(o), m, w);
    });
}

template <typename Obj, double (*F64)(const Obj *, int32_t, const double *)>
int32_t fixed_via64(const Obj *x, int32_t n, const int32_t *v) {
    return pxm_functor_eval_fixed_with_float64(const_cast<Obj *>(x), n, v, [](void *o, int32_t m, const double *w) {
        return F64(static_cast<const Obj *>(o), m, w);
    });
}

// ---- triangle: width - |x| where positive; the 16.16 product keeps 12 fraction bits a factor.

template <typename T> T triangle(const Triangle *x, int32_t n, const T *v) {
    const T w = static_cast<T>(x->width);
    return product(n, v, [w](T a) {
        const T r = w - std::fabs(a);
        return r > T(0) ? r : T(0);
    });
}

int32_t triangle_fixed(const Triangle *x, int32_t n, const int32_t *v) {
    v = inputs(n, v);
    auto f = [x](int32_t a) {
        const int64_t r = int64_t{x->width16} - (a < 0 ? -int64_t{a} : int64_t{a});
        return r > 0 ? static_cast<int32_t>(r) : 0;
    };
    int32_t r = f(v[0]);
    for (int32_t i = 1; i < n; ++i) r = fixed_mul12(f(v[i]), r);
    return r;
}

void triangle_derive(Triangle *x) { x->width16 = fixed_held(x->width); }

// ---- box: 1 where |x| <= width / 2; the minimum of the indicators is their product.

template <typename T> T box(const Box *x, int32_t n, const T *v) {
    const T half = static_cast<T>(x->half);
    v = inputs(n, v);
    for (int32_t i = 0; i < n; ++i)
        if (!(std::fabs(v[i]) <= half)) return T(0);
    return T(1);
}

int32_t box_fixed(const Box *x, int32_t n, const int32_t *v) {
    v = inputs(n, v);
    for (int32_t i = 0; i < n; ++i) {
        const int64_t a = v[i] < 0 ? -int64_t{v[i]} : int64_t{v[i]};
        if (a > x->half16) return 0;
    }
    return 65536;
}

void box_derive(Box *x) {
    x->half = x->width * 0.5;
    x->half16 = fixed_held(x->half);
}

// ---- sinc: sin(t) / t at t = pi alpha |x| / width, with no window.

template <typename T> T sinc(const Sinc *x, int32_t n, const T *v) {
    const T inv = static_cast<T>(x->invwidth), alpha = static_cast<T>(x->alpha);
    return product(n, v, [inv, alpha](T in) {
        const T a = std::fabs(in * inv);
        if (a < T(0.00001)) return T(1);
        const T t = a * static_cast<T>(kPi) * alpha;
        return std::sin(t) / t;
    });
}

// ---- lanczossinc: sinc windowed by a wider sinc, 0 beyond the width.

template <typename T> T lanczossinc(const Lanczossinc *x, int32_t n, const T *v) {
    const T inv = static_cast<T>(x->invwidth), alpha = static_cast<T>(x->alpha);
    return product(n, v, [inv, alpha](T in) {
        const T a = std::fabs(in * inv);
        if (a < T(0.00001)) return T(1);
        if (a > T(1)) return T(0);
        const T t = a * static_cast<T>(kPi);
        const T ta = t * alpha;
        const T st = std::sin(t);
        // With alpha 1 (the usual window) both factors are one: a single sine serves.
        return (st / t) * ((ta == t ? st : std::sin(ta)) / ta);
    });
}

template <typename Obj> void invert_width(Obj *x) { x->invwidth = 1.0 / x->width; }

// ---- mitchell: the Mitchell-Netravali cubic of b and c over a = |2x / width|.

template <typename T> T mitchell(const Mitchell *x, int32_t n, const T *v) {
    return product(n, v, [x](T in) {
        const T a = std::fabs(T(2) * in * static_cast<T>(x->invwidth));
        if (a <= T(1)) {
            const T a2 = a * a;
            return (static_cast<T>(x->q3) * a2 * a + static_cast<T>(x->q2) * a2 + static_cast<T>(x->q0)) *
                   static_cast<T>(x->qscale);
        }
        if (a < T(2)) {
            const T a2 = a * a;
            return (static_cast<T>(x->p3) * a2 * a + static_cast<T>(x->p2) * a2 + static_cast<T>(x->p1) * a +
                    static_cast<T>(x->p0)) *
                   static_cast<T>(x->pscale);
        }
        return T(0);
    });
}

void mitchell_derive(Mitchell *x) {
    const double b = x->b, c = x->c;
    x->invwidth = 1.0 / x->width;
    x->p3 = -b - 6.0 * c;
    x->p2 = 6.0 * b + 30.0 * c;
    x->p1 = -12.0 * b - 48.0 * c;
    x->p0 = 8.0 * b + 24.0 * c;
    x->q3 = 12.0 - 9.0 * b - 6.0 * c;
    x->q2 = -18.0 + 12.0 * b + 6.0 * c;
    x->q0 = 6.0 - 2.0 * b;
    x->pscale = x->qscale = 1.0 / 6.0;
}

// ---- gaussian: exp(-alpha s) less its value at the rim, s the sum of (2x / width)^2.

template <typename T> T gaussian(const Gaussian *x, int32_t n, const T *v) {
    v = inputs(n, v);
    const T w = static_cast<T>(x->width);
    T s = T(0);
    for (int32_t i = 0; i < n; ++i) {
        const T a = T(2) * v[i] / w;
        s = s + a * a;
    }
    const T r = std::exp(-static_cast<T>(x->alpha) * s) - static_cast<T>(x->offset);
    return r > T(0) ? r : T(0);
}

void gaussian_derive(Gaussian *x) { x->offset = std::exp(-(x->alpha * x->width * x->width)); }

// ---- disk: 1 strictly inside the disk of diameter width.

template <typename T> T disk(const Disk *x, int32_t n, const T *v) {
    v = inputs(n, v);
    const T k = static_cast<T>(x->invradius2);
    T s = T(0);
    for (int32_t i = 0; i < n; ++i) s = s + k * (v[i] * v[i]);
    return s < T(1) ? T(1) : T(0);
}

// s = the sum of ((x^2 >> 16) K) >> 16, exact in 128 bits; stops once s reaches 1.0.
int32_t disk_fixed(const Disk *x, int32_t n, const int32_t *v) {
    if (x->k16 < 0) return 0;
    v = inputs(n, v);
    __int128 s = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int64_t sq = (int64_t{v[i]} * int64_t{v[i]}) >> 16;
        s += (static_cast<__int128>(sq) * x->k16) >> 16;
        if (s >= 65536) return 0;
    }
    return 65536;
}

void disk_derive(Disk *x) {
    const double r = x->width * 0.5;
    x->invradius2 = 1.0 / (r * r);
    const double k = x->invradius2 * kFixedOne;
    // A width of 0 (or NaN) leaves nothing strictly inside.
    if (!(k < std::ldexp(1.0, 62))) x->k16 = std::isinf(k) || k != k ? -1 : int64_t{1} << 62;
    else x->k16 = static_cast<int64_t>(k);
}

// ---- catmullrom: a cubic of d, the sum of |x / width|, and s, the sum of x^2.

template <typename T> T catmullrom(const Catmullrom *x, int32_t n, const T *v) {
    v = inputs(n, v);
    const T inv = static_cast<T>(x->invwidth);
    T d = T(0), s = T(0);
    for (int32_t i = 0; i < n; ++i) {
        d = d + std::fabs(v[i] * inv);
        s = s + v[i] * v[i];
    }
    T r;
    if (d >= T(2)) r = T(0);
    else if (d < T(1)) r = T(3) * d * s - T(5) * s + T(2);
    else r = T(5) * s - d * s - T(8) * d + T(4);
    return no_nan(r);
}

// ---- bessel: jinc 2 J1(pi r) / r under a cosine window that reaches 0 at the radius.

template <typename T> T bessel(const Bessel *x, int32_t n, const T *v) {
    v = inputs(n, v);
    const T r2 = static_cast<T>(x->radius2);
    T s = T(0), t = T(0);
    for (int32_t i = 0; i < n; ++i) {
        const T sq = v[i] * v[i];
        s = s + sq;
        t = t + sq / r2;
    }
    if (!(t < T(1))) return T(0);
    const T r = std::sqrt(s);
    if (r == T(0)) return static_cast<T>(kPi);
    const T j1 = static_cast<T>(pxm_math_j1(static_cast<double>(static_cast<T>(kPi) * r)));
    return no_nan(T(2) * j1 * std::cos(std::sqrt(t) * static_cast<T>(kPi) / T(2)) / r);
}

void bessel_derive(Bessel *x) {
    const double h = x->width * 0.5;
    x->radius2 = h * h;
}

// ---- registration

// A float64 attribute whose change recomputes the derived fields.
template <typename Obj, double Obj::*F, void (*Derive)(Obj *)> void *set_derived(Obj *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    const double v = atom_number(ac, av);
    if (v != x->*F) {
        x->*F = v;
        Derive(x);
    }
    return nullptr;
}

template <typename Obj, double Obj::*F, void (*Derive)(Obj *)>
void add_attr(t_class *c, const char *name, size_t offset) {
    functor_addattr(c, name, _pxm_sym_float64, offset, method_of(set_derived<Obj, F, Derive>));
}

template <typename Obj, void (*Init)(Obj *)> t_class *filter_class_new(const char *name) {
    using F = FunctorClass<Obj>;
    F::cls = functor_class_new("filter", name, method_of(F::template make<Init>), method_of(F::nothing), sizeof(Obj));
    return F::cls;
}

template <typename K> void finish(t_class *c, const char *name) {
    functor_addevaluators(c, K::evalfixed, K::eval32, K::eval64);
    functor_class_finish(c, "filter", name);
}

void bessel_init(Bessel *x) {
    x->width = 6.4766;
    bessel_derive(x);
}
void box_init(Box *x) {
    x->width = 2.0;
    box_derive(x);
}
void catmullrom_init(Catmullrom *x) {
    x->width = 1.0;
    invert_width(x);
}
void disk_init(Disk *x) {
    x->width = 2.0;
    disk_derive(x);
}
void gaussian_init(Gaussian *x) {
    x->width = 2.5;
    x->alpha = 1.0;
    gaussian_derive(x);
}
void lanczossinc_init(Lanczossinc *x) {
    x->width = 2.0;
    x->alpha = 1.0;
    invert_width(x);
}
void mitchell_init(Mitchell *x) {
    x->width = 2.0;
    x->b = 1.0 / 3.0;
    x->c = 1.0 / 3.0;
    mitchell_derive(x);
}
void sinc_init(Sinc *x) {
    x->alpha = 1.0;
    x->width = 2.0;
    invert_width(x);
}
void triangle_init(Triangle *x) {
    x->width = 2.0;
    triangle_derive(x);
}

}  // namespace

extern "C" {

t_pxm_result pxm_functor_filter_bessel_init(void) {
    using K = Kernel<Bessel, bessel<double>, bessel<float>, fixed_via32<Bessel, bessel<float>>>;
    t_class *c = filter_class_new<Bessel, bessel_init>("bessel");
    if (!c) return PXM_ERR_NONE;
    add_attr<Bessel, &Bessel::width, bessel_derive>(c, "width", offsetof(Bessel, width));
    finish<K>(c, "bessel");
    return PXM_ERR_NONE;
}

t_pxm_result pxm_functor_filter_box_init(void) {
    using K = Kernel<Box, box<double>, box<float>, box_fixed>;
    t_class *c = filter_class_new<Box, box_init>("box");
    if (!c) return PXM_ERR_NONE;
    add_attr<Box, &Box::width, box_derive>(c, "width", offsetof(Box, width));
    finish<K>(c, "box");
    return PXM_ERR_NONE;
}

t_pxm_result pxm_functor_filter_catmullrom_init(void) {
    using K = Kernel<Catmullrom, catmullrom<double>, catmullrom<float>, fixed_via32<Catmullrom, catmullrom<float>>>;
    t_class *c = filter_class_new<Catmullrom, catmullrom_init>("catmullrom");
    if (!c) return PXM_ERR_NONE;
    add_attr<Catmullrom, &Catmullrom::width, invert_width<Catmullrom>>(c, "width", offsetof(Catmullrom, width));
    finish<K>(c, "catmullrom");
    return PXM_ERR_NONE;
}

t_pxm_result pxm_functor_filter_disk_init(void) {
    using K = Kernel<Disk, disk<double>, disk<float>, disk_fixed>;
    t_class *c = filter_class_new<Disk, disk_init>("disk");
    if (!c) return PXM_ERR_NONE;
    add_attr<Disk, &Disk::width, disk_derive>(c, "width", offsetof(Disk, width));
    finish<K>(c, "disk");
    return PXM_ERR_NONE;
}

t_pxm_result pxm_functor_filter_gaussian_init(void) {
    using K = Kernel<Gaussian, gaussian<double>, gaussian<float>, fixed_via32<Gaussian, gaussian<float>>>;
    t_class *c = filter_class_new<Gaussian, gaussian_init>("gaussian");
    if (!c) return PXM_ERR_NONE;
    add_attr<Gaussian, &Gaussian::width, gaussian_derive>(c, "width", offsetof(Gaussian, width));
    add_attr<Gaussian, &Gaussian::alpha, gaussian_derive>(c, "alpha", offsetof(Gaussian, alpha));
    finish<K>(c, "gaussian");
    return PXM_ERR_NONE;
}

t_pxm_result pxm_functor_filter_lanczossinc_init(void) {
    using K = Kernel<Lanczossinc, lanczossinc<double>, lanczossinc<float>,
                     fixed_via32<Lanczossinc, lanczossinc<float>>>;
    t_class *c = filter_class_new<Lanczossinc, lanczossinc_init>("lanczossinc");
    if (!c) return PXM_ERR_NONE;
    add_attr<Lanczossinc, &Lanczossinc::width, invert_width<Lanczossinc>>(c, "width", offsetof(Lanczossinc, width));
    add_attr<Lanczossinc, &Lanczossinc::alpha, invert_width<Lanczossinc>>(c, "alpha", offsetof(Lanczossinc, alpha));
    finish<K>(c, "lanczossinc");
    return PXM_ERR_NONE;
}

t_pxm_result pxm_functor_filter_mitchell_init(void) {
    using K = Kernel<Mitchell, mitchell<double>, mitchell<float>, fixed_via64<Mitchell, mitchell<double>>>;
    t_class *c = filter_class_new<Mitchell, mitchell_init>("mitchell");
    if (!c) return PXM_ERR_NONE;
    add_attr<Mitchell, &Mitchell::width, mitchell_derive>(c, "width", offsetof(Mitchell, width));
    add_attr<Mitchell, &Mitchell::b, mitchell_derive>(c, "b", offsetof(Mitchell, b));
    add_attr<Mitchell, &Mitchell::c, mitchell_derive>(c, "c", offsetof(Mitchell, c));
    finish<K>(c, "mitchell");
    return PXM_ERR_NONE;
}

t_pxm_result pxm_functor_filter_sinc_init(void) {
    using K = Kernel<Sinc, sinc<double>, sinc<float>, fixed_via32<Sinc, sinc<float>>>;
    t_class *c = filter_class_new<Sinc, sinc_init>("sinc");
    if (!c) return PXM_ERR_NONE;
    add_attr<Sinc, &Sinc::width, invert_width<Sinc>>(c, "width", offsetof(Sinc, width));
    add_attr<Sinc, &Sinc::alpha, invert_width<Sinc>>(c, "alpha", offsetof(Sinc, alpha));
    finish<K>(c, "sinc");
    return PXM_ERR_NONE;
}

t_pxm_result pxm_functor_filter_triangle_init(void) {
    using K = Kernel<Triangle, triangle<double>, triangle<float>, triangle_fixed>;
    t_class *c = filter_class_new<Triangle, triangle_init>("triangle");
    if (!c) return PXM_ERR_NONE;
    add_attr<Triangle, &Triangle::width, triangle_derive>(c, "width", offsetof(Triangle, width));
    finish<K>(c, "triangle");
    return PXM_ERR_NONE;
}

}  // extern "C"
