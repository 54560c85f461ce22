// Single values that the kernels' rules pin down: wrapping and saturation, division guards,
// shift counts, NaN order of min and max, truth values, rounding and the math domain results.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "matrix/ops/pxm_op_vector_internal.h"
#include "pxm_op_vector.h"

namespace {

// Runs a two-operand kernel on one element. T is named at each call, so plain literals such as 255
// convert to the element type before the kernel sees them.
template <class T>
T call2(t_pxm_op_vector_kernel *k, T a, T b) {
    // The seed 99 is no expected result in these tests, so a kernel that leaves its output
    // untouched fails the check.
    T out = T(99);
    t_pxm_vector_arg r1{&a, 1}, r2{&b, 1}, ro{&out, 1};
    k(1, nullptr, &r1, &r2, &ro);
    return out;
}

template <class T>
T call1(t_pxm_op_vector_kernel *k, T a) {
    T out = T(99);
    t_pxm_vector_arg r1{&a, 1}, ro{&out, 1};
    // One-operand kernels take the same five arguments, with null in the place of the second
    // input.
    k(1, nullptr, &r1, nullptr, &ro);
    return out;
}

// Compares representations, because == holds for 0.0 and -0.0 alike and could not pin down the
// sign of a zero.
template <class T>
bool bits_equal(T x, T y) {
    return std::memcmp(&x, &y, sizeof x) == 0;
}

using u8 = uint8_t;
using i32 = int32_t;
constexpr i32 kMin = std::numeric_limits<i32>::min();
constexpr i32 kMax = std::numeric_limits<i32>::max();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST(VectorValues, CharArithmeticWrapsAndSaturates) {
    // Plain addition keeps the low eight bits: 200 + 100 is 300, and 300 - 256 leaves 44. The adds
    // and subs kernels stop at 255 and 0 instead.
    EXPECT_EQ(call2<u8>(pxm_op_vector_add_char, 255, 1), 0);
    EXPECT_EQ(call2<u8>(pxm_op_vector_add_char, 200, 100), 44);
    EXPECT_EQ(call2<u8>(pxm_op_vector_adds_char, 255, 1), 255);
    EXPECT_EQ(call2<u8>(pxm_op_vector_sub_char, 0, 1), 255);
    EXPECT_EQ(call2<u8>(pxm_op_vector_subs_char, 0, 1), 0);
    // The product is divided by 256, not 255, and truncated: 255 * 255 = 65025 gives 254, so 255
    // does not act as one. 255 * 128 = 32640 gives 127, and 1 * 255 drops to 0.
    EXPECT_EQ(call2<u8>(pxm_op_vector_mult_char, 255, 255), 254);
    EXPECT_EQ(call2<u8>(pxm_op_vector_mult_char, 255, 128), 127);
    EXPECT_EQ(call2<u8>(pxm_op_vector_mult_char, 1, 255), 0);
    // The sum needs more than eight bits before it is halved: 255 + 255 = 510 gives 255, while a
    // wrapped sum of 254 would give 127. The odd sum 3 truncates to 1.
    EXPECT_EQ(call2<u8>(pxm_op_vector_avg_char, 1, 2), 1);
    EXPECT_EQ(call2<u8>(pxm_op_vector_avg_char, 255, 255), 255);
    // The flipped form subtracts the first operand from the second and stops at 0: 3 - 10 gives 0
    // rather than the wrapped 249, and 10 - 3 gives 7.
    EXPECT_EQ(call2<u8>(pxm_op_vector_flipsub_char, 10, 3), 0);
    EXPECT_EQ(call2<u8>(pxm_op_vector_flipsub_char, 3, 10), 7);
}

TEST(VectorValues, IntegerDivisionGuards) {
    // A zero divisor has a fixed answer: the quotient is 0 and the remainder is the dividend.
    EXPECT_EQ(call2<u8>(pxm_op_vector_div_char, 7, 0), 0);
    EXPECT_EQ(call2<u8>(pxm_op_vector_mod_char, 7, 0), 7);
    EXPECT_EQ(call2<i32>(pxm_op_vector_div_long, 7, 0), 0);
    EXPECT_EQ(call2<i32>(pxm_op_vector_mod_long, 7, 0), 7);
    // Quotients truncate toward zero and the remainder takes the dividend's sign, so that -3 * 2 +
    // -1 gives back -7.
    EXPECT_EQ(call2<i32>(pxm_op_vector_div_long, -7, 2), -3);
    EXPECT_EQ(call2<i32>(pxm_op_vector_mod_long, -7, 2), -1);
    EXPECT_EQ(call2<i32>(pxm_op_vector_mod_long, 7, -2), 1);
    // The quotient that does not fit in 32 bits: defined, never a trap.
    EXPECT_EQ(call2<i32>(pxm_op_vector_div_long, kMin, -1), kMin);
    EXPECT_EQ(call2<i32>(pxm_op_vector_mod_long, kMin, -1), 0);
    // In the flipped kernels the second operand is the dividend, so these two lines reach the same
    // kMin by -1 case from the other side.
    EXPECT_EQ(call2<i32>(pxm_op_vector_flipdiv_long, -1, kMin), kMin);
    EXPECT_EQ(call2<i32>(pxm_op_vector_flipmod_long, -1, kMin), 0);
}

TEST(VectorValues, LongWrapsInsteadOfOverflowing) {
    // The sum wraps before it is halved: kMax + 1 becomes kMin, and half of that is -(1 << 30).
    EXPECT_EQ(call2<i32>(pxm_op_vector_avg_long, kMax, 1), -(1 << 30));
    // Halving rounds down rather than toward zero: -3 gives -2, where the / operator would give
    // -1.
    EXPECT_EQ(call2<i32>(pxm_op_vector_avg_long, -3, 0), -2);
    EXPECT_EQ(call1<i32>(pxm_op_vector_abs_long, kMin), kMin);
    EXPECT_EQ(call2<i32>(pxm_op_vector_add_long, kMax, 1), kMin);
    // (2^31 - 1) squared is 2^62 - 2^32 + 1, whose low 32 bits are 1.
    EXPECT_EQ(call2<i32>(pxm_op_vector_mult_long, kMax, kMax), 1);
    // The subtraction wraps first and the absolute value comes after: kMin - 1 turns into kMax,
    // which is already positive. Wrapping the exact distance 2147483649 instead would give
    // -2147483647.
    EXPECT_EQ(call2<i32>(pxm_op_vector_absdiff_long, kMin, 1), kMax);
}

TEST(VectorValues, ShiftCountsUseTheLowFiveBits) {
    EXPECT_EQ(call2<u8>(pxm_op_vector_lshift_char, 1, 7), 128);
    // The count is masked with 31 for bytes too, not with 7. A count of 8 therefore shifts the bit
    // out of the byte and gives 0, while 32 masks to 0 and leaves the value as it was.
    EXPECT_EQ(call2<u8>(pxm_op_vector_lshift_char, 1, 8), 0);
    EXPECT_EQ(call2<u8>(pxm_op_vector_lshift_char, 1, 32), 1);
    EXPECT_EQ(call2<u8>(pxm_op_vector_rshift_char, 128, 32), 128);
    EXPECT_EQ(call2<u8>(pxm_op_vector_rshift_char, 128, 8), 0);
    // Right shifts of longs copy the sign bit, so -1 stays -1 for each count. The count -1 masks
    // to 31.
    for (i32 s : {0, 1, 5, 31, 32, -1}) EXPECT_EQ(call2<i32>(pxm_op_vector_rshift_long, -1, s), -1) << s;
    EXPECT_EQ(call2<i32>(pxm_op_vector_rshift_long, -8, 1), -4);
    EXPECT_EQ(call2<i32>(pxm_op_vector_rshift_long, kMin, -1), -1);
    EXPECT_EQ(call2<i32>(pxm_op_vector_lshift_long, 1, 31), kMin);
    // 33 masks to 1, and 3 shifted by one is 6.
    EXPECT_EQ(call2<i32>(pxm_op_vector_lshift_long, 3, 33), 6);
}

TEST(VectorValues, FloatDivisionRemainderAndSigns) {
    // A divisor of either zero gives positive 0.0, not an infinity. A NaN divisor is not zero, so
    // it passes through to the result.
    EXPECT_TRUE(bits_equal(call2<double>(pxm_op_vector_div_float64, 1.0, -0.0), 0.0));
    EXPECT_TRUE(std::isnan(call2<double>(pxm_op_vector_div_float64, 1.0, kNaN)));
    // The sign of a negative zero survives. std::fabs would clear it, so it is no drop-in
    // replacement for this kernel.
    EXPECT_TRUE(bits_equal(call1<double>(pxm_op_vector_abs_float64, -0.0), -0.0));
    EXPECT_TRUE(std::isnan(call1<double>(pxm_op_vector_abs_float64, kNaN)));
    EXPECT_EQ(call1<float>(pxm_op_vector_abs_float32, -2.5f), 2.5f);
}

TEST(VectorValues, MinAndMaxKeepTheirNaNOrder) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The second operand wins whenever the comparison is false, as in a < b ? a : b. A NaN on the
    // left is therefore dropped and one on the right is returned, so swapping the operands changes
    // results.
    EXPECT_EQ(call2<float>(pxm_op_vector_min_float32, nan, 1.0f), 1.0f);
    EXPECT_TRUE(std::isnan(call2<float>(pxm_op_vector_min_float32, 1.0f, nan)));
    EXPECT_EQ(call2<float>(pxm_op_vector_max_float32, nan, 1.0f), 1.0f);
    EXPECT_TRUE(std::isnan(call2<float>(pxm_op_vector_max_float32, 1.0f, nan)));
    // Equal operands also yield the second one, which shows only in the sign of the zero.
    EXPECT_TRUE(bits_equal(call2<double>(pxm_op_vector_min_float64, 0.0, -0.0), -0.0));
    EXPECT_TRUE(bits_equal(call2<double>(pxm_op_vector_max_float64, -0.0, 0.0), 0.0));
}

