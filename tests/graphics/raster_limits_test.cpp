// Paths that the toolkit's rasteriser cannot take as they are: points at infinity or not a
// number, points and pictures billions of pixels away, edges too nearly level for its stepping.
// Nothing may overflow, and what lies on the picture fills as the shape says.
#include <cmath>
#include <cstdlib>
#include <limits>

#include "graphics/graphics_test_util.h"

namespace {

using gtest_graphics::Canvas;

constexpr int kWidth = 40, kHeight = 30;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The pixels painted at all and those painted fully.
struct Coverage {
    int painted = 0, full = 0;
};

Coverage coverage(const Canvas &c) {
    Coverage n;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            n.painted += c.alpha(x, y) > 0;
            n.full += c.alpha(x, y) == 255;
        }
    return n;
}

// The largest difference of a channel between two pictures.
int largest_difference(const Canvas &a, const Canvas &b) {
    int most = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int shift = 0; shift < 32; shift += 8)
                most = std::max(most, std::abs(static_cast<int>((a.argb(x, y) >> shift) & 0xff) -
                                               static_cast<int>((b.argb(x, y) >> shift) & 0xff)));
    return most;
}

// Draws a 2 by 2 picture of one colour into the rectangle.
void draw_picture(t_jgraphics *g, t_rect dest) {
    t_jsurface *picture = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) jgraphics_image_surface_set_pixel(picture, x, y, {0.2, 0.4, 0.8, 1});
    jgraphics_image_surface_draw(g, picture, {0, 0, 2, 2}, dest);
    jgraphics_surface_destroy(picture);
}

// Each shape reaching beyond the rasteriser draws what the same shape ending just outside the
// picture draws; a shape with a point at infinity or not a number draws nothing (near 0).
TEST(RasterLimits, PathsBeyondTheRasteriserDrawWhatIsOnThePicture) {
    using Draw = void (*)(t_jgraphics *, double far);
    const struct {
        const char *name;
        Draw draw;
        double far, near;  // the far-off number, and the one just outside the picture in its place
        // A picture that far is sampled as a brush, which may round a channel otherwise.
        int tolerance = 0;
    } cases[] = {
        {"a corner at infinity", [](t_jgraphics *g, double far) { jgraphics_rectangle(g, 0, 0, far, 10); jgraphics_fill(g); },
         kInf, 0},
        {"not a number through the transform",
         [](t_jgraphics *g, double far) {
             jgraphics_scale(g, far, 1);
             jgraphics_rectangle(g, 5, 5, 10, 10);
             jgraphics_fill(g);
         },
         kNaN, 0},
        {"a point that is no number between finite ones",
         [](t_jgraphics *g, double far) {
             jgraphics_move_to(g, 5, 5);
             jgraphics_line_to(g, far, 20);
             jgraphics_line_to(g, 30, 25);
             jgraphics_line_to(g, 5, 25);
             jgraphics_fill(g);
         },
         kNaN, 0},
        {"a stroke to infinity",
         [](t_jgraphics *g, double far) {
             jgraphics_move_to(g, 5, 5);
             jgraphics_line_to(g, far, 5);
             jgraphics_stroke(g);
         },
         kInf, 0},
        {"a dashed stroke through a curve whose control point is no number",
         [](t_jgraphics *g, double far) {
             double dashes[] = {3, 2};
             jgraphics_set_dash(g, dashes, 2, 0);
             jgraphics_move_to(g, 5, 5);
             jgraphics_curve_to(g, far, 10, 30, 5e12, 30, 25);
             jgraphics_stroke(g);
         },
         kNaN, 0},
        {"a rectangle 2e30 wide over the picture",
         [](t_jgraphics *g, double far) { jgraphics_rectangle(g, -far, -far, 2 * far, 2 * far); jgraphics_fill(g); },
         1e30, 100},
        {"a band from a billion pixels left to a billion right",
         [](t_jgraphics *g, double far) { jgraphics_rectangle(g, -far, 10.5, 2 * far, far); jgraphics_fill(g); },
         1e9, 100},
        {"a line six billion pixels long stroked three wide",
         [](t_jgraphics *g, double far) {
             jgraphics_move_to(g, -far, 15);
             jgraphics_line_to(g, far, 15);
             jgraphics_set_line_width(g, 3);
             jgraphics_stroke(g);
         },
         3e9, 100},
        {"a fast line three billion pixels long three wide",
         [](t_jgraphics *g, double far) { jgraphics_line_draw_fast(g, 5, 15, far, 15, 3); }, 3e9, 100},
        {"a fast line to infinity", [](t_jgraphics *g, double far) { jgraphics_line_draw_fast(g, 5, 5, far, 5, 3); },
         kInf, 0},
        {"a fast rectangle a billion pixels tall",
         [](t_jgraphics *g, double far) { jgraphics_rectangle_fill_fast(g, 5, 5, 20, far); }, 1e9, 100},
        {"a fast rectangle from a billion pixels left", [](t_jgraphics *g, double far) { jgraphics_rectangle_fill_fast(g, -far, 5, far + 20, 10); },
         1e9, 100},
        {"a fast frame a billion pixels tall",
         [](t_jgraphics *g, double far) { jgraphics_rectangle_draw_fast(g, 5, 5, 20, far, 3); }, 1e9, 100},
        {"a fast frame with a border a billion thick",
         [](t_jgraphics *g, double far) { jgraphics_rectangle_draw_fast(g, 5, 5, 20, 20, far); }, 1e9, 100},
        {"a rectangle after a lone point far below",
         [](t_jgraphics *g, double far) {
             jgraphics_move_to(g, 4, far);
             jgraphics_rectangle(g, 5, 5, 20, 20);
             jgraphics_fill(g);
         },
         4.4e11, 100},
        {"a one-colour picture magnified to two billion pixels over the picture",
         [](t_jgraphics *g, double far) { draw_picture(g, {-far, -far, 2 * far, 2 * far}); }, 1e9, 100, 2},
        {"a one-colour picture from inside the picture to a billion pixels right",
         [](t_jgraphics *g, double far) { draw_picture(g, {5, 5, far, 10}); }, 1e9, 100, 2},
        {"a one-colour picture from inside the picture to beyond the ints",
         [](t_jgraphics *g, double far) { draw_picture(g, {5, 5, 10, far}); }, 3e9, 100, 2},
        {"a one-colour picture a billion pixels off the picture",
         [](t_jgraphics *g, double far) { draw_picture(g, {far, 5, 10, 10}); }, 1e9, 0},
        {"the half below a diagonal from far above to far below",
         [](t_jgraphics *g, double far) {
             jgraphics_move_to(g, -far, -far);
             jgraphics_line_to(g, far, far);
             jgraphics_line_to(g, -far, far);
             jgraphics_fill(g);
         },
         1e12, 100},
    };
    for (const auto &k : cases) {
        Canvas far(kWidth, kHeight), near(kWidth, kHeight);
        k.draw(far.g, k.far);
        if (k.near != 0) k.draw(near.g, k.near);
        EXPECT_LE(largest_difference(far, near), k.tolerance) << k.name;
        if (k.near != 0) {
            EXPECT_GT(coverage(far).painted, 0) << k.name;
        }
    }
}

