// The pen and the shapes of the pen-and-rectangle calls, drawn through the state's context.
#include <cmath>

#include "graphics/adapters/qd.h"

using rux::t_qd;

namespace {

// No check is made on the pointer: callers must pass the t_qd they were given, never null, as each
// function dereferences it at once.
t_qd *qd_of(void *x) { return static_cast<t_qd *>(x); }

// Taken in double, so a rectangle from -32768 to 32767 measures 65535. A rectangle whose right
// lies left of its left gives a negative width.
double width_of(const Rect *r) { return double(r->right) - double(r->left); }
double height_of(const Rect *r) { return double(r->bottom) - double(r->top); }

// Degrees clockwise from twelve o'clock as the drawing interface's angles (0 along +x).
void arc_angles(double start, double arc, double &a1, double &a2) {
    // kTwelve is three quarters of a turn, which is twelve o'clock when angles grow clockwise from
    // +x. A start of 90 with an arc of 90 gives 2π to 5π/2, from three o'clock to six o'clock.
    constexpr double kPerDegree = 0.017453292519943295, kTwelve = 4.71238898038469;
    a1 = start * kPerDegree + kTwelve;
    a2 = a1 + arc * kPerDegree;
}

// Closes the open shape of the kind (1 polygon, 2 region) into a path of its own.
t_jpath *close_shape(t_qd *x, int16_t kind) {
    // Closing with the wrong kind returns null and leaves the open shape collecting, so a region
    // is not ended by qd_ClosePoly.
    if (x->openshape != kind) return nullptr;
    jgraphics_close_path(x->context);
    // The caller gets a copy of the path and releases it with qd_KillPoly or qd_DisposeRgn.
    t_jpath *p = jgraphics_copy_path(x->context);
    x->openshape = 0;
    x->reservedword = 0;
    return p;
}

// One shape can be open at a time: a second open is ignored and the first keeps its kind and its
// points. The new path starts empty, without the pen's location in it.
void open_shape(t_qd *x, int16_t kind) {
    if (x->openshape != 0) return;
    x->openshape = kind;
    jgraphics_new_path(x->context);
}

// A rounded rectangle inside the rectangle by half the pen on every side.
void rounded_inside(t_qd *q, const Rect *r, double ovalwidth, double ovalheight) {
    // A stroke spreads half its width to each side of the path, so the inset keeps its outer edge
    // on the rectangle. With a pen of 2 and sides at 0 and 10 the path runs from 1 to 9 and the
    // ink covers 0 to 2 and 8 to 10.
    const double o = q->penwidth * 0.5;
    jgraphics_rectangle_rounded(q->context, r->left + o, r->top + o, width_of(r) - 2 * o, height_of(r) - 2 * o,
                                ovalwidth, ovalheight);
}

// The path is cleared first so that only p is drawn, and again afterwards so that p does not leak
// into the next shape.
void draw_path(t_qd *x, t_jpath *p, bool fill) {
    jgraphics_new_path(x->context);
    jgraphics_append_path(x->context, p);
    if (fill) jgraphics_fill(x->context);
    else jgraphics_stroke(x->context);
    jgraphics_new_path(x->context);
}

}  // namespace

