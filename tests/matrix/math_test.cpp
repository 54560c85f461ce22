// pxmlib's scalar math: range functions, rounding, power-of-two and validity tests, the fast
// approximations, J1 and the sphere projection.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "float_reference.h"
#include "pxm_math.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Compares the stored bytes, because == calls 0.0 and -0.0 equal and a NaN unequal to itself. With
// this a result must match its reference down to the sign of a zero.
bool bits_equal(double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; }

TEST(MathRange, Wrap) {
    // A value equal to the upper bound is kept, not wrapped to the lower one. The next check shows
    // the other side: -5 is a whole range below 0 and lands on 0, not on 5.
    EXPECT_EQ(pxm_math_wrap(5, 0, 5), 5);
    EXPECT_EQ(pxm_math_wrap(-5, 0, 5), 0);
    // Whole ranges are taken off or added until the value fits: 12.5 - 2 * 5 = 2.5 here, and -12.5
    // + 3 * 5 = 2.5 below.
    EXPECT_EQ(pxm_math_wrap(12.5, 0, 5), 2.5);
    EXPECT_EQ(pxm_math_wrap(7, 0, 5), 2);
    EXPECT_EQ(pxm_math_wrap(-1, 0, 5), 4);
    EXPECT_EQ(pxm_math_wrap(-12.5, 0, 5), 2.5);
    // Bounds in the wrong order are accepted and act as 0 to 5, so 6 wraps to 1. An empty range,
    // as in the check after these, gives the bound itself.
    EXPECT_EQ(pxm_math_wrap(1, 5, 0), 1);
    EXPECT_EQ(pxm_math_wrap(6, 5, 0), 1);
    EXPECT_EQ(pxm_math_wrap(3, 2, 2), 2);
    // The upper bound itself stays, whatever rounding lo + (hi - lo) would bring.
    EXPECT_EQ(pxm_math_wrap(0.7, 0.1, 0.7), 0.7);
    // Quotients beyond the int32 range give the exact fraction, not an undefined conversion.
    EXPECT_EQ(pxm_math_wrap(1e300, 0, 1), 0);
    // An infinite value has no position within the range, and a NaN in the value or in a bound
    // must come through as NaN instead of turning into a plausible number.
    EXPECT_TRUE(std::isnan(pxm_math_wrap(kInf, 0, 1)));
    EXPECT_TRUE(std::isnan(pxm_math_wrap(kNaN, 0, 1)));
    EXPECT_TRUE(std::isnan(pxm_math_wrap(1, 0, kNaN)));
}

TEST(MathRange, Fold) {
    // Folding reflects at the bounds: 7 is 2 above 5 and comes back to 3, and -2 comes back to 2.
    // The pattern repeats after twice the range, here 10, so 12 acts as 2, and 17 acts as 7 and
    // gives 3.
    EXPECT_EQ(pxm_math_fold(7, 0, 5), 3);
    EXPECT_EQ(pxm_math_fold(-2, 0, 5), 2);
    EXPECT_NEAR(pxm_math_fold(12, 0, 5), 2, 1e-12);
    EXPECT_NEAR(pxm_math_fold(17, 0, 5), 3, 1e-12);
    EXPECT_EQ(pxm_math_fold(10, 0, 5), 0);
    EXPECT_EQ(pxm_math_fold(5, 5, 0), 5);
    EXPECT_EQ(pxm_math_fold(1, 3, 3), 3);
    EXPECT_EQ(pxm_math_fold(1e300, 0, 1), 0);
    EXPECT_TRUE(std::isnan(pxm_math_fold(kNaN, 0, 1)));
}

TEST(MathRange, Fmod) {
    // The result takes the sign of the dividend and ignores that of the divisor: -7 = -2 * 3 - 1
    // gives -1, and 7 with -3 gives 1.
    EXPECT_NEAR(pxm_math_fmod(-7, 3), -1, 1e-12);
    // A zero divisor gives 0, where std::fmod would give NaN.
    EXPECT_EQ(pxm_math_fmod(7, 0), 0);
    EXPECT_NEAR(pxm_math_fmod(7, -3), 1, 1e-12);
    EXPECT_EQ(pxm_math_fmod(2, 3), 2);
    EXPECT_EQ(pxm_math_fmod(-3, 3), 0);
    // At this size the double quotient has no fraction left, so the remainder is 0.
    EXPECT_EQ(pxm_math_fmod(1e300, 3), 0);
    EXPECT_TRUE(std::isnan(pxm_math_fmod(kInf, 3)));
}

