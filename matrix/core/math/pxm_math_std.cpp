// Power-of-two and validity tests, rounding, and the exported forms of the standard math
// functions, so that plug-ins and the rest of the library use one set of names.
#include "pxm_math.h"

#include <cmath>

#include "pxm_math_convert.h"

// Gives scalar math plain C-typed entry points: the integer helpers work on bits alone, and the
// rest forward to the C++ library or to helpers in the pxm namespace. None of them keeps state or
// depends on another, so they can be called in any order. The forwarding functions add no checks
// of their own. The bit test also answers 1 for 0, since 0 has no bit to share with n - 1.
int32_t pxm_math_is_poweroftwo(uint32_t n) { return (n & (n - 1u)) == 0u ? 1 : 0; }

// Subtracting one first leaves an exact power of two unchanged; the shifts then copy the highest
// set bit into every lower place. For 37, m goes from 36 to 63 and the result is 64. Both 0 and
// values above 2^31 wrap round to 0.
uint32_t pxm_math_roundup_poweroftwo(uint32_t n) {
    uint32_t m = n - 1u;
    m |= m >> 1;
    m |= m >> 2;
    m |= m >> 4;
    m |= m >> 8;
    m |= m >> 16;
    return m + 1u;
}

int32_t pxm_math_is_nan(float x) { return std::isnan(static_cast<double>(x)) ? 1 : 0; }
int32_t pxm_math_is_finite(float x) { return std::isfinite(static_cast<double>(x)) ? 1 : 0; }
int32_t pxm_math_is_valid(float x) { return std::isfinite(static_cast<double>(x)) ? 1 : 0; }

double pxm_math_trunc(double x) { return pxm::pxm_trunc_int32(x); }
double pxm_math_round(double x) { return pxm::pxm_round_int32(x); }
double pxm_math_floor(double x) { return std::floor(x); }
double pxm_math_ceil(double x) { return std::ceil(x); }

double pxm_math_sqrt(double x) { return std::sqrt(x); }
double pxm_math_pow(double base, double exponent) { return std::pow(base, exponent); }
double pxm_math_hypot(double a, double b) { return std::hypot(a, b); }
double pxm_math_log(double x) { return std::log(x); }
double pxm_math_log10(double x) { return std::log10(x); }
double pxm_math_log2(double x) { return std::log(x) / std::log(2.0); }
double pxm_math_exp(double x) { return std::exp(x); }
double pxm_math_exp2(double x) { return std::pow(2.0, x); }
double pxm_math_expm1(double x) { return std::exp(x) - 1.0; }
double pxm_math_sin(double x) { return std::sin(x); }
double pxm_math_cos(double x) { return std::cos(x); }
double pxm_math_tan(double x) { return std::tan(x); }
double pxm_math_asin(double x) { return std::asin(x); }
double pxm_math_acos(double x) { return std::acos(x); }
double pxm_math_atan(double x) { return std::atan(x); }
double pxm_math_atan2(double y, double x) { return std::atan2(y, x); }
double pxm_math_sinh(double x) { return std::sinh(x); }
double pxm_math_cosh(double x) { return std::cosh(x); }
double pxm_math_tanh(double x) { return std::tanh(x); }
double pxm_math_asinh(double x) { return pxm::pxm_asinh_formula(x); }
double pxm_math_acosh(double x) { return pxm::pxm_acosh_formula(x); }
double pxm_math_atanh(double x) { return pxm::pxm_atanh_formula(x); }
