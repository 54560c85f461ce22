// The tester's thirty drawings, and those of a loaded image and picture. Unless a drawing says
// otherwise it scales the context to the box, so that it draws in the unit square, with lines
// 0.04 wide.
#include <cmath>
#include <cstdint>

#include "rux_jfont.h"
#include "rux_jtextlayout.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "graphics/tester/jgraphics_tester.h"

namespace rux {

namespace {

// Angles are in radians. As y grows downward, a growing angle turns clockwise in an unrotated box:
// 0 points right and kPi / 2 points down.
constexpr double kPi = 3.141592653589793;

// Line widths are scaled along with the shapes: in a 200 x 200 box 0.04 is 8 pixels, and in a 200
// x 100 box a line is 8 pixels thick one way and 4 the other. With autoscale the size given is 1 x
// 1 and the scaling here changes nothing.
void unit(t_jgraphics *g, double w, double h) {
    jgraphics_scale(g, w, h);
    jgraphics_set_line_width(g, 0.04);
}

// Translucent red for construction marks, so that the shape beneath still shows. The width is in
// the units of the moment, which for the callers are those of the unit square.
void accent(t_jgraphics *g, double width) {
    jgraphics_set_source_rgba(g, 1, 0.2, 0.2, 0.6);
    jgraphics_set_line_width(g, width);
}

// An arc about the centre with its centre marked and its two radii drawn.
void arc_with_radii(t_jgraphics *g, double w, double h, bool negative) {
    unit(g, w, h);
    // From 45 degrees, at the lower right, to 180 degrees, at the left.
    const double xc = 0.5, yc = 0.5, r = 0.35, a1 = kPi / 4, a2 = kPi;
    // The same two angles give two different arcs: upward from a1 it is 135 degrees through the
    // bottom, and negative it is the other 225 degrees, through the right and the top.
    if (negative) jgraphics_arc_negative(g, xc, yc, r, a1, a2);
    else jgraphics_arc(g, xc, yc, r, a1, a2);
    jgraphics_stroke(g);
    accent(g, 0.03);
    jgraphics_arc(g, xc, yc, 0.05, 0, 2 * kPi);
    jgraphics_fill(g);
    // Start of the arc, centre, end of the arc, in one line: from about 0.747, 0.747 through 0.5,
    // 0.5 to 0.15, 0.5. The fill before it has emptied the path, so the dot is not joined to it.
    jgraphics_move_to(g, xc + r * std::cos(a1), yc + r * std::sin(a1));
    jgraphics_line_to(g, xc, yc);
    jgraphics_line_to(g, xc + r * std::cos(a2), yc + r * std::sin(a2));
    jgraphics_stroke(g);
}

void d0(t_jgraphics *g, double w, double h, const t_jgraphics_tester *) {
    unit(g, w, h);
    // Centred on the origin, so that a rotation about 0, 0 turns it about its own middle. Without
    // a transform only its lower right quarter falls inside the box.
    jgraphics_rectangle(g, -0.5, -0.5, 1, 1);
    jgraphics_stroke(g);
}

void d1(t_jgraphics *g, double w, double h, const t_jgraphics_tester *) { arc_with_radii(g, w, h, false); }
void d2(t_jgraphics *g, double w, double h, const t_jgraphics_tester *) { arc_with_radii(g, w, h, true); }

// Expects a path already laid. The first fill must preserve it, or nothing would be left to
// stroke. The stroke comes second because half its width lies over the filled area.
void fill_then_stroke(t_jgraphics *g, const t_jrgba &fill, const t_jrgba &stroke) {
    jgraphics_set_source_jrgba(g, &fill);
    jgraphics_fill_preserve(g);
    jgraphics_set_source_jrgba(g, &stroke);
    jgraphics_stroke(g);
}

void d3(t_jgraphics *g, double w, double h, const t_jgraphics_tester *) {
    unit(g, w, h);
    // Each corner is a curve whose control points sit at the corner itself.
    const double a = 0.1, b = 0.9, r = 0.25;
    // Starts below the top left corner and goes round clockwise. No line is given for the left
    // side: closing the path draws it, from 0.1, 0.65 back up to 0.1, 0.35.
    jgraphics_move_to(g, a, a + r);
    jgraphics_curve_to(g, a, a, a, a, a + r, a);
    jgraphics_line_to(g, b - r, a);
    jgraphics_curve_to(g, b, a, b, a, b, a + r);
    jgraphics_line_to(g, b, b - r);
    jgraphics_curve_to(g, b, b, b, b, b - r, b);
    jgraphics_line_to(g, a + r, b);
    jgraphics_curve_to(g, a, b, a, b, a, b - r);
    jgraphics_close_path(g);
    // Wide and half transparent, so that the inner 0.05 of the outline shows the blue fill through
    // it and the outer 0.05 does not.
    jgraphics_set_line_width(g, 0.1);
    fill_then_stroke(g, {0.5, 0.5, 1, 1}, {0.5, 0, 0, 0.5});
}

void d4(t_jgraphics *g, double w, double h, const t_jgraphics_tester *) {
    unit(g, w, h);
    // The first and last points are the curve's ends; the two between pull it down and then up
    // into an S.
    const double x0 = 0.1, y0 = 0.5, x1 = 0.4, y1 = 0.9, x2 = 0.6, y2 = 0.1, x3 = 0.9, y3 = 0.5;
    jgraphics_set_line_width(g, 0.1);
    jgraphics_move_to(g, x0, y0);
    jgraphics_curve_to(g, x1, y1, x2, y2, x3, y3);
    jgraphics_stroke(g);
    accent(g, 0.03);
    // Joins each end of the curve to its own control point. The second move starts a new piece, so
    // the two control points are not joined to each other.
    jgraphics_move_to(g, x0, y0);
    jgraphics_line_to(g, x1, y1);
    jgraphics_move_to(g, x2, y2);
    jgraphics_line_to(g, x3, y3);
    jgraphics_stroke(g);
}

// A closed path of a line and a curve.
void line_and_curve(t_jgraphics *g) {
    // Drawings 6, 10 and 13 share this outline, so they differ only in how it is painted: filled
    // and stroked, stroked, or dashed. Closing it adds the left side, from 0.2, 0.6 up to 0.2,
    // 0.2.
    jgraphics_move_to(g, 0.2, 0.2);
    jgraphics_line_to(g, 0.8, 0.3);
    jgraphics_curve_to(g, 0.9, 0.9, 0.3, 0.9, 0.2, 0.6);
    jgraphics_close_path(g);
}

void fill_blue_stroke_black(t_jgraphics *g) { fill_then_stroke(g, {0, 0, 1, 1}, {0, 0, 0, 1}); }

void d5(t_jgraphics *g, double w, double h, const t_jgraphics_tester *) {
    unit(g, w, h);
    jgraphics_move_to(g, 0.1, 0.1);
    jgraphics_line_to(g, 0.6, 0.1);
    jgraphics_curve_to(g, 0.9, 0.4, 0.6, 0.9, 0.1, 0.6);
    jgraphics_close_path(g);
    // The triangle is added to the same path as a second closed figure, so one fill and one stroke
    // paint both.
    jgraphics_move_to(g, 0.65, 0.7);
    jgraphics_line_to(g, 0.9, 0.9);
    jgraphics_line_to(g, 0.6, 0.9);
    jgraphics_close_path(g);
    fill_blue_stroke_black(g);
}

void d6(t_jgraphics *g, double w, double h, const t_jgraphics_tester *) {
    unit(g, w, h);
    line_and_curve(g);
    fill_blue_stroke_black(g);
}

void d7(t_jgraphics *g, double w, double h, const t_jgraphics_tester *) {
    unit(g, w, h);
    // Both ends have x = 0, so the colour changes only with y: white at the top, black at the
    // bottom.
    t_jpattern *linear = jgraphics_pattern_create_linear(0, 0, 0, 1);
    jgraphics_pattern_add_color_stop_rgba(linear, 0, 1, 1, 1, 1);
    jgraphics_pattern_add_color_stop_rgba(linear, 1, 0, 0, 0, 1);
    jgraphics_rectangle(g, 0, 0, 1, 1);
    jgraphics_set_source(g, linear);
    jgraphics_fill(g);
    jgraphics_pattern_destroy(linear);
    // The small inner circle sits up and to the left of the outer one, which puts the white there
    // and makes the disk look like a lit ball.
    t_jpattern *radial = jgraphics_pattern_create_radial(0.4, 0.4, 0.03, 0.5, 0.5, 0.3);
    jgraphics_pattern_add_color_stop_rgba(radial, 0, 1, 1, 1, 1);
    jgraphics_pattern_add_color_stop_rgba(radial, 1, 0, 0, 0, 1);
    jgraphics_set_source(g, radial);
    // The same circle as the gradient's outer one, so the ramp reaches black just at the rim.
    jgraphics_arc(g, 0.5, 0.5, 0.3, 0, 2 * kPi);
    jgraphics_fill(g);
    jgraphics_pattern_destroy(radial);
}

// Keeps numbers 8 and 9 filled, so that each drawing's place in the table is its number.
void nothing(t_jgraphics *, double, double, const t_jgraphics_tester *) {}

void d10(t_jgraphics *g, double w, double h, const t_jgraphics_tester *) {
    unit(g, w, h);
    line_and_curve(g);
    jgraphics_stroke(g);
}

// Thin red lines along the ends of thick ones.
void guides(t_jgraphics *g, const double (*points)[2], int count) {
    jgraphics_set_source_rgba(g, 1, 0.2, 0.2, 1);
    jgraphics_set_line_width(g, 0.01);
    // Points are taken two by two, a line for each pair: four points give two lines. An odd one
    // left over is ignored.
    for (int i = 0; i + 1 < count; i += 2) {
        jgraphics_move_to(g, points[i][0], points[i][1]);
        jgraphics_line_to(g, points[i + 1][0], points[i + 1][1]);
    }
    jgraphics_stroke(g);
}

void d11(t_jgraphics *g, double w, double h, const t_jgraphics_tester *) {
    unit(g, w, h);
    jgraphics_set_line_width(g, 0.12);
    const t_jgraphics_line_cap caps[] = {JGRAPHICS_LINE_CAP_BUTT, JGRAPHICS_LINE_CAP_ROUND, JGRAPHICS_LINE_CAP_SQUARE};
    for (int i = 0; i < 3; ++i) {
        jgraphics_set_line_cap(g, caps[i]);
        jgraphics_move_to(g, 0.25 + 0.25 * i, 0.2);
        jgraphics_line_to(g, 0.25 + 0.25 * i, 0.8);
        // Stroked inside the loop because the cap is read when the stroke is made; one stroke at
        // the end would give all three lines the last cap.
        jgraphics_stroke(g);
    }
    // The guides run at y = 0.2 and 0.8, where the thick lines are said to end. A butt cap stops
    // there; round and square caps go half the width further, to 0.14 and 0.86.
    const double ends[][2] = {{0.15, 0.2}, {0.85, 0.2}, {0.15, 0.8}, {0.85, 0.8}};
    guides(g, ends, 4);
}

void d12(t_jgraphics *g, double w, double h, const t_jgraphics_tester *) {
    unit(g, w, h);
    jgraphics_set_line_width(g, 0.16);
    const t_jgraphics_line_join joins[] = {JGRAPHICS_LINE_JOIN_MITER, JGRAPHICS_LINE_JOIN_BEVEL,
                                           JGRAPHICS_LINE_JOIN_ROUND};
    for (int i = 0; i < 3; ++i) {
        // 0.3, 0.58 and 0.86: one peak under the other.
        const double y = 0.3 + 0.28 * i;
        jgraphics_set_line_join(g, joins[i]);
        jgraphics_move_to(g, 0.3, y);
        // Steps relative to the current point, so the same two lines serve each row. The first row
        // goes from 0.3, 0.3 up to 0.5, 0.18 and down to 0.7, 0.3.
        jgraphics_rel_line_to(g, 0.2, -0.12);
        jgraphics_rel_line_to(g, 0.2, 0.12);
        jgraphics_stroke(g);
    }
}

void d13(t_jgraphics *g, double w, double h, const t_jgraphics_tester *) {
    unit(g, w, h);
    // On, off, on, off: a long dash, a gap, a short dash, a gap, repeating every 0.35. The lengths
    // are in the unit square and so grow with the box.
    double dashes[] = {0.2, 0.05, 0.05, 0.05};
    jgraphics_set_dash(g, dashes, 4, 0);
    line_and_curve(g);
    jgraphics_stroke(g);
}

void d14(t_jgraphics *g, double w, double h, const t_jgraphics_tester *) {
    unit(g, w, h);
    const double colours[][3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        jgraphics_set_source_rgba(g, colours[i][0], colours[i][1], colours[i][2], 1);
        jgraphics_move_to(g, 0.1, 0.2 + 0.2 * i);
        jgraphics_line_to(g, 0.9, 0.1 + 0.2 * i);
        // Each line is stroked before the next colour is set, since a stroke uses the source of
        // that moment for the whole path.
        jgraphics_stroke(g);
    }
}

// The five points are one path with one stroke, so thick arms that overlap are painted once.
// Drawings 15 and 16 differ only in width, which shows what the joins do as the arms grow
// together.
void zigzag(t_jgraphics *g, double w, double h, double width) {
    unit(g, w, h);
    jgraphics_set_line_width(g, width);
    jgraphics_move_to(g, 0.15, 0.3);
    jgraphics_line_to(g, 0.35, 0.7);
    jgraphics_line_to(g, 0.5, 0.3);
    jgraphics_line_to(g, 0.65, 0.7);
    jgraphics_line_to(g, 0.85, 0.3);
    jgraphics_stroke(g);
}

void d15(t_jgraphics *g, double w, double h, const t_jgraphics_tester *) { zigzag(g, w, h, 0.12); }
void d16(t_jgraphics *g, double w, double h, const t_jgraphics_tester *) { zigzag(g, w, h, 0.22); }

void d17(t_jgraphics *g, double w, double h, const t_jgraphics_tester *) {
    unit(g, w, h);
    jgraphics_set_source_rgba(g, 1, 1, 1, 1);
    // Fills everything the context may draw on, not just the unit square, and so hides a pattern
    // painted earlier.
    jgraphics_paint(g);
    jgraphics_set_source_rgba(g, 0, 0, 0, 1);
    jgraphics_set_line_width(g, 0.1);
    jgraphics_arc(g, 0.5, 0.5, 0.4, 0, 2 * kPi);
    jgraphics_stroke(g);
    jgraphics_set_source_rgba(g, 0.2, 0.2, 0.8, 1);
    jgraphics_arc(g, 0.5, 0.5, 0.06, 0, 2 * kPi);
    jgraphics_fill(g);
    // Hands for 4 o'clock and 42 minutes, as angles from the top: 120 and 252 degrees.
    const double hours = 2 * kPi * 4 / 12, minutes = 2 * kPi * 42 / 60;
    jgraphics_set_line_width(g, 0.05);
    jgraphics_set_line_cap(g, JGRAPHICS_LINE_CAP_ROUND);
    jgraphics_move_to(g, 0.5, 0.5);
    // Sine for x and minus cosine for y, because the angle is counted clockwise from twelve and y
    // grows downward. At 120 degrees the tip is at about 0.673, 0.6, where the 4 is on a clock.
    jgraphics_line_to(g, 0.5 + 0.2 * std::sin(hours), 0.5 - 0.2 * std::cos(hours));
    jgraphics_move_to(g, 0.5, 0.5);
    jgraphics_line_to(g, 0.5 + 0.32 * std::sin(minutes), 0.5 - 0.32 * std::cos(minutes));
    jgraphics_stroke(g);
}

void red_ground(t_jgraphics *g) {
    jgraphics_set_source_rgba(g, 1, 0, 0, 1);
    jgraphics_paint(g);
}

void outlined_green(t_jgraphics *g) {
    jgraphics_rectangle(g, 0.2, 0.2, 0.6, 0.6);
    fill_then_stroke(g, {0, 1, 0, 1}, {0, 0, 1, 1});
}

void d18(t_jgraphics *g, double w, double h, const t_jgraphics_tester *) {
    unit(g, w, h);
    red_ground(g);
    // The square is drawn opaque into a group, and the group is laid over the red once at half
    // strength. Halving each colour instead would let the green show through the inner half of the
    // blue outline.
    jgraphics_push_group(g);
    outlined_green(g);
    jgraphics_pop_group_to_source(g);
    jgraphics_paint_with_alpha(g, 0.5);
}

void d19(t_jgraphics *g, double w, double h, const t_jgraphics_tester *) {
    unit(g, w, h);
    red_ground(g);
    // Rounded up so that the image covers a box of fractional size: 100.5 needs 101 pixels.
    const int32_t iw = static_cast<int32_t>(std::ceil(w)), ih = static_cast<int32_t>(std::ceil(h));
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, iw, ih);
    t_jgraphics *off = jgraphics_create(s);
    // The image's context starts with a matrix of its own, so the scaling given to g has to be
    // repeated here.
    unit(off, w, h);
    outlined_green(off);
    jgraphics_destroy(off);
    t_jpattern *p = jgraphics_pattern_create_for_surface(s);
    // The image is of the box's size: back from the unit square for it.
    t_jmatrix m;
    // A pattern's matrix leads from drawing space to the image, hence a scale up and not down: in
    // a box 200 wide, x = 0.5 reads the image at 100.
    jgraphics_matrix_init_scale(&m, w, h);
    jgraphics_pattern_set_matrix(p, &m);
    jgraphics_set_source(g, p);
    jgraphics_paint_with_alpha(g, 0.5);
    jgraphics_pattern_destroy(p);
    jgraphics_surface_destroy(s);
}

void d20(t_jgraphics *g, double w, double h, const t_jgraphics_tester *) {
    // In pixels, without unit: a square of 100 in the top left corner and one in the bottom right.
    // In a 128 x 128 box the second starts at 28, so they overlap.
    jgraphics_rectangle(g, 0, 0, 100, 100);
    jgraphics_rectangle(g, w - 100, h - 100, 100, 100);
    jgraphics_set_source_rgba(g, 0.2, 0.8, 0, 1);
    jgraphics_fill(g);
}

void d21(t_jgraphics *g, double w, double h, const t_jgraphics_tester *) {
    t_jsurface *tile = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 16, 16);
    t_jgraphics *off = jgraphics_create(tile);
    jgraphics_set_source_rgba(off, 1, 1, 0.8, 1);
    jgraphics_paint(off);
    jgraphics_set_source_rgba(off, 0.2, 0.4, 0.9, 1);
    jgraphics_set_line_width(off, 2);
    // The diagonals run from corner to corner, so they meet those of the neighbouring tiles and
    // the repeated tile becomes an unbroken lattice.
    jgraphics_move_to(off, 0, 0);
    jgraphics_line_to(off, 16, 16);
    jgraphics_move_to(off, 16, 0);
    jgraphics_line_to(off, 0, 16);
    jgraphics_stroke(off);
    jgraphics_destroy(off);
    t_jpattern *p = jgraphics_pattern_create_for_surface(tile);
    // Without this the tile would be painted once, in the first 16 x 16 pixels, and the rest would
    // stay empty.
    jgraphics_pattern_set_extend(p, JGRAPHICS_EXTEND_REPEAT);
    // Drawn 1 pixel in from the edges, so that the outline, 2 wide and centred on the path, just
    // fits in the box.
    jgraphics_rectangle_rounded(g, 1, 1, w - 2, h - 2, 30, 30);
    jgraphics_set_source(g, p);
    jgraphics_fill_preserve(g);
    jgraphics_set_source_rgba(g, 0, 0, 0, 1);
    jgraphics_set_line_width(g, 2);
    jgraphics_stroke(g);
    jgraphics_pattern_destroy(p);
    jgraphics_surface_destroy(tile);
}

