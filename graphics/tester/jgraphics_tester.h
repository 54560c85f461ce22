// "jgraphics_tester": a box that exercises the drawing interface. It holds a transform, a
// pattern with its own matrix, gradient colour stops and one of thirty fixed drawings (or a
// loaded image or picture), and paints them into itself.
#pragma once

#include <vector>

#include "rux_jbox.h"
#include "rux_jgraphics.h"
#include "rux_jsvg.h"

namespace rux {

struct t_jgraphics_tester;

// A drawing: the context, the size to draw at, and the tester that paints it.
using t_tester_drawing = void (*)(t_jgraphics *g, double width, double height, const t_jgraphics_tester *x);

struct t_tester_stop {
    double offset, red, green, blue, alpha;
};

struct t_jgraphics_tester {
    t_jbox box;
    long cursor;               // the cursor "mouseenter" shows: a standard one, -2 a drawn one
    t_tester_drawing drawing;  // null: none
    double param[4];
    t_jmatrix transform;
    t_jpattern *pattern;       // painted over the box first; one reference held
    t_jmatrix patternmatrix;
    char radial;               // the gradient's kind
    double x1, y1, r1, x2, y2, r2;
    std::vector<t_tester_stop> *stops;
    t_jsurface *image;         // loaded by "read"
    t_jsvg *picture;           // loaded by "read"
    long autoscale;            // draw in the unit square, scaled to the box
};

constexpr int kTesterDrawings = 30;

// The thirty drawings (some draw nothing), and the drawings of a loaded image and picture.
t_tester_drawing tester_drawing(int index);
void tester_draw_image(t_jgraphics *g, double width, double height, const t_jgraphics_tester *x);
void tester_draw_picture(t_jgraphics *g, double width, double height, const t_jgraphics_tester *x);

// The 32 x 32 cursor of index -2: a translucent red disk outlined in black (the caller destroys it).
t_jsurface *tester_cursor_surface();

// Registers "jgraphics_tester" in "box"; a second call does nothing.
void jgraphics_tester_initclass();

}  // namespace rux
