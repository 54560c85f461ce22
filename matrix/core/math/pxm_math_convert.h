// Conversions from floating point through a signed 32-bit integer, shared by the scalar math
// and the vector kernels. The design truncates through an int32; converting a value outside
// that range (or an infinity or NaN) is undefined in C++ and traps on some machines, so such
// values take the exact floating result instead. Every float-to-int step of pxmlib's math goes
// through pxm_trunc_int32.
#ifndef PXM_MATH_CONVERT_H
#define PXM_MATH_CONVERT_H

#include <cmath>
#include <cstdint>
#include <climits>

namespace pxm {

// x truncated toward zero through a signed 32-bit integer: -0.5 gives +0.0. Beyond the int32
// range, for the infinities and NaN, the exact truncation (std::trunc).
inline double pxm_trunc_int32(double x) {
    if (x > -2147483649.0 && x < 2147483648.0) return static_cast<double>(static_cast<int32_t>(x));
    return std::trunc(x);
}

// x truncated toward zero to a signed 32-bit integer. Beyond the int32 range and for NaN the
// processor's integer-indefinite value INT32_MIN, which its conversion instruction gives.
inline int32_t pxm_int32_trunc(double x) {
    if (x > -2147483649.0 && x < 2147483648.0) return static_cast<int32_t>(x);
    return INT32_MIN;
}

// x truncated toward zero to a signed 32-bit integer, held at INT32_MIN and INT32_MAX beyond the
// range; NaN gives 0.
inline int32_t pxm_int32_saturate(double x) {
    if (x > -2147483649.0 && x < 2147483648.0) return static_cast<int32_t>(x);
    if (x != x) return 0;
    return x < 0.0 ? INT32_MIN : INT32_MAX;
}

// Halves away from zero, on the truncated value: t + 1 when x - t >= 0.5 (x >= 0), t - 1 when
// x - t <= -0.5 (x < 0), else t. The step is taken in double, so 2^31 - 0.5 gives 2^31.
inline double pxm_round_int32(double x) {
    const double t = pxm_trunc_int32(x);
    if (x < 0.0) return (x - t <= -0.5) ? t - 1.0 : t;
    if (x >= 0.0) return (x - t >= 0.5) ? t + 1.0 : t;
    return t;
}

// The inverse hyperbolic functions by their formulas, with the cancellation they bring.
inline double pxm_asinh_formula(double x) { return std::log(x + std::sqrt(x * x + 1.0)); }
inline double pxm_acosh_formula(double x) { return std::log(x + std::sqrt(x * x - 1.0)); }
inline double pxm_atanh_formula(double x) { return 0.5 * std::log((1.0 + x) / (1.0 - x)); }

}  // namespace pxm

#endif
