// The colour-space row kernels: the conversions' known values, the chroma rule of UYVY rows,
// agreement between the four- and three-plane forms and between the two builds, in-place rows,
// and rows that neither read nor write past their n steps.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "pxm_colorspace.h"
#include "matrix/ops/pxm_op_vector_loop.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Kernel {
    const char *name;
    t_pxm_colorspace_kernel *fn;
    int in, out;  // bytes per step
};

const Kernel kKernels[] = {
    {"uyvy2luma", pxm_uyvy2luma_vector_char, 4, 2}, {"uyvy2ayuv", pxm_uyvy2ayuv_vector_char, 4, 8},
    {"uyvy2yuv", pxm_uyvy2yuv_vector_char, 4, 6},   {"uyvy2argb", pxm_uyvy2argb_vector_char, 4, 8},
    {"uyvy2rgb", pxm_uyvy2rgb_vector_char, 4, 6},   {"luma2uyvy", pxm_luma2uyvy_vector_char, 2, 4},
    {"luma2ayuv", pxm_luma2ayuv_vector_char, 1, 4}, {"ayuv2uyvy", pxm_ayuv2uyvy_vector_char, 8, 4},
    {"yuv2uyvy", pxm_yuv2uyvy_vector_char, 6, 4},   {"ayuv2luma", pxm_ayuv2luma_vector_char, 4, 1},
    {"ayuv2argb", pxm_ayuv2argb_vector_char, 4, 4}, {"argb2ayuv", pxm_argb2ayuv_vector_char, 4, 4},
    {"argb2uyvy", pxm_argb2uyvy_vector_char, 8, 4}, {"rgb2uyvy", pxm_rgb2uyvy_vector_char, 6, 4},
};

// The kernel over exactly the bytes of n steps (the sanitizer sees any read past them).
Bytes run(t_pxm_colorspace_kernel *fn, const Bytes &in, int out_bytes, int n) {
    Bytes out(static_cast<size_t>(out_bytes) * n, 0xEE);
    fn(n, in.data(), out.data());
    return out;
}

Bytes random_bytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto &v : b) v = static_cast<uint8_t>(rng());
    return b;
}

// Keeps every `keep` of each `group` bytes, starting at `first`.
Bytes planes_of(const Bytes &b, int group, int first, int keep) {
    Bytes out;
    for (size_t i = 0; i + group <= b.size(); i += group)
        for (int k = 0; k < keep; ++k) out.push_back(b[i + first + k]);
    return out;
}

TEST(ColourKernel, LumaAndYConvertAtTheKnownPoints) {
    struct Case {
        int luma, y;
    };
    for (const Case c : {Case{0, 16}, Case{128, 126}, Case{255, 235}}) {
        EXPECT_EQ(run(pxm_luma2ayuv_vector_char, {uint8_t(c.luma)}, 4, 1), (Bytes{255, uint8_t(c.y), 128, 128}))
            << "luma " << c.luma;
        EXPECT_EQ(run(pxm_luma2uyvy_vector_char, {uint8_t(c.luma), 0}, 4, 1), (Bytes{128, uint8_t(c.y), 128, 16}));
    }
    for (const Case c : {Case{0, 15}, Case{0, 0}, Case{253, 235}, Case{254, 236}, Case{255, 237}, Case{255, 255}}) {
        EXPECT_EQ(run(pxm_ayuv2luma_vector_char, {9, uint8_t(c.y), 200, 10}, 1, 1), (Bytes{uint8_t(c.luma)}))
            << "Y " << c.y;
        EXPECT_EQ(run(pxm_uyvy2luma_vector_char, {200, uint8_t(c.y), 10, 16}, 2, 1), (Bytes{uint8_t(c.luma), 0}));
    }
}

