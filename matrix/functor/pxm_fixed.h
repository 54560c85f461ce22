// 16.16 fixed point as the functors compute it: 32-bit sums and products wrap (done unsigned, as
// signed overflow is undefined), right shifts keep the sign, and a real becomes 16.16 by
// truncation toward zero through a signed 32-bit integer.
#pragma once

#include <cstdint>

#include "matrix/core/math/pxm_math_convert.h"

namespace pxm {

constexpr double kFixedOne = 65536.0;
constexpr double kFixedStep = 1.0 / 65536.0;

inline int32_t wrap_add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline int32_t wrap_sub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

inline int32_t wrap_mul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// The product of two 16.16 values keeping 12 fraction bits of each factor, in 32 bits.
inline int32_t fixed_mul12(int32_t a, int32_t b) { return wrap_mul(a >> 4, b >> 4) >> 8; }

// A real as 16.16: INT32_MIN beyond the range and for NaN.
inline int32_t fixed_from(double x) { return pxm_int32_trunc(x * kFixedOne); }

inline double fixed_to64(int32_t v) { return static_cast<double>(v) * kFixedStep; }
inline float fixed_to32(int32_t v) { return static_cast<float>(static_cast<double>(v) * kFixedStep); }

// The whole part of a real toward minus infinity, through a signed 32-bit integer (wrapping for
// values beyond its range, INT32_MIN - 1 included).
inline int32_t floor_int32(double x) {
    const int32_t t = pxm_int32_trunc(x);
    return (x < 0.0 && static_cast<double>(t) != x) ? wrap_sub(t, 1) : t;
}

}  // namespace pxm