TEST(VectorValues, Float32RoundsOnceFromDouble) {
    // 1 + 2^-24 + 2^-48 is not representable; one rounding from the exact double sum gives the
    // value above 1, two roundings would give 1.
    const float a = 1.0f + std::ldexp(1.0f, -23), b = std::ldexp(1.0f, -24);
    // The sum 1 + 2^-23 + 2^-24 is exact in double and lies halfway between two floats. Rounding
    // to even picks 1 + 2^-22.
    EXPECT_EQ(call2<float>(pxm_op_vector_add_float32, a, b), static_cast<float>(double(a) + double(b)));
    EXPECT_EQ(call1<float>(pxm_op_vector_sqrt_float32, 2.0f), static_cast<float>(std::sqrt(2.0)));
}

TEST(VectorValues, ComparisonsAndLogic) {
    // True is 255 for chars and 1 for the other types. Chars compare unsigned (as a signed byte
    // 200 would be -56), longs compare signed.
    EXPECT_EQ(call2<u8>(pxm_op_vector_gt_char, 200, 100), 255);
    EXPECT_EQ(call2<i32>(pxm_op_vector_gt_long, -1, 1), 0);
    EXPECT_EQ(call2<double>(pxm_op_vector_eq_float64, kNaN, kNaN), 0.0);
    EXPECT_EQ(call2<double>(pxm_op_vector_neq_float64, kNaN, kNaN), 1.0);
    EXPECT_EQ(call2<float>(pxm_op_vector_gte_float32, NAN, 1.0f), 0.0f);
    EXPECT_EQ(call2<float>(pxm_op_vector_eq_float32, 0.0f, -0.0f), 1.0f);
    // NaN counts as true and negative zero as false, as in a C++ condition.
    EXPECT_EQ(call1<double>(pxm_op_vector_not_float64, kNaN), 0.0);
    EXPECT_EQ(call1<double>(pxm_op_vector_not_float64, -0.0), 1.0);
    EXPECT_EQ(call2<double>(pxm_op_vector_and_float64, kNaN, 2.0), 1.0);
    EXPECT_EQ(call1<u8>(pxm_op_vector_not_char, 0), 255);
    EXPECT_EQ(call1<u8>(pxm_op_vector_not_char, 7), 0);
    EXPECT_EQ(call2<i32>(pxm_op_vector_or_long, 0, -5), 1);
    // The kernels ending in p hand on the left operand where the comparison holds and 0 where it
    // fails: gtp of 200 and 100 is 200, of 100 and 200 is 0.
    EXPECT_TRUE(std::isnan(call2<double>(pxm_op_vector_neqp_float64, kNaN, 1.0)));
    EXPECT_EQ(call2<i32>(pxm_op_vector_eqp_long, 5, 6), 0);
    EXPECT_EQ(call2<u8>(pxm_op_vector_gtp_char, 200, 100), 200);
    EXPECT_EQ(call2<u8>(pxm_op_vector_gtp_char, 100, 200), 0);
}

