// The current path of a context: points, lines and curves added through the user transform,
// copies handed to callers, closing and rounding corners.
#include "graphics/jgraphics/jgraphics_internal.h"

namespace {

// The stored path is in canvas space: each point is mapped by the user transform in force when it
// is added, so a later change of transform leaves earlier points where they are.
juce::Point<float> to_canvas(t_jgraphics *g, double x, double y) {
    float px = static_cast<float>(x), py = static_cast<float>(y);
    g->state->user.transformPoint(px, py);
    return {px, py};
}

// Whether the path ends with a move; if so, the path without it and the point it moves to.
bool without_last_move(const juce::Path &path, juce::Path &body, juce::Point<float> &moved_to) {
    using It = juce::Path::Iterator;
    It it(path);
    bool pending = false;  // a move not yet copied, the last element so far
    body.clear();
    body.setUsingNonZeroWinding(path.isUsingNonZeroWinding());
    while (it.next()) {
        // A held move is copied once another element follows, so only a trailing one is left out:
        // move A, line B, move C gives a body of A and B, with C in moved_to.
        if (pending) body.startNewSubPath(moved_to);
        pending = false;
        switch (it.elementType) {
            case It::startNewSubPath:
                pending = true;
                moved_to = {it.x1, it.y1};
                break;
            case It::lineTo: body.lineTo(it.x1, it.y1); break;
            case It::quadraticTo: body.quadraticTo(it.x1, it.y1, it.x2, it.y2); break;
            case It::cubicTo: body.cubicTo(it.x1, it.y1, it.x2, it.y2, it.x3, it.y3); break;
            case It::closePath: body.closeSubPath(); break;
        }
    }
    // An earlier move also writes moved_to, so it is the trailing point only when this is true.
    return pending;
}

}  // namespace

namespace rux::graphics {

// Called before a segment is added: after a close, the segment needs a sub-path of its own, begun
// at the current position. Clearing the flag keeps the next segment from adding another move.
void path_continue(t_jgraphics *g) {
    if (!g->path_closed) return;
    g->path.startNewSubPath(g->path.getCurrentPosition());
    g->path_closed = false;
}

void path_clear(t_jgraphics *g) {
    g->path.clear();
    g->path_closed = false;
}

// Any element counts, even a lone move.
bool path_has_point(const juce::Path &p) {
    juce::Path::Iterator it(p);
    return it.next();
}

bool path_ends_closed(const juce::Path &p) {
    juce::Path::Iterator it(p);
    bool closed = false;
    while (it.next()) closed = it.elementType == juce::Path::Iterator::closePath;
    return closed;
}

// Closes each open sub-path for filling. The result refers to p itself when nothing is open and to
// scratch otherwise, so it lasts only as long as that object, and scratch must not be p.
const juce::Path &path_fill_form(const juce::Path &p, juce::Path &scratch) {
    using It = juce::Path::Iterator;
    // An open sub-path is one with segments whose last element is not a close.
    bool open = false, segments = false;
    {
        It it(p);
        while (it.next() && !open) {
            if (it.elementType == It::startNewSubPath) {
                // A move ends the sub-path before it, which was open if it had segments since its
                // last close.
                open = segments;
                segments = false;
            } else if (it.elementType == It::closePath) {
                segments = false;
            } else {
                segments = true;
            }
        }
        // No move follows the last sub-path, so it is judged here.
        open = open || segments;
    }
    if (!open) return p;
    scratch.clear();
    scratch.setUsingNonZeroWinding(p.isUsingNonZeroWinding());
    It it(p);
    while (it.next()) {
        switch (it.elementType) {
            case It::startNewSubPath:
                scratch.closeSubPath();
                scratch.startNewSubPath(it.x1, it.y1);
                break;
            case It::lineTo: scratch.lineTo(it.x1, it.y1); break;
            case It::quadraticTo: scratch.quadraticTo(it.x1, it.y1, it.x2, it.y2); break;
            case It::cubicTo: scratch.cubicTo(it.x1, it.y1, it.x2, it.y2, it.x3, it.y3); break;
            case It::closePath: scratch.closeSubPath(); break;
        }
    }
    scratch.closeSubPath();
    return scratch;
}

}  // namespace rux::graphics

