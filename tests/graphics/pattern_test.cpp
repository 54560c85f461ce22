// Patterns and sources: solid colours through the colour transform, gradients, tiled images
// and the shared checkerboard.
#include <cmath>
#include <vector>

#include "graphics/graphics_test_util.h"
#include "graphics/jgraphics/jgraphics_pattern.h"

namespace {

using gtest_graphics::Canvas;

// A channel of 1 scaled by 0.5 gives 127.5 of 255, which rounds to 0x80. The transform acts on a
// colour as it is set, so it has to be in place before the source is chosen.
TEST(Source, ColourTransformScalesUntilRestore) {
    Canvas c(4, 4);
    jgraphics_save(c.g);
    jgraphics_scale_source_rgba(c.g, 0.5, 0.5, 0.5, 1);
    jgraphics_set_source_rgb(c.g, 1, 1, 1);
    jgraphics_rectangle(c.g, 0, 0, 4, 4);
    jgraphics_fill(c.g);
    EXPECT_EQ(c.argb(1, 1), 0xff808080u) << "mid grey";
    jgraphics_restore(c.g);
    // White is set afresh so that it passes through the restored colour transform, which should
    // leave it at full value.
    jgraphics_set_source_rgb(c.g, 1, 1, 1);
    jgraphics_paint(c.g);
    EXPECT_EQ(c.argb(1, 1), 0xffffffffu);
}

// The red channel becomes 0.5 + 1 = 1.5. The context's source_colour holds it clamped to 0xff,
// while the solid pattern made for the source keeps the unclamped 1.5.
TEST(Source, OffsetColourIsClampedOnlyInTheSourceColour) {
    Canvas c(2, 2);
    jgraphics_translate_source_rgba(c.g, 1, 0, 0, 0);
    jgraphics_set_source_rgba(c.g, 0.5, 0, 0, 1);
    EXPECT_EQ(c.g->state->source_colour.getARGB(), 0xffff0000u);
    auto *solid = dynamic_cast<t_jpattern_solid *>(c.g->state->source);
    // A fatal check, since the next line dereferences the pointer.
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->colour.red, 1.5);
    EXPECT_EQ(jgraphics_pattern_get_type(c.g->state->source), JGRAPHICS_PATTERN_TYPE_SOLID);
}

TEST(Source, SettingTheCurrentSourceAgainKeepsThePatternTransform) {
    Canvas c(2, 2);
    t_jpattern *p = jgraphics_pattern_create_rgba(0, 1, 0, 1);
    jgraphics_set_source(c.g, p);
    // One reference belongs to this test, which created the pattern, and one to the context.
    EXPECT_EQ(p->refcount, 2);
    // Moving the user transform between the two calls is what makes the test tell: had the second
    // call captured the transform again, state->pattern would hold the 5, 5 offset instead of the
    // identity.
    jgraphics_translate(c.g, 5, 5);
    jgraphics_set_source(c.g, p);
    EXPECT_TRUE(c.g->state->pattern.isIdentity());
    EXPECT_EQ(p->refcount, 2);
    // A null source drops the context's reference, so the count falls back to the creator's own.
    jgraphics_set_source(c.g, nullptr);
    EXPECT_EQ(c.g->state->source, nullptr);
    EXPECT_EQ(p->refcount, 1);
    jgraphics_pattern_destroy(p);
    // A null colour and a null context only have to be tolerated; no result is checked.
    jgraphics_set_source_jrgba(c.g, nullptr);
    jgraphics_set_source_jrgba(nullptr, nullptr);
}

