// Glyphs drawn through a transform, only those that can be seen. The toolkit rasterises in
// fixed point (a pixel is 256 units in a 32-bit integer), so a coordinate beyond about eight
// million pixels overflows there: a glyph that far from the picture is never handed over.
#include <cmath>

#include "graphics/jgraphics/jgraphics_internal.h"

namespace rux::graphics {

namespace {

bool within_limits(const juce::Rectangle<float> &r) {
    return std::isfinite(r.getX()) && std::isfinite(r.getY()) && std::isfinite(r.getRight()) &&
           std::isfinite(r.getBottom()) && r.getX() > -kDeviceCoordinateLimit && r.getY() > -kDeviceCoordinateLimit &&
           r.getRight() < kDeviceCoordinateLimit && r.getBottom() < kDeviceCoordinateLimit;
}

// Whether a glyph, through the transform, may touch the clip and lies where it can be drawn.
bool drawable(const juce::PositionedGlyph &glyph, const juce::AffineTransform &t, const juce::Rectangle<float> &clip) {
    // The cell runs from the ascent to the descent; an underline sits inside the descent.
    const juce::Rectangle<float> cell = glyph.getBounds().transformedBy(t);
    return within_limits(cell) && cell.intersects(clip);
}

}  // namespace

void draw_glyphs(juce::Graphics &g, const juce::GlyphArrangement &glyphs, const juce::AffineTransform &t) {
    const juce::Rectangle<float> clip = g.getClipBounds().toFloat().expanded(kGlyphClipMargin);
    const int n = glyphs.getNumGlyphs();
    const juce::PositionedGlyph *all = glyphs.begin();
    int first_hidden = 0;
    while (first_hidden < n && drawable(all[first_hidden], t, clip)) ++first_hidden;
    // The common case: every glyph is on the picture.
    if (first_hidden == n) {
        if (t.isIdentity())
            glyphs.draw(g);
        else
            glyphs.draw(g, t);
        return;
    }
    juce::GlyphArrangement seen;
    for (int i = 0; i < n; ++i) {
        const juce::PositionedGlyph &glyph = all[i];
        if (i < first_hidden || (i > first_hidden && drawable(glyph, t, clip))) seen.addGlyph(glyph);
    }
    seen.draw(g, t);
}

}  // namespace rux::graphics
