// The patcher's rectangle per display, widened by what comes and measured again only when
// something on an edge went.
#include "jpatcher_extent.h"

#include <algorithm>

#include "patcher/boxes/jbox_internal.h"

namespace rux {

namespace {

// Where a measure starts: larger than any coordinate in a patcher (the same start as the walk of
// a list of boxes, so that both answer alike for any rectangle).
constexpr double kFar = 1e10;

}  // namespace

bool t_extent_box::operator==(const t_extent_box &o) const {
    for (int l = 0; l < 2; ++l) {
        const t_rect &a = rect[l], &b = o.rect[l];
        // Compared as stored: a rectangle that is not a number is never equal, so it is taken out
        // and put back, which leaves the spans as they were.
        if (!(a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height)) return false;
    }
    return hidden == o.hidden && presentation == o.presentation;
}

t_extent_box extent_box_of(const t_jbox *b) {
    t_extent_box e;
    e.rect[0] = b->patching_rect;
    e.rect[1] = b->presentation_rect;
    e.hidden = b->hidden;
    e.presentation = b->presentation;
    return e;
}

bool t_extent::shows(const t_extent_box &b, int d) {
    const bool locked = (d & 1) != 0, presentation = d >= 2;
    return !(b.hidden && locked) && !(!b.presentation && presentation);
}

void t_extent::grow(Span &s, const t_rect &r) {
    s.left = std::min(s.left, r.x);
    s.top = std::min(s.top, r.y);
    s.right = std::max(s.right, r.x + r.width);
    s.bottom = std::max(s.bottom, r.y + r.height);
}

void t_extent::add(int d, const t_rect &r) {
    if (valid_[d]) grow(span_[d], r);
}

void t_extent::remove(int d, const t_rect &r) {
    if (!valid_[d]) return;
    const Span &s = span_[d];
    // Strictly inside on every side: the rectangle set no edge, and the others still hold them.
    if (r.x <= s.left || r.y <= s.top || r.x + r.width >= s.right || r.y + r.height >= s.bottom) valid_[d] = false;
}

void t_extent::boxin(const t_extent_box &b) {
    for (int d = 0; d < kDisplays; ++d) {
        if (!shows(b, d)) continue;
        ++counted_[d];
        add(d, b.rect[d >= 2 ? 1 : 0]);
    }
}

void t_extent::boxout(const t_extent_box &b) {
    for (int d = 0; d < kDisplays; ++d) {
        if (!shows(b, d)) continue;
        --counted_[d];
        remove(d, b.rect[d >= 2 ? 1 : 0]);
    }
}

void t_extent::cordin(const t_rect &bounds, bool hidden) {
    add(0, bounds);
    if (!hidden) add(1, bounds);
}

void t_extent::cordout(const t_rect &bounds, bool hidden) {
    remove(0, bounds);
    if (!hidden) remove(1, bounds);
}

void t_extent::restart(int d) {
    span_[d] = {kFar, kFar, -kFar, -kFar};
    valid_[d] = false;
}

t_rect t_extent::answer(int d) const {
    if (counted_[d] <= 0) return {0, 0, 0, 0};
    const Span &s = span_[d];
    return {s.left, s.top, s.right - s.left, s.bottom - s.top};
}

}  // namespace rux