TEST(MathRange, MatchesTheReferenceOverManyValues) {
    // The values run from -148 to 148 in steps of 0.37, so they lie inside the ranges and many
    // widths outside on both sides. The grid also holds reversed bounds, such as 1.25 and -1, and
    // passes lo to fmod as a negative, a zero and a fractional divisor.
    for (int i = -400; i <= 400; ++i) {
        const double x = i * 0.37;
        for (double lo : {-3.0, 0.0, 1.25}) {
            for (double hi : {-1.0, 2.0, 5.0}) {
                EXPECT_TRUE(bits_equal(pxm_math_wrap(x, lo, hi), pxmtest::ref_wrap(x, lo, hi))) << x << " " << lo << " " << hi;
                EXPECT_TRUE(bits_equal(pxm_math_fold(x, lo, hi), pxmtest::ref_fold(x, lo, hi))) << x << " " << lo << " " << hi;
            }
            EXPECT_TRUE(bits_equal(pxm_math_fmod(x, lo), pxmtest::ref_fmod(x, lo))) << x << " " << lo;
        }
    }
}

TEST(MathRounding, ThroughInt32) {
    // Halves round away from zero in both directions, unlike the round-to-even of std::nearbyint
    // in its default mode.
    EXPECT_EQ(pxm_math_round(2.5), 3);
    EXPECT_EQ(pxm_math_round(-2.5), -3);
    EXPECT_EQ(pxm_math_round(0.49), 0);
    EXPECT_EQ(pxm_math_trunc(-2.7), -2);
    // Passing through an integer loses the sign of zero, so the answer is +0.0. EXPECT_EQ would
    // accept -0.0 as well, hence the comparison of bits.
    EXPECT_TRUE(bits_equal(pxm_math_trunc(-0.5), 0.0));
    // 1e10 does not fit in an int32, so such values need a way round the integer conversion, and
    // so do the infinity and NaN below.
    EXPECT_EQ(pxm_math_trunc(1e10 + 0.5), 1e10);
    EXPECT_EQ(pxm_math_round(-1e10), -1e10);
    EXPECT_EQ(pxm_math_trunc(kInf), kInf);
    EXPECT_TRUE(std::isnan(pxm_math_round(kNaN)));
    EXPECT_EQ(pxm_math_floor(-2.5), -3);
    EXPECT_EQ(pxm_math_ceil(-2.5), -2);
    EXPECT_EQ(pxm_math_floor(1e10 + 0.5), 1e10);
}

TEST(MathIntegers, PowersOfTwo) {
    // Zero counts as a power of two here, as it does with the usual x & (x - 1) test, so callers
    // that need a nonzero size must check for it themselves.
    EXPECT_EQ(pxm_math_is_poweroftwo(0), 1);
    EXPECT_EQ(pxm_math_is_poweroftwo(1), 1);
    EXPECT_EQ(pxm_math_is_poweroftwo(64), 1);
    EXPECT_EQ(pxm_math_is_poweroftwo(6), 0);
    EXPECT_EQ(pxm_math_is_poweroftwo(0x80000000u), 1);
    EXPECT_EQ(pxm_math_roundup_poweroftwo(5), 8u);
    EXPECT_EQ(pxm_math_roundup_poweroftwo(8), 8u);
    EXPECT_EQ(pxm_math_roundup_poweroftwo(1), 1u);
    EXPECT_EQ(pxm_math_roundup_poweroftwo(0), 0u);
    EXPECT_EQ(pxm_math_roundup_poweroftwo(0x80000000u), 0x80000000u);
    // The next power would be 2^32, which does not fit in 32 bits, so the result is 0. Callers
    // have to treat 0 as overflow when their input was not 0.
    EXPECT_EQ(pxm_math_roundup_poweroftwo(0x80000001u), 0u);
}