TEST(ColourKernel, YuvAndRgbConvertAtTheKnownPointsWithAlphaPassing) {
    struct Case {
        const char *what;
        t_pxm_colorspace_kernel *fn;
        Bytes in, out;
    };
    const Case cases[] = {
        {"white YUV", pxm_ayuv2argb_vector_char, {77, 235, 128, 128}, {77, 253, 253, 253}},
        {"black YUV", pxm_ayuv2argb_vector_char, {3, 16, 128, 128}, {3, 0, 0, 0}},
        {"white RGB", pxm_argb2ayuv_vector_char, {77, 255, 255, 255}, {77, 235, 128, 128}},
        {"black RGB", pxm_argb2ayuv_vector_char, {0, 0, 0, 0}, {0, 16, 128, 128}},
        {"red", pxm_argb2ayuv_vector_char, {200, 255, 0, 0}, {200, 81, 85, 255}},
        // U reaches 256 for pure blue and is clamped, as it is on the UYVY path.
        {"blue", pxm_argb2ayuv_vector_char, {1, 0, 0, 255}, {1, 40, 255, 108}},
        {"nearly blue", pxm_argb2ayuv_vector_char, {1, 0, 0, 254}, {1, 40, 255, 108}},
        {"two blue", pxm_argb2uyvy_vector_char, {9, 0, 0, 255, 9, 0, 0, 255}, {255, 40, 107, 40}},
        {"two blue, three planes", pxm_rgb2uyvy_vector_char, {0, 0, 255, 0, 0, 255}, {255, 40, 107, 40}},
        {"red and white", pxm_argb2uyvy_vector_char, {0, 255, 0, 0, 0, 255, 255, 255}, {106, 81, 192, 235}},
    };
    for (const Case &c : cases) EXPECT_EQ(run(c.fn, c.in, int(c.out.size()), 1), c.out) << c.what;
}

// The first pixel of a cell mixes its chroma with the cell before (itself at the row's start),
// the second pixel uses the cell's own.
TEST(ColourKernel, UyvyRowsTakeTheChromaOfTheCellBeforeForTheFirstPixel) {
    const Bytes row{128, 235, 128, 235, 16, 81, 240, 81};
    EXPECT_EQ(run(pxm_uyvy2argb_vector_char, row, 8, 2),
              (Bytes{255, 253, 253, 253, 255, 253, 253, 253, 255, 153, 54, 0, 255, 232, 33, 0}));
    EXPECT_EQ(run(pxm_uyvy2rgb_vector_char, row, 6, 2), (Bytes{253, 253, 253, 253, 253, 253, 153, 54, 0, 232, 33, 0}));
    const Bytes odd{17, 50, 200, 60, 40, 70, 101, 80};  // sums 57 and 301: the mean rounds down
    EXPECT_EQ(run(pxm_uyvy2ayuv_vector_char, odd, 8, 2),
              (Bytes{255, 50, 17, 200, 255, 60, 17, 200, 255, 70, 28, 150, 255, 80, 40, 101}));
    EXPECT_EQ(run(pxm_uyvy2yuv_vector_char, odd, 6, 2), (Bytes{50, 17, 200, 60, 17, 200, 70, 28, 150, 80, 40, 101}));
}

TEST(ColourKernel, PairsToUyvyAverageTheirChromaRoundingDown) {
    EXPECT_EQ(run(pxm_ayuv2uyvy_vector_char, {1, 20, 10, 200, 2, 30, 13, 101}, 4, 1), (Bytes{11, 20, 150, 30}));
    EXPECT_EQ(run(pxm_yuv2uyvy_vector_char, {20, 10, 200, 30, 13, 101}, 4, 1), (Bytes{11, 20, 150, 30}));
}

