// Axis-aligned rectangles and straight lines drawn in whole pixels with the source colour,
// without the path, the source pattern or the anti-aliased path rasteriser.
#include "graphics/jgraphics_internal.h"

namespace {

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

juce::Rectangle<int> whole_pixels(const Corners &c) {
    return {jgraphics_round(c.x1), jgraphics_round(c.y1), jgraphics_round(double{c.x2} - c.x1),
            jgraphics_round(double{c.y2} - c.y1)};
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
    with_source_colour(g).fillRect(whole_pixels(c));
}

RUX_API void jgraphics_rectangle_draw_fast(t_jgraphics *g, double x, double y, double width, double height,
                                           double border) {
    const Corners c = map_corners(g, x, y, x + width, y + height);
    const Corners b = map_corners(g, x, y, x + border, y + border);
    with_source_colour(g).drawRect(whole_pixels(c), jgraphics_round(double{b.x2} - b.x1));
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
