// Long texts measured wrapped a window of characters at a time: the lines and sizes a layout of
// the whole text gives, without a glyph kept for every character, and an end as soon as the
// program is asked to quit.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "common/heap_peak.h"
#include "graphics/text/jfont.h"
#include "graphics/text/jtextlayout_longmeasure.h"
#include "platform/threads/plat_signalpipe.h"
#include "rux_jfont.h"
#include "rux_jtextlayout.h"

namespace {

struct Measured {
    double width = -1, height = -1;
    long lines = -1;
};

struct Font {
    Font() : font(jfont_create("Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 12)) {}
    ~Font() { jfont_destroy(font); }
    t_jfont *font;
};

// What a layout of the whole text measures, as a box's text is laid out to be drawn.
Measured laid_out(t_jfont *font, const std::string &text, double wrap, long whitespace) {
    t_jtextlayout *layout = jtextlayout_create();
    jtextlayout_set(layout, text.c_str(), font, 0, 0, wrap, 100, JGRAPHICS_TEXT_JUSTIFICATION_LEFT,
                    static_cast<t_jgraphics_textlayout_flags>(0));
    Measured m;
    jtextlayout_measure(layout, 0, -1, whitespace, &m.width, &m.height, &m.lines);
    jtextlayout_destroy(layout);
    return m;
}

Measured measured(t_jfont *font, const std::string &text, double wrap, long whitespace) {
    Measured m;
    jfont_text_measure_wrapped(font, text.c_str(), wrap, whitespace, &m.width, &m.height, &m.lines);
    return m;
}

void expect_same(const Measured &got, const Measured &want) {
    EXPECT_EQ(got.lines, want.lines);
    EXPECT_NEAR(got.width, want.width, 0.01);
    EXPECT_NEAR(got.height, want.height, 0.01);
}

// Words and spaces, line breaks of every kind, words wider than the line, white space that is no
// space, characters beyond ASCII and bytes that are no UTF-8.
const std::vector<std::string> kTexts = {
    "",
    "a",
    "The quick brown fox jumps over the lazy dog",
    "  two  spaces   between    words  ",
    "lines\nbroken\r\nevery\rway\n\n\r\n",
    "\nfirst a break",
    "averyveryverylongwordthatnolinecanholdwhole and then short ones",
    "tabs\tand\vfeeds\fand a no-break\xC2\xA0space",
    "caf\xC3\xA9 na\xC3\xAFve \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xF0\x9F\x98\x80 smile",
    "bad \xFF bytes \xC3 here\xE2\x82",
    "AV To WA ff fi kerned pairs, commas; semicolons: \"quotes\" $1 \\ back",
};

// Every window size, down to one character, gives what the layout of the whole text gives.
TEST(LongTextMeasure, WindowsOfAnySizeMeasureAsTheWholeLayout) {
    Font f;
    const juce::Font &font = rux::graphics::font_of(f.font);
    for (const std::string &text : kTexts)
        for (double wrap : {1.0, 7.0, 30.0, 80.0, 200.0, 1e6, -5.0})
            for (long whitespace : {0L, 1L})
                for (size_t window : {size_t(1), size_t(2), size_t(5), size_t(64), rux::graphics::kMeasureWindow}) {
                    SCOPED_TRACE("\"" + text + "\" at " + std::to_string(wrap) + ", white space " +
                                 std::to_string(whitespace) + ", window " + std::to_string(window));
                    const rux::graphics::WrappedMeasure m = rux::graphics::measure_wrapped_bywindow(
                        font, text.data(), text.size(), static_cast<float>(wrap), whitespace != 0, window);
                    EXPECT_FALSE(m.stopped);
                    expect_same({m.width, m.height, m.lines}, laid_out(f.font, text, wrap, whitespace));
                }
}

// Past 64 KiB a text is measured by windows: a text of one paragraph many times over measures
// as the layout of the paragraph alone does, its lines as many times over.
TEST(LongTextMeasure, ALongTextMeasuresAsItsParagraphsLaidOut) {
    Font f;
    const std::string paragraph =
        "Some words of different lengths, a verylongwordthatfillsthelinealone and more after it; "
        "the end of the paragraph\n";
    std::string text;
    long times = 0;
    for (; text.size() <= rux::graphics::kLongTextBytes * 2; ++times) text += paragraph;
    for (double wrap : {3.0, 60.0, 250.0, 1e6})
        for (long whitespace : {0L, 1L}) {
            SCOPED_TRACE(std::to_string(wrap) + ", white space " + std::to_string(whitespace));
            const Measured one = laid_out(f.font, paragraph, wrap, whitespace);
            const Measured all = measured(f.font, text, wrap, whitespace);
            EXPECT_EQ(all.lines, one.lines * times);
            EXPECT_NEAR(all.width, one.width, 0.01);
            // The lines' heights add up in single precision, as the layout adds them: thousands
            // of them drift a little from their product.
            EXPECT_NEAR(all.height, one.height * static_cast<double>(times), one.height * times * 1e-2);
        }
}

// A layout keeps some forty bytes a character while it measures; a measure by windows keeps what
// a window takes, whatever the length of the text.
TEST(LongTextMeasure, ALongTextTakesLittleMemoryToMeasure) {
    Font f;
    const std::string text(size_t(4) << 20, 'a');
    measured(f.font, "warm up", 5, 0);
    ruxtest::HeapPeak peak;
    const Measured m = measured(f.font, text, 2, 0);
    EXPECT_LT(peak.end(), 1 << 20);
    EXPECT_EQ(m.lines, static_cast<long>(text.size()));
}

// A quit request (a signal waiting to be handed on) ends the measure of a long text between two
// windows: the program is about to quit, and what it measures no longer matters. Once the request
// has been handed on, the same text is measured whole. The signal handler is the process's for
// good.
TEST(LongTextMeasureQuitIsolated, AQuitRequestEndsTheMeasureOfALongText) {
    Font f;
    const std::string text(size_t(2) << 20, 'a');
    const int pipe = plat::signalpipe_install();
    ASSERT_GE(pipe, 0);
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(plat::signalpipe_pending());
    const Measured cut = measured(f.font, text, 2, 0);
    EXPECT_LT(cut.lines, static_cast<long>(text.size()));
    while (plat::signalpipe_next(pipe) != 0) {
    }
    const Measured whole = measured(f.font, text, 2, 0);
    EXPECT_EQ(whole.lines, static_cast<long>(text.size()));
    // A short text is laid out whole whatever is asked.
    ASSERT_EQ(::raise(SIGTERM), 0);
    expect_same(measured(f.font, kTexts[2], 30, 0), laid_out(f.font, kTexts[2], 30, 0));
    while (plat::signalpipe_next(pipe) != 0) {
    }
}

}  // namespace
