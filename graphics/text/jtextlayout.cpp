// Text layouts: a toolkit glyph arrangement of a text in a rectangle, wrapped or cut to one line,
// with its own colour; measured, drawn through any context and queried by character. A long text
// may be laid out only where a context shows it (jtextlayout_seen.h).
#include <cmath>

#include "graphics/enum_number.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "graphics/text/jtextlayout_seen.h"
#include "rux_jfont.h"
#include "rux_jtextlayout.h"
#include "platform/plat_text.h"

// Setting a text rebuilds the arrangement, and measuring, drawing and the character queries read
// whatever it then holds, so a text must be set before they give anything but zeros or errors. The
// colour is separate state: a new text leaves it alone, and it is read only when drawing, so it
// may be set before or after the text.
struct t_jtextlayout {
    juce::GlyphArrangement arrangement;
    t_jrgba textcolor{0, 0, 0, 1};
};

namespace {

// With any of these the lines are first laid out from baseline 0, and justifyGlyphs then moves
// them as a block into the box.
constexpr int kVerticalBits = JGRAPHICS_TEXT_JUSTIFICATION_BOTTOM | JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED |
                              JGRAPHICS_TEXT_JUSTIFICATION_HJUSTIFIED;
// The justifications that move wrapped lines from the left edge or the first from the top.
constexpr int kMovingBits =
    kVerticalBits | JGRAPHICS_TEXT_JUSTIFICATION_RIGHT | JGRAPHICS_TEXT_JUSTIFICATION_HCENTERED;

// The glyph of a character index, or null outside the laid-out text.
const juce::PositionedGlyph *glyph_at(t_jtextlayout *layout, long index) {
    // Indices count glyphs of the arrangement, not bytes of the UTF-8 text. The range is checked
    // on the long, so the narrowing to int below cannot wrap.
    if (!layout || index < 0 || index >= layout->arrangement.getNumGlyphs()) return nullptr;
    return &layout->arrangement.getGlyph(static_cast<int>(index));
}

}  // namespace

extern "C" {

RUX_API t_jtextlayout *jtextlayout_create(void) { return new t_jtextlayout; }

// This system has no separate platform text renderer: every layout draws glyphs, whatever the
// background.
RUX_API t_jtextlayout *jtextlayout_withbgcolor(t_jgraphics *, const t_jrgba *) { return jtextlayout_create(); }

// A null layout is allowed, as delete ignores it.
RUX_API void jtextlayout_destroy(t_jtextlayout *textlayout) { delete textlayout; }

RUX_API void jtextlayout_set(t_jtextlayout *textlayout, const char *utf8, t_jfont *jfont, double x, double y,
                             double width, double height, t_jgraphics_text_justification justification,
                             t_jgraphics_textlayout_flags flags) {
    if (!textlayout) return;
    juce::GlyphArrangement &a = textlayout->arrangement;
    // Cleared before the arguments are checked, so a refused call leaves an empty layout rather
    // than the previous text.
    a.clear();
    if (width == 0 || height == 0 || !std::isfinite(width) || !std::isfinite(height) || !jfont || !utf8) return;
    const juce::Font &font = rux::graphics::font_of(jfont);
    const juce::String text = plat::juce_text(utf8);
    const int j = rux::graphics::enum_number(justification);
    const bool vertical = (j & kVerticalBits) != 0;
    const float left = static_cast<float>(jgraphics_round(x));
    const float top = static_cast<float>(jgraphics_round(y));
    // The sum is rounded, not its parts: to the nearest, an ascent of 11.3 at y 10.4 gives 21.7
    // and so 22, where rounding each first would give 21. The vertical case can start from 0
    // because justifyGlyphs works from the bounding box of the glyphs.
    const float baseline = vertical ? 0.0f : static_cast<float>(jgraphics_round(font.getAscent() + y));
    const int32_t flag_bits = rux::graphics::enum_number(flags);
    const bool oneline = (flag_bits & JGRAPHICS_TEXTLAYOUT_NOWRAP) != 0;
    if (!oneline) {
        a.addJustifiedText(font, text, left, baseline, static_cast<float>(width), juce::Justification(j));
    } else {
        // The ellipsis needs every bit of its flag, so a value that shares only some of them just
        // cuts the line.
        a.addCurtailedLineOfText(font, text, left, baseline, static_cast<float>(width),
                                 (flag_bits & JGRAPHICS_TEXTLAYOUT_USEELLIPSIS) == JGRAPHICS_TEXTLAYOUT_USEELLIPSIS);
    }
    // Wrapped lines already got their horizontal place from addJustifiedText, but a cut line takes
    // no justification and is always set from the left. So wrapped right-aligned text skips this
    // step, while a single right-aligned line needs it.
    if (vertical || (oneline && j != 0 && j != JGRAPHICS_TEXT_JUSTIFICATION_LEFT))
        a.justifyGlyphs(0, a.getNumGlyphs(), left, top, static_cast<float>(width), static_cast<float>(height),
                        juce::Justification(j));
}

RUX_API void jtextlayout_settextcolor(t_jtextlayout *textlayout, const t_jrgba *textcolor) {
    if (textlayout && textcolor) textlayout->textcolor = *textcolor;
}

RUX_API void jtextlayout_measure(t_jtextlayout *textlayout, long startindex, long numchars, long includewhitespace,
                                 double *width, double *height, long *numlines) {
    const int total = textlayout ? textlayout->arrangement.getNumGlyphs() : 0;
    // A start past the end is clamped to the glyph count, which leaves nothing to measure and
    // gives zeros, as a null layout does.
    const long start = juce::jlimit(0L, static_cast<long>(total), startindex);
    // A negative count means up to the end. Comparing with what remains avoids adding start and
    // numchars, which could overflow: with 10 glyphs, start 7 and count 5 measure 3.
    const long count = numchars < 0 || numchars > total - start ? total - start : numchars;
    juce::Rectangle<float> box;
    long lines = 0;
    if (count > 0) {
        juce::GlyphArrangement &a = textlayout->arrangement;
        box = a.getBoundingBox(static_cast<int>(start), static_cast<int>(count), includewhitespace != 0);
        float baseline = 0;
        for (long i = start; i < start + count; ++i) {
            const float b = a.getGlyph(static_cast<int>(i)).getBaselineY();
            // A line is counted at each change of baseline, so baselines 12, 12, 26 make two
            // lines, and a range that starts in the middle of a line counts that line too.
            if (i == start || b != baseline) ++lines;
            baseline = b;
        }
    }
    if (width) *width = box.getWidth();
    if (height) *height = box.getHeight();
    if (numlines) *numlines = lines;
}

RUX_API void jtextlayout_draw(t_jtextlayout *textlayout, t_jgraphics *g) {
    if (!textlayout || !g) return;
    jgraphics_save(g);
    const t_jrgba &c = textlayout->textcolor;
    jgraphics_set_source_rgba(g, c.red, c.green, c.blue, c.alpha);
    // Read after the source is set, so that source_colour is already the layout's colour; the save
    // and restore around it keep the caller's own source.
    const t_jgraphics_state *st = g->state.get();
    juce::Graphics &gfx = jgraphics_target(g);
    gfx.setColour(st->source_colour);
    rux::graphics::draw_glyphs(gfx, textlayout->arrangement, st->user.followedBy(st->device));
    jgraphics_restore(g);
}

RUX_API int32_t jtextlayout_getnumchars(t_jtextlayout *textlayout) {
    return textlayout ? textlayout->arrangement.getNumGlyphs() : 0;
}

RUX_API t_rux_err jtextlayout_getcharbox(t_jtextlayout *textlayout, long index, t_rect *rect) {
    const juce::PositionedGlyph *glyph = glyph_at(textlayout, index);
    if (!glyph || !rect) return RUX_ERR_GENERIC;
    // The cell: from the baseline less the font's ascent, the font's height tall, the advance wide.
    const juce::Rectangle<float> cell = glyph->getBounds();
    rect->x = cell.getX();
    rect->y = cell.getY();
    rect->width = cell.getWidth();
    rect->height = cell.getHeight();
    return RUX_ERR_NONE;
}

RUX_API t_rux_err jtextlayout_getchar(t_jtextlayout *textlayout, long index, int32_t *pch) {
    const juce::PositionedGlyph *glyph = glyph_at(textlayout, index);
    if (!glyph || !pch) return RUX_ERR_GENERIC;
    *pch = static_cast<int32_t>(glyph->getCharacter());
    return RUX_ERR_NONE;
}

}  // extern "C"

