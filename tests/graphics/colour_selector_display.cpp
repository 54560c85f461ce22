// The colour selector on a real display: it opens as a window beside the component it is run
// for (above one at the bottom of the screen) and its modal run ends on Return or a click
// outside.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#undef KeyPress  // the X event code, not the toolkit's class

#include "graphics/colour/colour_selector.h"
#include "graphics/colour/colour_selector_parts.h"
#include "system/modal_steps_util.h"

namespace {

using Steps = ruxtest::ModalSteps;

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
    Steps steps({[&] {
        shown = selector.getScreenBounds();
        wasModal = selector.isCurrentlyModal();
        selector.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    }});
    selector.runNextTo(*host_);
    EXPECT_TRUE(wasModal);
    EXPECT_FALSE(selector.isCurrentlyModal());
    EXPECT_FALSE(selector.isOnDesktop());
    const juce::Rectangle<int> r = host_->getScreenBounds();
    EXPECT_EQ(shown.getBottom(), r.getY()) << shown.toString() << " over " << r.toString();
    EXPECT_EQ(shown.getX(), r.getX());
    EXPECT_EQ(shown.getWidth(), 300);
}

// Presses and releases the first mouse button at a screen point, through the server's test
// extension.
void click_at(juce::Point<int> p) {
    using FakeMotion = int (*)(Display *, int, int, int, unsigned long);
    using FakeButton = int (*)(Display *, unsigned int, int, unsigned long);
    static void *xtst = dlopen("libXtst.so.6", RTLD_NOW);
    ASSERT_NE(xtst, nullptr) << "the server's test extension library";
    auto motion = reinterpret_cast<FakeMotion>(dlsym(xtst, "XTestFakeMotionEvent"));
    auto button = reinterpret_cast<FakeButton>(dlsym(xtst, "XTestFakeButtonEvent"));
    ASSERT_TRUE(motion && button);
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    motion(display, -1, p.x, p.y, 0);
    button(display, 1, True, 0);
    button(display, 1, False, 0);
    XSync(display, False);
    XCloseDisplay(display);
}

// In a process of its own: after an earlier selector's run in the same process, the click through
// the server is not always seen by the next one (not yet understood).
class ColourSelectorWindowIsolated : public ColourSelectorWindow {};

TEST_F(ColourSelectorWindowIsolated, AClickOutsideEndsTheRun) {
    ColourSelectorWithSwatches selector;
    bool wasModal = false;
    int tries = 0;
    Steps steps({[&] {
                     wasModal = selector.isCurrentlyModal();
                     click_at(host_->getScreenBounds().getCentre());
                 },
                 [&] { ++tries; }, [&] { ++tries; }, [&] { ++tries; },
                 [&] {
                     // Ends the run however the click went, so that a failure does not hang.
                     if (selector.isCurrentlyModal()) tries = -100, selector.dismiss();
                 }});
    selector.runNextTo(*host_);
    EXPECT_TRUE(wasModal);
    EXPECT_GE(tries, 0) << "the click outside did not end the run";
}

TEST_F(ColourSelectorWindow, ClicksInsideKeepTheRunGoing) {
    ColourSelectorWithSwatches selector;
    bool stillModal = false;
    juce::Colour picked;
    Steps steps({[&] { click_at(selector.getColourSpace()->getScreenBounds().getCentre()); },
                 [&] { click_at(selector.getButton(JColourSelector::storeButton)->getScreenBounds().getCentre()); },
                 [&] { click_at(selector.getSwatch(2)->getScreenBounds().getCentre()); },
                 [&] {
                     stillModal = selector.isCurrentlyModal();
                     picked = selector.getCurrentColour();
                     selector.dismiss();
                 }});
    selector.runNextTo(*host_);
    EXPECT_TRUE(stillModal);
    EXPECT_EQ(selector.getSwatchColour(2), picked) << "stored by the clicks";
    rux::colorswatches_reset();
}

}  // namespace
