// Special functions: the Bessel function J1 and the virtual trackball's sphere projection.
#include "pxm_math.h"

#include <cmath>

namespace {

// Chebyshev coefficients (first term doubled) of
//   J1(x) / y       in u = 2y^2 - 1, y = x / 8, for |x| <= 8;
//   P(x) and Q(x)/z in v = 2z^2 - 1, z = 8 / x, for x > 8,
// where J1(x) = sqrt(2 / (pi x)) (P cos t - Q sin t), t = x - 3 pi / 4.
constexpr double kSmall[16] = {
    1.2967175412105298,
    -1.1918011605412169,
    1.2879940988576777,
    -0.6614439341345433,
    0.1777091172397283,
    -0.029175524806154207,
    0.0032402701826838576,
    -0.0002604443893485807,
    1.5887019239932132e-05,
    -7.617587805400349e-07,
    2.9497070072777185e-08,
    -9.42421298156708e-10,
    2.5281236642784026e-11,
    -5.777404191721419e-13,
    1.1385715202811154e-14,
    -1.9553578332952372e-16,
};
constexpr double kP[13] = {
    2.0018060817200274,
    0.0008989898330859408,
    -3.987284300488908e-06,
    6.177633960644299e-08,
    -1.8718907491063067e-09,
    8.816898659582339e-11,
    -5.704863640395645e-12,
    4.699195515230542e-13,
    -4.6842237839904895e-14,
    5.452674896044717e-15,
    -7.221180842274018e-16,
    1.0667689114335412e-16,
    -1.7312313216116335e-17,
};
constexpr double kQ[13] = {
    0.09355557413907065,
    -9.62772354915708e-05,
    9.138615257955454e-07,
    -2.0959781384083424e-08,
    8.229193327650554e-10,
    -4.686363688176945e-11,
    3.5152187949686082e-12,
    -3.2643156743279e-13,
    3.5967765829165294e-14,
    -4.5612523950772974e-15,
    6.508282957783384e-16,
    -1.0269147531823243e-16,
    1.767635548776479e-17,
};

template <int N>
double chebyshev(const double (&c)[N], double u) {
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;
    for (int k = N - 1; k >= 0; --k) {
        b2 = b1;
        b1 = b0;
        b0 = 2.0 * u * b1 - b2 + c[k];
    }
    return (b0 - b2) / 2.0;
}

}  // namespace

double pxm_math_j1(double x) {
    if (std::isnan(x)) return 0.0;
    if (x < -8.0) return -pxm_math_j1(-x);
    if (x <= 8.0) {
        const double y = x / 8.0;
        return y * chebyshev(kSmall, 2.0 * y * y - 1.0);
    }
    const double z = 8.0 / x;
    const double v = 2.0 * z * z - 1.0;
    const double p = chebyshev(kP, v);
    const double q = z * chebyshev(kQ, v);
    const double t = x - 2.356194490192345;
    return (0.7978845608028654 / std::sqrt(x)) * (p * std::cos(t) - q * std::sin(t));
}

float pxm_math_project_to_sphere(float r, float x, float y) {
    const float d = std::sqrt(x * x + y * y);
    if (static_cast<double>(r) * 0.7071067811865476 > static_cast<double>(d)) return std::sqrt(r * r - d * d);
    const float t = r / 1.4142135f;
    return t * t / d;
}
