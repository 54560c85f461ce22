// Long texts laid out only where a context can show them: the lines there, each glyph where a
// layout of the whole text places it, found again from marks of where lines begin, and a walk to
// them that stops once the program is asked to quit.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "common/heap_peak.h"
#include "graphics/text/jfont.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "graphics/text/jtextlayout_seen.h"
#include "platform/threads/plat_signalpipe.h"
#include "rux_jfont.h"
#include "rux_jtextlayout.h"

namespace {

struct Font {
    Font() : font(jfont_create("Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 12)) {}
    ~Font() { jfont_destroy(font); }
    t_jfont *font;
};

struct Glyph {
    int32_t character;
    double x, y, width;
};

// The same glyph in the same place: the layout of the whole text places a glyph by the
// single-precision sum of the advances of all the text before it, one of a line alone by those of
// the line, so that the two differ by some hundredths of a unit 64 KiB into a text.
void expect_same(const std::vector<Glyph> &got, const std::vector<Glyph> &want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("glyph " + std::to_string(i));
        EXPECT_EQ(got[i].character, want[i].character);
        EXPECT_EQ(got[i].y, want[i].y);
        EXPECT_NEAR(got[i].x, want[i].x, 1.0 / 16);
        EXPECT_NEAR(got[i].width, want[i].width, 1.0 / 16);
    }
}

std::vector<Glyph> glyphs_of(t_jtextlayout *layout, double top, double bottom) {
    std::vector<Glyph> all;
    for (long i = 0; i < jtextlayout_getnumchars(layout); ++i) {
        t_rect r;
        int32_t c = 0;
        jtextlayout_getcharbox(layout, i, &r);
        jtextlayout_getchar(layout, i, &c);
        if (r.y + r.height > top && r.y < bottom) all.push_back({c, r.x, r.y, r.width});
    }
    return all;
}

// A context over an image of the height of the band, its user space moved up to the band.
struct Band {
    Band(double top, double height)
        : image(juce::Image::ARGB, 300, static_cast<int>(height), true), graphics(image),
          context(jgraphics_create_for_graphics(graphics, juce::AffineTransform::translation(0, static_cast<float>(-top)),
                                                300, height)) {}
    ~Band() { jgraphics_free(context); }
    juce::Image image;
    juce::Graphics graphics;
    t_jgraphics *context;
};

std::string words(size_t bytes) {
    const std::string some = "Some words of different lengths, a verylongwordthatfillsthelinealone and more\n";
    std::string text;
    while (text.size() < bytes) text += some;
    return text.substr(0, bytes);
}

// The glyphs in a band are those a layout of the whole text has there, in the same places, for
// lines of a letter, of words, a line cut at the width, and for bands met again from the marks.
TEST(LongTextSeen, TheGlyphsInSightAreThoseOfTheWholeLayout) {
    Font f;
    const size_t bytes = rux::graphics::kLongTextBytes + 1000;
    struct Case {
        const char *name;
        std::string text;
        double width;
        long flags;
    };
    const Case cases[] = {
        {"a letter a line", std::string(bytes, 'a'), 1, 0},
        {"words", words(bytes), 250, 0},
        {"one line cut", words(bytes), 250, JGRAPHICS_TEXTLAYOUT_NOWRAP},
        {"one line cut with an ellipsis", words(bytes), 250, JGRAPHICS_TEXTLAYOUT_USEELLIPSIS},
    };
    for (const Case &c : cases) {
        t_jtextlayout *whole = jtextlayout_create();
        jtextlayout_set(whole, c.text.c_str(), f.font, 0, 0, c.width, 1e6, JGRAPHICS_TEXT_JUSTIFICATION_LEFT,
                        static_cast<t_jgraphics_textlayout_flags>(c.flags));
        rux::graphics::LineMarks marks;
        for (double top : {0.0, 3000.0, 40000.0, 12.5, 39000.0, 700000.0}) {
            SCOPED_TRACE(std::string(c.name) + " from " + std::to_string(top));
            Band band(top, 200);
            t_jtextlayout *seen = jtextlayout_create();
            rux::graphics::jtextlayout_set_seen(seen, band.context, c.text.c_str(), c.text.size(), f.font, 0, 0,
                                                c.width, 1e6, JGRAPHICS_TEXT_JUSTIFICATION_LEFT,
                                                static_cast<t_jgraphics_textlayout_flags>(c.flags), &marks);
            const std::vector<Glyph> want = glyphs_of(whole, top, top + 200);
            expect_same(glyphs_of(seen, top, top + 200), want);
            EXPECT_LT(jtextlayout_getnumchars(seen), static_cast<int32_t>(want.size()) + 400) << "lines out of sight";
            jtextlayout_destroy(seen);
        }
        jtextlayout_destroy(whole);
    }
}

// A layout of a text of megabytes keeps some forty bytes a character; the lines in sight of one,
// thousands of lines into it, take what a window of characters takes.
TEST(LongTextSeen, TheLinesInSightOfALongTextTakeLittleMemory) {
    Font f;
    const std::string text = words(size_t(4) << 20);
    rux::graphics::LineMarks marks;
    for (double top : {0.0, 30000.0}) {
        SCOPED_TRACE(top);
        Band band(top, 600);
        t_jtextlayout *seen = jtextlayout_create();
        ruxtest::HeapPeak peak;
        rux::graphics::jtextlayout_set_seen(seen, band.context, text.c_str(), text.size(), f.font, 0, 0, 250, 1e9,
                                            JGRAPHICS_TEXT_JUSTIFICATION_LEFT,
                                            static_cast<t_jgraphics_textlayout_flags>(0), &marks);
        EXPECT_LT(peak.end(), 1 << 20);
        EXPECT_GT(jtextlayout_getnumchars(seen), 500) << "the lines in sight";
        jtextlayout_destroy(seen);
    }
}

}  // namespace
