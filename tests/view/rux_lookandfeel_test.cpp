// The runtime's look-and-feel: table header cells with their sort triangles, tip sizes and the
// hover backgrounds, painted into images.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "view/windows/rux_lookandfeel.h"

namespace {

bool dark(juce::Colour c) { return c.getBrightness() < 0.5f; }
bool white(juce::Colour c) { return c.getRed() > 250 && c.getGreen() > 250 && c.getBlue() > 250; }

// A header cell 100 x 20 painted over white.
juce::Image header_cell(const juce::String &name, int flags, bool over = false, bool down = false) {
    RuxLookAndFeel lf;
    juce::TableHeaderComponent header;
    juce::Image image(juce::Image::ARGB, 100, 20, true);
    juce::Graphics g(image);
    g.fillAll(juce::Colours::white);
    lf.drawTableHeaderColumn(g, header, name, 1, 100, 20, over, down, flags);
    return image;
}

TEST(RuxLookAndFeel, ASortedForwardsHeaderCellHasItsTriangleBesideTheText) {
    const juce::Image image = header_cell({}, juce::TableHeaderComponent::sortedForwards);
    // s = 6, from x = 86.5: the pixel columns 87 to 91 lie inside; the tip is at y 8, the base
    // at y 12, so rows 8 to 11 are covered and the middle of the base row 11 is dark.
    EXPECT_FALSE(white(image.getPixelAt(89, 11)));
    EXPECT_FALSE(white(image.getPixelAt(87, 11)));
    EXPECT_FALSE(white(image.getPixelAt(91, 11)));
    // Black at 0.6: the inside is grey, not black.
    EXPECT_NEAR(image.getPixelAt(89, 11).getRed(), 255 * 0.4, 3);
    for (int y : {7, 12}) EXPECT_TRUE(white(image.getPixelAt(89, y))) << "y " << y;
    for (int x : {85, 93}) EXPECT_TRUE(white(image.getPixelAt(x, 11))) << "x " << x;
    // Pointing up: near the tip only the middle is covered.
    EXPECT_TRUE(white(image.getPixelAt(87, 8)));
}

TEST(RuxLookAndFeel, ABackwardsTrianglePointsDown) {
    const juce::Image image = header_cell({}, juce::TableHeaderComponent::sortedBackwards);
    EXPECT_FALSE(white(image.getPixelAt(87, 8)));
    EXPECT_TRUE(white(image.getPixelAt(87, 11)));
    EXPECT_FALSE(white(image.getPixelAt(89, 11)));
}

// The name is fitted left of the triangle: a long name reaches x = 86 unsorted, not sorted.
TEST(RuxLookAndFeel, TheTextStopsBeforeTheTriangle) {
    const juce::String name = "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW";
    auto darkBetween = [](const juce::Image &image, int x0, int x1) {
        for (int x = x0; x < x1; ++x)
            for (int y = 0; y < 20; ++y)
                if (y < 7 || y > 12)
                    if (dark(image.getPixelAt(x, y))) return true;
        return false;
    };
    const juce::Image plain = header_cell(name, 0);
    const juce::Image sorted = header_cell(name, juce::TableHeaderComponent::sortedForwards);
    EXPECT_TRUE(darkBetween(plain, 86, 94));
    EXPECT_FALSE(darkBetween(sorted, 86, 100));
    EXPECT_TRUE(darkBetween(sorted, 4, 10));
    EXPECT_FALSE(darkBetween(sorted, 0, 4)) << "the text starts at x = 4";
}

TEST(RuxLookAndFeel, TheMouseTintsTheCell) {
    struct Case {
        bool over, down;
        int alpha;  // of #99AADD over white
    };
    for (const Case c : {Case{false, false, 0}, Case{true, false, 0x55}, Case{false, true, 0x88}, Case{true, true, 0x88}}) {
        const juce::Colour pixel = header_cell({}, 0, c.over, c.down).getPixelAt(50, 2);
        const juce::Colour expected = juce::Colours::white.overlaidWith(juce::Colour(0x99, 0xaa, 0xdd).withAlpha(
            static_cast<juce::uint8>(c.alpha)));
        EXPECT_NEAR(pixel.getRed(), expected.getRed(), 2) << c.over << c.down;
        EXPECT_NEAR(pixel.getGreen(), expected.getGreen(), 2) << c.over << c.down;
    }
}

TEST(RuxLookAndFeel, AOneLineTipMeasuresItsTextPlusTheMargins) {
    const juce::String text = "Sends the number out";
    const juce::Font font = RuxLookAndFeel::tooltipFont();
    const juce::Point<int> size = RuxLookAndFeel::tooltipSize(text);
    EXPECT_NEAR(size.x, font.getStringWidthFloat(text) + 8.0f, 1.0f);
    EXPECT_NEAR(size.y, font.getHeight() + 4.0f, 1.0f);
}

TEST(RuxLookAndFeel, ALongTipWrapsWithinFourHundredPixels) {
    juce::String text;
    for (int i = 0; i < 40; ++i) text << "word" << i << " ";
    const juce::Font font = RuxLookAndFeel::tooltipFont();
    const juce::Point<int> size = RuxLookAndFeel::tooltipSize(text);
    EXPECT_LE(size.x, 408);
    EXPECT_GE(size.y, 2.0f * font.getHeight() + 4.0f);
}

TEST(RuxLookAndFeel, ATipIsPlacedBesideThePointAndInsideTheArea) {
    RuxLookAndFeel lf;
    const juce::Rectangle<int> area(0, 0, 1000, 800);
    const juce::Point<int> size = RuxLookAndFeel::tooltipSize("tip");
    const auto nearOrigin = lf.getTooltipBounds("tip", {100, 100}, area);
    EXPECT_EQ(nearOrigin.getWidth(), size.x);
    EXPECT_EQ(nearOrigin.getHeight(), size.y);
    EXPECT_FALSE(nearOrigin.contains(100, 100));
    const auto corner = lf.getTooltipBounds("tip", {998, 798}, area);
    EXPECT_TRUE(area.contains(corner));
}

TEST(RuxLookAndFeel, ToolbarButtonsAreOutlinedOnlyUnderTheMouse) {
    RuxLookAndFeel lf;
    juce::ToolbarButton item(1, "b", std::make_unique<juce::DrawableRectangle>(), nullptr);
    for (bool over : {false, true}) {
        juce::Image image(juce::Image::ARGB, 30, 30, true);
        juce::Graphics g(image);
        g.fillAll(juce::Colours::black);
        lf.paintToolbarButtonBackground(g, 30, 30, over, false, item);
        // The outline runs along x = 1.5 with thickness 2: pixel (1, 15) is on it.
        EXPECT_EQ(white(image.getPixelAt(1, 15)), over);
        EXPECT_FALSE(white(image.getPixelAt(15, 15)));
    }
}

}  // namespace
