// Display tests wait for the display's events and for conditions, never for a stretch of time: on
// a loaded machine with two processors the display's news of a window (its place, its frame, its
// stacking) can come long after the request, and a test that looks after a fixed time sees an old
// state, or sees that news arrive in the middle of what it does next (a menu opened just then is
// closed by it).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <functional>
#include <memory>

#include "view/toolkit/queued_events.h"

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
    rux::toolkit::queuedevents_catchup();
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
