// Range wrapping, folding and the floating remainder. Each keeps the cheap one-step cases of
// the common range and divides only for values far outside it.
#include "pxm_math.h"

#include <cmath>

#include "pxm_math_convert.h"

using pxm::pxm_trunc_int32;

double pxm_math_wrap(double x, double bound1, double bound2) {
    const double low = bound2 < bound1 ? bound2 : bound1;
    const double w = std::fabs(bound2 - bound1);
    if (w == 0.0) return low;
    const double g = x - low;
    if (g >= 0.0 && g <= w) return x;  // the upper bound itself stays
    if (g > w && g <= 2.0 * w) return low + g - w;
    if (g > 2.0 * w) {
        const double q = g / w;
        return low + w * (q - pxm_trunc_int32(q));
    }
    if (g >= -w && g < 0.0) return low + w + g;
    if (g < -w) {
        const double q = g / w;
        return low + w + w * (q - pxm_trunc_int32(q));
    }
    return low + w + g;  // only a NaN in x or a bound gets here; it stays a NaN
}

double pxm_math_fold(double x, double bound1, double bound2) {
    const double low = bound2 < bound1 ? bound2 : bound1;
    const double w = std::fabs(bound2 - bound1);
    if (w == 0.0) return low;
    const double d = std::fabs(x - low);
    if (d <= w) return low + d;
    if (d <= 2.0 * w) return low + 2.0 * w - d;
    const double q = d / w;
    const double n = pxm_trunc_int32(q);
    if (std::fmod(n, 2.0) == 0.0) return low + w * (q - n);
    return low + w * (1.0 - (q - n));
}

double pxm_math_fmod(double a, double b) {
    if (b == 0.0) return 0.0;
    const double c = std::fabs(b);
    if (-c < a && a < c) return a;
    if (c <= a && a < 2.0 * c) return a - c;
    if (-2.0 * c < a && a <= -c) return a + c;
    const double q = a / c;
    return c * (q - pxm_trunc_int32(q));
}
