// The text editor's text as characters, broken into rows: every line end starts a row, and a line
// wider than the width breaks at the last blank that fits, a word wider than a row at the
// character. The work is linear in the text and bounded per character, whatever the lines are
// like (one line of many megabytes included), and an edit lays out again only the rows it
// touches.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace rux {

class JedLayout {
public:
    // The advance of a character in the font (tabs and line ends are the layout's own).
    using Advance = std::function<float(char32_t)>;

    // No row holds more characters than this, whatever their width: a row is drawn and measured
    // whole, so that its cost stays bounded.
    static constexpr int kMaxRowChars = 1024;
    // Tab stops, in spaces.
    static constexpr int kTabSpaces = 4;

    explicit JedLayout(Advance advance);

    // A new font: the advances are asked for again and every row laid out again.
    void setAdvance(Advance advance);
    // The width rows break at; 0 or less breaks rows only at line ends (and kMaxRowChars).
    void setWidth(float width);
    float width() const { return wrapWidth; }

    void setText(std::u32string text);
    // Replaces the characters from start to end by the given ones.
    void replace(int start, int end, const std::u32string &with);

    const std::u32string &text() const { return chars; }
    int size() const { return static_cast<int>(chars.size()); }

    int rows() const { return static_cast<int>(starts.size()); }
    int rowStart(int row) const { return starts[static_cast<size_t>(row)]; }
    // Where the row's characters end: before the line end that closes it, if one does.
    int rowEnd(int row) const;
    // The row that shows the caret at the index (an index where a row wraps is the next row's).
    int rowOf(int index) const;
    // The x of the caret at the index, from the start of its row.
    float xOf(int index) const;
    // The index in the row nearest to x.
    int indexAt(int row, float x) const;
    // The advance of the character at x along a row (tabs reach the next stop).
    float advanceAt(char32_t c, float x) const;

    static bool isLineEnd(char32_t c) { return c == U'\n' || c == U'\r'; }
    static bool isBlank(char32_t c) { return c == U' ' || c == U'\t'; }

private:
    float advanceOf(char32_t c) const;
    // The start of the row after the one starting at `from`, or -1 when that row is the last.
    int nextRow(int from) const;
    void layoutAll();

    Advance advance;
    std::u32string chars;
    std::vector<int> starts;  // the first character of every row, ascending; starts[0] == 0
    float wrapWidth = 0;
    mutable float ascii[128];
    mutable std::unordered_map<char32_t, float> others;
};

}  // namespace rux
