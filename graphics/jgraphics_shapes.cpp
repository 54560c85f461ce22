// Shapes added to the current path: arcs, rectangles, rounded rectangles and ellipses.
#include <cmath>

#include "graphics/jgraphics_internal.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kHalfPi = 1.5707963267948966;
// Spans beyond this many turns only repeat the circle; the toolkit steps an arc in small
// increments, so they are cut down (keeping whether the count of turns is odd).
constexpr double kMaxTurns = 1024;

// Brings angle 2 to the arc's side of angle 1: at most one turn past it for a clockwise arc, at
// most one turn before it for a counter-clockwise one.
void normalise(double a1, double &a2, bool negative) {
    const double gap = negative ? a2 - a1 : a1 - a2;
    if (gap <= 0) return;
    if (gap < kTwoPi * 64) {
        if (negative)
            while (a2 > a1) a2 -= kTwoPi;
        else
            while (a2 < a1) a2 += kTwoPi;
        return;
    }
    const double turns = std::ceil(gap / kTwoPi);
    a2 += negative ? -turns * kTwoPi : turns * kTwoPi;
}

// Keeps the angles small enough for single precision and the span short enough to step.
void limit(double &a1, double &a2) {
    if (std::fabs(a1) > 2 * kTwoPi) {
        const double shift = a1 - std::fmod(a1, kTwoPi);
        a1 -= shift;
        a2 -= shift;
    }
    double span = a2 - a1;
    if (std::fabs(span) > kTwoPi * kMaxTurns) {
        const double turns = std::floor(std::fabs(span) / kTwoPi);
        const double rest = std::fabs(span) - turns * kTwoPi;
        const double kept = (std::fmod(turns, 2.0) == 0 ? 2 : 1) * kTwoPi + rest;
        a2 = a1 + (span < 0 ? -kept : kept);
    }
}

void add_arc(t_jgraphics *g, double xc, double yc, double rx, double ry, double a1, double a2, bool negative) {
    if (!std::isfinite(xc) || !std::isfinite(yc) || !std::isfinite(rx) || !std::isfinite(ry) ||
        !std::isfinite(a1) || !std::isfinite(a2))
        return;
    normalise(a1, a2, negative);
    a1 += kHalfPi;
    a2 += kHalfPi;
    limit(a1, a2);
    const bool empty = g->path.isEmpty();
    t_jgraphics_state *st = g->state.get();
    const bool transformed = !st->user.isIdentity();
    if (transformed) g->path.applyTransform(st->user_inverse);
    g->path.addArc(static_cast<float>(xc - rx), static_cast<float>(yc - ry), static_cast<float>(2 * rx),
                   static_cast<float>(2 * ry), static_cast<float>(a1), static_cast<float>(a2), empty);
    if (transformed) g->path.applyTransform(st->user);
}

// A clockwise quarter of the ellipse centred on (cx, cy) from the toolkit angle a (0 at the top),
// as one cubic curve: the corner looks the same as the toolkit's arc, in far fewer segments.
void quarter(juce::Path &p, double cx, double cy, double rx, double ry, double a) {
    constexpr double k = 0.5522847498307936;
    auto px = [&](double t) { return cx + rx * std::sin(t); };
    auto py = [&](double t) { return cy - ry * std::cos(t); };
    const double b = a + kHalfPi;
    auto f = [](double v) { return static_cast<float>(v); };
    p.lineTo(f(px(a)), f(py(a)));
    p.cubicTo(f(px(a) + k * rx * std::cos(a)), f(py(a) + k * ry * std::sin(a)), f(px(b) - k * rx * std::cos(b)),
              f(py(b) - k * ry * std::sin(b)), f(px(b)), f(py(b)));
}

// Shapes are built in user space and appended through the user transform.
void append_user(t_jgraphics *g, juce::Path &shape) {
    if (!g->state->user.isIdentity()) shape.applyTransform(g->state->user);
    g->path.addPath(shape);
}

}  // namespace

extern "C" {

RUX_API void jgraphics_arc(t_jgraphics *g, double xc, double yc, double radius, double angle1, double angle2) {
    add_arc(g, xc, yc, radius, radius, angle1, angle2, false);
}

RUX_API void jgraphics_arc_negative(t_jgraphics *g, double xc, double yc, double radius, double angle1,
                                    double angle2) {
    add_arc(g, xc, yc, radius, radius, angle1, angle2, true);
}

RUX_API void jgraphics_ovalarc(t_jgraphics *g, double xc, double yc, double radiusx, double radiusy, double angle1,
                               double angle2) {
    add_arc(g, xc, yc, radiusx, radiusy, angle1, angle2, false);
}

RUX_API void jgraphics_rectangle(t_jgraphics *g, double x, double y, double width, double height) {
    juce::Path p;
    p.addRectangle(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                   static_cast<float>(height));
    append_user(g, p);
}

RUX_API void jgraphics_rectangle_rounded(t_jgraphics *g, double x, double y, double w, double h, double ovalwidth,
                                         double ovalheight) {
    double ow = std::fmin(ovalwidth, w);
    if (ow < 0) ow = 0;
    double oh = std::fmin(ovalheight, h);
    if (oh < 0) oh = 0;
    const bool corners = ow > 0 && oh > 0;
    auto f = [](double v) { return static_cast<float>(v); };
    juce::Path p;
    p.startNewSubPath(f(x), f(y + oh / 2));
    const double rx = ow / 2, ry = oh / 2;
    if (corners) quarter(p, x + rx, y + ry, rx, ry, 3 * kHalfPi);
    if (w - ow > 0) p.lineTo(f(x + w - rx), f(y));
    if (corners) quarter(p, x + w - rx, y + ry, rx, ry, 0);
    if (h - oh > 0) p.lineTo(f(x + w), f(y + h - ry));
    if (corners) quarter(p, x + w - rx, y + h - ry, rx, ry, kHalfPi);
    if (w - ow > 0) p.lineTo(f(x + rx), f(y + h));
    if (corners) quarter(p, x + rx, y + h - ry, rx, ry, 2 * kHalfPi);
    p.closeSubPath();
    append_user(g, p);
}

RUX_API void jgraphics_ellipse(t_jgraphics *g, double x, double y, double width, double height) {
    juce::Path p;
    p.addEllipse(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width), static_cast<float>(height));
    append_user(g, p);
}

RUX_API void jgraphics_oval(t_jgraphics *g, double x, double y, double width, double height) {
    juce::Path p;
    p.addArc(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width), static_cast<float>(height), 0.0f,
             static_cast<float>(kTwoPi), true);
    p.closeSubPath();
    append_user(g, p);
}

}  // extern "C"