TEST(VectorValues, CharComparisonsServeAsBitMasks) {
    u8 a[4] = {10, 200, 30, 250}, b[4] = {100, 100, 100, 100}, mask[4], out[4];
    t_pxm_vector_arg ra{a, 1}, rb{b, 1}, rm{mask, 1}, ro{out, 1};
    // The mask is the output here and the second input of the next call. It works only because
    // true sets all eight bits: 200 & 255 keeps 200, whereas 200 & 1 would be 0.
    pxm_op_vector_gt_char(4, nullptr, &ra, &rb, &rm);
    pxm_op_vector_bitand_char(4, nullptr, &ra, &rm, &ro);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 200);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[3], 250);
}

TEST(VectorValues, RoundingThroughInt32) {
    // Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3. Rounding to even, the default of
    // std::rint, would give 2 and -2.
    EXPECT_EQ(call1<double>(pxm_op_vector_round_float64, 0.5), 1.0);
    EXPECT_EQ(call1<double>(pxm_op_vector_round_float64, -0.5), -1.0);
    EXPECT_EQ(call1<double>(pxm_op_vector_round_float64, 1.4999), 1.0);
    EXPECT_EQ(call1<double>(pxm_op_vector_round_float64, 2.5), 3.0);
    EXPECT_EQ(call1<double>(pxm_op_vector_round_float64, -2.5), -3.0);
    EXPECT_TRUE(bits_equal(call1<double>(pxm_op_vector_round_float64, 0.49), 0.0));
    EXPECT_EQ(call1<float>(pxm_op_vector_trunc_float32, -3.9f), -3.0f);
    // An integer has no negative zero, so the result is +0.0 where std::trunc would give -0.0.
    EXPECT_TRUE(bits_equal(call1<double>(pxm_op_vector_trunc_float64, -0.5), 0.0));
    EXPECT_EQ(call1<double>(pxm_op_vector_trunc_float64, -2.7), -2.0);
    // Beyond the int32 range, for infinities and NaN: the exact truncation, no trap.
    EXPECT_EQ(call1<double>(pxm_op_vector_trunc_float64, 1e10 + 0.5), 1e10);
    EXPECT_EQ(call1<double>(pxm_op_vector_round_float64, 1e10), 1e10);
    EXPECT_EQ(call1<float>(pxm_op_vector_round_float32, 1e10f), 1e10f);
    EXPECT_EQ(call1<double>(pxm_op_vector_trunc_float64, -kInf), -kInf);
    EXPECT_TRUE(std::isnan(call1<double>(pxm_op_vector_trunc_float64, kNaN)));
    EXPECT_TRUE(std::isnan(call1<double>(pxm_op_vector_round_float64, kNaN)));
    // The input is half above the largest int32, and its rounded value 2^31 no longer fits one.
    EXPECT_EQ(call1<double>(pxm_op_vector_round_float64, 2147483647.5), 2147483648.0);
}