TEST(Source, ImageDrawingKeepsTheLastSourceColour) {
    Canvas c(2, 2);
    jgraphics_set_source_rgba(c.g, 0, 0, 1, 1);
    // The checkerboard becomes the source but leaves source_colour blue, and the fast fill draws
    // with that colour. The board's own pixel at (0, 0) is transparent, so a blue pixel there
    // can't have come from the pattern.
    jgraphics_set_source_shared(c.g, JGRAPHICS_SHARED_CHECKERBOARD);
    EXPECT_EQ(c.g->state->source_colour.getARGB(), 0xff0000ffu);
    jgraphics_rectangle_fill_fast(c.g, 0, 0, 2, 2);
    EXPECT_EQ(c.argb(0, 0), 0xff0000ffu);
}

TEST(Gradient, LinearShowsItsEndColoursBeyondItsEndPoints) {
    Canvas c(30, 2);
    t_jpattern *p = jgraphics_pattern_create_linear(10, 0, 20, 0);
    EXPECT_EQ(jgraphics_pattern_get_type(p), JGRAPHICS_PATTERN_TYPE_LINEAR);
    EXPECT_EQ(jgraphics_pattern_get_extend(p), JGRAPHICS_EXTEND_PAD);
    jgraphics_pattern_add_color_stop_rgba(p, 0, 1, 0, 0, 1);
    jgraphics_pattern_add_color_stop_rgba(p, 1, 0, 0, 1, 1);
    jgraphics_set_source(c.g, p);
    // The context took its own reference when the source was set, so the pattern lives on until
    // the fill below.
    jgraphics_pattern_destroy(p);
    jgraphics_rectangle(c.g, 0, 0, 30, 2);
    jgraphics_fill(c.g);
    EXPECT_EQ(c.argb(2, 1), 0xffff0000u);
    EXPECT_EQ(c.argb(28, 1), 0xff0000ffu);
    // The ramp runs from x 10 to x 20. Sampled at its centre, 15.5, this pixel is 0.55 of the way:
    // red is about 115 and blue about 140, both within 16 of 128.
    const uint32_t mid = c.argb(15, 1);
    EXPECT_NEAR(static_cast<int>((mid >> 16) & 0xff), 128, 16);
    EXPECT_NEAR(static_cast<int>(mid & 0xff), 128, 16);
}

// The gradient's length is the distance between the two points, here 10, and not the radius of 7,
// which is merely stored. White at (20, 20) therefore reaches black 10 pixels out in every
// direction, and (20, 33), about 13 away, is fully black.
TEST(Gradient, RadialReachesItsLastColourAtTheSecondPoint) {
    Canvas c(40, 40);
    t_jpattern *p = jgraphics_pattern_create_radial(20, 20, 1, 30, 20, 7);
    EXPECT_EQ(jgraphics_pattern_get_type(p), JGRAPHICS_PATTERN_TYPE_RADIAL);
    auto *gp = dynamic_cast<t_jpattern_gradient *>(p);
    EXPECT_EQ(gp->radius1, 7);
    jgraphics_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 1);
    jgraphics_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 1);
    jgraphics_set_source(c.g, p);
    jgraphics_pattern_destroy(p);
    jgraphics_paint(c.g);
    EXPECT_GT(c.argb(20, 20) & 0xff, 220u);
    EXPECT_EQ(c.argb(20, 33), 0xff000000u);
    EXPECT_EQ(c.argb(2, 2), 0xff000000u);
}

// A gradient needs two stops to interpolate; fewer paint nothing or one colour.
TEST(Gradient, FewerThanTwoStops) {
    Canvas c(4, 4);
    t_jpattern *p = jgraphics_pattern_create_linear(0, 0, 4, 0);
    jgraphics_set_source(c.g, p);
    // With no stops the paint leaves the surface transparent.
    jgraphics_paint(c.g);
    EXPECT_EQ(c.alpha(1, 1), 0);
    jgraphics_pattern_add_color_stop_rgba(p, 0.5, 0, 1, 0, 1);
    // A stop whose offset is not a number is dropped. The gradient still has the single green
    // stop, which colours the whole surface and not just the part around 0.5. Stops added while
    // the pattern is already the source count at the next paint.
    jgraphics_pattern_add_color_stop_rgba(p, std::nan(""), 1, 0, 0, 1);
    jgraphics_paint(c.g);
    EXPECT_EQ(c.argb(1, 1), 0xff00ff00u);
    jgraphics_pattern_destroy(p);
}

