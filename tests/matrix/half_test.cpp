// Half-precision floats: conversions both ways, rounding to nearest at every pattern boundary,
// overflow signalling, classification, rounding to fewer bits and the arithmetic.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "matrix/core/math/pxm_half_internal.h"
#include "pxm_half.h"

namespace {

uint32_t bits_of(float x) {
    uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

float float_of(uint32_t b) {
    float x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

// Runs first in a process of its own: no one has built the tables, and several threads convert
// at once.
TEST(HalfFirstUseIsolated, ConversionsBuildTheirTablesOnce) {
    std::vector<std::thread> threads;
    std::vector<uint16_t> results(8, 0);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&results, i] { results[i] = pxm_float_to_half(1.0f); });
    for (auto &t : threads) t.join();
    for (uint16_t r : results) EXPECT_EQ(r, 0x3C00);
    EXPECT_EQ(pxm_half_to_float(0xC000), -2.0f);
}

TEST(Half, FloatToHalfCases) {
    pxm_half_init();
    struct Case {
        float x;
        uint16_t h;
    };
    const Case cases[] = {
        {1.0f, 0x3C00},           {-2.0f, 0xC000},         {65504.0f, 0x7BFF},
        {-0.0f, 0},               {0.0f, 0},               {std::ldexp(1.0f, -24), 0x0001},
        {std::ldexp(1.0f, -26), 0}, {-std::ldexp(1.0f, -26), 0}, {std::ldexp(1.0f, -14), 0x0400},
        {0.5f, 0x3800},           {1.0f / 3.0f, 0x3555},   {-65504.0f, 0xFBFF},
        {INFINITY, 0x7C00},       {-INFINITY, 0xFC00},     {1e10f, 0x7C00},
        // A mantissa rounding up carries into the exponent.
        {2047.9f, 0x6800},
    };
    for (const Case &c : cases) EXPECT_EQ(pxm_float_to_half(c.x), c.h) << c.x;
}

TEST(Half, OverflowRaisesTheException) {
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(pxm_float_to_half(65520.0f), 0x7C00);
    EXPECT_TRUE(std::fetestexcept(FE_OVERFLOW));
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(pxm_float_to_half(-70000.0f), 0xFC00);
    EXPECT_TRUE(std::fetestexcept(FE_OVERFLOW));
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(pxm_float_to_half(65504.0f), 0x7BFF);
    EXPECT_FALSE(std::fetestexcept(FE_OVERFLOW));
    std::feclearexcept(FE_ALL_EXCEPT);
}

TEST(Half, EveryPatternButNegativeZeroSurvivesTheRoundTrip) {
    for (uint32_t h = 0; h < 65536; ++h) {
        if (h == 0x8000) continue;
        const float f = pxm_half_to_float(static_cast<uint16_t>(h));
        ASSERT_EQ(pxm_float_to_half(f), h) << std::hex << h;
        ASSERT_EQ(pxm_float_bits_to_half(bits_of(f)), h) << std::hex << h;
    }
    EXPECT_EQ(pxm_float_to_half(pxm_half_to_float(0x8000)), 0);
}

TEST(Half, HalfToFloatValues) {
    EXPECT_EQ(pxm_half_to_float(0x0001), std::ldexp(1.0f, -24));
    EXPECT_EQ(pxm_half_to_float(0x03FF), std::ldexp(1023.0f, -24));
    EXPECT_EQ(pxm_half_to_float(0x7BFF), 65504.0f);
    EXPECT_TRUE(std::isinf(pxm_half_to_float(0xFC00)));
    EXPECT_LT(pxm_half_to_float(0xFC00), 0.0f);
    EXPECT_TRUE(std::isnan(pxm_half_to_float(0x7C01)));
    // The payload moves to the top of the float's mantissa.
    EXPECT_EQ(bits_of(pxm_half_to_float(0xFE05)), 0xFFC0A000u);
    EXPECT_TRUE(std::signbit(pxm_half_to_float(0x8000)));
}

// Between two neighbouring finite halves, a float just below their midpoint converts to the
// lower and one at or above it to the upper, for every pair.
TEST(Half, ConversionRoundsToTheNearestPattern) {
    for (uint32_t h = 0; h < 0x7BFF; ++h) {
        const double lo = pxm_half_to_float(static_cast<uint16_t>(h));
        const double hi = pxm_half_to_float(static_cast<uint16_t>(h + 1));
        const float mid = static_cast<float>((lo + hi) / 2);
        const float below = std::nextafter(mid, 0.0f);
        if (h > 0) {
            ASSERT_EQ(pxm_float_to_half(below), h) << std::hex << h;
        }
        ASSERT_EQ(pxm_float_to_half(mid), h + 1) << std::hex << h;
        ASSERT_EQ(pxm_float_to_half(-mid), (h + 1) | 0x8000) << std::hex << h;
    }
}

TEST(Half, NaNStaysNaN) {
    // A payload only in the bits a half drops still gives a NaN.
    EXPECT_EQ(pxm_float_bits_to_half(0x7F800001u), 0x7C01);
    EXPECT_EQ(pxm_float_to_half(float_of(0xFF800001u)), 0xFC01);
    EXPECT_EQ(pxm_float_to_half(float_of(0x7FC00000u)), 0x7E00);
    EXPECT_EQ(pxm_half_is_nan(pxm_float_to_half(std::nanf(""))), 1);
}

TEST(Half, Classification) {
    struct Case {
        uint16_t h;
        int zero, negative, finite, normalized, denormalized, inf, nan;
    };
    const Case cases[] = {
        {0x0000, 1, 0, 1, 0, 0, 0, 0}, {0x8000, 1, 1, 1, 0, 0, 0, 0}, {0x0400, 0, 0, 1, 1, 0, 0, 0},
        {0x03FF, 0, 0, 1, 0, 1, 0, 0}, {0x8001, 0, 1, 1, 0, 1, 0, 0}, {0x7BFF, 0, 0, 1, 1, 0, 0, 0},
        {0x7C00, 0, 0, 0, 0, 0, 1, 0}, {0xFC00, 0, 1, 0, 0, 0, 1, 0}, {0x7E00, 0, 0, 0, 0, 0, 0, 1},
        {0xFC01, 0, 1, 0, 0, 0, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.h);
        EXPECT_EQ(pxm_half_is_zero(c.h), c.zero);
        EXPECT_EQ(pxm_half_is_negative(c.h), c.negative);
        EXPECT_EQ(pxm_half_is_finite(c.h), c.finite);
        EXPECT_EQ(pxm_half_is_normalized(c.h), c.normalized);
        EXPECT_EQ(pxm_half_is_denormalized(c.h), c.denormalized);
        EXPECT_EQ(pxm_half_is_inf(c.h), c.inf);
        EXPECT_EQ(pxm_half_is_nan(c.h), c.nan);
    }
    EXPECT_EQ(pxm_half_negate(0x3C00), 0xBC00);
    EXPECT_EQ(pxm_half_negate(0x8000), 0x0000);
}

TEST(Half, RoundToFewerBits) {
    EXPECT_EQ(pxm_half_round(0x3FFF, 0), 0x4000);
    EXPECT_EQ(pxm_half_round(0xBFFF, 0), 0xC000);
    EXPECT_EQ(pxm_half_round(0x3D00, 0), 0x3C00);  // 1.25 to 1
    EXPECT_EQ(pxm_half_round(0x3E00, 0), 0x4000);  // 1.5 up to 2
    EXPECT_EQ(pxm_half_round(0x3D00, 2), 0x3D00);  // 1.25 has two bits
    EXPECT_EQ(pxm_half_round(0x3C60, 3), 0x3C80);  // 1.09375 to 1.125
    for (uint16_t h : {0x0000, 0x1234, 0x3FFF, 0x7BFF, 0xFFFF}) {
        EXPECT_EQ(pxm_half_round(h, 10), h);
        EXPECT_EQ(pxm_half_round(h, 40), h);
    }
    // The largest finite value would round into infinity: it is truncated.
    EXPECT_EQ(pxm_half_round(0x7BFF, 4), 0x7BC0);
    EXPECT_EQ(pxm_half_round(0xFBFF, 0), 0xF800);
    // A negative count rounds as to no bits at all.
    EXPECT_EQ(pxm_half_round(0x3FFF, -1), 0x4000);
    EXPECT_EQ(pxm_half_round(0x3D00, -100), 0x3C00);
}

TEST(Half, Arithmetic) {
    EXPECT_EQ(pxm_half_add(0x3C00, 0x3C00), 0x4000);
    EXPECT_EQ(pxm_half_sub(0x3C00, 0x4000), 0xBC00);
    EXPECT_EQ(pxm_half_mul(0x4000, 0xC000), 0xC400);  // 2 * -2
    EXPECT_EQ(pxm_half_div(0x3C00, 0x4200), 0x3555);  // 1 / 3
    EXPECT_EQ(pxm_half_div(0x3C00, 0x0000), 0x7C00);
    EXPECT_EQ(pxm_half_mul(0x7BFF, 0x4000), 0x7C00);
    EXPECT_EQ(pxm_half_add_float(0x3C00, 0.5f), 0x3E00);
    EXPECT_EQ(pxm_half_sub_float(0x3C00, 1.0f), 0x0000);
    EXPECT_EQ(pxm_half_mul_float(0x3C00, -3.0f), 0xC200);
    EXPECT_EQ(pxm_half_div_float(0x4400, 4.0f), 0x3C00);
    std::feclearexcept(FE_ALL_EXCEPT);
}

}  // namespace

