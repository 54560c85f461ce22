// The transfer "cubic" a + b x + c x^2 + d x^3, shared with the gradient noise, which evaluates
// its default weighting functor in line instead of through calls.
#pragma once

#include <cstdint>

namespace pxm {

// Each coefficient in float32 and, with exactly that value, in float64.
struct CubicCoefficients {
    float a32, b32, c32, d32;
    double a, b, c, d;
};

inline double cubic_value(const CubicCoefficients &k, double x) { return ((k.d * x + k.c) * x + k.b) * x + k.a; }
inline float cubic_value(const CubicCoefficients &k, float x) {
    return ((k.d32 * x + k.c32) * x + k.b32) * x + k.a32;
}

// The coefficients of the object when it is a transfer "cubic" (read live: they follow its
// attributes), else null.
const CubicCoefficients *transfer_cubic_coefficients(void *object);

}  // namespace pxm
