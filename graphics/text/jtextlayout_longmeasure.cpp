// The wrapped measure of a long text a window of characters at a time (see the header). The
// toolkit gives the advances of a window's characters, each measured with the character after
// it (the pair's kerning), the window reading one character past its end for that.
#include "graphics/text/jtextlayout_longmeasure.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/plat_text.h"
#include "platform/plat_utf8.h"
#include "platform/threads/plat_signalpipe.h"
#include "rux_jgraphics.h"

namespace rux::graphics {

namespace {

// As the glyph arrangement tells white space from the rest.
bool is_whitespace(juce::juce_wchar c) {
    return c == 0x00a0 || c == 0x2007 || c == 0x202f || c == 0x2060 || juce::CharacterFunctions::isWhitespace(c);
}

bool is_linebreak(juce::juce_wchar c) { return c == '\r' || c == '\n'; }

struct Glyph {
    juce::juce_wchar character;
    float width;
    uint8_t bytes;  // of the text: 1 for a byte that is no UTF-8
    bool whitespace;
};

using Place = TextPlace;

// The characters of the text from some place on, as many as a window holds.
class Window {
public:
    Window(const juce::Font &font, const char *text, size_t size, size_t capacity)
        : font_(font), text_(reinterpret_cast<const unsigned char *>(text)), size_(size),
          capacity_(capacity ? capacity : 1) {
        for (int c = 0; c < 128; ++c) ascii_whitespace_[c] = is_whitespace(c);
    }

    // The character at the place (which is before the end of the text), read from there when
    // the window does not hold it.
    const Glyph &at(const Place &p) {
        if (p.index - first_ >= glyphs_.size()) read(p);
        return glyphs_[p.index - first_];
    }

private:
    size_t sequence(size_t byte) const {
        const size_t n = plat::utf8_sequence_length(text_ + byte, size_ - byte);
        return n ? n : 1;
    }

    void read(const Place &p);