extern "C" {

// The pen moves in both states, but the context hears of it only while a shape is open.
void qd_MoveTo(void *qd, double x, double y) {
    t_qd *q = qd_of(qd);
    if (q->openshape) jgraphics_move_to(q->context, x, y);
    q->penx = x;
    q->peny = y;
}

void qd_Move(void *qd, double dx, double dy) { qd_MoveTo(qd, qd_of(qd)->penx + dx, qd_of(qd)->peny + dy); }

void qd_LineTo(void *qd, double x, double y) {
    t_qd *q = qd_of(qd);
    // With a shape open the line extends the current contour and nothing is drawn. Otherwise it is
    // stroked at once from the pen's old location, which is why the pen is updated last.
    if (q->openshape) jgraphics_line_to(q->context, x, y);
    else qd_LineSegment(qd, q->penx, q->peny, x, y);
    q->penx = x;
    q->peny = y;
}

void qd_Line(void *qd, double dx, double dy) { qd_LineTo(qd, qd_of(qd)->penx + dx, qd_of(qd)->peny + dy); }

void qd_LineSegment(void *qd, double x1, double y1, double x2, double y2) {
    t_qd *q = qd_of(qd);
    t_jgraphics *g = q->context;
    // In an open shape the segment is recorded as given, without the half-pen shift or a stroke.
    // The pen stays where it was in either case.
    if (q->openshape) {
        jgraphics_move_to(g, x1, y1);
        jgraphics_line_to(g, x2, y2);
        return;
    }
    // The pen hangs below and to the right of its location: the line runs through the middle
    // of the pixels it covers.
    const double o = q->penwidth * 0.5;
    jgraphics_new_path(g);
    // With a pen of 1, a line from (0, 0) to (10, 0) is stroked from (0.5, 0.5) to (10.5, 0.5).
    jgraphics_move_to(g, x1 + o, y1 + o);
    jgraphics_line_to(g, x2 + o, y2 + o);
    jgraphics_set_line_width(g, q->penwidth);
    // Square caps extend a horizontal or vertical line by half the pen at each end, so the line
    // above covers x 0 to 11 and its end pixels are full. Slanted lines get round caps, which look
    // the same at every angle.
    jgraphics_set_line_cap(g, x1 == x2 || y1 == y2 ? JGRAPHICS_LINE_CAP_SQUARE : JGRAPHICS_LINE_CAP_ROUND);
    jgraphics_stroke(g);
    jgraphics_new_path(g);
}

void qd_EraseRect(void *qd, const Rect *r) {
    t_qd *q = qd_of(qd);
    const t_jrgba &b = q->backcolor;
    jgraphics_set_source_rgba(q->context, b.red, b.green, b.blue, b.alpha);
    jgraphics_rectangle_fill_fast(q->context, r->left, r->top, width_of(r), height_of(r));
    // The context holds one source colour, so the foreground is put back here; without this the
    // next shape would be drawn in the background colour.
    qd_SetForeJColor(qd, &q->forecolor);
}

void qd_PaintRect(void *qd, const Rect *r) {
    jgraphics_rectangle_fill_fast(qd_of(qd)->context, r->left, r->top, width_of(r), height_of(r));
}

void qd_PaintTRect(void *qd, const t_rect *r) {
    jgraphics_rectangle_fill_fast(qd_of(qd)->context, r->x, r->y, r->width, r->height);
}

void qd_FrameRect(void *qd, const Rect *r) {
    t_qd *q = qd_of(qd);
    jgraphics_rectangle_draw_fast(q->context, r->left, r->top, width_of(r), height_of(r), q->penwidth);
}

void qd_PaintOval(void *qd, const Rect *r) {
    t_jgraphics *g = qd_of(qd)->context;
    jgraphics_ellipse(g, r->left, r->top, width_of(r), height_of(r));
    jgraphics_fill(g);
    jgraphics_new_path(g);
}

void qd_FrameOval(void *qd, const Rect *r) {
    t_qd *q = qd_of(qd);
    // The ellipse is inset like the path in rounded_inside, so the frame stays within the
    // rectangle that qd_PaintOval fills.
    const double o = q->penwidth * 0.5;
    jgraphics_ellipse(q->context, r->left + o, r->top + o, width_of(r) - 2 * o, height_of(r) - 2 * o);
    jgraphics_set_line_width(q->context, q->penwidth);
    jgraphics_stroke(q->context);
    jgraphics_new_path(q->context);
}

void qd_PaintArc(void *qd, const Rect *r, double startangle, double arcangle) {
    t_jgraphics *g = qd_of(qd)->context;
    double a1, a2;
    arc_angles(startangle, arcangle, a1, a2);
    const double cx = r->left + width_of(r) * 0.5, cy = r->top + height_of(r) * 0.5;
    jgraphics_ovalarc(g, cx, cy, width_of(r) * 0.5, height_of(r) * 0.5, a1, a2);
    // The line to the centre and the closing edge turn the arc into a wedge. qd_FrameArc leaves
    // both out and strokes the curve alone.
    jgraphics_line_to(g, cx, cy);
    jgraphics_close_path(g);
    jgraphics_fill(g);
    jgraphics_new_path(g);
}

void qd_FrameArc(void *qd, const Rect *r, double startangle, double arcangle) {
    t_qd *q = qd_of(qd);
    double a1, a2;
    arc_angles(startangle, arcangle, a1, a2);
    const double o = q->penwidth * 0.5;
    // The centre stays and both radii lose half the pen: in a rectangle 20 wide with a pen of 2
    // the radius is 9, and the stroke spans 8 to 10.
    jgraphics_ovalarc(q->context, r->left + width_of(r) * 0.5, r->top + height_of(r) * 0.5, width_of(r) * 0.5 - o,
                      height_of(r) * 0.5 - o, a1, a2);
    jgraphics_set_line_width(q->context, q->penwidth);
    jgraphics_stroke(q->context);
    jgraphics_new_path(q->context);
}

void qd_PaintRoundRect(void *qd, const Rect *r, double ovalwidth, double ovalheight) {
    t_qd *q = qd_of(qd);
    rounded_inside(q, r, ovalwidth, ovalheight);
    // The fill must keep the path, since the stroke then follows the same outline.
    jgraphics_fill_preserve(q->context);
    jgraphics_stroke(q->context);
    jgraphics_new_path(q->context);
}

void qd_FrameRoundRect(void *qd, const Rect *r, double ovalwidth, double ovalheight) {
    t_qd *q = qd_of(qd);
    rounded_inside(q, r, ovalwidth, ovalheight);
    jgraphics_set_line_width(q->context, q->penwidth);
    jgraphics_stroke(q->context);
    jgraphics_new_path(q->context);
}

void qd_OpenPoly(void *qd) { open_shape(qd_of(qd), 1); }
void qd_OpenRgn(void *qd) { open_shape(qd_of(qd), 2); }
t_jpath *qd_ClosePoly(void *qd) { return close_shape(qd_of(qd), 1); }
t_jpath *qd_CloseRgn(void *qd) { return close_shape(qd_of(qd), 2); }

// A polygon and a region are both paths here: each pair of names is one function.
void qd_KillPoly(t_jpath *p) { jgraphics_path_destroy(p); }
void qd_PaintPoly(void *qd, t_jpath *p) { draw_path(qd_of(qd), p, true); }
void qd_FramePoly(void *qd, t_jpath *p) { draw_path(qd_of(qd), p, false); }
// An alias needs its target defined in this same file under exactly the quoted symbol name, which
// extern "C" provides. Renaming a target means changing the string too.
void qd_DisposeRgn(t_jpath *p) __attribute__((alias("qd_KillPoly")));
void qd_PaintRgn(void *qd, t_jpath *p) __attribute__((alias("qd_PaintPoly")));
void qd_FrameRgn(void *qd, t_jpath *p) __attribute__((alias("qd_FramePoly")));

}  // extern "C"
