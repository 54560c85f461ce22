// Display events read into the display library's queue by a call that waited for the server
// (here the toolkit asking for the focus) reach the toolkit without any other traffic: a key
// typed while the toolkit waited is heard.
#include <gtest/gtest.h>
// The display's own headers after the test framework's: their macros clash with its names.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdint>
#include <functional>

#include "common/fake_input.h"
#include "common/toolkit_environment.h"
#include "view/toolkit/queued_events.h"

namespace {

// Runs the toolkit's loop until the condition holds; false when half a minute passed first.
bool loop_until(const std::function<bool()> &done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    }
    return true;
}

struct Keys : juce::KeyListener {
    int heard = 0;
    bool keyPressed(const juce::KeyPress &, juce::Component *) override {
        ++heard;
        return true;
    }
};

TEST(QueuedEvents, EventsReadWhileTheToolkitWaitedForTheServerAreHandled) {
    if (!ruxtest::FakeInput::get().usable()) GTEST_SKIP() << "no test extension";
    rux::toolkit::queuedevents_start();
    juce::Component window;
    Keys keys;
    window.addKeyListener(&keys);
    window.setBounds(100, 100, 200, 150);
    window.addToDesktop(0);
    window.setVisible(true);
    Display *toolkit = juce::XWindowSystem::getInstance()->getDisplay();
    ASSERT_NE(toolkit, nullptr);
    const auto native = reinterpret_cast<uintptr_t>(window.getPeer()->getNativeHandle());
    // Keys go to the window once the server shows it (asked on a connection of our own, which
    // reads nothing of the toolkit's).
    Display *other = XOpenDisplay(DisplayString(toolkit));
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(loop_until([&] {
        XWindowAttributes a{};
        return XGetWindowAttributes(other, static_cast<::Window>(native), &a) && a.map_state == IsViewable;
    }));
    XCloseDisplay(other);
    for (int round = 1; round <= 3; ++round) {
        // The server has sent the toolkit the key once this returns; the toolkit's question
        // then reads it off the connection while waiting for its answer.
        ASSERT_TRUE(ruxtest::fake_key(native, XK_a));
        window.getPeer()->isFocused();
        EXPECT_GT(XEventsQueued(toolkit, QueuedAlready), 0) << "the key waits in the queue";
        EXPECT_TRUE(loop_until([&] { return keys.heard == round; })) << "round " << round << ": " << keys.heard;
    }
    window.removeKeyListener(&keys);
    window.removeFromDesktop();
}

}  // namespace