// A gradient painted across a 200 x 4 surface from x 0 to x 200, with the stops given in order.
struct Stop {
    double offset, r, g, b;
};

// An offset maps to x as offset * 200, so 0.25 falls at x 50. The context's reference keeps the
// pattern alive after the destroy, and callers have nothing to release.
void paint_linear(Canvas &c, const std::vector<Stop> &stops) {
    t_jpattern *p = jgraphics_pattern_create_linear(0, 0, 200, 0);
    for (const Stop &s : stops) jgraphics_pattern_add_color_stop_rgba(p, s.offset, s.r, s.g, s.b, 1);
    jgraphics_set_source(c.g, p);
    jgraphics_pattern_destroy(p);
    jgraphics_paint(c.g);
}

// Before the first stop and after the last the colour is held flat; between them it ramps.
TEST(Gradient, ColoursBeforeTheFirstAndAfterTheLastStopAreHeld) {
    Canvas c(200, 4);
    paint_linear(c, {{0.25, 1, 0, 0}, {0.75, 0, 0, 1}});
    EXPECT_EQ(c.argb(10, 1), 0xffff0000u);
    EXPECT_EQ(c.argb(50, 1), 0xffff0000u) << "x 50 lies before the first stop at 0.25";
    EXPECT_EQ(c.argb(160, 1), 0xff0000ffu);
    EXPECT_EQ(c.argb(199, 1), 0xff0000ffu);
    // The stops lie at x 50 and x 150, so x 100 is half way and red and blue are each near 128.
    const uint32_t mid = c.argb(100, 1);
    EXPECT_NEAR(static_cast<int>((mid >> 16) & 0xff), 128, 12);
    EXPECT_NEAR(static_cast<int>(mid & 0xff), 128, 12);
}

// Each call adds a stop wherever it falls; a stop at 0 given last does not replace another.
TEST(Gradient, StopsMayBeAddedInAnyOrder) {
    Canvas c(200, 4);
    // The stops come as end, start, middle, so the result is right only if they are ordered by
    // offset before painting.
    paint_linear(c, {{1, 0, 0, 0}, {0, 1, 1, 1}, {0.5, 1, 0.5, 0}});
    EXPECT_GT(c.argb(0, 1) & 0xff, 250u) << "white at the start";
    // Only alpha and red are compared: red stays full from white to orange, while green and blue
    // are still changing here.
    EXPECT_EQ(c.argb(100, 1) & 0xffff0000u, 0xffff0000u) << "orange at the middle";
    const uint32_t at150 = c.argb(150, 1);
    EXPECT_NEAR(static_cast<int>((at150 >> 16) & 0xff), 128, 12) << "half way from orange to black";
    // The centre of the last pixel is at 0.9975, where about 1 of 255 of red remains, hence a
    // bound and not exact black.
    EXPECT_LT(c.argb(199, 1) & 0x00ffffffu, 0x00040404u) << "black at the end";
}

// The radius is 50, so the first stop at 0.3 lies 15 pixels out, at x 65. The samples up to x 63
// must all be pure red, with no ramp starting at the centre.
TEST(Gradient, RadialCentreBeforeTheFirstStopIsFlat) {
    Canvas c(100, 100);
    t_jpattern *p = jgraphics_pattern_create_radial(50, 50, 0, 100, 50, 0);
    jgraphics_pattern_add_color_stop_rgba(p, 0.3, 1, 0, 0, 1);
    jgraphics_pattern_add_color_stop_rgba(p, 1, 0, 0, 1, 1);
    jgraphics_set_source(c.g, p);
    jgraphics_pattern_destroy(p);
    jgraphics_paint(c.g);
    for (int x : {50, 55, 60, 63}) EXPECT_EQ(c.argb(x, 50), 0xffff0000u) << "x " << x;
    // This pixel is about 49.5 from the centre, or 0.99 of the radius. That is roughly 0.986 of
    // the way between the stops, leaving blue near 251 and red near 4.
    EXPECT_GT(c.argb(99, 50) & 0xff, 245u);
    EXPECT_LT((c.argb(99, 50) >> 16) & 0xff, 10u) << "blue at the rim";
}

