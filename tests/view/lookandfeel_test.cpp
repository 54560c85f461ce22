// The font step of the look-and-feel start-up.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "graphics/text/jfont.h"
#include "view/windows/lookandfeel_least.h"

namespace {

// Runs the look-and-feel start-up, then checks that the default face still reports the name Tahoma
// while JUCE's default sans-serif font resolves to the Liberation Sans typeface.
TEST(LookAndFeelStartup, TahomaIsTheDefaultFaceAndDrawsInItsStandIn) {
    rux::lookandfeel_startup();
    EXPECT_STREQ(jfont_get_defaultface(), "Tahoma") << "the name stays as given";
    const juce::Font plain(juce::Font::getDefaultSansSerifFontName(), 12.0f, juce::Font::plain);
    EXPECT_EQ(plain.getTypefacePtr()->getName(), juce::String("Liberation Sans"));
}

}  // namespace
