// Axis-aligned rectangles and straight lines drawn in whole pixels with the source colour,
// without the path, the source pattern or the anti-aliased path rasteriser.
#include <algorithm>
#include <array>
#include <cstdint>

#include "graphics/jgraphics/jgraphics_internal.h"

namespace {

// Whole-pixel coordinates the toolkit draws frames from as they are; beyond them its int
// arithmetic could overflow, and the frame's sides are cut to the clip here first.
constexpr int64_t kLimit = 1 << 22;

struct Corners {
    float x1, y1, x2, y2;
};

Corners map_corners(t_jgraphics *g, double x1, double y1, double x2, double y2) {
    const t_jgraphics_state *st = g->state.get();
    const juce::AffineTransform t = st->user.followedBy(st->device);
    Corners c{static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2)};
    t.transformPoint(c.x1, c.y1);
    t.transformPoint(c.x2, c.y2);
    return c;
}

// A rectangle of whole pixels, in 64 bits: its sides may reach beyond the int range.
struct Pixels {
    int64_t x, y, w, h;
};

Pixels whole_pixels(const Corners &c) {
    return {jgraphics_round(c.x1), jgraphics_round(c.y1), jgraphics_round(double{c.x2} - c.x1),
            jgraphics_round(double{c.y2} - c.y1)};
}

// The part of the rectangle inside the clip, which the toolkit's ints hold (empty when none).
juce::Rectangle<int> visible_part(const Pixels &r, const juce::Rectangle<int> &clip) {
    if (r.w <= 0 || r.h <= 0) return {};
    const int64_t x1 = std::max<int64_t>(r.x, clip.getX()), y1 = std::max<int64_t>(r.y, clip.getY());
    const int64_t x2 = std::min<int64_t>(r.x + r.w, clip.getRight()), y2 = std::min<int64_t>(r.y + r.h, clip.getBottom());
    if (x2 <= x1 || y2 <= y1) return {};
    return juce::Rectangle<int>::leftTopRightBottom(static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2),
                                                    static_cast<int>(y2));
}

bool within_limit(int64_t v) { return v > -kLimit && v < kLimit; }

// The four sides of a frame as the toolkit's drawRect cuts them from the rectangle: top, bottom,
// left, right, each as thick as the border and within what the sides before it left.
std::array<Pixels, 4> frame_sides(Pixels r, int64_t border) {
    std::array<Pixels, 4> sides;
    sides[0] = {r.x, r.y, r.w, std::min(border, r.h)};
    r.y += sides[0].h;
    r.h -= sides[0].h;
    const int64_t bottom = std::min(border, r.h);
    sides[1] = {r.x, r.y + r.h - bottom, r.w, bottom};
    r.h -= bottom;
    sides[2] = {r.x, r.y, std::min(border, r.w), r.h};
    r.x += sides[2].w;
    r.w -= sides[2].w;
    const int64_t right = std::min(border, r.w);
    sides[3] = {r.x + r.w - right, r.y, right, r.h};
    return sides;
}

juce::Graphics &with_source_colour(t_jgraphics *g) {
    juce::Graphics &gfx = jgraphics_target(g);
    gfx.setColour(g->state->source_colour);
    return gfx;
}

}  // namespace

extern "C" {

RUX_API void jgraphics_rectangle_fill_fast(t_jgraphics *g, double x, double y, double width, double height) {
    const Corners c = map_corners(g, x, y, x + width, y + height);
    juce::Graphics &gfx = with_source_colour(g);
    gfx.fillRect(visible_part(whole_pixels(c), gfx.getClipBounds()));
}

RUX_API void jgraphics_rectangle_draw_fast(t_jgraphics *g, double x, double y, double width, double height,
                                           double border) {
    const Corners c = map_corners(g, x, y, x + width, y + height);
    const Corners b = map_corners(g, x, y, x + border, y + border);
    const Pixels r = whole_pixels(c);
    const int64_t thickness = jgraphics_round(double{b.x2} - b.x1);
    juce::Graphics &gfx = with_source_colour(g);
    if (within_limit(r.x) && within_limit(r.y) && within_limit(r.x + r.w) && within_limit(r.y + r.h) &&
        within_limit(thickness)) {
        gfx.drawRect(juce::Rectangle<int>(static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.w),
                                          static_cast<int>(r.h)),
                     static_cast<int>(thickness));
        return;
    }
    for (const Pixels &side : frame_sides(r, thickness)) gfx.fillRect(visible_part(side, gfx.getClipBounds()));
}

RUX_API void jgraphics_line_draw_fast(t_jgraphics *g, double x1, double y1, double x2, double y2,
                                      double linewidth) {
    const Corners ends = map_corners(g, x1, y1, x2, y2);
    const Corners w = map_corners(g, x1, y1, x1 + linewidth, y1 + linewidth);
    // The line as the toolkit's drawLine makes it, filled where the rasteriser can hold it.
    juce::Path line;
    line.addLineSegment({ends.x1, ends.y1, ends.x2, ends.y2}, w.x2 - w.x1);
    rux::graphics::fill_path(with_source_colour(g), line, juce::AffineTransform());
}

}  // extern "C"
