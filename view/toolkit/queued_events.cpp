// The toolkit reaches the display through a table of entry points; the reads that look for one
// kind of event are followed here, and every request through the library's after-request hook,
// which the library calls once a request is done.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "view/toolkit/queued_events.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <mutex>
#include <vector>

// The toolkit's hook for running the reader of one of its connections (it ships with its
// sources, not among its public headers).
#include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace rux::toolkit {

namespace {

using Symbols = juce::X11Symbols;
using AfterFunction = int (*)(Display *);

struct State {
    std::mutex lock;
    Symbols *symbols = nullptr;
    std::atomic<Display *> display{nullptr};
    AfterFunction previous = nullptr;
    Symbols::XCheckTypedWindowEvent checktyped = nullptr;
    Symbols::XCheckWindowEvent checkwindow = nullptr;
    // A read is asked for and has not run yet: no second one.
    std::atomic<bool> asked{false};
    std::atomic<unsigned long> reads{0};
};

State &state() {
    static auto *s = new State;
    return *s;
}

// On the message thread: the toolkit's own reader of the connection takes every queued event.
void read_queue() {
    State &s = state();
    s.asked.store(false);
    Display *d = s.display.load();
    if (!d || XQLength(d) <= 0) return;
    s.reads.fetch_add(1, std::memory_order_relaxed);
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(ConnectionNumber(d));
}

void ask_if_queued(Display *d) {
    State &s = state();
    // The queue's length is read without the display's lock, since this runs after every request:
    // a length read stale costs one needless turn of the loop, or waits for the next request.
    if (d != s.display.load() || s.asked.load() || XQLength(d) <= 0) return;
    if (!s.asked.exchange(true)) juce::MessageManager::callAsync(read_queue);
}

int after_request(Display *d) {
    ask_if_queued(d);
    AfterFunction previous = state().previous;
    return previous ? previous(d) : 0;
}

Bool check_typed(Display *d, ::Window w, int type, XEvent *event) {
    const Bool found = state().checktyped(d, w, type, event);
    ask_if_queued(d);
    return found;
}

Bool check_window(Display *d, ::Window w, long mask, XEvent *event) {
    const Bool found = state().checkwindow(d, w, mask, event);
    ask_if_queued(d);
    return found;
}

}  // namespace

void queuedevents_start() {
    Symbols *symbols = Symbols::getInstanceWithoutCreating();
    auto *system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (!symbols || !system || !system->getDisplay()) return;
    State &s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    Display *d = system->getDisplay();
    // Started on this connection already (a new connection comes with a new table of entries).
    if (s.symbols == symbols && s.display.load() == d && symbols->xCheckTypedWindowEvent == &check_typed) return;
    s.symbols = symbols;
    s.asked.store(false);
    if (symbols->xCheckTypedWindowEvent != &check_typed) {
        s.checktyped = symbols->xCheckTypedWindowEvent;
        symbols->xCheckTypedWindowEvent = &check_typed;
    }
    if (symbols->xCheckWindowEvent != &check_window) {
        s.checkwindow = symbols->xCheckWindowEvent;
        symbols->xCheckWindowEvent = &check_window;
    }
    const AfterFunction previous = XSetAfterFunction(d, &after_request);
    if (previous != &after_request) s.previous = previous;
    s.display.store(d);
}

unsigned long queuedevents_reads() { return state().reads.load(std::memory_order_relaxed); }

}  // namespace rux::toolkit
