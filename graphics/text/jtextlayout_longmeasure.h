// The wrapped measure of a long text without a glyph arrangement of the whole text: a glyph costs
// the arrangement some forty bytes, so a text of many megabytes laid out whole took forty times
// its size. The text is read a window of characters at a time, and the lines are broken as the
// arrangement breaks them (at the last white space before the line overflows, within a word
// when it has none, and at every line break).
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <memory>

namespace rux::graphics {

struct WrappedMeasure {
    double width = 0;
    double height = 0;
    long lines = 0;
    bool stopped = false;  // the program was asked to quit: the measure ended before the text did
};

// Texts longer than this (in bytes) are measured a window at a time; shorter ones are laid out
// whole, as they are drawn.
constexpr size_t kLongTextBytes = 65536;
// The characters of one window.
constexpr size_t kMeasureWindow = 4096;

// The size and line count of `size` bytes of UTF-8 (a zero byte ends it; a byte that is no UTF-8
// counts as one replacement character) laid out from the left at `wrapwidth`, as a glyph
// arrangement of the whole text measures them: the bounds of every glyph (white space only with
// `includewhitespace`) and the lines that hold a glyph. `window` is the characters read at once.
// Long work on the message thread, it ends between two windows once the program is asked to
// quit (a signal waits to be handed on), with what it measured until then.
WrappedMeasure measure_wrapped_bywindow(const juce::Font &font, const char *utf8, size_t size, float wrapwidth,
                                       bool includewhitespace, size_t window = kMeasureWindow);

// A place in a text: the index of a character and the offset of its first byte.
struct TextPlace {
    size_t index = 0;
    size_t byte = 0;
};

// Where a line begins, and the running baseline of the arrangement there: it adds the lines'
// heights up in single precision, so a line's baseline is known only from the one before it.
struct LineStart {
    TextPlace place;
    float y = 0;
};

// One line: its characters from `begin` up to `end`, its baseline, and the horizontal extent of
// its glyphs that count (none when `inked` is false).
struct WrappedLine {
    TextPlace begin, end;
    float baseline = 0;
    float left = 0, right = 0;
    bool inked = false;
};

// The lines of a text one after another, broken as measure_wrapped_bywindow breaks them (a
// window of characters read at a time), the first on `firstbaseline` and every next one a line's
// height below. The text is not copied: it must outlive the walk.
class WrappedLines {
public:
    WrappedLines(const juce::Font &font, const char *utf8, size_t size, float wrapwidth, bool includewhitespace,
                 float firstbaseline, size_t window = kMeasureWindow);
    ~WrappedLines();
    WrappedLines(const WrappedLines &) = delete;
    WrappedLines &operator=(const WrappedLines &) = delete;

    // Where the next line begins; a walk may go on from there later (see restart).
    LineStart next_start() const;
    // Goes on from a place next_start answered for the same text, font and width.
    void restart(const LineStart &from);
    // Breaks the next line. False at the end of the text, and from the moment the program is
    // asked to quit (stopped() then says so).
    bool next(WrappedLine &line);
    bool stopped() const;

private:
    struct Walk;
    std::unique_ptr<Walk> walk_;
};

// The bytes at the beginning of a text that hold what one line of it cut at `width` shows: the
// characters up to the first that ends past the width (and a little more, for the rounding of
// the advances added up), and two more. Read a window at a time; it ends early once the program
// is asked to quit.
size_t cut_line_bytes(const juce::Font &font, const char *utf8, size_t size, float width,
                      size_t window = kMeasureWindow);

}  // namespace rux::graphics