// A shape scaled to astronomical size, or with control points as far away, draws without
// overflowing: the first covers the picture.
TEST(RasterLimits, HugeScalesAndFarControlPointsDraw) {
    Canvas scaled(kWidth, kHeight), curved(kWidth, kHeight);
    jgraphics_scale(scaled.g, 1e20, 1e20);
    jgraphics_rectangle(scaled.g, -1, -1, 2, 2);
    jgraphics_fill(scaled.g);
    EXPECT_EQ(coverage(scaled).painted, kWidth * kHeight);
    jgraphics_move_to(curved.g, 0, 0);
    jgraphics_curve_to(curved.g, 1e20, 1e20, -1e20, 1e20, 40, 30);
    jgraphics_line_to(curved.g, 0, 30);
    jgraphics_fill(curved.g);
}

// An edge whose ends lie on neighbouring 1/256 rows of the rasteriser, less than a millionth of
// a pixel apart, fills as the level edge a hair away does.
TEST(RasterLimits, NearlyLevelEdgesFillAsLevelOnes) {
    const float row = 1.5f / 256;  // a half-way point: just below it rounds down, at it up
    const float below = std::nextafter(row, 0.0f);
    const struct {
        double x0, y0, x1, y1;  // the nearly level top edge, from left to right
    } cases[] = {
        {0, below, 10, row},
        {2, row, 38, below},
        {-5e6, below, 5e6, row},
        {0, 20 + below, 40, 20 + row},
    };
    for (const auto &k : cases) {
        Canvas nearly(kWidth, kHeight), level(kWidth, kHeight);
        for (Canvas *c : {&nearly, &level}) {
            const bool exact = c == &level;
            jgraphics_move_to(c->g, k.x0, exact ? k.y1 : k.y0);
            jgraphics_line_to(c->g, k.x1, k.y1);
            jgraphics_line_to(c->g, k.x1, k.y1 + 8);
            jgraphics_line_to(c->g, k.x0, k.y1 + 8);
            jgraphics_fill(c->g);
        }
        EXPECT_GT(coverage(nearly).full, 0) << k.x0 << " " << k.y0;
        EXPECT_LE(largest_difference(nearly, level), 2) << k.x0 << " " << k.y0;
    }
}

// Shapes the rasteriser takes as they are draw exactly as the toolkit draws them.
TEST(RasterLimits, OrdinaryPathsFillAsTheToolkitFillsThem) {
    Canvas ours(kWidth, kHeight), toolkit(kWidth, kHeight);
    jgraphics_move_to(ours.g, 3.3, 2.1);
    jgraphics_curve_to(ours.g, 30, -4, 45, 20, 20.5, 27.25);
    jgraphics_line_to(ours.g, 1, 17.7);
    jgraphics_fill(ours.g);
    juce::Path p;
    p.startNewSubPath(3.3f, 2.1f);
    p.cubicTo(30, -4, 45, 20, 20.5f, 27.25f);
    p.lineTo(1, 17.7f);
    p.closeSubPath();
    juce::Graphics &gfx = jgraphics_target(toolkit.g);
    gfx.setColour(juce::Colours::black);
    gfx.fillPath(p);
    EXPECT_EQ(largest_difference(ours, toolkit), 0);
}

}  // namespace
