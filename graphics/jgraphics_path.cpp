// The current path of a context: points, lines and curves added through the user transform,
// copies handed to callers, closing and rounding corners.
#include "graphics/jgraphics_internal.h"

namespace {

// Points enter the path already transformed, so changing the user transform later does not move
// what was added before.
juce::Point<float> to_canvas(t_jgraphics *g, double x, double y) {
    float px = static_cast<float>(x), py = static_cast<float>(y);
    g->state->user.transformPoint(px, py);
    return {px, py};
}

}  // namespace

extern "C" {

RUX_API void jgraphics_new_path(t_jgraphics *g) { g->path.clear(); }

// The caller owns the copy and gives it back with jgraphics_path_destroy. Later drawing in the
// context does not alter it.
RUX_API t_jpath *jgraphics_copy_path(t_jgraphics *g) {
    auto *p = new t_jpath;
    p->path = g->path;
    return p;
}

RUX_API void jgraphics_path_destroy(t_jpath *path) { delete path; }

RUX_API void jgraphics_append_path(t_jgraphics *g, t_jpath *path) {
    if (!path) return;
    // The transform works on a copy, so the caller's path can be appended again under another
    // transform.
    juce::Path p(path->path);
    p.applyTransform(g->state->user);
    g->path.addPath(p);
}

RUX_API void jgraphics_close_path(t_jgraphics *g) { g->path.closeSubPath(); }

RUX_API void jgraphics_path_roundcorners(t_jgraphics *g, double cornerRadius) {
    // The radius is applied to the stored points and is not scaled by the user transform. At 0.01
    // or less the path stays as it is.
    if (cornerRadius > 0.01) g->path = g->path.createPathWithRoundedCorners(static_cast<float>(cornerRadius));
}

// The inverse of to_canvas, so user_inverse must always match user. With an empty path the
// position is the canvas origin: after a translation by (10, 0) it reads as (-10, 0). Either
// output may be null.
RUX_API void jgraphics_get_current_point(t_jgraphics *g, double *x, double *y) {
    juce::Point<float> p = g->path.getCurrentPosition();
    g->state->user_inverse.transformPoint(p.x, p.y);
    if (x) *x = p.x;
    if (y) *y = p.y;
}

RUX_API void jgraphics_move_to(t_jgraphics *g, double x, double y) { g->path.startNewSubPath(to_canvas(g, x, y)); }

RUX_API void jgraphics_rel_move_to(t_jgraphics *g, double dx, double dy) {
    double x = 0, y = 0;
    jgraphics_get_current_point(g, &x, &y);
    jgraphics_move_to(g, x + dx, y + dy);
}

RUX_API void jgraphics_line_to(t_jgraphics *g, double x, double y) { g->path.lineTo(to_canvas(g, x, y)); }

// The offset is added in user space. With a user scale of 2 and the path ending at canvas (20,
// 20), the current point is (10, 10); an offset of (5, 0) gives (15, 10), stored as (30, 20).
RUX_API void jgraphics_rel_line_to(t_jgraphics *g, double dx, double dy) {
    double x = 0, y = 0;
    jgraphics_get_current_point(g, &x, &y);
    jgraphics_line_to(g, x + dx, y + dy);
}

RUX_API void jgraphics_curve_to(t_jgraphics *g, double x1, double y1, double x2, double y2, double x3, double y3) {
    g->path.cubicTo(to_canvas(g, x1, y1), to_canvas(g, x2, y2), to_canvas(g, x3, y3));
}

// All three offsets count from the point where the curve starts, not from one another.
RUX_API void jgraphics_rel_curve_to(t_jgraphics *g, double dx1, double dy1, double dx2, double dy2, double dx3,
                                    double dy3) {
    double x = 0, y = 0;
    jgraphics_get_current_point(g, &x, &y);
    jgraphics_curve_to(g, x + dx1, y + dy1, x + dx2, y + dy2, x + dx3, y + dy3);
}

}  // extern "C"