    const juce::Font &font_;
    const unsigned char *text_;
    size_t size_;
    size_t capacity_;
    size_t first_ = 0;
    std::vector<Glyph> glyphs_;
    std::vector<uint8_t> lengths_;
    bool ascii_whitespace_[128];  // the answers of is_whitespace, asked once a measure
};

// Thrown when the program is asked to quit between two windows.
struct Stopped {};

void Window::read(const Place &p) {
    if (plat::signalpipe_pending()) throw Stopped();
    glyphs_.clear();
    lengths_.clear();
    first_ = p.index;
    size_t end = p.byte;
    while (end < size_ && lengths_.size() < capacity_) {
        lengths_.push_back(static_cast<uint8_t>(sequence(end)));
        end += lengths_.back();
    }
    // One more character, for the kerning of the last one with it.
    const size_t past = end < size_ ? end + sequence(end) : end;
    const juce::String text = plat::juce_text(reinterpret_cast<const char *>(text_) + p.byte, past - p.byte);
    juce::Array<int> numbers;
    juce::Array<float> offsets;
    font_.getGlyphPositions(text, numbers, offsets);
    auto c = text.getCharPointer();
    for (size_t k = 0; k < lengths_.size(); ++k) {
        const juce::juce_wchar ch = c.getAndAdvance();
        const int i = static_cast<int>(k);
        const float width = i + 1 < offsets.size() ? offsets.getUnchecked(i + 1) - offsets.getUnchecked(i) : 0.0f;
        const bool whitespace = ch >= 0 && ch < 128 ? ascii_whitespace_[ch] : is_whitespace(ch);
        glyphs_.push_back(Glyph{ch, width, lengths_[k], whitespace});
    }
}

Place after(const Place &p, const Glyph &g) { return {p.index + 1, p.byte + g.bytes}; }

// The horizontal extent of the glyph boxes of a line that count: a box of no width or no
// height counts for nothing, as in a union of rectangles.
struct Extent {
    float left = 0, right = 0;
    bool any = false;
    void add(float x, float width) {
        if (!(width > 0)) return;
        if (!any) {
            left = x;
            right = x + width;
            any = true;
            return;
        }
        left = std::min(left, x);
        right = std::max(right, x + width);
    }
};

// The glyph boxes of the lines, joined as rectangles are.
struct Bounds {
    float left = 0, right = 0, top = 0, bottom = 0;
    bool any = false;
    void add(const Extent &line, float linetop, float height) {
        if (!line.any || !(height > 0)) return;
        if (!any) {
            *this = {line.left, line.right, linetop, linetop + height, true};
            return;
        }
        left = std::min(left, line.left);
        right = std::max(right, line.right);
        top = std::min(top, linetop);
        bottom = std::max(bottom, linetop + height);
    }
};

// Where the line that starts at `line` ends (the place after its last character), with the
// extent of its glyphs that count. The line holds its first character whatever its width; a
// line break ends it, and so does the first character that overflows, the line then going back
// to just after its last white space when it has one.
Place line_end(Window &text, const Place &line, size_t size, float wrapwidth, bool includewhitespace,
               Extent &extent) {
    float x = 0;
    auto take = [&](const Glyph &g) {
        if (includewhitespace || !g.whitespace) extent.add(x, g.width);
        x += g.width;
    };
    Place i = line, wordbreak;
    Extent atbreak;
    bool hasbreak = false;
    const Glyph &first = text.at(i);
    if (!is_linebreak(first.character)) {
        take(first);
        i = after(i, first);
    }
    while (i.byte < size) {
        const Glyph &g = text.at(i);
        if (is_linebreak(g.character)) {
            take(g);
            const bool cr = g.character == '\r';
            i = after(i, g);
            if (cr && i.byte < size) {
                const Glyph &lf = text.at(i);
                if (lf.character == '\n') {
                    take(lf);
                    i = after(i, lf);
                }
            }
            return i;
        }
        if (g.whitespace) {
            take(g);
            i = after(i, g);
            wordbreak = i;
            atbreak = extent;
            hasbreak = true;
            continue;
        }
        if (x + g.width - 0.0001f >= wrapwidth) {
            if (hasbreak) {
                extent = atbreak;
                return wordbreak;
            }
            return i;
        }
        take(g);
        i = after(i, g);
    }
    return i;
}

// A zero byte ends the text.
size_t text_size(const char *utf8, size_t size) {
    if (!utf8) return 0;
    const void *zero = std::memchr(utf8, 0, size);
    return zero ? static_cast<size_t>(static_cast<const char *>(zero) - utf8) : size;
}

}  // namespace

struct WrappedLines::Walk {
    Walk(const juce::Font &font, const char *utf8, size_t size, float wrapwidth, bool includewhitespace,
         float firstbaseline, size_t window)
        : text(font, utf8, size, window), size(size), wrapwidth(wrapwidth), includewhitespace(includewhitespace),
          height(font.getHeight()), baseline(firstbaseline), y(firstbaseline) {}
    Window text;
    size_t size;
    float wrapwidth;
    bool includewhitespace;
    float height;
    float baseline;  // the first line's
    Place line;      // where the next line begins
    float y;         // and the running baseline there
    bool stopped = false;
};

WrappedLines::WrappedLines(const juce::Font &font, const char *utf8, size_t size, float wrapwidth,
                           bool includewhitespace, float firstbaseline, size_t window)
    : walk_(std::make_unique<Walk>(font, utf8, text_size(utf8, size), wrapwidth, includewhitespace, firstbaseline,
                                   window)) {}

WrappedLines::~WrappedLines() = default;

LineStart WrappedLines::next_start() const { return {walk_->line, walk_->y}; }

void WrappedLines::restart(const LineStart &from) {
    walk_->line = from.place;
    walk_->y = from.y;
}

bool WrappedLines::next(WrappedLine &line) {
    Walk &w = *walk_;
    if (w.stopped || w.line.byte >= w.size) return false;
    Extent extent;
    Place end;
    try {
        end = line_end(w.text, w.line, w.size, w.wrapwidth, w.includewhitespace, extent);
    } catch (const Stopped &) {
        w.stopped = true;
        return false;
    }
    line.begin = w.line;
    line.end = end;
    // As the arrangement moves a line down from the first: by the difference of the baselines.
    line.baseline = w.baseline + (w.y - w.baseline);
    line.left = extent.left;
    line.right = extent.right;
    line.inked = extent.any;
    w.y += w.height;
    w.line = end;
    return true;
}

bool WrappedLines::stopped() const { return walk_->stopped; }

size_t cut_line_bytes(const juce::Font &font, const char *utf8, size_t size, float width, size_t window) {
    size = text_size(utf8, size);
    Window text(font, utf8, size, window);
    // Past the width by a character's height: the advances of single windows, added up, may
    // differ a little from those of the whole text.
    const float beyond = width + 1.0f + font.getHeight();
    Place i;
    float x = 0;
    try {
        while (i.byte < size && x <= beyond) {
            const Glyph &g = text.at(i);
            x += g.width;
            i = after(i, g);
        }
        for (int more = 0; more < 2 && i.byte < size; ++more) i = after(i, text.at(i));
    } catch (const Stopped &) {
    }
    return i.byte;
}

WrappedMeasure measure_wrapped_bywindow(const juce::Font &font, const char *utf8, size_t size, float wrapwidth,
                                       bool includewhitespace, size_t window) {
    WrappedMeasure result;
    const float ascent = font.getAscent(), height = font.getHeight();
    // The first line's baseline, as a layout at the top left places it.
    WrappedLines lines(font, utf8, size, wrapwidth, includewhitespace, static_cast<float>(jgraphics_round(ascent)),
                       window);
    Bounds bounds;
    float lastbaseline = 0;
    for (WrappedLine line; lines.next(line);) {
        // Lines on one baseline (a font of no height) count once.
        if (result.lines == 0 || line.baseline != lastbaseline) ++result.lines;
        lastbaseline = line.baseline;
        Extent extent;
        extent.left = line.left;
        extent.right = line.right;
        extent.any = line.inked;
        bounds.add(extent, line.baseline - ascent, height);
    }
    result.stopped = lines.stopped();
    if (bounds.any) {
        result.width = bounds.right - bounds.left;
        result.height = bounds.bottom - bounds.top;
    }
    return result;
}

}  // namespace rux::graphics
