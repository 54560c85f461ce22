// Shapes added to the current path: arcs, rectangles, rounded rectangles and ellipses.
#include <cmath>
#include <utility>

#include "graphics/jgraphics/jgraphics_internal.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kHalfPi = 1.5707963267948966;
// Spans beyond this many turns only repeat the circle; an arc is stepped in small increments,
// so they are cut down (keeping whether the count of turns is odd).
constexpr double kMaxTurns = 1024;
// Arcs are flattened into chords that stay within this distance of the curve, in device pixels,
// whatever the radius and the zoom.
constexpr double kArcTolerance = 0.1;
// The toolkit's own step, which small arcs keep.
constexpr double kToolkitArcStep = 0.05;
// Huge radii would ask for more chords than any picture can show.
constexpr double kMaxArcStepsPerTurn = 8192;
constexpr double kMaxArcSteps = 131072;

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

// The largest factor by which a transform stretches a length (its largest singular value).
double max_stretch(const juce::AffineTransform &t) {
    const double a = t.mat00, b = t.mat01, c = t.mat10, d = t.mat11;
    const double sum = a * a + b * b + c * c + d * d;
    const double det = a * d - b * c;
    const double root = std::sqrt(std::fmax(0.0, sum * sum - 4 * det * det));
    return std::sqrt((sum + root) / 2);
}

// The angle step of an arc of this radius (in device pixels): the toolkit's fixed step, made finer
// where that would leave the chords further than the flattening tolerance from the curve. The
// step is also made coarser where a span would need more chords than any picture can show.
double arc_step(double device_radius, double span) {
    double step = kToolkitArcStep;
    if (device_radius > kArcTolerance) step = std::fmin(step, 2 * std::acos(1 - kArcTolerance / device_radius));
    const double turns = std::ceil(std::fabs(span) / kTwoPi);
    const double most = std::fmin(kMaxArcStepsPerTurn * turns, kMaxArcSteps);
    if (std::fabs(span) / step > most) step = std::fabs(span) / most;
    return step;
}

// Adds chords of the ellipse centred on (xc, yc) from toolkit angle a1 to a2 (0 at the top,
// clockwise) to a path, each point mapped through the transform. With join the first point is
// reached by a line from the path's current point, otherwise it starts a new sub-path.
void add_chords(juce::Path &p, double xc, double yc, double rx, double ry, double a1, double a2, double step,
                const juce::AffineTransform &t, bool join) {
    const bool identity = t.isIdentity();
    auto point = [&](double angle) {
        float px = static_cast<float>(xc + rx * std::sin(angle));
        float py = static_cast<float>(yc - ry * std::cos(angle));
        if (!identity) t.transformPoint(px, py);
        return juce::Point<float>(px, py);
    };
    const double direction = a2 >= a1 ? 1 : -1;
    long i = 0;
    if (!join) {
        p.startNewSubPath(point(a1));
        i = 1;
    }
    for (;; ++i) {
        const double angle = a1 + direction * step * static_cast<double>(i);
        if (direction * (a2 - angle) <= 0) break;
        p.lineTo(point(angle));
    }
    p.lineTo(point(a2));
}

// Whether every point of the ellipse centred on (xc, yc), in single precision and mapped through
// the transform, is a finite number: the corners of its bounding box are the farthest points from
// zero. An ellipse too large for that would be a path of points at infinity, which nothing can
// fill, stroke or hit, so it is not added at all, as an ellipse of infinite radius is not.
bool representable(double xc, double yc, double rx, double ry, const juce::AffineTransform &t) {
    for (const double x : {xc - rx, xc + rx})
        for (const double y : {yc - ry, yc + ry}) {
            float px = static_cast<float>(x), py = static_cast<float>(y);
            t.transformPoint(px, py);
            if (!std::isfinite(px) || !std::isfinite(py)) return false;
        }
    return true;
}

// The step for an ellipse of these radii in user space drawn through the context's transforms.
double ellipse_step(const t_jgraphics *g, double rx, double ry, double span) {
    const t_jgraphics_state *st = g->state.get();
    return arc_step(std::fmax(rx, ry) * max_stretch(st->user.followedBy(st->device)), span);
}

// A circular or elliptical arc of the current path, joined to the current point when the path
// has one.
void add_arc(t_jgraphics *g, double xc, double yc, double rx, double ry, double a1, double a2, bool negative) {
    if (!std::isfinite(xc) || !std::isfinite(yc) || !std::isfinite(rx) || !std::isfinite(ry) ||
        !std::isfinite(a1) || !std::isfinite(a2))
        return;
    if (!(rx > 0 && ry > 0) || !representable(xc, yc, rx, ry, g->state->user)) return;
    normalise(a1, a2, negative);
    a1 += kHalfPi;
    a2 += kHalfPi;
    limit(a1, a2);
    const bool join = rux::graphics::path_has_point(g->path);
    if (join) rux::graphics::path_continue(g);
    add_chords(g->path, xc, yc, rx, ry, a1, a2, ellipse_step(g, rx, ry, a2 - a1), g->state->user, join);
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

// Shapes are built in user space and appended through the user transform. Each is one closed
// sub-path.
void append_user(t_jgraphics *g, juce::Path &shape) {
    if (!g->state->user.isIdentity()) shape.applyTransform(g->state->user);
    g->path.addPath(shape);
    g->path_closed = true;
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

// The rectangle starts at its top-left corner (the current point after it) and runs clockwise
// on the screen whatever the signs of width and height.
RUX_API void jgraphics_rectangle(t_jgraphics *g, double x, double y, double width, double height) {
    float x1 = static_cast<float>(x), y1 = static_cast<float>(y);
    float x2 = static_cast<float>(x + width), y2 = static_cast<float>(y + height);
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    juce::Path p;
    p.startNewSubPath(x1, y1);
    p.lineTo(x2, y1);
    p.lineTo(x2, y2);
    p.lineTo(x1, y2);
    p.closeSubPath();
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
    const double rx = width / 2, ry = height / 2;
    if (!(rx > 0 && ry > 0) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) ||
        !std::isfinite(height) || !representable(x + rx, y + ry, rx, ry, g->state->user))
        return;
    juce::Path p;
    add_chords(p, x + rx, y + ry, rx, ry, 0, kTwoPi, ellipse_step(g, rx, ry, kTwoPi), juce::AffineTransform(), false);
    p.closeSubPath();
    append_user(g, p);
}

}  // extern "C"
