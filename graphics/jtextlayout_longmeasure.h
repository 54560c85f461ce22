// The wrapped measure of a long text without a glyph arrangement of the whole text: a glyph costs
// the arrangement some forty bytes, so a text of many megabytes laid out whole took forty times
// its size. The text is read a window of characters at a time, and the lines are broken as the
// arrangement breaks them (at the last white space before the line overflows, within a word
// when it has none, and at every line break).
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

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

}  // namespace rux::graphics