// Gradients longer than the toolkit sizes its colour table for, or with an end point that is no
// number, paint one colour: the one at the picture's centre (the first stop's for no number).
TEST(Gradient, AstronomicallyLongGradientsPaintTheColourAtThePicture) {
    const double kNaN = std::nan("");
    const struct {
        bool radial;
        double x0, y0, x1, y1;
        // Against lengths of 1e30 the 10 pixel picture is a single point. It sits at the start in
        // the first case, half way in the second (0x7f in both channels) and at the end in the
        // third.
        uint32_t colour;  // red to blue
    } cases[] = {
        {false, 0, 0, 1e30, 0, 0xffff0000u},
        {false, 1e30, 5, -1e30, 5, 0xff7f007fu},
        {false, -1e30, 0, 0, 0, 0xff0000ffu},
        {true, 5, 5, 1e30, 5, 0xffff0000u},
        {false, kNaN, 0, 10, 0, 0xffff0000u},
    };
    for (const auto &k : cases) {
        Canvas c(10, 10);
        t_jpattern *p = k.radial ? jgraphics_pattern_create_radial(k.x0, k.y0, 0, k.x1, k.y1, 0)
                                 : jgraphics_pattern_create_linear(k.x0, k.y0, k.x1, k.y1);
        jgraphics_pattern_add_color_stop_rgba(p, 0, 1, 0, 0, 1);
        jgraphics_pattern_add_color_stop_rgba(p, 1, 0, 0, 1, 1);
        jgraphics_set_source(c.g, p);
        jgraphics_paint(c.g);
        jgraphics_pattern_destroy(p);
        // Opposite corners are compared to show that the colour is uniform across the picture.
        EXPECT_EQ(c.argb(0, 0), k.colour) << k.x0 << " " << k.x1;
        EXPECT_EQ(c.argb(9, 9), k.colour) << k.x0 << " " << k.x1;
    }
}

// Tiles under a user transform that is no number, or that flattens them to a line, cover
// nothing.
TEST(ImagePattern, TilesThroughUnusableTransformsPaintNothing) {
    t_jsurface *tile = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 4, 4);
    // A single red pixel is enough, because the loop below counts every pixel with any alpha.
    jgraphics_image_surface_set_pixel(tile, 1, 1, t_jrgba{1, 0, 0, 1});
    const double kNaN = std::nan("");
    const struct {
        double sx, sy;
    } cases[] = {{kNaN, 1}, {1, kNaN}, {0, 1}, {1, 0}, {HUGE_VAL, 1}};
    for (const auto &k : cases) {
        Canvas c(16, 16);
        // The scale must come before the source is set, as the pattern takes the user transform in
        // force at that moment.
        jgraphics_scale(c.g, k.sx, k.sy);
        jgraphics_set_source_surface(c.g, tile);
        // The extra reference is paired with the destroy two lines below. The context still owns
        // the pattern, so the repeat mode applies to the paint.
        t_jpattern *p = jgraphics_pattern_reference(c.g->state->source);
        jgraphics_pattern_set_extend(p, JGRAPHICS_EXTEND_REPEAT);
        jgraphics_pattern_destroy(p);
        jgraphics_paint(c.g);
        long painted = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) painted += c.alpha(x, y) > 0;
        EXPECT_EQ(painted, 0) << k.sx << " " << k.sy;
    }
    jgraphics_surface_destroy(tile);
}

