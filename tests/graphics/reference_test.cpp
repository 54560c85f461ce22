// Pictures compared with reference files: arcs, rounded rectangles, gradients, dashes and the
// hatch, each drawn on a small white surface.
#include "graphics/graphics_test_util.h"

namespace {

using gtest_graphics::Canvas;
using gtest_graphics::matches_reference;

constexpr double kPi = 3.141592653589793;

// This leaves white as the source, so a test has to set its own colour before drawing anything
// visible.
void white(Canvas &c) {
    jgraphics_set_source_rgb(c.g, 1, 1, 1);
    jgraphics_paint(c.g);
}

TEST(Reference, Arcs) {
    Canvas c(48, 48);
    white(c);
    jgraphics_set_line_width(c.g, 2);
    jgraphics_set_source_rgb(c.g, 0.8, 0, 0);
    jgraphics_arc(c.g, 14, 14, 9, 0, -kPi / 2);
    jgraphics_stroke(c.g);
    jgraphics_set_source_rgb(c.g, 0, 0, 0.8);
    // The angles are the same as for the red arc, so the two pictures differ only in the direction
    // travelled from start to end.
    jgraphics_arc_negative(c.g, 34, 14, 9, 0, -kPi / 2);
    jgraphics_stroke(c.g);
    jgraphics_set_source_rgb(c.g, 0, 0.5, 0);
    // The short line gives the path a current point before the oval arc is added, so the reference
    // also covers how the arc joins an existing path.
    jgraphics_move_to(c.g, 24, 36);
    jgraphics_line_to(c.g, 25, 36);
    jgraphics_ovalarc(c.g, 24, 36, 18, 8, kPi, 0);
    jgraphics_close_path(c.g);
    jgraphics_fill(c.g);
    EXPECT_TRUE(matches_reference(c.image(), "arcs.png"));
}

TEST(Reference, RoundedRectangles) {
    Canvas c(48, 48);
    white(c);
    jgraphics_set_source_rgba(c.g, 0.2, 0.4, 0.8, 1);
    jgraphics_rectangle_rounded(c.g, 2, 2, 44, 12, 8, 8);
    jgraphics_fill(c.g);
    jgraphics_set_source_rgb(c.g, 0, 0, 0);
    jgraphics_set_line_width(c.g, 1);
    // The half-pixel position centres the one-pixel stroke on whole pixels: the left side, at 2.5,
    // covers exactly x 2 to 3.
    jgraphics_rectangle_rounded(c.g, 2.5, 18.5, 43, 11, 20, 11);
    jgraphics_stroke(c.g);
    jgraphics_set_source_rgba(c.g, 0.9, 0.5, 0, 1);
    // The corner size of 40 is larger than the 20 by 12 rectangle, so it cannot be used as given.
    // The next rectangle has no rounding at all, and one fill paints both.
    jgraphics_rectangle_rounded(c.g, 2, 34, 20, 12, 40, 40);
    jgraphics_rectangle_rounded(c.g, 26, 34, 20, 12, 0, 0);
    jgraphics_fill(c.g);
    EXPECT_TRUE(matches_reference(c.image(), "rounded.png"));
}

TEST(Reference, Gradients) {
    Canvas c(48, 48);
    white(c);
    // The gradient runs from x 4 to 44 but the filled rectangle from 0 to 48, so 4 pixels at each
    // end lie beyond the outer stops.
    t_jpattern *linear = jgraphics_pattern_create_linear(4, 0, 44, 0);
    jgraphics_pattern_add_color_stop_rgba(linear, 0, 1, 0, 0, 1);
    jgraphics_pattern_add_color_stop_rgba(linear, 0.5, 1, 1, 0, 1);
    jgraphics_pattern_add_color_stop_rgba(linear, 1, 0, 0, 1, 0.5);
    jgraphics_set_source(c.g, linear);
    // The pattern is destroyed before the fill, so the context must keep the source usable by
    // itself. The radial pattern below is handled the same way.
    jgraphics_pattern_destroy(linear);
    jgraphics_rectangle(c.g, 0, 0, 48, 20);
    jgraphics_fill(c.g);
    t_jpattern *radial = jgraphics_pattern_create_radial(24, 34, 0, 36, 34, 12);
    jgraphics_pattern_add_color_stop_rgba(radial, 0, 0, 0.6, 0, 1);
    // The last stop is fully transparent, so the white painted at the start shows through there.
    jgraphics_pattern_add_color_stop_rgba(radial, 1, 0, 0, 0, 0);
    jgraphics_set_source(c.g, radial);
    jgraphics_pattern_destroy(radial);
    jgraphics_rectangle(c.g, 0, 22, 48, 26);
    jgraphics_fill(c.g);
    EXPECT_TRUE(matches_reference(c.image(), "gradients.png"));
}

TEST(Reference, Dashes) {
    Canvas c(48, 48);
    white(c);
    jgraphics_set_source_rgb(c.g, 0, 0, 0);
    double d1[2] = {4, 2};
    jgraphics_set_dash(c.g, d1, 2, 0);
    jgraphics_set_line_width(c.g, 2);
    jgraphics_move_to(c.g, 2, 4);
    jgraphics_line_to(c.g, 46, 4);
    jgraphics_stroke(c.g);
    // With three lengths, an odd number, dashes and gaps cannot pair up within one pass of the
    // array.
    double d2[3] = {6, 2, 1};
    jgraphics_set_dash(c.g, d2, 3, 0);
    jgraphics_set_line_cap(c.g, JGRAPHICS_LINE_CAP_ROUND);
    jgraphics_set_source_rgb(c.g, 0.7, 0, 0.4);
    jgraphics_move_to(c.g, 3, 12);
    jgraphics_line_to(c.g, 45, 20);
    jgraphics_stroke(c.g);
    // Cap, width and dash persist in the context, so each is set again before the last figure.
    jgraphics_set_line_cap(c.g, JGRAPHICS_LINE_CAP_BUTT);
    jgraphics_set_line_width(c.g, 1);
    jgraphics_set_dash(c.g, d1, 2, 0);
    jgraphics_set_source_rgb(c.g, 0, 0.3, 0.7);
    // The scale comes after the dash and width are set but before the path. The rectangle lands at
    // 4, 26 with a size of 38 by 18 pixels, inside the 48 pixel canvas.
    jgraphics_scale(c.g, 2, 2);
    jgraphics_rectangle(c.g, 2, 13, 19, 9);
    jgraphics_stroke(c.g);
    EXPECT_TRUE(matches_reference(c.image(), "dashes.png"));
}

TEST(Reference, Hatch) {
    Canvas c(48, 48);
    white(c);
    jgraphics_set_source_rgba(c.g, 0.5, 0.5, 0.5, 1);
    jgraphics_diagonal_hatch(1, 4, 1, 40, c.g);
    jgraphics_set_source_rgba(c.g, 0.9, 0.2, 0.2, 1);
    // The second hatch goes over the first, so the order of the two calls decides which colour
    // shows where they cross.
    jgraphics_diagonal_hatch(2, 8, 2, 16, c.g);
    EXPECT_TRUE(matches_reference(c.image(), "hatch.png"));
}

}  // namespace