void d22(t_jgraphics *g, double w, double h, const t_jgraphics_tester *) {
    jgraphics_set_line_width(g, 1);
    const double lines[][4] = {{10, 10.5, w - 10, 10.5}, {10.5, 10, 10.5, h - 10}, {10, 10, w - 10, h - 10},
                               {w - 10, 10, 10, h - 10}};
    for (const auto &l : lines) {
        jgraphics_move_to(g, l[0], l[1]);
        jgraphics_line_to(g, l[2], l[3]);
    }
    jgraphics_stroke(g);
}

void d23(t_jgraphics *g, double, double, const t_jgraphics_tester *) {
    // A 64 x 64 image of colour ramps made pixel by pixel, stretched over 256 x 256.
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 64, 64);
    // Dividing by 63, the last index, makes each ramp run from 0 to 1 in full. The exclusive or of
    // two numbers below 64 is itself below 64, so blue keeps to that range too; it is 0 along the
    // diagonal.
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
            jgraphics_image_surface_set_pixel(s, x, y, t_jrgba{x / 63.0, y / 63.0, (x ^ y) / 63.0, 1});
    // Four times enlarged, whatever the size of the box.
    jgraphics_image_surface_draw(g, s, t_rect{0, 0, 64, 64}, t_rect{0, 0, 256, 256});
    jgraphics_surface_destroy(s);
}

