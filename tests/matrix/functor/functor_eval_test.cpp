// The exported evaluation functions: conversions between the three forms, separable sums and
// products, lookup tables, and the combined array.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "pxm_functor.h"

namespace {

// An evaluator that records what it was handed and answers a set value.
template <typename T, typename R> struct Recorder {
    // Starts at a count that no test passes, so a check of n fails if the evaluator was never
    // called. The fields are static, one set for each pair of types, and they keep their values
    // from one test to the next.
    static inline int32_t n = -99;
    static inline std::vector<T> seen;
    // Stays set until the next assignment, also across tests, so a test that checks a result sets
    // it first.
    static inline R answer = R(0);
    static R eval(void *, int32_t count, const T *v) {
        n = count;
        // With a count of zero or less the range is empty and v is not read, so a null v is
        // allowed here.
        seen.assign(v, v + (count > 0 ? count : 0));
        return answer;
    }
};
using Rec64 = Recorder<double, double>;
using Rec32 = Recorder<float, float>;
using RecFixed = Recorder<int32_t, int32_t>;

TEST(FunctorEval, FixedThroughFloat64ConvertsBothWays) {
    // In 16.16 these are 0.5, -1.0 and the smallest step, 1/65536. On the way back -0.75 * 65536 =
    // -49152.
    const int32_t v[] = {32768, -65536, 1};
    Rec64::answer = -0.75;
    EXPECT_EQ(pxm_functor_eval_fixed_with_float64(nullptr, 3, v, Rec64::eval), -49152);
    ASSERT_EQ(Rec64::n, 3);
    EXPECT_EQ(Rec64::seen, (std::vector<double>{0.5, -1.0, 1.0 / 65536}));
    Rec64::answer = 0.00001;  // 0.65536 in 16.16 units: truncated toward zero
    EXPECT_EQ(pxm_functor_eval_fixed_with_float64(nullptr, 1, v, Rec64::eval), 0);
    // -0.65536 units also become 0, which tells truncation from rounding down: a floor would give
    // -1.
    Rec64::answer = -0.00001;
    EXPECT_EQ(pxm_functor_eval_fixed_with_float64(nullptr, 1, v, Rec64::eval), 0);
}

TEST(FunctorEval, ResultsBeyondTheFixedRangeGiveTheIndefiniteValue) {
    const int32_t v[] = {0};
    // Overflow does not saturate by sign: 1e10 and infinity give INT32_MIN just as -1e10 does, and
    // so does NaN.
    for (double r : {1e10, -1e10, HUGE_VAL, std::nan("")}) {
        Rec64::answer = r;
        EXPECT_EQ(pxm_functor_eval_fixed_with_float64(nullptr, 1, v, Rec64::eval), INT32_MIN) << r;
    }
    // 40000 * 65536 = 2621440000 lies above INT32_MAX, so coordinates on their way in follow the
    // same rule as results on their way out.
    const double big[] = {40000.0, -1e300};
    RecFixed::answer = 0;
    pxm_functor_eval_float64_with_fixed(nullptr, 2, big, RecFixed::eval);
    EXPECT_EQ(RecFixed::seen, (std::vector<int32_t>{INT32_MIN, INT32_MIN}));
}

TEST(FunctorEval, EveryConversionRoundsAsItsFormsDo) {
    // 0.1 * 65536 = 6553.6, which tells truncation (6553) from rounding (6554); -2.5 is exact in
    // all three forms.
    const double d[] = {0.1, -2.5};
    const float f[] = {0.1f, -2.5f};
    const int32_t x[] = {6554, -163840};

    Rec32::answer = 0.1f;
    // The float answer is only widened, so the expected value is the double nearest to nothing but
    // 0.1f itself, not the double 0.1.
    EXPECT_EQ(pxm_functor_eval_float64_with_float32(nullptr, 2, d, Rec32::eval), static_cast<double>(0.1f));
    EXPECT_EQ(Rec32::seen, (std::vector<float>{0.1f, -2.5f}));

    // 98304 / 65536 = 1.5.
    RecFixed::answer = 98304;
    EXPECT_EQ(pxm_functor_eval_float64_with_fixed(nullptr, 2, d, RecFixed::eval), 1.5);
    EXPECT_EQ(RecFixed::seen, (std::vector<int32_t>{6553, -163840}));

    Rec64::answer = 0.1;
    EXPECT_EQ(pxm_functor_eval_float32_with_float64(nullptr, 2, f, Rec64::eval), 0.1f);
    EXPECT_EQ(Rec64::seen, (std::vector<double>{static_cast<double>(0.1f), -2.5}));

    RecFixed::answer = -32768;
    EXPECT_EQ(pxm_functor_eval_float32_with_fixed(nullptr, 2, f, RecFixed::eval), -0.5f);
    EXPECT_EQ(RecFixed::seen, (std::vector<int32_t>{6553, -163840}));

    // About 65535.93 in 16.16 units, so truncation gives 65535 where rounding would give 65536.
    Rec32::answer = 0.999999f;
    EXPECT_EQ(pxm_functor_eval_fixed_with_float32(nullptr, 2, x, Rec32::eval), 65535);
    EXPECT_EQ(Rec32::seen, (std::vector<float>{static_cast<float>(6554 / 65536.0), -2.5f}));
}

TEST(FunctorEval, ConversionsHandOnAtMost256Coordinates) {
    // 300 is more than the cap of 256. The evaluator must be told the capped count as well, or it
    // would read past the converted coordinates.
    std::vector<float> many(300, 1.0f);
    RecFixed::answer = 0;
    pxm_functor_eval_float32_with_fixed(nullptr, 300, many.data(), RecFixed::eval);
    EXPECT_EQ(RecFixed::n, 256);
    EXPECT_EQ(RecFixed::seen, std::vector<int32_t>(256, 65536));
    std::vector<int32_t> fixed(1000, 0);
    // Only the count matters here; the answer is whatever an earlier test left in Rec64.
    pxm_functor_eval_fixed_with_float64(nullptr, 1000, fixed.data(), Rec64::eval);
    EXPECT_EQ(Rec64::n, 256);
}

TEST(FunctorEval, ConversionsPassACountOfZeroOrLessOnAndReadNothing) {
    // The count arrives unchanged, -3 as -3 and not clamped to 0. The null input would crash a
    // conversion that read even one coordinate.
    for (int32_t n : {0, -3}) {
        pxm_functor_eval_fixed_with_float64(nullptr, n, nullptr, Rec64::eval);
        EXPECT_EQ(Rec64::n, n);
        pxm_functor_eval_float64_with_float32(nullptr, n, nullptr, Rec32::eval);
        EXPECT_EQ(Rec32::n, n);
    }
}

// The added 1 makes the value at 0 differ from 0, and makes a sum of evaluations differ from one
// evaluation of the sum: 1, 2 and -1 give 4, 7 and -2.
double triple64(void *, double v) { return 3.0 * v + 1.0; }
float triple32(void *, float v) { return 3.0f * v + 1.0f; }
// Returns the raw 16.16 value, so the fixed tests see the arithmetic of the fold alone.
int32_t identity_fixed(void *, int32_t v) { return v; }

TEST(FunctorEval, ScalarSumAndProductFoldInInputOrder) {
    const double d[] = {1.0, 2.0, -1.0};
    EXPECT_EQ(pxm_functor_eval_float64_with_scalar_sum(nullptr, 3, d, triple64), 4.0 + 7.0 - 2.0);
    EXPECT_EQ(pxm_functor_eval_float64_with_scalar_product(nullptr, 3, d, triple64), 4.0 * 7.0 * -2.0);
    EXPECT_EQ(pxm_functor_eval_float64_with_scalar_sum(nullptr, 1, d, triple64), 4.0);
    const float f[] = {1.0f, 2.0f};
    EXPECT_EQ(pxm_functor_eval_float32_with_scalar_sum(nullptr, 2, f, triple32), 11.0f);
    EXPECT_EQ(pxm_functor_eval_float32_with_scalar_product(nullptr, 2, f, triple32), 28.0f);
}

TEST(FunctorEval, ACountOfZeroOrLessEvaluatesTheOneCoordinateZeroAndReadsNothing) {
    // INT32_MIN has no positive counterpart, so a loop that negated the count or counted it down
    // would show up here.
    for (int32_t n : {0, -1, INT32_MIN}) {
        // 1.0 is the function at 0, whereas an empty sum would be 0.
        EXPECT_EQ(pxm_functor_eval_float64_with_scalar_sum(nullptr, n, nullptr, triple64), 1.0);
        EXPECT_EQ(pxm_functor_eval_float64_with_scalar_product(nullptr, n, nullptr, triple64), 1.0);
        EXPECT_EQ(pxm_functor_eval_float32_with_scalar_sum(nullptr, n, nullptr, triple32), 1.0f);
        EXPECT_EQ(pxm_functor_eval_float32_with_scalar_product(nullptr, n, nullptr, triple32), 1.0f);
        EXPECT_EQ(pxm_functor_eval_fixed_with_scalar_sum(nullptr, n, nullptr, identity_fixed), 0);
        // Here the product is the telling one: the identity at 0 gives 0, while an empty product
        // would be 65536, the 1.0 of 16.16.
        EXPECT_EQ(pxm_functor_eval_fixed_with_scalar_product(nullptr, n, nullptr, identity_fixed), 0);
    }
    std::vector<int32_t> table(65536);
    // Entry 0 holds 1000, so an answer of 1000 shows that entry 0 was looked up. In the products
    // it also shows that a single factor comes back as it is, without losing low bits.
    for (int32_t i = 0; i < 65536; ++i) table[static_cast<size_t>(i)] = 1000 + i;
    EXPECT_EQ(pxm_functor_eval_fixed_with_lut_clip_sum(nullptr, 0, nullptr, table.data()), 1000);
    EXPECT_EQ(pxm_functor_eval_fixed_with_lut_clip_product(nullptr, -2, nullptr, table.data()), 1000);
    EXPECT_EQ(pxm_functor_eval_fixed_with_lut_wrap_sum(nullptr, 0, nullptr, table.data()), 1000);
    EXPECT_EQ(pxm_functor_eval_fixed_with_lut_wrap_product(nullptr, 0, nullptr, table.data()), 1000);
}

TEST(FunctorEval, FixedProductsKeepTwelveFractionBitsOfEachFactor) {
    struct Case {
        int32_t a, b, product;
    };
    // Dropping the low four bits of each factor leaves 12 fraction bits, and the product of 24 is
    // shifted down by 8: for 1.0 * 1.0, 4096 * 4096 >> 8 = 65536. The factor 1 becomes 0 that way,
    // although the exact product would be 1.
    const Case cases[] = {
        {65536, 65536, 65536}, {32768, 32768, 16384}, {1, 65536, 0}, {-65536, 32768, -32768}, {196608, 131072, 393216},
    };
    for (const Case &c : cases) {
        const int32_t v[] = {c.a, c.b};
        EXPECT_EQ(pxm_functor_eval_fixed_with_scalar_product(nullptr, 2, v, identity_fixed), c.product)
            << c.a << " * " << c.b;
    }
}

TEST(FunctorEval, FixedSumsWrapInThirtyTwoBits) {
    const int32_t v[] = {INT32_MAX, 1};
    EXPECT_EQ(pxm_functor_eval_fixed_with_scalar_sum(nullptr, 2, v, identity_fixed), INT32_MIN);
    // Even after four bits are dropped each factor is 134217727, and their product of about 1.8e16
    // is far beyond 32 bits.
    const int32_t big[] = {INT32_MAX, INT32_MAX};
    // Products of large values wrap in 32 bits too, without undefined behaviour.
    pxm_functor_eval_fixed_with_scalar_product(nullptr, 2, big, identity_fixed);
}

TEST(FunctorEval, LookupTablesClipOrWrapEachCoordinate) {
    std::vector<int32_t> t(65536);
    // Every entry is different, so a wrong index changes the sum.
    for (int32_t i = 0; i < 65536; ++i) t[static_cast<size_t>(i)] = i * 3 + 7;
    const int32_t v[] = {-5, 70000};
    // -5 is clipped to the first index, 0, and 70000 to the last, 65535.
    EXPECT_EQ(pxm_functor_eval_fixed_with_lut_clip_sum(nullptr, 2, v, t.data()), t[0] + t[65535]);
    // Wrapping keeps the low 16 bits: -5 becomes 65531, and 70000 - 65536 = 4464.
    EXPECT_EQ(pxm_functor_eval_fixed_with_lut_wrap_sum(nullptr, 2, v, t.data()), t[65531] + t[4464]);
    // Edge cases: -1 wraps to the last index, and the other three are multiples of 65536 and wrap
    // to 0. Under clipping 65536, one past the end, must become 65535.
    const int32_t w[] = {-1, -65536, 65536, INT32_MIN};
    EXPECT_EQ(pxm_functor_eval_fixed_with_lut_wrap_sum(nullptr, 4, w, t.data()), t[65535] + t[0] + t[0] + t[0]);
    EXPECT_EQ(pxm_functor_eval_fixed_with_lut_clip_sum(nullptr, 4, w, t.data()), t[0] + t[0] + t[65535] + t[0]);

    // 0.5 everywhere but 1.0 in the last entry. The coordinate 1000000 clips to that entry, giving
    // 0.5 * 1.0 = 32768, but wraps to 16960, giving 0.5 * 0.5 = 16384.
    std::vector<int32_t> half(65536, 32768);
    half[65535] = 65536;
    const int32_t p[] = {3, 1000000};
    EXPECT_EQ(pxm_functor_eval_fixed_with_lut_clip_product(nullptr, 2, p, half.data()), 32768);
    EXPECT_EQ(pxm_functor_eval_fixed_with_lut_wrap_product(nullptr, 2, p, half.data()), 16384);
}

TEST(FunctorEval, CombinedArrayHoldsThreeFormsAndIsReplacedWhole) {
    // Null pointers and a count of 0, the same state that destroy leaves behind.
    t_pxm_functor_combined_dynarray r{};
    ASSERT_EQ(pxm_functor_combined_dynarray_init(&r, 5), PXM_ERR_NONE);
    ASSERT_NE(r.fixed_values, nullptr);
    ASSERT_NE(r.float32_values, nullptr);
    ASSERT_NE(r.float64_values, nullptr);
    EXPECT_EQ(r.count, 5);
    for (int i = 0; i < 5; ++i) {  // every element writable (the sanitizer checks the sizes)
        r.fixed_values[i] = i;
        r.float32_values[i] = static_cast<float>(i);
        r.float64_values[i] = i;
    }
    // The record still holds its first arrays: init is called again with no destroy in between.
    ASSERT_EQ(pxm_functor_combined_dynarray_init(&r, 2), PXM_ERR_NONE);
    EXPECT_EQ(r.count, 2);
    ASSERT_EQ(pxm_functor_combined_dynarray_destroy(&r), PXM_ERR_NONE);
    EXPECT_EQ(r.fixed_values, nullptr);
    EXPECT_EQ(r.float32_values, nullptr);
    EXPECT_EQ(r.float64_values, nullptr);
    EXPECT_EQ(r.count, 0);
    // Destroying an emptied record again succeeds.
    EXPECT_EQ(pxm_functor_combined_dynarray_destroy(&r), PXM_ERR_NONE);
    EXPECT_EQ(pxm_functor_combined_dynarray_init(nullptr, 3), PXM_ERR_INVALID_PTR);
    EXPECT_EQ(pxm_functor_combined_dynarray_destroy(nullptr), PXM_ERR_INVALID_PTR);
}

TEST(FunctorEval, ANegativeCountAllocatesNothingAndKeepsTheRecord) {
    t_pxm_functor_combined_dynarray r{};
    ASSERT_EQ(pxm_functor_combined_dynarray_init(&r, 3), PXM_ERR_NONE);
    // Copies the pointers, not the arrays, so equal pointers later show that nothing was
    // reallocated. The copy owns nothing.
    const t_pxm_functor_combined_dynarray before = r;
    for (int32_t n : {-1, INT32_MIN}) {
        // A negative count gives the same error code as a null record.
        EXPECT_EQ(pxm_functor_combined_dynarray_init(&r, n), PXM_ERR_INVALID_PTR);
        EXPECT_EQ(r.fixed_values, before.fixed_values);
        EXPECT_EQ(r.float64_values, before.float64_values);
        EXPECT_EQ(r.count, 3);
    }
    // The refused calls left the arrays of the first init in place, so they still have to be
    // freed.
    pxm_functor_combined_dynarray_destroy(&r);
}

}  // namespace