TEST(VectorValues, MathFunctionsGiveTheirIEEEResults) {
    EXPECT_EQ(call1<float>(pxm_op_vector_exp2_float32, -1.0f), 0.5f);
    // The tolerance allows about two steps of a double near 3, each roughly 4.4e-16.
    EXPECT_NEAR(call1<double>(pxm_op_vector_log2_float64, 8.0), 3.0, 1e-15);
    // The first operand is y and the second x, as in std::atan2.
    EXPECT_EQ(call2<double>(pxm_op_vector_atan2_float64, 1.0, 0.0), M_PI / 2);
    EXPECT_EQ(call2<double>(pxm_op_vector_atan2_float64, 0.0, -1.0), M_PI);
    EXPECT_TRUE(std::isnan(call1<double>(pxm_op_vector_sqrt_float64, -1.0)));
    EXPECT_EQ(call1<double>(pxm_op_vector_log_float64, 0.0), -kInf);
    EXPECT_EQ(call1<double>(pxm_op_vector_log2_float64, 0.0), -kInf);
    EXPECT_TRUE(std::isnan(call1<double>(pxm_op_vector_acosh_float64, 0.5)));
    EXPECT_EQ(call1<double>(pxm_op_vector_atanh_float64, 1.0), kInf);
    EXPECT_EQ(call1<double>(pxm_op_vector_atanh_float64, -1.0), -kInf);
    EXPECT_TRUE(std::isnan(call2<double>(pxm_op_vector_pow_float64, -8.0, 1.0 / 3.0)));
    // std::asinh answers -inf here. NaN is what log(x + sqrt(x * x + 1)) yields, since it adds
    // -inf and +inf, so swapping in the library function would fail this line.
    EXPECT_TRUE(std::isnan(call1<double>(pxm_op_vector_asinh_float64, -kInf)));
    for (float v : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}) {
        EXPECT_EQ(call1<float>(pxm_op_vector_floor_float32, v), v);
        EXPECT_EQ(call1<float>(pxm_op_vector_ceil_float32, v), v);
    }
    EXPECT_TRUE(std::isnan(call1<float>(pxm_op_vector_floor_float32, NAN)));
    EXPECT_TRUE(std::isnan(call1<float>(pxm_op_vector_ceil_float32, NAN)));
}