// The caller owns the font and destroys it.
t_jfont *arial(double size) {
    return jfont_create("Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, size);
}

void d24(t_jgraphics *g, double w, double h, const t_jgraphics_tester *) {
    t_jfont *font = arial(14);
    t_jtextlayout *layout = jtextlayout_withbgcolor(g, nullptr);
    // 10 pixels in on each side: 108 x 108 in a box of 128 x 128.
    const t_rect r{10, 10, w - 20, h - 20};
    jtextlayout_set(layout, "testing the textlayout stuff", font, r.x, r.y, r.width, r.height,
                    JGRAPHICS_TEXT_JUSTIFICATION_LEFT, static_cast<t_jgraphics_textlayout_flags>(0));
    const t_jrgba black{0, 0, 0, 1};
    jtextlayout_settextcolor(layout, &black);
    jtextlayout_draw(layout, g);
    jgraphics_set_line_width(g, 1);
    // Outlines the very rectangle given to the layout, so that one can see where the text is
    // placed and wrapped.
    jgraphics_rectangle(g, r.x, r.y, r.width, r.height);
    jgraphics_stroke(g);
    // The layout was given the font, so it goes before the font does.
    jtextlayout_destroy(layout);
    jfont_destroy(font);
}

void d25(t_jgraphics *g, double w, double h, const t_jgraphics_tester *) {
    // Bands of grey filled whole-pixel fast into one image, then a second image of the first
    // drawn back in halves, and that drawn over the box.
    const int32_t iw = static_cast<int32_t>(std::ceil(w)), ih = static_cast<int32_t>(std::ceil(h));
    t_jsurface *bands = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, iw, ih);
    t_jgraphics *off = jgraphics_create(bands);
    for (int i = 0; i < 8; ++i) {
        // Dividing by 7 and not 8 makes the last of the eight bands pure white.
        const double grey = i / 7.0;
        jgraphics_set_source_rgba(off, grey, grey, grey, 1);
        // Each band is a pixel taller than its share, so that rounding leaves no gap; the next one
        // covers the excess. In an image 100 high they start at 0, 12.5, 25 and so on, each 13.5
        // tall.
        jgraphics_rectangle_fill_fast(off, 0, ih * i / 8.0, iw, ih / 8.0 + 1);
    }
    jgraphics_destroy(off);
    t_jsurface *halves = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, iw, ih);
    off = jgraphics_create(halves);
    jgraphics_set_source_rgba(off, 0.5, 0.5, 0.5, 1);
    jgraphics_rectangle_fill_fast(off, 0, 0, iw / 2.0, ih);
    // The whole image of bands is squeezed into the right half, beside the plain grey.
    jgraphics_image_surface_draw(off, bands, t_rect{0, 0, double(iw), double(ih)},
                                 t_rect{iw / 2.0, 0, iw / 2.0, double(ih)});
    jgraphics_destroy(off);
    // The image was rounded up to whole pixels; here it is fitted back to the box's exact size.
    jgraphics_image_surface_draw(g, halves, t_rect{0, 0, double(iw), double(ih)}, t_rect{0, 0, w, h});
    jgraphics_surface_destroy(halves);
    jgraphics_surface_destroy(bands);
}