TEST(MathValidity, NanFiniteValid) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // The NaN and finite tests are held only to zero or nonzero, while pxm_math_is_valid is held
    // to exactly 1 or 0.
    EXPECT_NE(pxm_math_is_nan(nan), 0);
    EXPECT_EQ(pxm_math_is_nan(inf), 0);
    EXPECT_EQ(pxm_math_is_finite(inf), 0);
    EXPECT_EQ(pxm_math_is_finite(nan), 0);
    EXPECT_NE(pxm_math_is_finite(1.0f), 0);
    EXPECT_EQ(pxm_math_is_valid(1.0f), 1);
    EXPECT_EQ(pxm_math_is_valid(-inf), 0);
    EXPECT_EQ(pxm_math_is_valid(nan), 0);
}

TEST(MathStandard, FormulasAndDirectCalls) {
    EXPECT_EQ(pxm_math_sqrt(9), 3);
    EXPECT_EQ(pxm_math_pow(2, 10), 1024);
    EXPECT_EQ(pxm_math_hypot(3, 4), 5);
    EXPECT_EQ(pxm_math_exp2(-1), 0.5);
    EXPECT_NEAR(pxm_math_log2(8), 3, 1e-15);
    EXPECT_EQ(pxm_math_log10(1000), std::log10(1000.0));
    EXPECT_EQ(pxm_math_expm1(1e-20), 0);  // computed as written, not the accurate routine
    EXPECT_EQ(pxm_math_atan2(0, -1), M_PI);
    // Compared exactly with the textbook formula log(x + sqrt(x * x + 1)), which for 2 is log(2 +
    // sqrt(5)). Switching to the library's own asinh could change the last bits and fail here.
    EXPECT_EQ(pxm_math_asinh(2), std::log(2 + std::sqrt(5.0)));
    EXPECT_EQ(pxm_math_acosh(2), std::log(2 + std::sqrt(3.0)));
    // From 0.5 * log((1 + x) / (1 - x)): 1.5 / 0.5 = 3. At 1 the divisor is 0 and the result is
    // infinity.
    EXPECT_EQ(pxm_math_atanh(0.5), 0.5 * std::log(3.0));
    EXPECT_EQ(pxm_math_atanh(1), kInf);
    EXPECT_TRUE(std::isnan(pxm_math_acosh(0.5)));
    EXPECT_EQ(pxm_math_sin(0.5), std::sin(0.5));
    EXPECT_EQ(pxm_math_tanh(0.5), std::tanh(0.5));
    EXPECT_EQ(pxm_math_exp(1), std::exp(1.0));
    EXPECT_EQ(pxm_math_log(0), -kInf);
}

TEST(MathFast, TrigonometricPolynomials) {
    // The step 0.125 is exact in binary, so the loop reaches 1.5 itself. The range stays just
    // inside pi / 2, and the factor 0.6 keeps the arctangent's argument within 0.9 of zero.
    for (float x = -1.5f; x <= 1.5f; x += 0.125f) {
        EXPECT_NEAR(pxm_math_fast_sin(x), std::sin(x), 2e-3) << x;
        EXPECT_NEAR(pxm_math_fast_cos(x), std::cos(x), 2e-3) << x;
        EXPECT_NEAR(pxm_math_fast_atan(x * 0.6f), std::atan(x * 0.6f), 1e-5) << x;
    }
    for (float x = -0.75f; x <= 0.75f; x += 0.125f) EXPECT_NEAR(pxm_math_fast_tan(x), std::tan(x), 1e-5) << x;
    for (float x = 0.0f; x <= 1.0f; x += 0.0625f) {
        EXPECT_NEAR(pxm_math_fast_acos(x), std::acos(x), 1e-4) << x;
        EXPECT_NEAR(pxm_math_fast_asin(x), std::asin(x), 1e-4) << x;
    }
    // Single-precision steps in the written order: sin(1) = 1 * (1 + 1 * (-0.16605 + 0.00761)).
    EXPECT_EQ(pxm_math_fast_sin(1.0f), 1.0f + (-0.16605f + 0.00761f));
    EXPECT_EQ(pxm_math_fast_cos(0.0f), 1.0f);
    EXPECT_EQ(pxm_math_fast_asin(1.0f), 1.5707964f);
}

TEST(MathFast, InverseSquareRoot) {
    EXPECT_NEAR(pxm_math_fast_invsqrt(1.0f), 1.0f, 0.002f);
    for (float x : {0.01f, 0.5f, 2.0f, 100.0f, 12345.0f}) {
        // Multiplying by the true root turns the error into a relative one, so a single tolerance
        // serves arguments from 0.01 to 12345.
        EXPECT_NEAR(pxm_math_fast_invsqrt(x) * std::sqrt(x), 1.0f, 0.002f) << x;
    }
}

