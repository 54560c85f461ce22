// The installed faces read on a thread of their own while start-up goes on: a font asked for
// meanwhile waits for the reading and comes out as it would afterwards.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "graphics/text/jfont.h"
#include "rux_jfont.h"

namespace {

// Own process: the faces are read once per process, and the reading must not have happened.
TEST(FontPrewarmIsolated, FontsAskedForDuringTheReadingWaitForIt) {
    rux::graphics::fonts_prewarm();
    rux::graphics::fonts_prewarm();  // a second start does nothing
    const juce::Font during = rux::graphics::make_font("Arial", false, false, 12);
    const double ratio_during = rux::graphics::line_height_in_ems(during);
    rux::graphics::fonts_wait();
    rux::graphics::fonts_wait();  // nothing left to wait for
    const juce::Font after = rux::graphics::make_font("Arial", false, false, 12);
    EXPECT_EQ(during.getTypefaceName(), after.getTypefaceName());
    EXPECT_DOUBLE_EQ(ratio_during, rux::graphics::line_height_in_ems(after));
    EXPECT_NEAR(rux::graphics::font_size(after), 12.0, 1e-3);
}

// The glyphs the reading thread loaded into the boxes' default face measure as the same face
// opened afresh measures them, kerning pairs and characters it did not load included.
TEST(FontPrewarmIsolated, GlyphsLoadedBesideStartUpMeasureAsAFreshFace) {
    rux::graphics::fonts_prewarm();
    rux::graphics::fonts_wait();
    const juce::Font box = rux::graphics::make_font("Arial", false, false, 12);
    const juce::Typeface::Ptr fresh = juce::Typeface::createSystemTypefaceFor(box);
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(fresh.get(), box.getTypefacePtr().get());
    for (const char *text : {"loadbang", "print first", "+ 1", "AVATar Wo 7/8.", "metro 100", "Zq"}) {
        SCOPED_TRACE(text);
        EXPECT_FLOAT_EQ(box.getTypefacePtr()->getStringWidth(text), fresh->getStringWidth(text));
    }
}

TEST(FontPrewarmIsolated, ThreadsAskingAtOnceAllWait) {
    rux::graphics::fonts_prewarm();
    std::vector<std::thread> threads;
    std::vector<double> sizes(4);
    for (size_t i = 0; i < sizes.size(); ++i)
        threads.emplace_back([&sizes, i] {
            sizes[i] = rux::graphics::font_size(rux::graphics::make_font("Arial", i & 1, i & 2, 10));
        });
    for (std::thread &t : threads) t.join();
    for (double s : sizes) EXPECT_NEAR(s, 10.0, 1e-3);
}

// A program that lets its fonts look their faces up at first use: a font made while the faces
// are read keeps what it was made with and the changes made to it meanwhile, and answers as a
// font made afterwards. (The test program's start-up has read the faces; they count as being
// read again here.)
TEST(FontPrewarmIsolated, FontsMadeDuringTheReadingLookTheirFaceUpAtFirstUse) {
    rux::graphics::fonts_allow_deferred();
    rux::graphics::fonts_mark_reading();
    ASSERT_TRUE(rux::graphics::fonts_deferrable()) << "until somebody waits for the faces";
    t_jfont *during = jfont_create("Arial", JGRAPHICS_FONT_SLANT_ITALIC, JGRAPHICS_FONT_WEIGHT_BOLD, 12);
    ASSERT_TRUE(during->deferred.load());
    jfont_set_font_size(during, 17);
    jfont_set_underline(during, 1);
    EXPECT_TRUE(during->deferred.load()) << "changes are kept with what the font was made with";
    double width_during = 0, height_during = 0;
    jfont_text_measure(during, "print first", &width_during, &height_during);
    EXPECT_FALSE(during->deferred.load());
    EXPECT_FALSE(rux::graphics::fonts_deferrable()) << "the first use waited for the faces";

    t_jfont *after = jfont_create("Arial", JGRAPHICS_FONT_SLANT_ITALIC, JGRAPHICS_FONT_WEIGHT_BOLD, 17);
    jfont_set_underline(after, 1);
    ASSERT_FALSE(after->deferred.load());
    double width_after = 0, height_after = 0;
    jfont_text_measure(after, "print first", &width_after, &height_after);
    EXPECT_EQ(during->font.getTypefaceName(), after->font.getTypefaceName());
    EXPECT_TRUE(during->font.isBold() && during->font.isItalic() && during->font.isUnderlined());
    EXPECT_DOUBLE_EQ(width_during, width_after);
    EXPECT_DOUBLE_EQ(height_during, height_after);
    EXPECT_NEAR(rux::graphics::font_size(during->font), 17.0, 1e-3);
    jfont_destroy(during);
    jfont_destroy(after);
}

TEST(FontPrewarmIsolated, ThreadsFirstUsingOneDeferredFontAtOnceSeeOneFace) {
    rux::graphics::fonts_allow_deferred();
    rux::graphics::fonts_mark_reading();
    t_jfont *font = jfont_create("Courier", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 10);
    ASSERT_TRUE(font->deferred.load());
    std::vector<std::thread> threads;
    std::vector<double> ratios(4), ascents(4);
    for (size_t i = 0; i < ratios.size(); ++i)
        threads.emplace_back([&, i] {
            ratios[i] = jfont_get_heighttocharheightratio(font);
            t_jgraphics_font_extents e{};
            jfont_extents(font, &e);
            ascents[i] = e.ascent;
        });
    for (std::thread &t : threads) t.join();
    for (size_t i = 1; i < ratios.size(); ++i) {
        EXPECT_DOUBLE_EQ(ratios[i], ratios[0]);
        EXPECT_DOUBLE_EQ(ascents[i], ascents[0]);
    }
    EXPECT_EQ(font->font.getTypefaceName(), juce::String("Liberation Mono"));
    jfont_destroy(font);
}

}  // namespace