void d26(t_jgraphics *g, double, double h, const t_jgraphics_tester *) {
    jgraphics_select_font_face(g, "Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL);
    jgraphics_set_font_size(g, 96);
    jgraphics_set_source_rgba(g, 0.7, 0.7, 0.7, 1);
    // The point is the left end of the baseline, not a corner of the letter.
    jgraphics_move_to(g, 20, h - 20);
    jgraphics_show_text(g, "f");
}

void d27(t_jgraphics *g, double w, double h, const t_jgraphics_tester *) {
    jgraphics_rectangle_rounded(g, 50, 50, w - 100, h - 100, 40, 40);
    jgraphics_set_line_width(g, 50);
    jgraphics_stroke(g);
}

void d28(t_jgraphics *g, double w, double h, const t_jgraphics_tester *) {
    t_jfont *font = arial(36);
    double tw = 0, th = 0;
    // The measured height places the lines: with a height of 40 the first would start at 4 and the
    // second at 44, just touching.
    jfont_text_measure(font, "herding cats", &tw, &th);
    const t_jrgba black{0, 0, 0, 1};
    for (int i = 0; i < 2; ++i) {
        t_jtextlayout *layout = jtextlayout_withbgcolor(g, nullptr);
        // No wrapping: in a narrow box the words stay on one line, as the height measured for a
        // single line requires.
        jtextlayout_set(layout, "herding cats", font, 4, 4 + i * th, w - 8, th,
                        JGRAPHICS_TEXT_JUSTIFICATION_LEFT, JGRAPHICS_TEXTLAYOUT_NOWRAP);
        jtextlayout_settextcolor(layout, &black);
        jtextlayout_draw(layout, g);
        jtextlayout_destroy(layout);
    }
    jfont_destroy(font);
}

void d29(t_jgraphics *g, double w, double h, const t_jgraphics_tester *) {
    unit(g, w, h);
    jgraphics_set_source_rgba(g, 1, 0, 0, 1);
    jgraphics_oval(g, 0.1, 0.25, 0.8, 0.5);
    jgraphics_stroke(g);
    jgraphics_set_source_rgba(g, 0, 0.6, 0, 1);
    jgraphics_set_line_width(g, 0.02);
    // The same rectangle as for the oval, with a line half as wide. Where the two shapes agree the
    // green lies in the middle of the red; where they differ it strays from it.
    jgraphics_ellipse(g, 0.1, 0.25, 0.8, 0.5);
    jgraphics_stroke(g);
}

// The position is the number the "int" message sends, so the order must not change.
const t_tester_drawing kDrawings[kTesterDrawings] = {d0,  d1,  d2,  d3,  d4,  d5,  d6,  d7,  nothing, nothing,
                                                     d10, d11, d12, d13, d14, d15, d16, d17, d18,     d19,
                                                     d20, d21, d22, d23, d24, d25, d26, d27, d28,     d29};

}  // namespace