TEST(Pattern, StopsOnOtherPatternsAreIgnoredAndMatricesRoundTrip) {
    t_jpattern *solid = jgraphics_pattern_create_rgba(1, 1, 1, 1);
    jgraphics_pattern_add_color_stop_rgba(solid, 0, 1, 0, 0, 1);
    t_jmatrix m, back;
    jgraphics_matrix_init(&m, 2, 0.1, 0.2, 3, 4.1, 5);
    jgraphics_pattern_set_matrix(solid, &m);
    jgraphics_pattern_get_matrix(solid, &back);
    // Pattern matrices are held in single precision, so 4.1 comes back as the nearest float
    // widened to double. Values such as 4.1 and 0.1 show this, where 2 or 5 would return
    // unchanged.
    EXPECT_EQ(back.x0, static_cast<double>(4.1f));
    EXPECT_EQ(back.yx, static_cast<double>(0.1f));
    jgraphics_pattern_set_extend(solid, JGRAPHICS_EXTEND_REPEAT);
    EXPECT_EQ(jgraphics_pattern_get_extend(solid), JGRAPHICS_EXTEND_REPEAT);
    EXPECT_EQ(jgraphics_pattern_reference(solid), solid);
    EXPECT_EQ(solid->refcount, 2);
    // Two calls, one for the creator's reference and one for that taken above.
    jgraphics_pattern_destroy(solid);
    jgraphics_pattern_destroy(solid);
}

// Returns a surface the caller must destroy. The context used to fill it is released here, and the
// surface outlives it.
t_jsurface *opaque_red(int w, int h) {
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, w, h);
    t_jgraphics *g = jgraphics_create(s);
    jgraphics_set_source_rgb(g, 1, 0, 0);
    jgraphics_paint(g);
    jgraphics_destroy(g);
    return s;
}

TEST(ImagePattern, PaintWithAlphaThenPaintAtFullOpacity) {
    t_jsurface *red = opaque_red(4, 4);
    Canvas c(4, 4);
    jgraphics_set_source_surface(c.g, red);
    EXPECT_EQ(c.g->state->source->refcount, 1) << "the context's reference is the only one";
    jgraphics_paint_with_alpha(c.g, 0.5);
    EXPECT_NEAR(c.alpha(1, 1), 128, 1);
    // Clearing first means the next pixel read owes nothing to the half-transparent paint. Full
    // alpha then shows that the 0.5 applied to that one call and did not stay on the pattern.
    jgraphics_image_surface_clear(c.surface, 0, 0, 4, 4);
    jgraphics_paint(c.g);
    EXPECT_EQ(c.argb(1, 1), 0xffff0000u);
    jgraphics_surface_destroy(red);
}

TEST(ImagePattern, CheckerboardIsTheSharedPattern) {
    // The shared pattern is borrowed: this test takes no reference and so releases none.
    t_jpattern *board = rux::graphics::shared_pattern(JGRAPHICS_SHARED_CHECKERBOARD);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(jgraphics_pattern_get_type(board), JGRAPHICS_PATTERN_TYPE_SURFACE);
    EXPECT_EQ(jgraphics_pattern_get_extend(board), JGRAPHICS_EXTEND_NONE);
    EXPECT_EQ(rux::graphics::shared_pattern(1), nullptr);
    Canvas c(16, 8);
    jgraphics_set_source_shared(c.g, JGRAPHICS_SHARED_CHECKERBOARD);
    jgraphics_paint(c.g);
    // Pixels whose x + y is odd are white and the others transparent. The pattern repeats even
    // though its extend mode reads as NONE.
    EXPECT_EQ(c.argb(0, 0), 0u);
    EXPECT_EQ(c.argb(1, 0), 0xffffffffu);
    EXPECT_EQ(c.argb(0, 1), 0xffffffffu);
    EXPECT_EQ(c.argb(9, 0), 0xffffffffu) << "tiled";
    EXPECT_EQ(c.argb(9, 1), 0u);
}

