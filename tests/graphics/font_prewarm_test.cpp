// The installed faces read on a thread of their own while start-up goes on: a font asked for
// meanwhile waits for the reading and comes out as it would afterwards.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "graphics/jfont.h"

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

}  // namespace