t_tester_drawing tester_drawing(int index) {
    // Null means no drawing, which paint skips.
    return index >= 0 && index < kTesterDrawings ? kDrawings[index] : nullptr;
}

void tester_draw_image(t_jgraphics *g, double w, double h, const t_jgraphics_tester *x) {
    // The drawing is chosen apart from the image, so it must cope with none being loaded.
    if (!x->image) return;
    // Held as doubles, so that 1 / iw below is a fraction and not a whole-number division.
    const double iw = jgraphics_image_surface_get_width(x->image), ih = jgraphics_image_surface_get_height(x->image);
    jgraphics_scale(g, w, h);
    // Together the two scales fit the image to the box: a 64-pixel image in a box 256 wide is
    // enlarged 256 / 64 = 4 times. The image can then be drawn at its own size.
    jgraphics_scale(g, 1 / iw, 1 / ih);
    jgraphics_image_surface_draw(g, x->image, t_rect{0, 0, iw, ih}, t_rect{0, 0, iw, ih});
}

// The size is not used: the picture is rendered in its own units under whatever matrix paint has
// set.
void tester_draw_picture(t_jgraphics *g, double, double, const t_jgraphics_tester *x) {
    if (x->picture) jsvg_render(x->picture, g);
}

t_jsurface *tester_cursor_surface() {
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 32, 32);
    t_jgraphics *g = jgraphics_create(s);
    // Radius 15 and half of the 1-pixel outline reach 15.5 from the centre, which stays inside the
    // 32 x 32 image.
    jgraphics_arc(g, 16, 16, 15, 0, 2 * kPi);
    jgraphics_set_source_rgba(g, 0.8, 0.1, 0.1, 0.5);
    jgraphics_fill_preserve(g);
    jgraphics_set_source_rgba(g, 0, 0, 0, 1);
    jgraphics_set_line_width(g, 1);
    jgraphics_stroke(g);
    // The context is finished with here; the surface goes on to the caller.
    jgraphics_destroy(g);
    return s;
}

}  // namespace rux