// Every three-plane form equals its four-plane form without alpha, and converting by way of
// AYUV gives what the direct kernels give.
TEST(ColourKernel, FormsAgreeWithEachOtherOnRandomRows) {
    const int n = 301;
    const Bytes uyvy = random_bytes(4 * n, 1), argb = random_bytes(8 * n, 2);
    const Bytes ayuv = run(pxm_uyvy2ayuv_vector_char, uyvy, 8, n);
    EXPECT_EQ(run(pxm_uyvy2yuv_vector_char, uyvy, 6, n), planes_of(ayuv, 4, 1, 3));
    const Bytes rgba = run(pxm_uyvy2argb_vector_char, uyvy, 8, n);
    EXPECT_EQ(run(pxm_uyvy2rgb_vector_char, uyvy, 6, n), planes_of(rgba, 4, 1, 3));
    EXPECT_EQ(run(pxm_ayuv2argb_vector_char, ayuv, 4, 2 * n), rgba);
    EXPECT_EQ(run(pxm_ayuv2luma_vector_char, ayuv, 1, 2 * n), run(pxm_uyvy2luma_vector_char, uyvy, 2, n));
    EXPECT_EQ(run(pxm_yuv2uyvy_vector_char, planes_of(argb, 4, 1, 3), 4, n), run(pxm_ayuv2uyvy_vector_char, argb, 4, n));
    EXPECT_EQ(run(pxm_rgb2uyvy_vector_char, planes_of(argb, 4, 1, 3), 4, n), run(pxm_argb2uyvy_vector_char, argb, 4, n));
    const Bytes luma = random_bytes(2 * n, 3);
    EXPECT_EQ(run(pxm_ayuv2uyvy_vector_char, run(pxm_luma2ayuv_vector_char, luma, 4, 2 * n), 4, n),
              run(pxm_luma2uyvy_vector_char, luma, 4, n));
}

class EveryKernel : public ::testing::TestWithParam<Kernel> {};

TEST_P(EveryKernel, NothingIsConvertedForNoSteps) {
    const Kernel &k = GetParam();
    Bytes in(64, 7), out(64, 0xEE);
    for (int n : {0, -1, -1000}) {
        k.fn(n, in.data(), out.data());
        EXPECT_EQ(out, Bytes(64, 0xEE)) << n;
    }
}

// Guard bytes on both sides of the output stay; the input is exactly n steps long.
TEST_P(EveryKernel, WritesNothingBeyondItsSteps) {
    const Kernel &k = GetParam();
    const int guard = 40;
    for (int n : {1, 2, 3, 31, 64, 100}) {
        const Bytes in = random_bytes(static_cast<size_t>(k.in) * n, n);
        Bytes out(static_cast<size_t>(k.out) * n + 2 * guard, 0xA5);
        k.fn(n, in.data(), out.data() + guard);
        for (int i = 0; i < guard; ++i) {
            ASSERT_EQ(out[i], 0xA5) << "before, n " << n;
            ASSERT_EQ(out[out.size() - 1 - i], 0xA5) << "after, n " << n;
        }
    }
}

TEST_P(EveryKernel, BothBuildsGiveTheSameBytes) {
    const Kernel &k = GetParam();
    for (int n : {1, 7, 33, 960}) {
        const Bytes in = random_bytes(static_cast<size_t>(k.in) * n, 100 + n);
        pxm::vector_force_baseline(true);
        const Bytes baseline = run(k.fn, in, k.out, n);
        pxm::vector_force_baseline(false);
        EXPECT_EQ(run(k.fn, in, k.out, n), baseline) << "n " << n;
    }
}

std::string kernel_name(const ::testing::TestParamInfo<Kernel> &i) { return i.param.name; }

INSTANTIATE_TEST_SUITE_P(ColourKernel, EveryKernel, ::testing::ValuesIn(kKernels), kernel_name);

// Conversions that do not grow a row may run in place: the output then holds what a separate
// output would.
class ShrinkingKernel : public ::testing::TestWithParam<Kernel> {};

TEST_P(ShrinkingKernel, ConvertsInPlace) {
    const Kernel &k = GetParam();
    const int n = 600;  // more than one staged block
    Bytes row = random_bytes(static_cast<size_t>(k.in) * n, 5);
    const Bytes apart = run(k.fn, row, k.out, n);
    k.fn(n, row.data(), row.data());
    EXPECT_EQ(Bytes(row.begin(), row.begin() + apart.size()), apart);
}

std::vector<Kernel> shrinking_kernels() {
    std::vector<Kernel> out;
    for (const Kernel &k : kKernels)
        if (k.out <= k.in) out.push_back(k);
    return out;
}

INSTANTIATE_TEST_SUITE_P(ColourKernel, ShrinkingKernel, ::testing::ValuesIn(shrinking_kernels()), kernel_name);

}  // namespace