TEST(VectorValues, RemainderFoldAndWrapOfFloats) {
    // A zero divisor gives 0.0, unlike the integer kernels, which return the dividend, and unlike
    // std::fmod, which gives NaN.
    EXPECT_TRUE(bits_equal(call2<double>(pxm_op_vector_mod_float64, 5.5, 0.0), 0.0));
    EXPECT_EQ(call2<double>(pxm_op_vector_mod_float64, 5.5, 2.0), 1.5);
    EXPECT_EQ(call2<double>(pxm_op_vector_mod_float64, -5.5, 2.0), -1.5);
    EXPECT_EQ(call2<double>(pxm_op_vector_mod_float64, 5.5, -2.0), 1.5);
    EXPECT_EQ(call2<float>(pxm_op_vector_mod_float32, -5.5f, 2.0f), -1.5f);
    EXPECT_EQ(call2<double>(pxm_op_vector_flipmod_float64, 2.0, 5.5), 1.5);
    // Folding reflects at both ends of the range from 0 to the second operand: 7 comes back from 5
    // as 3, and -2 comes back from 0 as 2.
    EXPECT_EQ(call2<double>(pxm_op_vector_fold_float64, 7.0, 5.0), 3.0);
    EXPECT_EQ(call2<float>(pxm_op_vector_fold_float32, -2.0f, 5.0f), 2.0f);
    EXPECT_EQ(call2<double>(pxm_op_vector_wrap_float64, 12.5, 5.0), 2.5);
    // A negative exact multiple wraps to 0, not to the upper bound 5.
    EXPECT_EQ(call2<float>(pxm_op_vector_wrap_float32, -5.0f, 5.0f), 0.0f);
}

}  // namespace
