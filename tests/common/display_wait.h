// Display tests wait for the display's events and for conditions, never for a stretch of time: on
// a loaded machine with two processors the display's news of a window (its place, its frame, its
// stacking) can come long after the request, and a test that looks after a fixed time sees an old
// state, or sees that news arrive in the middle of what it does next (a menu opened just then is
// closed by it).
//
// Include this header before the toolkit's: it needs the toolkit's display connection, which
// comes with the toolkit's X headers (whose macros the test framework's header must not meet).
#pragma once

#include <gtest/gtest.h>

#if defined(JUCE_GUI_BASICS_H_INCLUDED) && !defined(JUCE_GUI_BASICS_INCLUDE_XHEADERS)
#error "include common/display_wait.h before the toolkit's headers"
#endif
#ifndef JUCE_GUI_BASICS_INCLUDE_XHEADERS
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>
// An old window state of the X headers, which is a name of ours too.
#undef ZoomState

#include <chrono>
#include <functional>
#include <memory>

namespace ruxtest {

// Long enough for any display on any machine that runs the tests; a test that meets it has failed.
constexpr std::chrono::milliseconds kDisplayDeadline{30000};

// Runs the toolkit's work that was posted before this call (and what that work posts at once).
inline void run_posted_work() {
    auto *mm = juce::MessageManager::getInstanceWithoutCreating();
    if (!mm || !mm->isThisTheMessageThread()) return;
    auto done = std::make_shared<bool>(false);
    juce::MessageManager::callAsync([done] { *done = true; });
    const auto until = std::chrono::steady_clock::now() + kDisplayDeadline;
    while (!*done && std::chrono::steady_clock::now() < until) mm->runDispatchLoopUntil(5);
}

// Lets the toolkit take in every event the display has sent it so far, and runs the work those
// events posted. Requests sent on other connections (a test's own) must be synced before: the
// events they caused are then among those taken in.
inline void display_catch_up() {
    auto *system = juce::XWindowSystem::getInstanceWithoutCreating();
    Display *display = system ? system->getDisplay() : nullptr;
    if (display) {
        {
            // After this round trip every event the server sent so far waits in the connection's
            // queue, where the loop's watch of the connection no longer sees it...
            juce::XWindowSystemUtilities::ScopedXLock lock;
            XSync(display, False);
        }
        // ...so the toolkit's own reader of the connection is run, as the loop runs it.
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(ConnectionNumber(display));
    }
    run_posted_work();
}

// Runs the toolkit's loop, taking in the display's events, until the condition holds; false when
// the deadline passed first.
inline bool display_until(const std::function<bool()> &done, std::chrono::milliseconds deadline = kDisplayDeadline) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        display_catch_up();
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        if (auto *mm = juce::MessageManager::getInstanceWithoutCreating()) mm->runDispatchLoopUntil(10);
    }
}

// Takes in the display's events, then runs the toolkit's loop for the time given: for a stretch a
// test lets pass on purpose (a hand resting), or to let the program's own timers run once.
inline void display_settle(int ms) {
    display_catch_up();
    if (auto *mm = juce::MessageManager::getInstanceWithoutCreating()) mm->runDispatchLoopUntil(ms);
    display_catch_up();
}

}  // namespace ruxtest
