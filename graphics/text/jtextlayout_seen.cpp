// The lines of a long text that can be seen, laid out where a layout of the whole text places
// them (see the header). The lines are broken by the windowed walk that measures long texts, so
// that what is drawn and the size measured for it agree.
#include "graphics/text/jtextlayout_seen.h"

#include <algorithm>

#include "platform/plat_text.h"
#include "platform/plat_utf8.h"

namespace rux::graphics {

void LineMarks::forget() {
    text_ = nullptr;
    size_ = 0;
    marks_.clear();
}

void LineMarks::use(const char *text, size_t size, const juce::Font &font, float width, float baseline) {
    if (text == text_ && size == size_ && font == font_ && width == width_ && baseline == baseline_) return;
    forget();
    text_ = text;
    size_ = size;
    font_ = font;
    width_ = width;
    baseline_ = baseline;
}

LineStart LineMarks::before(float top) const {
    // A line lies wholly above `top` when its baseline does, by its descent and the line below.
    const float reach = font_.getDescent() + font_.getHeight();
    auto above = [&](const LineStart &m) { return baseline_ + (m.y - baseline_) + reach < top; };
    auto past = std::partition_point(marks_.begin(), marks_.end(), above);
    if (past == marks_.begin()) return LineStart{{}, baseline_};
    return *(past - 1);
}

void LineMarks::offer(const LineStart &start) {
    const size_t last = marks_.empty() ? 0 : marks_.back().place.index;
    if (start.place.index >= last + kMarkCharacters) marks_.push_back(start);
}

namespace {

// The text of a line and the character after it, for the kerning of the line's last character
// with the next, which a layout of the whole text gives its advance.
juce::String line_text(const char *utf8, size_t size, const WrappedLine &line, bool *extra) {
    size_t past = line.end.byte;
    if (past < size) {
        const size_t n = plat::utf8_sequence_length(reinterpret_cast<const unsigned char *>(utf8) + past, size - past);
        past += n ? n : 1;
    }
    *extra = past > line.end.byte;
    return plat::juce_text(utf8 + line.begin.byte, past - line.begin.byte);
}

}  // namespace

bool layout_seen_lines(juce::GlyphArrangement &glyphs, const juce::Font &font, const char *utf8, size_t size,
                       float left, float baseline, float width, bool oneline, bool ellipsis, float top, float bottom,
                       LineMarks *marks) {
    if (!utf8) return true;
    const float ascent = font.getAscent(), descent = font.getDescent();
    if (oneline) {
        if (baseline + descent <= top || baseline - ascent >= bottom) return true;
        const size_t bytes = cut_line_bytes(font, utf8, size, width);
        glyphs.addCurtailedLineOfText(font, plat::juce_text(utf8, bytes), left, baseline, width, ellipsis);
        return true;
    }
    WrappedLines lines(font, utf8, size, width, false, baseline);
    if (marks) {
        marks->use(utf8, size, font, width, baseline);
        lines.restart(marks->before(top));
    }
    const int most = glyphs.getNumGlyphs() + kMostSeenGlyphs;
    WrappedLine line;
    for (LineStart start = lines.next_start(); lines.next(line); start = lines.next_start()) {
        if (marks) marks->offer(start);
        if (line.baseline + descent <= top) continue;
        if (line.baseline - ascent >= bottom || glyphs.getNumGlyphs() >= most) break;
        bool extra = false;
        glyphs.addLineOfText(font, line_text(utf8, size, line, &extra), left, line.baseline);
        if (extra) glyphs.removeRangeOfGlyphs(glyphs.getNumGlyphs() - 1, 1);
    }
    return !lines.stopped();
}

}  // namespace rux::graphics
