// Text layouts: wrapping, cutting with and without an ellipsis, justification, measuring,
// character queries and drawing in the layout's colour.
#include <algorithm>
#include <string>
#include <utility>

#include "graphics/graphics_test_util.h"
#include "rux_jfont.h"
#include "rux_jtextlayout.h"

namespace {

using gtest_graphics::Canvas;

// Each test makes a fixture holding one font and one layout, lays text into a box with set, then
// reads the result back as sizes, code points, character boxes or painted pixels. A later set call
// reuses the same layout, so tests that compare two settings copy the first result out beforehand.
// The drawing tests paint onto a Canvas and judge the alpha of its pixels.
const char *kLong = "The quick brown fox jumps over the lazy dog";

// Owns both handles and must not be copied, since each copy would destroy them again. The layout
// is destroyed before the font, so the font outlives the layout it was set on.
struct Layout {
    Layout() : font(jfont_create("Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 12)) {}
    ~Layout() {
        jtextlayout_destroy(layout);
        jfont_destroy(font);
    }
    // Justification and flags come in as int because joining two enumerators with | gives an int,
    // which C++ does not turn back into the enum without a cast.
    void set(const char *text, double x, double y, double w, double h, int justification, int flags) {
        jtextlayout_set(layout, text, font, x, y, w, h, static_cast<t_jgraphics_text_justification>(justification),
                        static_cast<t_jgraphics_textlayout_flags>(flags));
    }
    struct Measure {
        // Starts at -1 so that a measure that wrote nothing cannot pass for the zeros expected of
        // an empty box.
        double width = -1, height = -1;
        long lines = -1;
    };
    Measure measure(long start = 0, long count = -1, long whitespace = 0) const {
        Measure m;
        jtextlayout_measure(layout, start, count, whitespace, &m.width, &m.height, &m.lines);
        return m;
    }
    // Reads back what was laid out, not what was passed in: after a cut it holds only the
    // characters kept, plus the ellipsis if there is one.
    std::u32string text() const {
        std::u32string s;
        for (int32_t i = 0; i < jtextlayout_getnumchars(layout); ++i) {
            int32_t c = 0;
            jtextlayout_getchar(layout, i, &c);
            s += static_cast<char32_t>(c);
        }
        return s;
    }
    t_rect box(long index) const {
        t_rect r{-1, -1, -1, -1};
        jtextlayout_getcharbox(layout, index, &r);
        return r;
    }

    t_jfont *font;
    t_jtextlayout *layout = jtextlayout_create();
};

TEST(TextLayout, WrapsIntoLinesNoWiderThanTheBox) {
    Layout l;
    l.set(kLong, 0, 0, 50, 200, JGRAPHICS_TEXT_JUSTIFICATION_LEFT, 0);
    const auto m = l.measure();
    EXPECT_GT(m.lines, 2);
    EXPECT_LE(m.width, 50);
    EXPECT_GT(m.height, 2 * l.font->font.getHeight());
    // Wrapping drops no character, not even the spaces at line ends. Bytes can stand for
    // characters here because the text is plain ASCII.
    EXPECT_EQ(jtextlayout_getnumchars(l.layout), static_cast<int32_t>(std::string(kLong).size()));
}

TEST(TextLayout, OneLineCutWithOrWithoutAnEllipsis) {
    Layout l;
    l.set(kLong, 0, 0, 80, 20, JGRAPHICS_TEXT_JUSTIFICATION_LEFT, JGRAPHICS_TEXTLAYOUT_USEELLIPSIS);
    const auto ellipsis = l.measure(0, -1, 1);
    EXPECT_EQ(ellipsis.lines, 1);
    EXPECT_LE(ellipsis.width, 81);
    const std::u32string cut = l.text();
    // Must stop the test here: with fewer than three characters the unsigned subtraction below
    // would wrap and substr would throw.
    ASSERT_GE(cut.size(), 3u);
    EXPECT_EQ(cut.substr(cut.size() - 3), U"...");

    l.set(kLong, 0, 0, 80, 20, JGRAPHICS_TEXT_JUSTIFICATION_LEFT, JGRAPHICS_TEXTLAYOUT_NOWRAP);
    const auto plain = l.measure(0, -1, 1);
    EXPECT_EQ(plain.lines, 1);
    EXPECT_LE(plain.width, 81);
    const std::u32string text = l.text();
    EXPECT_LT(text.size(), std::string(kLong).size());
    EXPECT_EQ(text, std::u32string(U"The quick brown fox jumps over the lazy dog").substr(0, text.size()))
        << "the start of the text, without an ellipsis";
    EXPECT_EQ(text.find(U"..."), std::u32string::npos);
}

TEST(TextLayout, HorizontalCentringOfOneLine) {
    Layout l;
    l.set("Hi", 10, 0, 200, 20, JGRAPHICS_TEXT_JUSTIFICATION_LEFT, JGRAPHICS_TEXTLAYOUT_NOWRAP);
    EXPECT_EQ(l.box(0).x, 10) << "left: at x";
    const double width = l.measure().width;
    l.set("Hi", 10, 0, 200, 20, JGRAPHICS_TEXT_JUSTIFICATION_HCENTERED, JGRAPHICS_TEXTLAYOUT_NOWRAP);
    const t_rect first = l.box(0), last = l.box(1);
    const double left = first.x, right = last.x + last.width;
    // The box starts at 10 and is 200 wide, so its middle is 10 + 200 / 2 = 110.
    EXPECT_NEAR((left + right) / 2, 110, 1.5);
    EXPECT_NEAR(right - left, width, 1.5);
}

TEST(TextLayout, VerticalCentringMovesTheBlock) {
    Layout l;
    l.set("Hi", 0, 0, 100, 100, JGRAPHICS_TEXT_JUSTIFICATION_LEFT, 0);
    const t_rect top = l.box(0);
    EXPECT_NEAR(top.y, 0, 1) << "the first baseline at y + ascent";
    l.set("Hi", 0, 0, 100, 100, JGRAPHICS_TEXT_JUSTIFICATION_LEFT | JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED, 0);
    const t_rect mid = l.box(0);
    EXPECT_NEAR(mid.y + mid.height / 2, 50, 3);
    EXPECT_EQ(l.measure().lines, 1);
}

TEST(TextLayout, CharacterQueries) {
    Layout l;
    // One, two and three bytes make three code points, so the valid indexes are 0 to 2 and 3 is
    // the first one past the end.
    l.set("a\xc3\xa9\xe2\x82\xac", 10, 5, 200, 20, JGRAPHICS_TEXT_JUSTIFICATION_LEFT, 0);  // a, e acute, euro
    EXPECT_EQ(l.text(), U"a\u00e9\u20ac") << "indexes count code points";
    const t_rect a = l.box(0), e = l.box(1);
    EXPECT_EQ(a.x, 10);
    EXPECT_NEAR(a.y, 5, 1);
    EXPECT_NEAR(a.height, l.font->font.getHeight(), 1e-4);
    EXPECT_NEAR(e.x, a.x + a.width, 1e-4);
    t_rect r{};
    int32_t c = 0;
    for (long bad : {-1L, 3L, 1000L}) {
        EXPECT_EQ(jtextlayout_getcharbox(l.layout, bad, &r), -1) << bad;
        EXPECT_EQ(jtextlayout_getchar(l.layout, bad, &c), -1) << bad;
    }
    EXPECT_EQ(jtextlayout_getcharbox(l.layout, 0, nullptr), -1);
    EXPECT_EQ(jtextlayout_getchar(nullptr, 0, &c), -1);
}

TEST(TextLayout, TextThatIsNotUtf8IsLaidOutWithReplacementCharacters) {
    // Box texts come from documents as they are; bytes that are not UTF-8 must not reach the
    // toolkit's string as UTF-8.
    Layout l;
    // Each bad byte gets its own replacement character: four for the \xff bytes and two for the
    // unfinished sequence \xe2\x82, six after the 1.
    l.set("1\xff\xff\xff\xff\xe2\x82", 0, 0, 200, 40, 0, 0);
    EXPECT_EQ(l.text(), U"1\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD");
}

TEST(TextLayout, EmptyBoxesLayNothingOut) {
    Layout l;
    for (const auto &size : {std::pair<double, double>{0, 20}, {50, 0}}) {
        l.set(kLong, 0, 0, size.first, size.second, JGRAPHICS_TEXT_JUSTIFICATION_LEFT, 0);
        const auto m = l.measure();
        EXPECT_EQ(m.width, 0);
        EXPECT_EQ(m.height, 0);
        EXPECT_EQ(m.lines, 0);
        EXPECT_EQ(jtextlayout_getnumchars(l.layout), 0);
    }
}

TEST(TextLayout, MeasuresARangeOfCharacters) {
    Layout l;
    l.set("ab cd", 0, 0, 200, 20, JGRAPHICS_TEXT_JUSTIFICATION_LEFT, 0);
    const double all = l.measure().width, first = l.measure(0, 2).width;
    EXPECT_GT(all, first);
    // The range of three is "ab" and the space. Asked for white space, the width grows by the
    // space's own box; otherwise it stays that of "ab".
    EXPECT_NEAR(l.measure(0, 3, 1).width, first + l.box(2).width, 1e-3) << "trailing white space when asked";
    EXPECT_NEAR(l.measure(0, 3, 0).width, first, 1e-3);
    EXPECT_EQ(l.measure(4, 100).lines, 1) << "a count past the end stops at the end";
}

// Takes the largest alpha, not a sum, because antialiased edges are fainter than the inside of a
// stroke. A blank canvas gives 0.
int darkest_alpha(const Canvas &c, int w, int h) {
    int most = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) most = std::max(most, c.alpha(x, y));
    return most;
}

TEST(TextLayout, DrawsInItsColourThroughTheColourTransform) {
    Layout l;
    jfont_set_font_size(l.font, 40);
    l.set("I", 5, 0, 60, 60, JGRAPHICS_TEXT_JUSTIFICATION_LEFT, 0);
    const t_jrgba half{0, 0, 0, 0.5};
    jtextlayout_settextcolor(l.layout, &half);
    // Two canvases, so that the second drawing does not blend over the first. Half alpha gives 0.5
    // * 255, about 128; the source scale halves it again to about 64.
    Canvas a(60, 60), b(60, 60);
    jtextlayout_draw(l.layout, a.g);
    EXPECT_NEAR(darkest_alpha(a, 60, 60), 128, 2);
    jgraphics_scale_source_rgba(b.g, 1, 1, 1, 0.5);
    jtextlayout_draw(l.layout, b.g);
    EXPECT_NEAR(darkest_alpha(b, 60, 60), 64, 2);
    EXPECT_TRUE(b.g->saved.empty()) << "drawing leaves the context's state as it was";
}

TEST(TextLayout, DrawsThroughTheUserTransform) {
    Layout l;
    jfont_set_font_size(l.font, 20);
    l.set("I", 0, 0, 60, 30, JGRAPHICS_TEXT_JUSTIFICATION_LEFT, 0);
    Canvas c(80, 60);
    jgraphics_translate(c.g, 30, 20);
    jtextlayout_draw(l.layout, c.g);
    // Starts at the canvas width, one past the last column, so a drawing that leaves no mark fails
    // the upper bound below.
    int left = 80;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
            if (c.alpha(x, y) > 64) left = std::min(left, x);
    EXPECT_GE(left, 30);
    EXPECT_LE(left, 34);
    for (int x = 0; x < 30; ++x) EXPECT_EQ(c.alpha(x, 25), 0);
}

}  // namespace
