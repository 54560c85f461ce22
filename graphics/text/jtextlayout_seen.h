// A long text laid out only where it can be seen. A box's text may be megabytes long, and a
// layout of all of it keeps a glyph of some forty bytes for every character, while a window
// shows a few hundred of them: the lines that meet what the context can show are laid out, each
// where a layout of the whole text places it, found by breaking the lines before them a window
// of characters at a time.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <vector>

#include "graphics/text/jtextlayout_longmeasure.h"
#include "rux_jtextlayout.h"

namespace rux::graphics {

// Where some lines of one long text begin, a mark every some thousand characters, so that the
// lines in sight deep in the text are found again without breaking every line before them. The
// marks hold for one text (where it lies and its length), font, width and first baseline, and
// are forgotten when any of these differ; the owner of the text forgets them when it changes the
// text in place.
class LineMarks {
public:
    void forget();

    // The marks of this text, font and width (forgetting those of any other).
    void use(const char *text, size_t size, const juce::Font &font, float width, float baseline);
    // The last mark whose line lies wholly above `top` (the height of a line's baseline, as its
    // running sum says it), or the beginning of the text.
    LineStart before(float top) const;
    // Offers the start of a line just walked: kept when it lies far enough past the last mark.
    void offer(const LineStart &start);

private:
    const char *text_ = nullptr;
    size_t size_ = 0;
    juce::Font font_;
    float width_ = 0;
    float baseline_ = 0;
    std::vector<LineStart> marks_;
};

// The characters between two marks.
constexpr size_t kMarkCharacters = 16384;

// Lays out the layout as jtextlayout_set does, from `size` bytes of text, but for a text longer
// than kLongTextBytes laid out from the top left (wrapped, or one line cut at the width) only the
// lines that meet what the context shows (its clip) go into it, placed as in a layout of the
// whole text. Any other text, and any other justification, is laid out whole. `marks` (or null)
// remembers where lines begin for the next time the same text is laid out so.
void jtextlayout_set_seen(t_jtextlayout *textlayout, t_jgraphics *g, const char *utf8, size_t size, t_jfont *jfont,
                          double x, double y, double width, double height,
                          t_jgraphics_text_justification justification, t_jgraphics_textlayout_flags flags,
                          LineMarks *marks);

// The glyphs of the lines that meet the heights from `top` to `bottom`, as a layout of the whole
// text at the left edge `left`, the first baseline `baseline` and the width places them (`oneline`:
// one line cut at the width, with an ellipsis when asked); answers false, adding nothing, when
// the program was asked to quit before they were found. At most kMostSeenGlyphs are added.
bool layout_seen_lines(juce::GlyphArrangement &glyphs, const juce::Font &font, const char *utf8, size_t size,
                       float left, float baseline, float width, bool oneline, bool ellipsis, float top, float bottom,
                       LineMarks *marks);

// Lines that a single-precision sum of their heights can no longer tell apart (past some 2^28
// units) pile up on one baseline; so many are never laid out at once.
constexpr int kMostSeenGlyphs = 1 << 20;

}  // namespace rux::graphics