namespace {

// Whole buffers convert exactly as one value at a time does, lane by lane and in the tail:
// zeros of both signs, denormal results, rounding carries, overflow, infinities and NaNs.
TEST(Half, BuffersConvertAsSingleValues) {
    std::vector<float> in;
    for (uint64_t bits = 0; bits <= 0xFFFFFFFFull; bits += 0x10003) {
        float f;
        const auto b = static_cast<uint32_t>(bits);
        std::memcpy(&f, &b, sizeof f);
        in.push_back(f);
    }
    for (float f : {0.f, -0.f, 65504.f, 65520.f, -65520.f, 1e-8f, 5.96e-8f, 6.1e-5f, INFINITY, -INFINITY, NAN})
        in.push_back(f);
    // Exact ties between two halves (they round away from zero, whether the lower half is even or
    // odd), their neighbours, ties in the denormal results and NaN payloads.
    for (uint32_t b : {0x3F801000u, 0x3F803000u, 0xBF801000u, 0xBF803000u, 0x3F800FFFu, 0x3F801001u, 0x477FF000u,
                       0x477FE000u, 0x33801000u, 0x38001000u, 0x387FF000u, 0x7F800001u, 0xFFC00000u, 0x7F802000u}) {
        float f;
        std::memcpy(&f, &b, sizeof f);
        in.push_back(f);
    }
    in.push_back(1.f);  // a length that leaves a tail
    std::vector<uint16_t> out(in.size());
    std::feclearexcept(FE_ALL_EXCEPT);
    pxm::floats_to_halves(in.data(), out.data(), in.size());
    EXPECT_TRUE(std::fetestexcept(FE_OVERFLOW)) << "overflow is signalled from buffers too";
    EXPECT_FALSE(std::fetestexcept(FE_INEXACT | FE_INVALID | FE_UNDERFLOW)) << "as one value at a time: no other flag";
    size_t wrong = 0;
    for (size_t i = 0; i < in.size(); ++i) wrong += out[i] != pxm_float_to_half(in[i]);
    EXPECT_EQ(wrong, 0u);
}

}  // namespace
