// The checker functor "checker" ("noise.checker"): a checkerboard of unit cells in any number of
// dimensions. The parity of the sum of a point's cell coordinates chooses between the two values
// (1 and 0, or 1 and -1 with "sign"); with "smooth" above 0 every cell is shaped by a pulse that
// rises from its lower faces over half the "smooth" width, stays flat and falls toward its upper
// faces, the pulses of the axes multiplied. A whole number a little below counts as that number
// for the parity (a millionth in float32, a ten-millionth in float64). It keeps no tables:
// "seed" is kept only to be read back.
#include <cstddef>

#include "pxm_library.h"
#include "matrix/core/math/pxm_math_convert.h"
#include "matrix/functor/pxm_fixed.h"
#include "matrix/functor/pxm_functor_class.h"
#include "matrix/functor/pxm_functor_internal.h"
#include "matrix/functor/pxm_functor_separable.h"
#include "matrix/functor/noise/pxm_noise_attr.h"
#include "matrix/functor/noise/pxm_noise_lattice.h"
#include "rux_object.h"

namespace pxm {

namespace {

struct Checker {
    t_object ob;
    int32_t seed;
    int32_t sign;
    int32_t abs;
    int32_t smooth16;  // the edge width h, half the "smooth" given, in [0, 1]
    float smooth32;
    double smooth64;
};

constexpr int32_t kDefaultSeed = -1138;

void checker_init(Checker *x) { x->seed = kDefaultSeed; }

void keep_seed(Checker *) {}

// The smooth pulse of a fraction u in [0, 1) with the edge width h > 0.
template <typename T> T pulse(T u, T h) {
    if (u < h) return smooth(u / h);
    if (u < T(1) - h) return T(1);
    return T(1) - smooth((u - (T(1) - h)) / h);
}

// The fraction of x above its floor: x less its truncation toward zero, plus 1 below 0.
template <typename T> T fraction(T x) {
    const T f = x - static_cast<T>(pxm_trunc_int32(static_cast<double>(x)));
    return f < T(0) ? f + T(1) : f;
}

// The cell of a coordinate for the parity: a whole number a little below counts as that number.
inline int32_t parity_cell(double x) {
    double fraction;
    return lattice_cell(x + 1e-7, &fraction);
}
inline int32_t parity_cell(float x) {
    float fraction;
    return lattice_cell(x + 1e-6f, &fraction);
}

inline double edge(const Checker *x, double) { return x->smooth64; }
inline float edge(const Checker *x, float) { return x->smooth32; }

// The value before "sign": +1 or -1 by parity, or 0.5 plus or minus the product of the pulses.
template <typename T> T checker(const Checker *x, int32_t n, const T *v) {
    uint32_t sum = 0;
    for (int32_t k = 0; k < n; ++k) sum += static_cast<uint32_t>(parity_cell(v[k]));
    const int32_t p = static_cast<int32_t>(sum & 1);
    const T h = edge(x, T());
    if (h == T(0)) return p ? T(-1) : T(1);
    T product = T(1);
    for (int32_t k = 0; k < n; ++k) product *= pulse(fraction(v[k]), h);
    return p ? T(0.5) - product : T(0.5) + product;
}

template <typename T> T evaluate(void *o, int32_t n, const T *v) {
    const auto *x = static_cast<const Checker *>(o);
    v = noise_coordinates(n, v, kNoiseMaxCoords);
    T r = checker(x, n, v);
    if (!x->sign) r = T(0.5) * r + T(0.5);
    return (x->abs && r < T(0)) ? -r : r;
}

double eval64(void *o, int32_t n, const double *v) { return evaluate(o, n, v); }
float eval32(void *o, int32_t n, const float *v) { return evaluate(o, n, v); }

// 16.16: the parity of the whole parts; the pulses in float32 of the coordinates as reals.
int32_t evalfixed(void *o, int32_t n, const int32_t *v) {
    const auto *x = static_cast<const Checker *>(o);
    v = noise_coordinates(n, v, kNoiseMaxCoords);
    int32_t p = 0;
    for (int32_t k = 0; k < n; ++k) p ^= lattice_cell_fixed(v[k]) & 1;
    int32_t r;
    if (x->smooth32 == 0.0f) {
        r = p ? -65536 : 65536;
    } else {
        float product = 1.0f;
        for (int32_t k = 0; k < n; ++k) product *= pulse(fraction(fixed_to32(v[k])), x->smooth32);
        r = fixed_from(static_cast<double>(p ? 0.5f - product : 0.5f + product));
    }
    if (!x->sign) r = wrap_mul((r >> 8) + 256, 128);
    return (x->abs && r < 0) ? wrap_sub(0, r) : r;
}

// "smooth" s: the edge width s / 2 when it lies in [0, 1]; other values are ignored.
void *set_smooth(Checker *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    const double h = atom_number(ac, av) * 0.5;
    if (h == x->smooth64 || !(h >= 0.0 && h <= 1.0)) return nullptr;
    x->smooth64 = h;
    x->smooth32 = static_cast<float>(h);
    x->smooth16 = fixed_from(h);
    return nullptr;
}

}  // namespace

}  // namespace pxm

using namespace pxm;

extern "C" {

t_pxm_result pxm_functor_noise_checker_init(void) {
    using F = FunctorClass<Checker>;
    t_class *c = functor_class_new("noise", "checker", method_of(F::make<checker_init>), method_of(F::nothing),
                                   sizeof(Checker));
    F::cls = c;
    if (!c) return PXM_ERR_NONE;
    functor_addattr(c, "abs", _pxm_sym_long, offsetof(Checker, abs), method_of(set_noise_flag<Checker, &Checker::abs>));
    functor_addattr(c, "sign", _pxm_sym_long, offsetof(Checker, sign),
                    method_of(set_noise_flag<Checker, &Checker::sign>));
    functor_addattr(c, "seed", _pxm_sym_long, offsetof(Checker, seed), method_of(set_noise_seed<Checker, keep_seed>));
    functor_addattr(c, "smooth", _pxm_sym_float64, offsetof(Checker, smooth64), method_of(set_smooth));
    functor_addevaluators(c, evalfixed, eval32, eval64);
    functor_class_finish(c, "noise", "checker");
    return PXM_ERR_NONE;
}

}  // extern "C"
