// The toolkit paints components into images with no display.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace {

// Paints a component straight into an image and reads single pixels back, so drawing is checked
// without opening a window.
class Swatch : public juce::Component {
public:
    void paint(juce::Graphics &g) override {
        g.fillAll(juce::Colours::white);
        g.setColour(juce::Colour(0xffff0000));
        g.fillRect(0, 0, getWidth() / 2, getHeight());
    }
};

TEST(Toolkit, PaintsComponentIntoImageWithoutDisplay) {
    juce::ScopedJuceInitialiser_GUI gui;
    Swatch swatch;
    swatch.setBounds(0, 0, 40, 20);
    juce::Image image(juce::Image::ARGB, 40, 20, true);
    {
        juce::Graphics g(image);
        swatch.paintEntireComponent(g, false);
    }
    // The image is 40 wide, so red covers x 0 to 19: x 5 reads red, x 35 white.
    EXPECT_EQ(image.getPixelAt(5, 10).getARGB(), 0xffff0000u);
    EXPECT_EQ(image.getPixelAt(35, 10).getARGB(), 0xffffffffu);
}

}  // namespace
