// The colour selector on a real display: it opens as a window beside the component it is run
// for (above one at the bottom of the screen) and its modal run ends on Return or a click
// outside.
#include <gtest/gtest.h>

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#undef KeyPress  // the X event code, not the toolkit's class

#include "graphics/colour/colour_selector.h"
#include "graphics/colour/colour_selector_parts.h"
#include "common/fake_input.h"
#include "common/when_shown.h"

namespace {

class ColourSelectorWindow : public ::testing::Test {
protected:
    void SetUp() override {
        XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
        gui_ = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        const juce::Displays::Display *d = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        if (!d) GTEST_SKIP() << "no display";
        work_ = d->userArea;
        // A small window at the bottom of the screen: the selector cannot open below it.
        host_ = std::make_unique<juce::Component>();
        host_->setBounds(work_.getX() + 100, work_.getBottom() - 40, 60, 30);
        host_->addToDesktop(0);
        host_->setVisible(true);
    }
    void TearDown() override {
        host_.reset();
        gui_.reset();
    }
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui_;
    std::unique_ptr<juce::Component> host_;
    juce::Rectangle<int> work_;
};

TEST_F(ColourSelectorWindow, OpensAboveAComponentAtTheBottomAndReturnEndsTheRun) {
    ColourSelectorWithSwatches selector;
    juce::Rectangle<int> shown;
    bool wasModal = false;
    ruxtest::WhenEach steps({{[&] { return selector.isCurrentlyModal() && selector.isShowing(); },
                              [&] {
                                  shown = selector.getScreenBounds();
                                  wasModal = selector.isCurrentlyModal();
                                  selector.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
                              }}});
    selector.runNextTo(*host_);
    EXPECT_TRUE(steps.done());
    EXPECT_TRUE(wasModal);
    EXPECT_FALSE(selector.isCurrentlyModal());
    EXPECT_FALSE(selector.isOnDesktop());
    const juce::Rectangle<int> r = host_->getScreenBounds();
    EXPECT_EQ(shown.getBottom(), r.getY()) << shown.toString() << " over " << r.toString();
    EXPECT_EQ(shown.getX(), r.getX());
    EXPECT_EQ(shown.getWidth(), 300);
}

// Presses and releases the first mouse button at a screen point, as a user's hand does.
void click_at(juce::Point<int> p) { EXPECT_TRUE(ruxtest::fake_click(p.x, p.y)) << "the server's test extension"; }

// A second selector in one process as much as the first: each run ends on the click outside it.
// (The click once waited unread in the display library's queue, where a question to the server
// had put it.)
TEST_F(ColourSelectorWindow, AClickOutsideEndsTheRun) {
    for (int run = 1; run <= 2; ++run) {
        ColourSelectorWithSwatches selector;
        ruxtest::WhenEach steps({{[&] { return selector.isCurrentlyModal() && selector.isShowing(); },
                                  [&] { click_at(host_->getScreenBounds().getCentre()); }}});
        selector.runNextTo(*host_);
        EXPECT_TRUE(steps.done()) << "run " << run;
        EXPECT_FALSE(selector.isCurrentlyModal()) << "run " << run;
    }
}

TEST_F(ColourSelectorWindow, ClicksInsideKeepTheRunGoing) {
    ColourSelectorWithSwatches selector;
    bool stillModal = false;
    juce::Colour first, picked;
    // Each click is waited for by what it changes.
    ruxtest::WhenEach steps({
        {[&] { return selector.isCurrentlyModal() && selector.isShowing(); },
         [&] {
             first = selector.getCurrentColour();
             click_at(selector.getColourSpace()->getScreenBounds().getCentre());
         }},
        {[&] { return selector.getCurrentColour() != first; },
         [&] { click_at(selector.getButton(JColourSelector::storeButton)->getScreenBounds().getCentre()); }},
        {[&] { return selector.isInStoreMode(); },
         [&] { click_at(selector.getSwatch(2)->getScreenBounds().getCentre()); }},
        {[&] { return !selector.isInStoreMode(); },
         [&] {
             stillModal = selector.isCurrentlyModal();
             picked = selector.getCurrentColour();
             selector.dismiss();
         }},
    });
    selector.runNextTo(*host_);
    EXPECT_TRUE(steps.done());
    EXPECT_TRUE(stillModal);
    EXPECT_EQ(selector.getSwatchColour(2), picked) << "stored by the clicks";
    rux::colorswatches_reset();
}

}  // namespace
