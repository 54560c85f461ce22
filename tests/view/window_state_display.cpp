// A window's minimised state kept from the display's events: moving components in a showing
// window asks the X server nothing after the first question, and a change of the state by the
// window manager is seen at once.
#include <gtest/gtest.h>
// The display's own headers after the test framework's: their macros clash with its names.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "common/toolkit_environment.h"
#include "view/toolkit/window_state_cache.h"

namespace {

void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil(60); }

class WindowState : public ::testing::Test {
protected:
    void SetUp() override {
        // The toolkit names the state only when the atom existed as it started.
        ASSERT_NE(juce::XWindowSystem::getInstance()->getAtoms().state, static_cast<Atom>(None));
        rux::toolkit::windowstate_start();
        window.setBounds(80, 80, 300, 200);
        for (auto &c : children) window.addAndMakeVisible(c);
        window.addToDesktop(0);
        window.setVisible(true);
        settle();
        ASSERT_NE(window.getPeer(), nullptr);
        manager = XOpenDisplay(DisplayString(juce::XWindowSystem::getInstance()->getDisplay()));
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override {
        if (manager) XCloseDisplay(manager);
        window.removeFromDesktop();
        settle();
    }
    void moveAll(int dx) {
        for (int i = 0; i < kChildren; ++i) children[i].setBounds(10 + dx + i, 10 + i, 20, 20);
    }
    // Sets the window's state property as a window manager does, from a connection of its own.
    void setState(long state) {
        Display *d = manager;
        ASSERT_NE(d, nullptr);
        const Atom wmstate = XInternAtom(d, "WM_STATE", False);
        const long data[2] = {state, 0};
        XChangeProperty(d, static_cast<::Window>(reinterpret_cast<uintptr_t>(window.getPeer()->getNativeHandle())),
                        wmstate, wmstate, 32, PropModeReplace, reinterpret_cast<const unsigned char *>(data), 2);
        XSync(d, False);
        settle();
    }

    static constexpr int kChildren = 50;
    Display *manager = nullptr;
    juce::Component window;
    juce::Component children[kChildren];
};

TEST_F(WindowState, MovingComponentsInAShowingWindowAsksTheServerOnce) {
    setState(NormalState);
    moveAll(1);
    ASSERT_TRUE(window.isShowing());
    const unsigned long asked = rux::toolkit::windowstate_server_queries();
    for (int round = 0; round < 4; ++round) moveAll(round % 2 ? 1 : 3);
    EXPECT_EQ(rux::toolkit::windowstate_server_queries(), asked);
    EXPECT_TRUE(window.isShowing());
    EXPECT_TRUE(children[0].isShowing());
}

TEST_F(WindowState, AStateChangedByTheWindowManagerIsSeenAtOnce) {
    setState(NormalState);
    ASSERT_TRUE(window.isShowing());
    const unsigned long before = rux::toolkit::windowstate_server_queries();
    setState(IconicState);
    EXPECT_TRUE(window.getPeer()->isMinimised());
    EXPECT_FALSE(children[0].isShowing());
    setState(NormalState);
    EXPECT_FALSE(window.getPeer()->isMinimised());
    EXPECT_TRUE(children[0].isShowing());
    // Each change was asked for again, and only once.
    const unsigned long after = rux::toolkit::windowstate_server_queries();
    EXPECT_GT(after, before);
    for (int round = 0; round < 3; ++round) moveAll(round);
    EXPECT_EQ(rux::toolkit::windowstate_server_queries(), after);
}

}  // namespace