namespace rux::graphics {

// Lays out only the lines the context's clip shows, when the text is long and its place does not
// depend on the whole. Counts, measures and character indices then cover just the glyphs laid out,
// and a changed clip or transform needs a new call.
void jtextlayout_set_seen(t_jtextlayout *textlayout, t_jgraphics *g, const char *utf8, size_t size, t_jfont *jfont,
                          double x, double y, double width, double height,
                          t_jgraphics_text_justification justification, t_jgraphics_textlayout_flags flags,
                          LineMarks *marks) {
    if (!textlayout) return;
    const int j = enum_number(justification);
    const int32_t flag_bits = enum_number(flags);
    const bool oneline = (flag_bits & JGRAPHICS_TEXTLAYOUT_NOWRAP) != 0;
    // A line cut at the width is placed in the box for any justification but these.
    const bool placed = oneline ? j != 0 && j != JGRAPHICS_TEXT_JUSTIFICATION_LEFT : (j & kMovingBits) != 0;
    if (!g || !utf8 || !jfont || size <= kLongTextBytes || placed || width == 0 || height == 0 ||
        !std::isfinite(width) || !std::isfinite(height)) {
        // The size is not passed on, so the text must also end in a zero byte.
        jtextlayout_set(textlayout, utf8, jfont, x, y, width, height, justification, flags);
        return;
    }
    juce::GlyphArrangement &a = textlayout->arrangement;
    a.clear();
    // What the context shows, in its user space.
    const t_jgraphics_state *st = g->state.get();
    const juce::AffineTransform toclip = st->user.followedBy(st->device);
    // A transform that flattens everything has no inverse to bring the clip back through; the
    // layout stays empty.
    if (toclip.isSingularity()) return;
    // The margin is added before the inverse, so it is in the target's units: at a scale of 2 it
    // covers half as much in user space.
    const juce::Rectangle<float> seen =
        jgraphics_target(g).getClipBounds().toFloat().expanded(kGlyphClipMargin).transformedBy(toclip.inverted());
    const juce::Font &font = font_of(jfont);
    // The origin is rounded exactly as in jtextlayout_set, so that a line lands in the same place
    // by either way.
    layout_seen_lines(a, font, utf8, size, static_cast<float>(jgraphics_round(x)),
                      static_cast<float>(jgraphics_round(font.getAscent() + y)), static_cast<float>(width), oneline,
                      (flag_bits & JGRAPHICS_TEXTLAYOUT_USEELLIPSIS) == JGRAPHICS_TEXTLAYOUT_USEELLIPSIS, seen.getY(),
                      seen.getBottom(), marks);
}

}  // namespace rux::graphics
