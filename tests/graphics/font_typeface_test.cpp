// Our typefaces against the toolkit's own for the same font: the same glyph widths, the same
// kerning whatever order the characters were first met in, and the same pixels.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "graphics/text/jfont.h"
#include "graphics/text/jfont_typeface.h"

namespace {

juce::Font box_font(bool bold = false) {
    rux::graphics::fonts_prewarm();
    rux::graphics::fonts_wait();
    return juce::Font(rux::graphics::toolkit_face("Arial"), 12.0f, bold ? juce::Font::bold : 0);
}

// Fresh typefaces, ours and the toolkit's, with nothing loaded.
struct Pair {
    explicit Pair(const juce::Font &font)
        : ours(rux::graphics::kerned_typeface_for(font)), toolkits(juce::Font::getDefaultTypefaceForFont(font)) {}
    juce::Typeface::Ptr ours, toolkits;
};

void expect_same_positions(juce::Typeface &ours, juce::Typeface &toolkits, const juce::String &text) {
    SCOPED_TRACE(text.toStdString());
    juce::Array<int> g1, g2;
    juce::Array<float> x1, x2;
    ours.getGlyphPositions(text, g1, x1);
    toolkits.getGlyphPositions(text, g2, x2);
    ASSERT_EQ(g1.size(), g2.size());
    ASSERT_EQ(x1.size(), x2.size());
    for (int i = 0; i < g1.size(); ++i) EXPECT_EQ(g1[i], g2[i]) << i;
    for (int i = 0; i < x1.size(); ++i) EXPECT_EQ(x1[i], x2[i]) << i;
    EXPECT_EQ(ours.getStringWidth(text), toolkits.getStringWidth(text));
}

const char *const kTexts[] = {
    "AVATAR", "To Ty Yo Wa", "WAVE. LT", "print first", "loadbang", "+ 1", "metro 100 7/8",
    "\xc3\x85\xc3\x84\xc3\x96 \xc3\xa9\xe2\x82\xac",  // letters and a sign from outside ASCII
    "A\xe4\xb8\xad" "V",                                // a character the face lacks, between a pair
};

TEST(FontTypeface, TheFacesTypefaceIsOurs) {
    const juce::Font font = box_font();
    ASSERT_TRUE(juce::Font(font).getTypefacePtr());
    const Pair p(font);
    ASSERT_TRUE(p.ours && p.toolkits);
    EXPECT_NE(typeid(*p.ours), typeid(*p.toolkits));
    EXPECT_EQ(typeid(*juce::Font(font).getTypefacePtr()), typeid(*p.ours));
    EXPECT_EQ(p.ours->getName(), p.toolkits->getName());
    EXPECT_EQ(p.ours->getStyle(), p.toolkits->getStyle());
    EXPECT_EQ(p.ours->getAscent(), p.toolkits->getAscent());
    EXPECT_EQ(p.ours->getDescent(), p.toolkits->getDescent());
}

TEST(FontTypeface, KerningIsTheToolkitsWhateverOrderCharactersAreMetIn) {
    for (bool bold : {false, true}) {
        const juce::Font font = box_font(bold);
        {
            // The face has kerning to compare: a kerned pair is narrower than its two letters.
            const Pair p(font);
            const float apart = p.toolkits->getStringWidth("A") + p.toolkits->getStringWidth("V");
            ASSERT_LT(p.toolkits->getStringWidth("AV"), apart);
        }
        {
            // Whole texts, one after another.
            const Pair p(font);
            for (const char *t : kTexts) expect_same_positions(*p.ours, *p.toolkits, juce::String::fromUTF8(t));
        }
        {
            // Every character met alone first, in reverse order, then the texts.
            const Pair p(font);
            std::vector<juce::juce_wchar> chars;
            for (const char *t : kTexts)
                for (auto c = juce::CharPointer_UTF8(t); !c.isEmpty();) chars.push_back(c.getAndAdvance());
            for (auto it = chars.rbegin(); it != chars.rend(); ++it)
                EXPECT_EQ(p.ours->getStringWidth(juce::String::charToString(*it)),
                          p.toolkits->getStringWidth(juce::String::charToString(*it)));
            for (const char *t : kTexts) expect_same_positions(*p.ours, *p.toolkits, juce::String::fromUTF8(t));
        }
    }
}

TEST(FontTypeface, TextDrawsTheSamePixels) {
    const juce::Font font = box_font();
    const Pair p(font);
    // Small sizes at fractional positions, where a curve's implied points moved by a fraction of
    // a font unit already change the antialiasing.
    auto draw = [](const juce::Typeface::Ptr &typeface) {
        juce::Image image(juce::Image::ARGB, 360, 200, true);
        juce::Graphics g(image);
        g.setColour(juce::Colours::black);
        float y = 2.3f;
        for (float size : {9.0f, 11.0f, 12.0f, 13.5f, 16.0f, 23.0f}) {
            g.setFont(juce::Font(typeface).withHeight(size));
            const char *text = "File Options OQSG AVATAR To \xc3\xa9\xe2\x82\xac 7/8 {[q]} @&%";
            g.drawSingleLineText(juce::String::fromUTF8(text), 2, static_cast<int>(y + size));
            y += size + 3.1f;
        }
        return image;
    };
    const juce::Image a = draw(p.ours), b = draw(p.toolkits);
    int differing = 0, inked = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x) {
            differing += a.getPixelAt(x, y) != b.getPixelAt(x, y);
            inked += a.getPixelAt(x, y).getAlpha() != 0;
        }
    EXPECT_GT(inked, 2000);
    EXPECT_EQ(differing, 0);
}

TEST(FontTypeface, ALookAndFeelMadeLaterKeepsOurTypefaces) {
    const juce::Font font = box_font();
    {
        juce::LookAndFeel_V2 made;  // takes the toolkit's typeface hook
        rux::graphics::typefaces_install();
    }
    // A face not asked for before, so that the toolkit's cache makes it now.
    const juce::Font italic(font.getTypefaceName(), 14.0f, juce::Font::italic | juce::Font::bold);
    const Pair p(italic);
    EXPECT_EQ(typeid(*juce::Font(italic).getTypefacePtr()), typeid(*p.ours));
    expect_same_positions(*juce::Font(italic).getTypefacePtr(), *p.toolkits, "AVATAR Wo");
}

}  // namespace