TEST(MathFast, SquareRootCutsTheMantissaTo15Bits) {
    EXPECT_EQ(pxm_math_fast_sqrt(4.0f), 2.0f);
    EXPECT_EQ(pxm_math_fast_sqrt(0.0f), 0.0f);
    EXPECT_EQ(pxm_math_fast_sqrt(1.0f), 1.0f);
    EXPECT_EQ(pxm_math_fast_sqrt(0.25f), 0.5f);
    for (float x : {2.0f, 3.0f, 10.0f, 1e-20f, 7.5e30f, 0.3f}) {
        uint32_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        bits &= ~0xFFu;  // the table keeps the top 15 mantissa bits of the argument
        float cut;
        std::memcpy(&cut, &bits, sizeof cut);
        // Equality is exact: the only loss allowed is the cut of the argument. For 0.3f the bits
        // 0x3E99999A become 0x3E999900 before the root is taken, while 2, 3 and 10 have no low
        // bits to lose.
        EXPECT_EQ(pxm_math_fast_sqrt(x), std::sqrt(cut)) << x;
    }
}

TEST(MathFast, BitFormulasTakeAnyArgument) {
    // Negative values, infinities and NaN give whatever the bit formulas give, without
    // overflowing signed arithmetic.
    const float odd[] = {-4.0f, -1e-30f, -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN(), -0.0f, std::numeric_limits<float>::denorm_min()};
    for (float x : odd) {
        (void)pxm_math_fast_sqrt(x);
        (void)pxm_math_fast_invsqrt(x);
    }
    EXPECT_EQ(pxm_math_fast_sqrt(-4.0f), 0.0f);
}

TEST(MathFast, SquareRootTableIsBuiltOnceAcrossThreads) {
    std::vector<std::thread> threads;
    // Sized before the threads start, so the storage never moves. Each thread writes only its own
    // element, with t captured by value, and the results are read after the joins, so no lock is
    // needed.
    std::vector<float> results(8);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &results] { results[t] = pxm_math_fast_sqrt(9.0f + static_cast<float>(t)); });
    }
    for (auto &th : threads) th.join();
    for (int t = 0; t < 8; ++t) EXPECT_NEAR(results[t], std::sqrt(9.0f + t), 1e-3) << t;
}

TEST(MathSpecial, BesselJ1) {
    EXPECT_NEAR(pxm_math_j1(1.0), 0.4400505857449335, 1e-12);
    // J1 is an odd function, and the sign must be applied exactly, not merely within a tolerance.
    EXPECT_EQ(pxm_math_j1(-10.0), -pxm_math_j1(10.0));
    EXPECT_EQ(pxm_math_j1(0.0), 0.0);
    // NaN gives 0 here, unlike most of the functions above, which pass it on.
    EXPECT_EQ(pxm_math_j1(kNaN), 0.0);
    for (double x = -40.0; x <= 60.0; x += 0.173) EXPECT_NEAR(pxm_math_j1(x), ::j1(x), 2e-15) << x;
    // The arguments on both sides of 8 would show a jump between neighbouring values there.
    for (double x : {8.0, 8.000001, 7.999999, 100.0, 1000.5}) EXPECT_NEAR(pxm_math_j1(x), ::j1(x), 2e-15) << x;
    // Far out, the phase x - 3 pi / 4 carries the rounding of x itself.
    EXPECT_NEAR(pxm_math_j1(1e6), ::j1(1e6), 1e-13);
}

TEST(MathSpecial, ProjectToSphere) {
    EXPECT_FLOAT_EQ(pxm_math_project_to_sphere(1.0f, 0.0f, 0.0f), 1.0f);
    // Near the centre the point lies on the sphere: the distance 0.6 is below 1 / sqrt(2), about
    // 0.707, so the height is sqrt(1 - 0.36) = 0.8.
    EXPECT_FLOAT_EQ(pxm_math_project_to_sphere(1.0f, 0.6f, 0.0f), 0.8f);
    // Outside r / sqrt(2) the point lies on the hyperbolic sheet t^2 / d.
    const float t = 1.0f / 1.4142135f;
    EXPECT_FLOAT_EQ(pxm_math_project_to_sphere(1.0f, 2.0f, 0.0f), t * t / 2.0f);
}

}  // namespace
