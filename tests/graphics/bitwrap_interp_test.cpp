// Resampling 32-bit images with a filter: exact where the filter allows, refusals, clamping, and
// sources one or two pixels wide.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "graphics/pictures/bitwrap.h"
#include "kernel/kernel_test_util.h"

namespace {

struct Image {
    int w, h;
    std::vector<unsigned char> bytes;
    Image(int width, int height, unsigned char fill = 0) : w(width), h(height), bytes(size_t(width) * height * 4, fill) {}
    t_bitwrap_image describe(bool bottom_up = false) {
        // Bottom-up: row 0 is the last in memory, and the rows step back.
        unsigned char *top = bottom_up ? bytes.data() + size_t(h - 1) * w * 4 : bytes.data();
        return t_bitwrap_image{top, w, h, bottom_up ? -4 * w : 4 * w, 4, 8, {0, 0}};
    }
    unsigned char *at(int x, int y, bool bottom_up = false) {
        return bytes.data() + (size_t(bottom_up ? h - 1 - y : y) * w + x) * 4;
    }
};

class BitwrapInterp : public ::testing::Test {
protected:
    void SetUp() override { rux::bitwrap_init(); }
};

TEST_F(BitwrapInterp, TheSameSizeWithTheTriangleFilterReproducesTheImage) {
    Image s(4, 4), d(4, 4);
    for (size_t i = 0; i < s.bytes.size(); ++i) s.bytes[i] = static_cast<unsigned char>(i * 37);
    auto sd = s.describe(), dd = d.describe();
    ASSERT_EQ(bitwrap_interp(&sd, &dd, bitwrap_triangle_filter, nullptr), 0);
    EXPECT_EQ(s.bytes, d.bytes);
}

TEST_F(BitwrapInterp, MismatchedImagesAndUnknownFiltersAreRefused) {
    Image s(4, 4, 9), d(4, 4, 7);
    auto sd = s.describe(), dd = d.describe();
    t_bitwrap_image three = dd;
    three.bytesperpixel = 3;
    EXPECT_EQ(bitwrap_interp(&sd, &three, bitwrap_box_filter, nullptr), -1);
    t_bitwrap_image sixteen = dd;
    sixteen.bitsperchannel = 16;
    EXPECT_EQ(bitwrap_interp(&sd, &sixteen, bitwrap_box_filter, nullptr), -1);
    EXPECT_EQ(bitwrap_interp(&sd, &dd, nullptr, nullptr), -1);
    EXPECT_EQ(bitwrap_interp(&sd, &dd, +[](double) { return 1.0; }, nullptr), -1);
    EXPECT_EQ(d.bytes, std::vector<unsigned char>(d.bytes.size(), 7)) << "untouched";
}

TEST_F(BitwrapInterp, TheBoxFilterRepeatsPixelsWhenScalingUp) {
    Image s(2, 1), d(5, 1);
    s.at(0, 0)[0] = 10;
    s.at(1, 0)[0] = 200;
    auto sd = s.describe(), dd = d.describe();
    ASSERT_EQ(bitwrap_interp(&sd, &dd, bitwrap_box_filter, nullptr), 0);
    std::vector<int> got;
    for (int x = 0; x < 5; ++x) got.push_back(d.at(x, 0)[0]);
    EXPECT_EQ(got, (std::vector<int>{10, 10, 10, 200, 200}));
}

TEST_F(BitwrapInterp, NegativeLobesAreClamped) {
    Image s(6, 1), d(11, 1);
    for (int x = 0; x < 6; ++x) s.at(x, 0)[1] = x < 3 ? 0 : 255;
    auto sd = s.describe(), dd = d.describe();
    ASSERT_EQ(bitwrap_interp(&sd, &dd, bitwrap_lanczos3_filter, nullptr), 0);
    EXPECT_EQ(d.at(0, 0)[1], 0);
    EXPECT_EQ(d.at(10, 0)[1], 255);
}

TEST_F(BitwrapInterp, BottomUpImagesKeepTheirRowsInPlace) {
    Image s(4, 4), d(8, 8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) s.at(x, y, true)[2] = y < 2 ? 255 : 0;
    auto sd = s.describe(true), dd = d.describe(true);
    ASSERT_EQ(bitwrap_interp(&sd, &dd, bitwrap_mitchell_filter, nullptr), 0);
    EXPECT_EQ(d.at(3, 0, true)[2], 255) << "the top stays at the top";
    EXPECT_EQ(d.at(3, 7, true)[2], 0);
}

TEST_F(BitwrapInterp, OnePixelSidesAndTinySourcesStayInside) {
    // A side of one pixel has no ends to map onto each other; with a filter reaching past the
    // other edges of a tiny image the reflection must stay inside it.
    const struct {
        int sw, sh, dw, dh;
        t_bitwrap_filter f;
    } cases[] = {{1, 5, 6, 6, bitwrap_mitchell_filter},  {5, 1, 4, 9, bitwrap_mitchell_filter},
                 {1, 1, 4, 4, bitwrap_lanczos3_filter},  {2, 2, 7, 5, bitwrap_lanczos3_filter},
                 {3, 2, 1, 1, bitwrap_bspline_filter},   {2, 3, 40, 2, bitwrap_lanczos3_filter}};
    for (const auto &c : cases) {
        Image s(c.sw, c.sh, 200), d(c.dw, c.dh);
        auto sd = s.describe(), dd = d.describe();
        ASSERT_EQ(bitwrap_interp(&sd, &dd, c.f, nullptr), 0);
        for (unsigned char v : d.bytes) ASSERT_NEAR(v, 200, 3) << c.sw << " x " << c.sh << " to " << c.dw << " x " << c.dh;
    }
}

TEST_F(BitwrapInterp, RowsShorterThanTheirPixelsAreRefused) {
    // Rows that overlap (or, for the destination, would be written over each other) are refused
    // before anything is read or written, whichever side they belong to and whichever way up.
    Image s(8, 4, 50), d(4, 4, 7);
    const struct {
        int32_t srcrow, dstrow;
    } cases[] = {{31, 16}, {-31, 16}, {32, 15}, {32, -15}, {0, 16}, {32, 0}};
    for (const auto &c : cases) {
        auto sd = s.describe(), dd = d.describe();
        sd.rowbytes = c.srcrow;
        dd.rowbytes = c.dstrow;
        EXPECT_EQ(bitwrap_interp(&sd, &dd, bitwrap_mitchell_filter, nullptr), -1) << c.srcrow << " " << c.dstrow;
        EXPECT_EQ(d.bytes, std::vector<unsigned char>(d.bytes.size(), 7)) << "untouched";
    }
    // Rows longer than their pixels (a padded image) are fine.
    Image padded(9, 4, 50);
    auto sd = s.describe(), dd = d.describe();
    sd.data = padded.bytes.data();
    sd.rowbytes = 36;
    EXPECT_EQ(bitwrap_interp(&sd, &dd, bitwrap_mitchell_filter, nullptr), 0);
}

TEST_F(BitwrapInterp, AnIntermediateImagePastMemoryIsRefused) {
    // A destination a million pixels wide over a source a million rows high asks for 16 TB
    // between the passes, the widest destination over the highest source for 16 EB. Neither is
    // read nor written: the sizes alone refuse them.
    Image s(2, 2, 50), d(2, 2, 7);
    const struct {
        int32_t width, height;
    } sizes[] = {{1 << 20, 1 << 20}, {(1 << 29) - 1, INT32_MAX}};
    for (const auto &n : sizes) {
        t_bitwrap_image sd{s.bytes.data(), 2, n.height, 8, 4, 8, {0, 0}};
        t_bitwrap_image dd{d.bytes.data(), n.width, 2, 4 * n.width, 4, 8, {0, 0}};
        EXPECT_EQ(bitwrap_interp(&sd, &dd, bitwrap_mitchell_filter, nullptr), -1) << n.width;
    }
    EXPECT_EQ(d.bytes, std::vector<unsigned char>(d.bytes.size(), 7));
}

TEST(BitwrapExports, DefaultFilterAndTheObsoleteEntry) {
    EXPECT_EQ(bitwrap_filter_default(), &bitwrap_mitchell_filter);
    ruxtest::ConsoleCapture console;
    EXPECT_EQ(bitwrap_wrap_gworld(nullptr, nullptr, nullptr, nullptr), -1);
    EXPECT_TRUE(console.contains("bitwrap_wrap_gworld: no longer supported on windows"))
        << (console.lines().empty() ? "nothing posted" : console.lines().back());
}

}  // namespace
