// The text editor's rows: where lines break for a width, where the caret stands, and that an edit
// laid out in place gives the rows a fresh layout of the same text gives.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tools/jed/jed_layout.h"

namespace {

using rux::JedLayout;

// Every character one unit wide, so that widths count characters.
JedLayout unit_layout(const std::u32string &text, float width) {
    JedLayout l([](char32_t) { return 1.0f; });
    l.setWidth(width);
    l.setText(text);
    return l;
}

// The rows as the characters each one holds, its line end included.
std::vector<std::u32string> rows_of(const JedLayout &l) {
    std::vector<std::u32string> rows;
    for (int r = 0; r < l.rows(); ++r) {
        const int end = r + 1 < l.rows() ? l.rowStart(r + 1) : l.size();
        rows.push_back(l.text().substr(static_cast<size_t>(l.rowStart(r)), static_cast<size_t>(end - l.rowStart(r))));
    }
    return rows;
}

std::vector<int> starts_of(const JedLayout &l) {
    std::vector<int> starts;
    for (int r = 0; r < l.rows(); ++r) starts.push_back(l.rowStart(r));
    return starts;
}

std::string show(const std::vector<std::u32string> &rows) {
    std::string s;
    for (const auto &r : rows) {
        s += '[';
        for (char32_t c : r) s += c == U'\n' ? std::string("\\n") : c == U'\r' ? std::string("\\r") : std::string(1, static_cast<char>(c));
        s += ']';
    }
    return s;
}

TEST(JedLayout, RowsBreakAtBlanksThenAtCharacters) {
    const std::u32string long_word(2500, U'a');
    const struct {
        std::u32string text;
        float width;
        std::vector<std::u32string> rows;
    } cases[] = {
        {U"", 8, {U""}},
        {U"aaa bbb ccc", 8, {U"aaa bbb ", U"ccc"}},
        {U"aaa bbb ccc", 6, {U"aaa ", U"bbb ", U"ccc"}},
        {U"abcdefghij", 4, {U"abcd", U"efgh", U"ij"}},
        {U"aa      bb", 4, {U"aa      ", U"bb"}},
        {U"ab\rcd\nef\n", 10, {U"ab\r", U"cd\n", U"ef\n", U""}},
        {U"a\n\nb", 10, {U"a\n", U"\n", U"b"}},
        {U"xy abcdefgh", 4, {U"xy ", U"abcd", U"efgh"}},
        // Without a width only line ends break, and no row is longer than the bound.
        {U"one two\nthree", 0, {U"one two\n", U"three"}},
        {long_word, 0, {std::u32string(1024, U'a'), std::u32string(1024, U'a'), std::u32string(452, U'a')}},
    };
    for (const auto &c : cases) {
        const JedLayout l = unit_layout(c.text, c.width);
        EXPECT_EQ(show(rows_of(l)), show(c.rows)) << "width " << c.width;
    }
}

TEST(JedLayout, TheCaretStandsOnItsRowAtItsX) {
    const JedLayout l = unit_layout(U"ab\tc\ndef ghi", 5);
    // rows: "ab\tc\n" (the tab reaches 4), "def ", "ghi"
    ASSERT_EQ(starts_of(l), (std::vector<int>{0, 5, 9}));
    const struct {
        int index, row;
        float x;
    } cases[] = {{0, 0, 0}, {2, 0, 2}, {3, 0, 4}, {4, 0, 5}, {5, 1, 0}, {8, 1, 3}, {9, 2, 0}, {12, 2, 3}};
    for (const auto &c : cases) {
        EXPECT_EQ(l.rowOf(c.index), c.row) << c.index;
        EXPECT_EQ(l.xOf(c.index), c.x) << c.index;
    }
    // The nearest index to an x; past the end of a row that wraps, before its last character.
    EXPECT_EQ(l.indexAt(0, 3.9f), 3);
    EXPECT_EQ(l.indexAt(0, 100), 4) << "before the line end";
    EXPECT_EQ(l.indexAt(1, 100), 8) << "on the wrapped row";
    EXPECT_EQ(l.indexAt(2, 100), 12);
    EXPECT_EQ(l.rowEnd(0), 4);
    EXPECT_EQ(l.rowEnd(1), 9);
}

// Random edits of a text of words, blanks, line ends and words longer than a row: after each,
// the rows are those of the same text laid out afresh.
TEST(JedLayout, EditsLayOutAsAFreshLayoutWould) {
    std::mt19937 rng(116);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto piece = [&]() {
        std::u32string s;
        const int n = pick(12);
        for (int i = 0; i < n; ++i) {
            const int k = pick(20);
            if (k < 3) s += U' ';
            else if (k == 3) s += U'\n';
            else if (k == 4) s += U'\t';
            else if (k == 5) s += std::u32string(static_cast<size_t>(pick(30)), U'w');
            else s += static_cast<char32_t>(U'a' + k);
        }
        return s;
    };
    for (float width : {6.0f, 13.0f, 0.0f}) {
        JedLayout l([](char32_t c) { return c == U'w' ? 2.0f : 1.0f; });
        l.setWidth(width);
        std::u32string text;
        for (int i = 0; i < 40; ++i) text += piece();
        l.setText(text);
        for (int step = 0; step < 400; ++step) {
            const int start = pick(l.size() + 1);
            const int end = std::min(l.size(), start + pick(8));
            const std::u32string with = piece();
            l.replace(start, end, with);
            text.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), with);
            JedLayout fresh([](char32_t c) { return c == U'w' ? 2.0f : 1.0f; });
            fresh.setWidth(width);
            fresh.setText(text);
            ASSERT_EQ(l.text(), text);
            ASSERT_EQ(starts_of(l), starts_of(fresh)) << "width " << width << ", step " << step << ": " << show(rows_of(l));
        }
    }
}

// A new width or font lays every row out again.
TEST(JedLayout, WidthAndAdvancesRelayout) {
    JedLayout l([](char32_t) { return 1.0f; });
    l.setText(U"aaaa bbbb cccc");
    EXPECT_EQ(l.rows(), 1);
    l.setWidth(10);
    EXPECT_EQ(starts_of(l), (std::vector<int>{0, 10}));
    l.setAdvance([](char32_t) { return 2.0f; });
    EXPECT_EQ(starts_of(l), (std::vector<int>{0, 5, 10}));
}

}  // namespace
