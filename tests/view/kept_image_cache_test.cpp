// The kept image of a buffered view: moving the view while its canvas is hidden for placement
// keeps what the image holds, so the next paint copies it instead of painting the view again;
// a repaint, a resize or a hiding outside placement still paints it anew.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "view/canvas/painting/kept_image_cache.h"

namespace {

// A buffered square that counts its paints and tells its kept image when it moves.
class Square : public juce::Component {
public:
    Square() { keptimage_setbuffered(*this, true); }
    ~Square() override { keptimage_setbuffered(*this, false); }
    void paint(juce::Graphics &g) override {
        ++paints;
        g.fillAll(colour);
    }
    void moved() override { keptimage_moved(*this); }
    juce::Colour colour = juce::Colours::red;
    int paints = 0;
};

class KeptImage : public ::testing::Test {
public:
    void SetUp() override {
        world.setBounds(0, 0, 200, 100);
        world.setOpaque(true);
        world.addAndMakeVisible(square);
        square.setBounds(10, 10, 20, 20);
        paint();
        ASSERT_EQ(square.paints, 1);
    }
    void TearDown() override { world.removeChildComponent(&square); }
    juce::Image paint() {
        juce::Image image(juce::Image::RGB, 200, 100, true);
        juce::Graphics g(image);
        world.paintEntireComponent(g, true);
        return image;
    }
    // What the canvas does to place views: the world hidden, the views moved, the world shown.
    template <typename Change>
    void quietly(Change change) {
        {
            KeptImagesWhileHidden keep;
            world.setVisible(false);
            change();
            world.setVisible(true);
        }
    }
    juce::Component world;
    Square square;
};

TEST_F(KeptImage, AMoveWhileHiddenKeepsTheImage) {
    quietly([&] { square.setTopLeftPosition(50, 40); });
    const juce::Image image = paint();
    EXPECT_EQ(square.paints, 1) << "the image was copied to the new place";
    EXPECT_EQ(image.getPixelAt(55, 45), juce::Colour(juce::Colours::red));
    EXPECT_NE(image.getPixelAt(15, 15), juce::Colour(juce::Colours::red)) << "and is gone from the old one";
    // Many moves in a row, as the steps of a drag.
    for (int step = 0; step < 20; ++step) quietly([&] { square.setTopLeftPosition(50 + step % 2 * 4, 40); });
    paint();
    EXPECT_EQ(square.paints, 1);
}

TEST_F(KeptImage, ARepaintResizeOrPlainHidingStillPaintsAgain) {
    struct Case {
        const char *what;
        std::function<void(KeptImage &)> change;
    };
    const Case cases[] = {
        {"a repaint while hidden, then a move",
         [](KeptImage &t) {
             t.quietly([&] {
                 t.square.colour = juce::Colours::blue;
                 t.square.repaint();
                 t.square.setTopLeftPosition(60, 40);
             });
         }},
        {"a move, then a repaint, both while hidden",
         [](KeptImage &t) {
             t.quietly([&] {
                 t.square.setTopLeftPosition(60, 40);
                 t.square.colour = juce::Colours::blue;
                 t.square.repaint();
             });
         }},
        {"a resize while hidden",
         [](KeptImage &t) {
             t.square.colour = juce::Colours::blue;
             t.quietly([&] { t.square.setBounds(60, 40, 30, 30); });
         }},
        {"hiding outside placement lets the image go",
         [](KeptImage &t) {
             t.square.colour = juce::Colours::blue;
             t.world.setVisible(false);
             t.world.setVisible(true);
         }},
    };
    for (const Case &c : cases) {
        square.colour = juce::Colours::red;
        square.setBounds(10, 10, 20, 20);
        square.repaint();
        paint();
        const int before = square.paints;
        c.change(*this);
        const juce::Image image = paint();
        EXPECT_EQ(square.paints, before + 1) << c.what;
        const juce::Point<int> centre = square.getBounds().getCentre();
        EXPECT_EQ(image.getPixelAt(centre.x, centre.y), juce::Colour(juce::Colours::blue)) << c.what;
    }
}

}  // namespace
