// Plain references for the float kernels, written from the operation tables: values widened
// to double, one rounding when stored, and truncation through a 32-bit integer where the
// tables ask for it (the exact truncation beyond its range).
#ifndef TESTS_MATRIX_FLOAT_REFERENCE_H
#define TESTS_MATRIX_FLOAT_REFERENCE_H

#include <cmath>
#include <cstdint>
#include <utility>

namespace pxmtest {

inline double ref_trunc32(double x) {
    if (x > -2147483649.0 && x < 2147483648.0) return static_cast<double>(static_cast<int64_t>(x));
    return std::trunc(x);
}

inline double ref_round32(double x) {
    const double t = ref_trunc32(x);
    if (x < 0) return x - t <= -0.5 ? t - 1 : t;
    if (x >= 0) return x - t >= 0.5 ? t + 1 : t;
    return t;
}

inline double ref_fmod(double a, double b) {
    if (b == 0) return 0;
    const double c = std::fabs(b);
    if (a > -c && a < c) return a;
    if (a >= c && a < 2 * c) return a - c;
    if (a > -2 * c && a <= -c) return a + c;
    return c * (a / c - ref_trunc32(a / c));
}

inline double ref_wrap(double x, double lo, double hi) {
    if (lo > hi) std::swap(lo, hi);
    const double w = hi - lo, g = x - lo;
    if (w == 0) return lo;
    if (0 <= g && g <= w) return x;
    if (w < g && g <= 2 * w) return lo + g - w;
    if (g > 2 * w) return lo + w * (g / w - ref_trunc32(g / w));
    if (-w <= g && g < 0) return lo + w + g;
    if (g < -w) return lo + w + w * (g / w - ref_trunc32(g / w));
    return NAN;
}

inline double ref_fold(double x, double lo, double hi) {
    if (lo > hi) std::swap(lo, hi);
    const double w = hi - lo, d = std::fabs(x - lo);
    if (w == 0) return lo;
    if (d <= w) return lo + d;
    if (d <= 2 * w) return lo + 2 * w - d;
    const double q = d / w, n = ref_trunc32(q);
    const bool even = std::fmod(n, 2.0) == 0;
    return even ? lo + w * (q - n) : lo + w * (1 - (q - n));
}

}  // namespace pxmtest

#endif
