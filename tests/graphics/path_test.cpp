// Paths: construction through the user transform, arcs, rectangles, filling, stroking, dashes,
// the fast whole-pixel operations and the hit tests.
#include <cmath>
#include <limits>
#include <vector>

#include "graphics/graphics_test_util.h"

namespace {

using gtest_graphics::Canvas;

constexpr double kPi = 3.141592653589793;

// Keeps the first point of each element, which is the end of a line or a move but a control point
// of a curve.
struct Element {
    juce::Path::Iterator::PathElementType type;
    float x, y;
};

std::vector<Element> elements(const juce::Path &p) {
    std::vector<Element> out;
    juce::Path::Iterator it(p);
    while (it.next()) out.push_back({it.elementType, it.x1, it.y1});
    return out;
}

// Whether the stroke covers the point of the circle (20, 20) r 10 at the angle.
bool drawn_at(const Canvas &c, double angle) {
    // Flooring picks the pixel that contains the point, and more than 128 means that over half of
    // it is covered.
    const int x = static_cast<int>(std::floor(20 + 10 * std::cos(angle)));
    const int y = static_cast<int>(std::floor(20 + 10 * std::sin(angle)));
    return c.alpha(x, y) > 128;
}

// Angles grow clockwise because y points down. The end lies before the start, so it is carried
// forward a full turn to 3/2 pi; the arc then passes 1/4, 3/4 and 5/4 pi but not 7/4 pi.
TEST(Arc, ClockwiseFromZeroToMinusHalfPiDrawsThreeQuarters) {
    Canvas c(40, 40);
    jgraphics_set_line_width(c.g, 3);
    jgraphics_arc(c.g, 20, 20, 10, 0, -kPi / 2);
    jgraphics_stroke(c.g);
    EXPECT_TRUE(drawn_at(c, kPi / 4));
    EXPECT_TRUE(drawn_at(c, 3 * kPi / 4));
    EXPECT_TRUE(drawn_at(c, 5 * kPi / 4));
    EXPECT_FALSE(drawn_at(c, 7 * kPi / 4));
}

// Running backwards, the end at -pi / 2 already lies ahead, so the sweep is the one quarter that
// contains 7/4 pi.
TEST(Arc, NegativeFromZeroToMinusHalfPiDrawsOneQuarter) {
    Canvas c(40, 40);
    jgraphics_set_line_width(c.g, 3);
    jgraphics_arc_negative(c.g, 20, 20, 10, 0, -kPi / 2);
    jgraphics_stroke(c.g);
    EXPECT_FALSE(drawn_at(c, kPi / 4));
    EXPECT_FALSE(drawn_at(c, 3 * kPi / 4));
    EXPECT_FALSE(drawn_at(c, 5 * kPi / 4));
    EXPECT_TRUE(drawn_at(c, 7 * kPi / 4));
}

TEST(Arc, JoinsANonEmptyPathWithALineAndStartsAnEmptyOne) {
    Canvas c(4, 4);
    jgraphics_arc(c.g, 20, 20, 10, 0, kPi / 2);
    auto fresh = elements(c.g->path);
    // The size is asserted before the first element is read, since indexing an empty vector is
    // undefined.
    ASSERT_FALSE(fresh.empty());
    EXPECT_EQ(fresh[0].type, juce::Path::Iterator::startNewSubPath);
    EXPECT_NEAR(fresh[0].x, 30, 1e-4);
    EXPECT_NEAR(fresh[0].y, 20, 1e-4);

    jgraphics_new_path(c.g);
    jgraphics_move_to(c.g, 0, 0);
    jgraphics_line_to(c.g, 1, 0);
    jgraphics_arc(c.g, 20, 20, 10, 0, kPi / 2);
    auto joined = elements(c.g->path);
    ASSERT_GE(joined.size(), 3u);
    EXPECT_EQ(joined[0].type, juce::Path::Iterator::startNewSubPath);
    EXPECT_EQ(joined[1].type, juce::Path::Iterator::lineTo);
    // The second line is the join: it runs from (1, 0) to the arc's first point, (20 + 10, 20).
    EXPECT_EQ(joined[2].type, juce::Path::Iterator::lineTo);
    EXPECT_NEAR(joined[2].x, 30, 1e-4);
    EXPECT_NEAR(joined[2].y, 20, 1e-4);
}

TEST(Arc, IsBuiltInUserSpace) {
    Canvas c(4, 4);
    jgraphics_translate(c.g, 100, 0);
    jgraphics_scale(c.g, 2, 1);
    // In x the quarter runs from 100 + 2 * 0 to 100 + 2 * 10 = 120; in y it is not scaled and ends
    // at 10.
    jgraphics_arc(c.g, 0, 0, 10, 0, kPi / 2);
    const auto b = c.g->path.getBounds();
    EXPECT_NEAR(b.getX(), 100, 1e-3);
    EXPECT_NEAR(b.getRight(), 120, 1e-3) << "the radius is scaled with the user transform";
    EXPECT_NEAR(b.getBottom(), 10, 1e-3);
}

// Angles that never normalise, or that single precision cannot step, add nothing or end.
TEST(Arc, UnusableAnglesEnd) {
    Canvas c(4, 4);
    const double inf = std::numeric_limits<double>::infinity();
    jgraphics_arc(c.g, 2, 2, 1, inf, 0);
    jgraphics_arc_negative(c.g, 2, 2, 1, -inf, 0);
    jgraphics_arc(c.g, 2, 2, 1, std::nan(""), 1);
    EXPECT_TRUE(c.g->path.isEmpty());
    // Near 1e12 neighbouring floats are tens of thousands apart, so adding a small step to the
    // angle changes nothing; a loop that counts on the angle advancing would not end.
    jgraphics_arc(c.g, 2, 2, 1, 1e12, 1e12 + 1);
    jgraphics_arc(c.g, 2, 2, 1, 0, 1e15);
    jgraphics_arc(c.g, 2, 2, 1, 1e15, 0);
    EXPECT_FALSE(c.g->path.isEmpty());
    // Whatever these arcs add must still lie on the circle of radius 1 around (2, 2), that is
    // between 1 and 3, give or take 0.01.
    const auto b = c.g->path.getBounds();
    EXPECT_LE(b.getRight(), 3.01f);
    EXPECT_GE(b.getX(), 0.99f);
}

// Arcs and ovals whose points single precision cannot hold (in user space or once through the
// user transform) would be paths of points at infinity, thousands of them: they add nothing, and
// the next shape still joins the path where it was.
TEST(Arc, BeyondSinglePrecisionAddsNothing) {
    // The largest float is about 3.4e38. Most of the sizes here exceed it by themselves; 1e30 fits
    // but becomes 1e40 under the scale, which tests the check after the transform. The lambdas
    // capture nothing and so convert to plain function pointers.
    const struct {
        const char *what;
        double scale;
        void (*add)(t_jgraphics *g);
    } cases[] = {
        {"arc of radius 4.4e67", 1, [](t_jgraphics *g) { jgraphics_arc(g, 32, 32, 4.4e67, 0, 3.14); }},
        {"negative arc of radius 1e39", 1, [](t_jgraphics *g) { jgraphics_arc_negative(g, 32, 32, 1e39, 0, -1); }},
        {"oval arc 1e39 high", 1, [](t_jgraphics *g) { jgraphics_ovalarc(g, 32, 32, 10, 1e39, 0, kPi); }},
        {"arc of radius 1e30 scaled by 1e10", 1e10, [](t_jgraphics *g) { jgraphics_arc(g, 0, 0, 1e30, 0, 1); }},
        {"oval 1e39 wide", 1, [](t_jgraphics *g) { jgraphics_oval(g, 0, 0, 1e39, 10); }},
    };
    for (const auto &k : cases) {
        Canvas c(4, 4);
        jgraphics_scale(c.g, k.scale, k.scale);
        jgraphics_move_to(c.g, 1, 1);
        jgraphics_line_to(c.g, 2, 1);
        k.add(c.g);
        // The move and the line put in beforehand must be all there is.
        EXPECT_EQ(elements(c.g->path).size(), 2u) << k.what;
        jgraphics_arc(c.g, 2, 2, 1, 0, kPi / 2);
        const auto joined = elements(c.g->path);
        ASSERT_GE(joined.size(), 4u) << k.what;
        EXPECT_EQ(joined[2].type, juce::Path::Iterator::lineTo) << k.what;
        // The small arc starts at (2 + 1, 2) in user space, stored as 3 times the scale. The
        // tolerance grows with the scale, as a float's rounding error does.
        EXPECT_NEAR(joined[2].x, 3 * k.scale, 1e-3 * k.scale) << k.what << ": joined from the line's end";
        EXPECT_TRUE(c.g->path.getBounds().isFinite()) << k.what;
    }
}

// The largest arcs single precision holds are still added, in finite points.
TEST(Arc, HugeButRepresentableArcsAreAdded) {
    Canvas c(4, 4);
    // 1e37 stays below the float limit of about 3.4e38, and the half circle starts at its
    // rightmost point, so the right edge divided by 1e37 is 1.
    jgraphics_arc(c.g, 0, 0, 1e37, 0, kPi);
    const auto points = elements(c.g->path);
    EXPECT_GT(points.size(), 2u);
    const auto b = c.g->path.getBounds();
    EXPECT_TRUE(b.isFinite());
    EXPECT_NEAR(b.getRight() / 1e37, 1, 1e-3);
}

// The pie idiom: a lone current point is where the arc is joined from.
TEST(Arc, FromTheCentreMakesAPie) {
    Canvas c(100, 100);
    jgraphics_move_to(c.g, 50, 50);
    jgraphics_arc(c.g, 50, 50, 40, 0, kPi / 2);
    jgraphics_close_path(c.g);
    jgraphics_fill(c.g);
    // The chord joins (90, 50) and (50, 90), where x + y is 140. This point sums to 120, on the
    // centre's side, so it is filled only if the path really starts from the centre.
    EXPECT_EQ(c.alpha(60, 60), 255) << "inside the pie, outside the chord";
    EXPECT_EQ(c.alpha(52, 80), 255);
    // Beyond the chord but about 36 from the centre, within the radius of 40.
    EXPECT_EQ(c.alpha(80, 70), 255);
    EXPECT_EQ(c.alpha(40, 60), 0);
    EXPECT_EQ(c.alpha(60, 40), 0);
}

// The coverage of each column of a 200 x 40 surface against the exact disc whose top edge
// crosses it: a circle of radius 2,000 centred at (100, 2010) in device pixels. The outermost
// columns lose some coverage to the surface's edge and are left out.
double worst_column_error(const Canvas &c) {
    double worst = 0;
    for (int x = 1; x < 199; ++x) {
        double covered = 0;
        // Partly covered pixels count by their share, so the sum is the height of the filled part
        // of the column, to a fraction of a pixel.
        for (int y = 0; y < 40; ++y) covered += c.alpha(x, y) / 255.0;
        const double dx = x + 0.5 - 100;
        // The disc's top at the middle of the column. In the middle of the surface it is about 10,
        // leaving 30 covered rows; at x = 1 it is about 12.4. Below that edge the disc fills the
        // column to the bottom.
        const double edge = 2010 - std::sqrt(2000.0 * 2000.0 - dx * dx);
        worst = std::max(worst, std::fabs(covered - (40 - edge)));
    }
    return worst;
}

// Large arcs and ovals, and small ones under a zoom, stay within a tenth of a pixel of the circle.
TEST(Arc, LargeAndZoomedArcsStayRound) {
    // In each case scale times radius is 2000, as in 100 * 20 or 0.5 * 4000, so the same reference
    // disc fits them all.
    const struct {
        double scale, radius;
        bool oval;
    } cases[] = {{1, 2000, false}, {100, 20, false}, {0.5, 4000, false}, {1, 2000, true}, {50, 40, true}};
    for (const auto &k : cases) {
        Canvas c(200, 40);
        // The zoom is put straight into the device transform, so the path itself keeps the small
        // radius. Chords chosen for that radius alone would show as flat pieces once enlarged.
        c.g->state->device = juce::AffineTransform::scale(static_cast<float>(k.scale));
        const double cx = 100 / k.scale, cy = 2010 / k.scale;
        if (k.oval)
            jgraphics_oval(c.g, cx - k.radius, cy - k.radius, 2 * k.radius, 2 * k.radius);
        else
            jgraphics_arc(c.g, cx, cy, k.radius, 0, 2 * kPi);
        jgraphics_fill(c.g);
        EXPECT_LT(worst_column_error(c), 0.2) << "device scale " << k.scale << (k.oval ? " oval" : " arc");
    }
}

// Small arcs keep the toolkit's step: no more chords than before.
TEST(Arc, SmallCirclesTakeNoMoreSegments) {
    Canvas c(4, 4);
    jgraphics_arc(c.g, 20, 20, 10, 0, 2 * kPi);
    EXPECT_LE(elements(c.g->path).size(), 128u);
    // The diameter may differ by 0.2 from 20, since chords lie slightly inside the circle.
    const auto b = c.g->path.getBounds();
    EXPECT_NEAR(b.getWidth(), 20, 0.2);
}

TEST(Path, PointsGoThroughTheUserTransformAndComeBack) {
    Canvas c(4, 4);
    jgraphics_translate(c.g, 10, 10);
    jgraphics_move_to(c.g, 0, 0);
    double x = -1, y = -1;
    jgraphics_get_current_point(c.g, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    auto e = elements(c.g->path);
    ASSERT_EQ(e.size(), 1u);
    // The path holds the transformed point (10, 10), while the query above maps it back to (0, 0).
    EXPECT_EQ(e[0].x, 10);
    EXPECT_EQ(e[0].y, 10);
    // The offset starts from the current point in user space, 0 + 5 = 5. A null pointer is
    // accepted for a coordinate that is not wanted.
    jgraphics_rel_line_to(c.g, 5, 0);
    jgraphics_get_current_point(c.g, &x, nullptr);
    EXPECT_EQ(x, 5);
}

TEST(Path, CurrentPointOfEmptyAndClosedPaths) {
    Canvas c(4, 4);
    double x = 9, y = 9;
    jgraphics_get_current_point(c.g, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    jgraphics_close_path(c.g);
    EXPECT_TRUE(c.g->path.isEmpty()) << "closing an empty path does nothing";
    jgraphics_move_to(c.g, 1, 2);
    jgraphics_line_to(c.g, 5, 2);
    jgraphics_line_to(c.g, 5, 6);
    jgraphics_close_path(c.g);
    // The first close has already returned the current point to (1, 2), so this one has nothing to
    // close. The four elements are a move, two lines and one close.
    jgraphics_close_path(c.g);
    jgraphics_get_current_point(c.g, &x, &y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
    EXPECT_EQ(elements(c.g->path).size(), 4u) << "a second close adds nothing";
}

// Whatever follows a close starts at the closed sub-path's first point, in strokes as in fills.
struct AfterClose {
    const char *what;
    void (*draw)(t_jgraphics *);
    // A starting point taken from the wrong end of the closed shape would cover the second pixel
    // and miss the first.
    int on_x, on_y;    // on the line from the first point
    int off_x, off_y;  // on the line from the last point before the close
};

// Its first point is (20, 20) and its last before the close is (50, 70); the pixel positions in
// the table are worked out from these two.
void triangle(t_jgraphics *g) {
    jgraphics_move_to(g, 20, 20);
    jgraphics_line_to(g, 80, 20);
    jgraphics_line_to(g, 50, 70);
    jgraphics_close_path(g);
}

const AfterClose kAfterClose[] = {
    {"line",
     [](t_jgraphics *g) {
         triangle(g);
         // From (20, 20) to (140, 90) the line is at y = 55 when x = 80. Drawn from (50, 70) it
         // would pass (95, 80).
         jgraphics_line_to(g, 140, 90);
         jgraphics_line_to(g, 140, 30);
         jgraphics_close_path(g);
     },
     80, 55, 95, 80},
    {"rel_line",
     [](t_jgraphics *g) {
         triangle(g);
         // The offset counts from (20, 20), so the line goes straight down to (20, 60) and covers
         // (20, 40). With the same end but the wrong start its middle would be (35, 65).
         jgraphics_rel_line_to(g, 0, 40);
     },
     20, 40, 35, 65},
    {"curve",
     [](t_jgraphics *g) {
         triangle(g);
         // The control points lie on the straight line from (20, 20) to (140, 80), so the curve
         // passes (40, 30). Starting at (50, 70) it would bend through about (63, 56).
         jgraphics_curve_to(g, 60, 40, 100, 60, 140, 80);
     },
     40, 30, 63, 56},
    {"arc",
     [](t_jgraphics *g) {
         triangle(g);
         // The arc begins at (120, 40), the top of its circle. The joining line's middle is (70,
         // 30) from the first point and (85, 55) from the last.
         jgraphics_arc(g, 120, 60, 20, -kPi / 2, 0);
     },
     70, 30, 85, 55},
    {"rectangle",
     [](t_jgraphics *g) {
         jgraphics_rectangle(g, 10, 10, 40, 30);
         // A rectangle is a closed sub-path whose first point is its corner (10, 10); the line to
         // (100, 20) has its middle at (55, 15). From the opposite corner (50, 40) it would be
         // (75, 30).
         jgraphics_line_to(g, 100, 20);
     },
     55, 15, 75, 30},
};

TEST(Path, StrokeAfterACloseStartsAtTheFirstPoint) {
    for (const AfterClose &k : kAfterClose) {
        Canvas c(160, 100);
        jgraphics_set_line_width(c.g, 2);
        k.draw(c.g);
        jgraphics_stroke(c.g);
        EXPECT_GT(c.alpha(k.on_x, k.on_y), 128) << k.what;
        EXPECT_EQ(c.alpha(k.off_x, k.off_y), 0) << k.what;
    }
}

TEST(Path, CurrentPointAfterARectangleIsItsOrigin) {
    Canvas c(4, 4);
    jgraphics_rectangle(c.g, 10, 20, 30, 40);
    double x = 0, y = 0;
    jgraphics_get_current_point(c.g, &x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
}

// Fills close open sub-paths; strokes leave them open.
TEST(Fill, OpenSubPathsAreClosedForFillingNotForStroking) {
    Canvas c(100, 100);
    jgraphics_move_to(c.g, 10, 10);
    jgraphics_line_to(c.g, 90, 10);
    jgraphics_line_to(c.g, 50, 70);
    jgraphics_move_to(c.g, 10, 80);
    jgraphics_line_to(c.g, 90, 80);
    jgraphics_line_to(c.g, 90, 95);
    // The queries close open sub-paths as well, and they are asked before anything is painted.
    EXPECT_EQ(jgraphics_in_fill(c.g, 50, 30), 1);
    EXPECT_EQ(jgraphics_in_fill(c.g, 85, 85), 1);
    jgraphics_fill_preserve(c.g);
    EXPECT_EQ(c.alpha(50, 30), 255);
    EXPECT_EQ(c.alpha(30, 20), 255);
    EXPECT_EQ(c.alpha(85, 85), 255);
    // The closing edge from (50, 70) to (10, 10) is at x of about 37 on this row, so the point
    // lies outside it.
    EXPECT_EQ(c.alpha(20, 50), 0);

    Canvas open(100, 100);
    jgraphics_set_line_width(open.g, 2);
    jgraphics_move_to(open.g, 10, 10);
    jgraphics_line_to(open.g, 90, 10);
    jgraphics_line_to(open.g, 50, 70);
    jgraphics_stroke(open.g);
    // (70, 40) is the middle of the second side drawn; (30, 40) is the middle of the edge that a
    // closed triangle would have.
    EXPECT_GT(open.alpha(70, 40), 128);
    EXPECT_EQ(open.alpha(30, 40), 0) << "no closing edge";
}

TEST(Path, CopyAppendAndDestroy) {
    Canvas c(4, 4);
    jgraphics_rectangle(c.g, 0, 0, 2, 2);
    t_jpath *copy = jgraphics_copy_path(c.g);
    jgraphics_new_path(c.g);
    jgraphics_translate(c.g, 5, 0);
    // Appended points go through the transform in force now, so the copy lands 5 to the right of
    // where it was taken.
    jgraphics_append_path(c.g, copy);
    EXPECT_EQ(c.g->path.getBounds(), juce::Rectangle<float>(5, 0, 2, 2));
    jgraphics_path_destroy(copy);
    // Null is accepted and ignored.
    jgraphics_path_destroy(nullptr);
}

TEST(Path, FillEmptiesThePathAndFillPreserveKeepsIt) {
    Canvas c(10, 10);
    jgraphics_rectangle(c.g, 1, 1, 3, 3);
    jgraphics_fill_preserve(c.g);
    EXPECT_FALSE(c.g->path.isEmpty());
    // No source has been set yet, so this is the default colour, opaque black.
    EXPECT_EQ(c.argb(2, 2), 0xff000000u);
    jgraphics_set_source_rgb(c.g, 1, 0, 0);
    jgraphics_stroke(c.g);
    EXPECT_TRUE(c.g->path.isEmpty());
    // The stroke of width 1 runs along x = 1 and covers half of this pixel: red over black gives
    // about 127, so the check asks for more than 100, not for full red.
    EXPECT_GT((c.argb(1, 2) >> 16) & 0xff, 100u) << "the kept path was stroked red";
    jgraphics_rectangle(c.g, 5, 5, 2, 2);
    jgraphics_fill(c.g);
    EXPECT_TRUE(c.g->path.isEmpty());
    EXPECT_EQ(c.argb(6, 6), 0xffff0000u);
}

TEST(Path, RoundedRectangleBetweenEllipseAndRectangle) {
    Canvas c(4, 4);
    // An oval of 40 by 40 does not fit into 20 by 10. The corners then take up the whole shape,
    // but its bounds stay those of the rectangle.
    jgraphics_rectangle_rounded(c.g, 0, 0, 20, 10, 40, 40);
    EXPECT_FALSE(c.g->path.contains(0.5f, 0.5f)) << "oval larger than the rectangle: an ellipse";
    EXPECT_TRUE(c.g->path.contains(10, 5));
    EXPECT_TRUE(c.g->path.contains(0.5f, 5));
    EXPECT_NEAR(c.g->path.getBounds().getWidth(), 20, 1e-3);
    jgraphics_new_path(c.g);
    jgraphics_rectangle_rounded(c.g, 0, 0, 20, 10, 0, 0);
    EXPECT_TRUE(c.g->path.contains(0.1f, 0.1f)) << "oval 0: a plain rectangle";
    EXPECT_TRUE(c.g->path.contains(19.9f, 9.9f));
    EXPECT_EQ(c.g->path.getBounds(), juce::Rectangle<float>(0, 0, 20, 10));
    jgraphics_new_path(c.g);
    // The numbers are the full width and height of the corner oval, so the corner radius is 4.
    // (0.3, 0.3) is about 5.2 from the corner's centre at (4, 4) and falls outside.
    jgraphics_rectangle_rounded(c.g, 0, 0, 20, 10, 8, 8);
    EXPECT_FALSE(c.g->path.contains(0.3f, 0.3f));
    EXPECT_TRUE(c.g->path.contains(10, 0.3f));
}

TEST(Path, OvalAndEllipseFillTheirRectangle) {
    Canvas c(4, 4);
    jgraphics_oval(c.g, 0, 0, 10, 20);
    // Both shapes go into the same path side by side, so the bounds span from 0 to 20 + 10 = 30.
    jgraphics_ellipse(c.g, 20, 0, 10, 20);
    const auto b = c.g->path.getBounds();
    EXPECT_NEAR(b.getX(), 0, 1e-3);
    EXPECT_NEAR(b.getRight(), 30, 1e-3);
    EXPECT_NEAR(b.getBottom(), 20, 1e-3);
    EXPECT_TRUE(c.g->path.contains(5, 10));
    EXPECT_TRUE(c.g->path.contains(25, 10));
    EXPECT_FALSE(c.g->path.contains(0.5f, 0.5f));
}

TEST(Path, RoundCornersLeavesSmallRadiiAlone) {
    Canvas c(4, 4);
    jgraphics_rectangle(c.g, 0, 0, 10, 10);
    // A radius this small leaves the path as it is, so the same square can be rounded properly
    // next.
    jgraphics_path_roundcorners(c.g, 0.01);
    EXPECT_TRUE(c.g->path.contains(0.05f, 0.05f));
    jgraphics_path_roundcorners(c.g, 3);
    EXPECT_FALSE(c.g->path.contains(0.2f, 0.2f));
}

// A path that ends with a lone move rounds the rest and keeps the move as its current point.
TEST(Path, RoundCornersOfAPathEndingWithAMove) {
    Canvas c(20, 20), plain(20, 20);
    // Both canvases get the plain rounded rectangle first. One keeps it as the reference; the
    // other is rebuilt below with a move at the end, which must not alter a single pixel of the
    // fill.
    for (Canvas *k : {&c, &plain}) {
        jgraphics_rectangle(k->g, 2, 2, 12, 12);
        jgraphics_path_roundcorners(k->g, 4);
    }
    jgraphics_new_path(c.g);
    jgraphics_rectangle(c.g, 2, 2, 12, 12);
    jgraphics_move_to(c.g, 17, 18);
    jgraphics_path_roundcorners(c.g, 4);
    double x = 0, y = 0;
    jgraphics_get_current_point(c.g, &x, &y);
    EXPECT_EQ(x, 17);
    EXPECT_EQ(y, 18);
    jgraphics_fill(c.g);
    jgraphics_fill(plain.g);
    for (int py = 0; py < 20; ++py)
        for (int px = 0; px < 20; ++px) ASSERT_EQ(c.argb(px, py), plain.argb(px, py)) << px << " " << py;
    EXPECT_EQ(c.alpha(2, 2), 0) << "the corner is rounded";
    EXPECT_EQ(c.alpha(8, 8), 255);
    // A path whose trailing move fills its storage exactly (16 numbers, as the toolkit grows it).
    Canvas k(4, 4);
    // A move or line takes three numbers, a marker and two coordinates, and a close takes one: 3 +
    // 3 + 1 + 3 + 3 + 3 = 16. Reading past the last move would therefore leave the storage.
    jgraphics_move_to(k.g, 0, 0);
    jgraphics_line_to(k.g, 3, 0);
    jgraphics_close_path(k.g);
    jgraphics_move_to(k.g, 0, 1);
    jgraphics_line_to(k.g, 3, 3);
    jgraphics_move_to(k.g, 2, 3);
    jgraphics_path_roundcorners(k.g, 1);
    jgraphics_get_current_point(k.g, &x, &y);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 3);
}

TEST(Stroke, WidthOneUnderDeviceScaleTwoIsTwoPixels) {
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 64, 32);
    // At scale 2 the line's centre falls on device row 20 and its width becomes 2, so it fills
    // rows 19 and 20 exactly, with no partly covered pixels.
    t_jgraphics *g = jgraphics_create_scaled(s, 2);
    jgraphics_move_to(g, 2, 10);
    jgraphics_line_to(g, 30, 10);
    jgraphics_stroke(g);
    EXPECT_EQ(s->image.getPixelAt(20, 18).getAlpha(), 0);
    EXPECT_EQ(s->image.getPixelAt(20, 19).getAlpha(), 255);
    EXPECT_EQ(s->image.getPixelAt(20, 20).getAlpha(), 255);
    EXPECT_EQ(s->image.getPixelAt(20, 21).getAlpha(), 0);
    jgraphics_destroy(g);
    jgraphics_surface_destroy(s);
}

// The lengths of the painted and unpainted runs along a row, from its first painted pixel.
std::vector<int> runs(const juce::Image &image, int y, int from, int to) {
    std::vector<int> out;
    // Assumes that the walk starts on a painted pixel; if it does not, the first run has length 0
    // and the list still alternates.
    bool on = true;
    int length = 0;
    for (int x = from; x < to; ++x) {
        const bool painted = image.getPixelAt(x, y).getAlpha() > 128;
        if (painted != on) {
            out.push_back(length);
            length = 0;
            on = painted;
        }
        ++length;
    }
    // The last run is cut off at the end of the range, so its length may be short.
    out.push_back(length);
    return out;
}

TEST(Stroke, DashesScaleWithTheDeviceTransform) {
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 80, 32);
    t_jgraphics *g = jgraphics_create_scaled(s, 2);
    // In device pixels the pattern is 8 on and 4 off. The line is 60 long: five dashes and four
    // gaps make 56, and the remaining 4 belong to a fifth gap, which is not compared.
    double dashes[2] = {4, 2};
    jgraphics_set_dash(g, dashes, 2, 0);
    jgraphics_move_to(g, 0, 10);
    jgraphics_line_to(g, 30, 10);
    jgraphics_stroke(g);
    const std::vector<int> r = runs(s->image, 19, 0, 60);
    const std::vector<int> expected = {8, 4, 8, 4, 8, 4, 8, 4, 8};
    // Asserted first because the loop below indexes r by the length of the expected list.
    ASSERT_GE(r.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(r[i], expected[i]) << "run " << i;
    EXPECT_EQ(s->image.getPixelAt(4, 20).getAlpha(), 255);
    EXPECT_EQ(s->image.getPixelAt(4, 21).getAlpha(), 0) << "2 pixels thick";
    jgraphics_destroy(g);
    jgraphics_surface_destroy(s);
}

// Patterns the toolkit's dashing walk cannot finish are stroked solid.
TEST(Stroke, DashPatternsThatWouldNeverEndStrokeSolid) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::vector<double>> patterns = {
        {0, 0}, {-1, -2}, {std::nan(""), 2}, {inf, 1}, {1e-9, 1e-9}, {5, 1e-12}};
    for (const auto &pattern : patterns) {
        Canvas c(40, 8);
        std::vector<double> d(pattern);
        jgraphics_set_dash(c.g, d.data(), static_cast<int32_t>(d.size()), 0);
        jgraphics_set_line_width(c.g, 2);
        jgraphics_move_to(c.g, 0, 4);
        // The line runs far past the canvas so that a tiny pattern is really expensive: at 1e-9
        // per dash, a million units would take 1e15 steps.
        jgraphics_line_to(c.g, 1000000, 4);
        jgraphics_stroke(c.g);
        // Several places are probed, since a gap left by a dashed stroke could miss a single one.
        for (int x : {1, 13, 27, 38}) EXPECT_EQ(c.alpha(x, 4), 255) << pattern[0] << " at " << x;
    }
}

TEST(Stroke, SetDashStoresCountAndOffset) {
    Canvas c(4, 4);
    double d[3] = {1, 2, 3};
    jgraphics_set_dash(c.g, d, 3, 1.5);
    EXPECT_EQ(c.g->state->dash_count, 3);
    EXPECT_EQ(c.g->state->dashes[2], 3.0f);
    EXPECT_EQ(c.g->state->dash_offset, 1.5);
    jgraphics_save(c.g);
    EXPECT_EQ(c.g->saved.back()->dashes[1], 2.0f) << "a saved state has its own copy";
    // Clearing the current pattern must not reach the saved one; restoring then brings the count
    // of 3 back.
    jgraphics_set_dash(c.g, nullptr, 0, 0);
    EXPECT_EQ(c.g->state->dash_count, 0);
    jgraphics_restore(c.g);
    EXPECT_EQ(c.g->state->dash_count, 3);
}

TEST(LineSettings, StoredAndRead) {
    Canvas c(2, 2);
    jgraphics_set_fill_rule(c.g, JGRAPHICS_FILL_RULE_EVEN_ODD);
    jgraphics_set_line_cap(c.g, JGRAPHICS_LINE_CAP_SQUARE);
    jgraphics_set_line_join(c.g, JGRAPHICS_LINE_JOIN_BEVEL);
    jgraphics_set_line_width(c.g, 2.5);
    EXPECT_EQ(jgraphics_get_fill_rule(c.g), JGRAPHICS_FILL_RULE_EVEN_ODD);
    EXPECT_EQ(jgraphics_get_line_cap(c.g), JGRAPHICS_LINE_CAP_SQUARE);
    EXPECT_EQ(jgraphics_get_line_join(c.g), JGRAPHICS_LINE_JOIN_BEVEL);
    EXPECT_EQ(jgraphics_get_line_width(c.g), 2.5);
}

// Inside the small rectangle two shapes overlap. An even count is empty under the first rule,
// while two turns in the same direction are not zero under the winding rule. The first fill left
// the middle blank, so the second result is visible there.
TEST(Fill, EvenOddRuleLeavesTheOverlapEmpty) {
    Canvas c(20, 20);
    jgraphics_rectangle(c.g, 0, 0, 20, 20);
    jgraphics_rectangle(c.g, 5, 5, 10, 10);
    jgraphics_set_fill_rule(c.g, JGRAPHICS_FILL_RULE_EVEN_ODD);
    jgraphics_fill_preserve(c.g);
    EXPECT_EQ(c.alpha(10, 10), 0);
    EXPECT_EQ(c.alpha(2, 2), 255);
    jgraphics_set_fill_rule(c.g, JGRAPHICS_FILL_RULE_WINDING);
    jgraphics_fill(c.g);
    EXPECT_EQ(c.alpha(10, 10), 255);
}

TEST(Fast, RectangleFillRoundsToWholePixels) {
    Canvas c(8, 4);
    jgraphics_set_source_rgba(c.g, 1, 0, 0, 1);
    // The left edge 0.5 is rounded to 1, so the fill covers columns 1 to 3 and rows 0 and 1 in
    // full. The current path takes no part and stays empty.
    jgraphics_rectangle_fill_fast(c.g, 0.5, 0, 3, 2);
    EXPECT_EQ(c.alpha(0, 0), 0);
    EXPECT_EQ(c.argb(1, 0), 0xffff0000u);
    EXPECT_EQ(c.argb(3, 1), 0xffff0000u);
    EXPECT_EQ(c.alpha(4, 0), 0);
    EXPECT_EQ(c.alpha(1, 2), 0);
    EXPECT_TRUE(c.g->path.isEmpty());
}

TEST(Fast, RectangleDrawAndLineUseTheSourceColour) {
    Canvas c(10, 10);
    jgraphics_set_source_rgba(c.g, 0, 0, 1, 1);
    // A frame 8 wide starting at 1 has its last column at 1 + 8 - 1 = 8; the inside stays
    // unpainted.
    jgraphics_rectangle_draw_fast(c.g, 1, 1, 8, 8, 1);
    EXPECT_EQ(c.argb(1, 5), 0xff0000ffu);
    EXPECT_EQ(c.argb(8, 5), 0xff0000ffu);
    EXPECT_EQ(c.alpha(5, 5), 0);
    // A thickness of 2 is centred on y = 5 and covers rows 4 and 5.
    jgraphics_line_draw_fast(c.g, 0, 5, 10, 5, 2);
    EXPECT_EQ(c.argb(5, 4), 0xff0000ffu);
    EXPECT_EQ(c.argb(5, 5), 0xff0000ffu);
}

TEST(HitTest, PointInRectangleIncludesOnlyTheLeftAndTopEdges) {
    const t_rect r{10, 20, 30, 40};
    // The right and bottom edges, 10 + 30 = 40 and 20 + 40 = 60, are outside, so a point on the
    // border between two adjoining rectangles hits just one of them.
    const struct {
        t_pt p;
        long in;
    } cases[] = {{{10, 20}, 1}, {{10, 59.9}, 1}, {{39.9, 20}, 1}, {{40, 30}, 0}, {{20, 60}, 0}, {{9.99, 30}, 0}};
    for (const auto &c : cases) EXPECT_EQ(jgraphics_ptinrect(c.p, r), c.in) << c.p.x << ", " << c.p.y;
}

TEST(HitTest, PointInRoundedRectangle) {
    const t_rect r{0, 0, 40, 20};
    // The corner oval of 8 by 8 has its centre at (4, 4) and radius 4; this point is about 4.9
    // away from it.
    EXPECT_EQ(jgraphics_ptinroundedrect(t_pt{0.5, 0.5}, r, 8, 8), 0) << "corner square, outside the quarter";
    EXPECT_EQ(jgraphics_ptinroundedrect(t_pt{20, 0.5}, r, 8, 8), 1);
    EXPECT_EQ(jgraphics_ptinroundedrect(t_pt{0.5, 10}, r, 8, 8), 1);
    EXPECT_EQ(jgraphics_ptinroundedrect(t_pt{5, 5}, r, 8, 8), 1) << "inside the quarter";
    EXPECT_EQ(jgraphics_ptinroundedrect(t_pt{41, 10}, r, 8, 8), 0);
}

TEST(HitTest, RectanglesIntersect) {
    // A hit is reported as -1, not 1, so callers should test for non-zero. Rectangles that merely
    // touch do not intersect, nor does one without width, while one lying inside the other does.
    const struct {
        t_rect a, b;
        long result;
    } cases[] = {{{0, 0, 10, 10}, {5, 5, 10, 10}, -1},
                 {{0, 0, 10, 10}, {10, 0, 5, 5}, 0},
                 {{0, 0, 0, 10}, {0, 0, 10, 10}, 0},
                 {{0, 0, 10, 10}, {2, 2, 1, 1}, -1}};
    for (const auto &c : cases) EXPECT_EQ(jgraphics_rectintersectsrect(c.a, c.b), c.result);
}

TEST(HitTest, InFillLineCrossingAndExtentsUseTheUserTransform) {
    Canvas c(4, 4);
    jgraphics_translate(c.g, 100, 0);
    jgraphics_rectangle(c.g, 0, 0, 10, 10);
    EXPECT_EQ(jgraphics_in_fill(c.g, 5, 5), 1);
    // The rectangle lies at 100 to 110 in the device, but queries take user coordinates, where 105
    // is well to the right of it.
    EXPECT_EQ(jgraphics_in_fill(c.g, 105, 5), 0);
    // This line enters through the left edge at x = 0 and ends inside, so one crossing is enough.
    EXPECT_EQ(jgraphics_path_intersects_line(c.g, -5, 5, 5, 5), 1);
    EXPECT_EQ(jgraphics_path_intersects_line(c.g, 20, 5, 30, 5), 0);
    double x1, y1, x2, y2;
    jgraphics_fill_extents(c.g, &x1, &y1, &x2, &y2);
    EXPECT_EQ(x1, 0);
    EXPECT_EQ(y1, 0);
    EXPECT_EQ(x2, 10);
    EXPECT_EQ(y2, 10);
    jgraphics_new_path(c.g);
    jgraphics_fill_extents(c.g, &x1, &y1, &x2, &y2);
    // The box of an empty path is zero before mapping, and 0 - 100 = -100.
    EXPECT_EQ(x1, -100) << "zeros mapped back to user space";
}

TEST(Hatch, DrawsDiagonalLinesAndRestoresTheState) {
    Canvas c(20, 20);
    // An unusual width makes it noticeable if the hatch leaves its own line width behind; the
    // empty stack shows that its save was matched by a restore.
    jgraphics_set_line_width(c.g, 7);
    jgraphics_diagonal_hatch(1, 0, 1, 10, c.g);
    EXPECT_EQ(jgraphics_get_line_width(c.g), 7);
    EXPECT_TRUE(c.g->saved.empty());
    int painted = 0;
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 20; ++y) painted += c.alpha(x, y) > 0;
    EXPECT_GT(painted, 20);
}

// Settings that would never end the walk draw nothing.
TEST(Hatch, DegenerateSettingsDrawNothing) {
    // Zero, negative, vanishing and undefined widths are tried, then a scale and an extent of
    // zero, each with the other values usable, so that a single bad setting is enough to stop the
    // drawing.
    const struct {
        double width, scale, extent;
    } cases[] = {{0, 1, 10}, {-1, 1, 10}, {1, 0, 10}, {1, 1, 0}, {1e-30, 1, 10}, {std::nan(""), 1, 10}};
    for (const auto &k : cases) {
        Canvas c(20, 20);
        jgraphics_diagonal_hatch(k.width, 0, k.scale, k.extent, c.g);
        // Giving up early must not leave a saved state behind.
        EXPECT_TRUE(c.g->saved.empty());
        int painted = 0;
        for (int x = 0; x < 20; ++x)
            for (int y = 0; y < 20; ++y) painted += c.alpha(x, y) > 0;
        EXPECT_EQ(painted, 0) << k.width << " " << k.scale << " " << k.extent;
    }
}

}  // namespace