TEST(ImagePattern, ScaledTilesAreDrawnBeforehand) {
    t_jpattern *board = rux::graphics::shared_pattern(JGRAPHICS_SHARED_CHECKERBOARD);
    // A separate pattern over the same surface, so that the matrix set below does not alter the
    // shared one.
    auto *own = static_cast<t_jpattern_image *>(
        jgraphics_pattern_create_for_surface(static_cast<t_jpattern_image *>(board)->surface));
    t_jmatrix m;
    // The matrix maps user space to pattern space, so 0.25 enlarges the image four times: the 8
    // pixel tile becomes 32 wide.
    jgraphics_matrix_init_scale(&m, 0.25, 0.25);
    jgraphics_pattern_set_matrix(own, &m);
    Canvas c(64, 64);
    jgraphics_set_source(c.g, own);
    jgraphics_paint(c.g);
    EXPECT_EQ(own->transformed.getWidth(), 32);
    // Source pixel (1, 0) covers x 4 to 7 and y 0 to 3 once enlarged. The same spot in the next
    // tile is 6 + 32 = 38.
    EXPECT_GT(c.alpha(6, 2), 150) << "source pixel (1, 0), four times larger";
    EXPECT_LT(c.alpha(2, 2), 100) << "source pixel (0, 0)";
    EXPECT_GT(c.alpha(38, 2), 150) << "the next tile";
    jgraphics_pattern_destroy(own);
}

// A tiny pattern scale would ask for an enormous tile: the toolkit transforms while filling.
TEST(ImagePattern, HugeTransformedTilesAreNotMade) {
    t_jpattern *board = rux::graphics::shared_pattern(JGRAPHICS_SHARED_CHECKERBOARD);
    auto *own = static_cast<t_jpattern_image *>(
        jgraphics_pattern_create_for_surface(static_cast<t_jpattern_image *>(board)->surface));
    t_jmatrix m;
    // Enlarging 10,000 times would turn the 8 pixel tile into one of 80,000 on each side.
    jgraphics_matrix_init_scale(&m, 1 / 10000.0, 1 / 10000.0);
    jgraphics_pattern_set_matrix(own, &m);
    Canvas c(16, 16);
    jgraphics_set_source(c.g, own);
    jgraphics_paint(c.g);
    EXPECT_FALSE(own->transformed.isValid()) << "no 80,000 x 80,000 tile";
    ASSERT_NE(own->brush, nullptr);
    EXPECT_TRUE(own->brush->isTiledImage());
    // The brush carries the inverse of the pattern matrix, 1 / (1 / 10000), and the tolerance
    // absorbs the float rounding.
    EXPECT_NEAR(own->brush->transform.mat00, 10000.0f, 0.5f) << "the toolkit transforms the source image itself";
    jgraphics_pattern_destroy(own);
}

TEST(ImagePattern, RotatedTilesFillWithoutGaps) {
    t_jsurface *red = opaque_red(8, 8);
    t_jpattern *p = jgraphics_pattern_create_for_surface(red);
    t_jmatrix m;
    // At 0.3 radians the tile edges cross pixels at an angle, so a pixel on a seam is only partly
    // covered by any one tile and needs its neighbours to make up the rest.
    jgraphics_matrix_init_rotate(&m, 0.3);
    jgraphics_pattern_set_matrix(p, &m);
    Canvas c(32, 32);
    jgraphics_set_source(c.g, p);
    jgraphics_paint(c.g);
    int empty = 0, sum = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            empty += c.alpha(x, y) < 64;
            sum += c.alpha(x, y);
        }
    EXPECT_EQ(empty, 0) << "the neighbouring tiles fill the seams";
    // 1024 is the pixel count, 32 x 32, so this bounds the average alpha: seams may be slightly
    // thin, but the surface as a whole must be close to opaque.
    EXPECT_GT(sum / 1024, 220);
    jgraphics_pattern_destroy(p);
    jgraphics_surface_destroy(red);
}

}  // namespace