using rux::graphics::path_continue;

extern "C" {

RUX_API void jgraphics_new_path(t_jgraphics *g) { rux::graphics::path_clear(g); }

// The caller owns the copy and releases it with jgraphics_path_destroy.
RUX_API t_jpath *jgraphics_copy_path(t_jgraphics *g) {
    auto *p = new t_jpath;
    p->path = g->path;
    return p;
}

RUX_API void jgraphics_path_destroy(t_jpath *path) { delete path; }

RUX_API void jgraphics_append_path(t_jgraphics *g, t_jpath *path) {
    if (!path) return;
    // The transform is applied to a local copy, so the caller's path stays unchanged and can be
    // appended again.
    juce::Path p(path->path);
    p.applyTransform(g->state->user);
    g->path.addPath(p);
    // An empty path adds nothing, so the flag then keeps its value.
    if (rux::graphics::path_has_point(p)) g->path_closed = rux::graphics::path_ends_closed(p);
}

RUX_API void jgraphics_close_path(t_jgraphics *g) {
    g->path.closeSubPath();
    // Closing an empty path leaves no sub-path to continue from, so the flag stays false.
    g->path_closed = rux::graphics::path_has_point(g->path);
}

RUX_API void jgraphics_path_roundcorners(t_jgraphics *g, double cornerRadius) {
    if (cornerRadius <= 0.01) return;
    // The toolkit's rounding reads one element past a path that ends with a move (a lone current
    // point): the move is taken off, the rest rounded, and the move put back.
    juce::Path body;
    juce::Point<float> lone;
    const bool ends_with_move = without_last_move(g->path, body, lone);
    // The radius is in canvas units, as the stored points are; the user transform does not scale
    // it.
    g->path = (ends_with_move ? body : g->path).createPathWithRoundedCorners(static_cast<float>(cornerRadius));
    if (ends_with_move) g->path.startNewSubPath(lone);
    // Read after the move is put back, since a path ending in a move is not closed.
    g->path_closed = rux::graphics::path_ends_closed(g->path);
}

// Answers in user space through the inverse transform; either output may be null.
RUX_API void jgraphics_get_current_point(t_jgraphics *g, double *x, double *y) {
    juce::Point<float> p = g->path.getCurrentPosition();
    g->state->user_inverse.transformPoint(p.x, p.y);
    if (x) *x = p.x;
    if (y) *y = p.y;
}

RUX_API void jgraphics_move_to(t_jgraphics *g, double x, double y) {
    g->path.startNewSubPath(to_canvas(g, x, y));
    g->path_closed = false;
}

// The offset is in user units: at scale 2, canvas x 20 reads as 10, and a dx of 5 moves to 15,
// which is canvas 30.
RUX_API void jgraphics_rel_move_to(t_jgraphics *g, double dx, double dy) {
    double x = 0, y = 0;
    jgraphics_get_current_point(g, &x, &y);
    jgraphics_move_to(g, x + dx, y + dy);
}

RUX_API void jgraphics_line_to(t_jgraphics *g, double x, double y) {
    path_continue(g);
    g->path.lineTo(to_canvas(g, x, y));
}

RUX_API void jgraphics_rel_line_to(t_jgraphics *g, double dx, double dy) {
    double x = 0, y = 0;
    jgraphics_get_current_point(g, &x, &y);
    jgraphics_line_to(g, x + dx, y + dy);
}

RUX_API void jgraphics_curve_to(t_jgraphics *g, double x1, double y1, double x2, double y2, double x3, double y3) {
    path_continue(g);
    g->path.cubicTo(to_canvas(g, x1, y1), to_canvas(g, x2, y2), to_canvas(g, x3, y3));
}

// All three offsets count from the current point, not from one another: from x 10, a dx3 of 30
// ends at 40 whatever dx1 and dx2 are.
RUX_API void jgraphics_rel_curve_to(t_jgraphics *g, double dx1, double dy1, double dx2, double dy2, double dx3,
                                    double dy3) {
    double x = 0, y = 0;
    jgraphics_get_current_point(g, &x, &y);
    jgraphics_curve_to(g, x + dx1, y + dy1, x + dx2, y + dy2, x + dx3, y + dy3);
}

}  // extern "C"
