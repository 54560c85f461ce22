// Every core event the display library converts from the wire for the toolkit's connection,
// whoever reads it, raises a flag on a descriptor the loop watches (once until the loop has seen
// it); the loop's callback then runs the toolkit's reader when the queue holds anything.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "view/toolkit/queued_events.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#include <X11/Xlibint.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace rux::toolkit {

namespace {

using WireToEvent = Bool (*)(Display *, XEvent *, xEvent *);

// The first core event number (KeyPress, whose name the toolkit's headers take back).
constexpr int kFirstEvent = 2;

struct Watch {
    Display *display = nullptr;
    int signal = -1;
    std::atomic<bool> raised{false};
    WireToEvent previous[LASTEvent] = {};
};

Watch &watch() {
    static auto *w = new Watch;
    return *w;
}

// Runs inside the display library, with the connection locked: it only raises the flag.
Bool converted(Display *d, XEvent *out, xEvent *wire) {
    Watch &w = watch();
    const int type = wire->u.u.type & 0x7f;
    const WireToEvent previous = type < LASTEvent ? w.previous[type] : nullptr;
    const Bool kept = previous ? previous(d, out, wire) : False;
    if (d == w.display && !w.raised.exchange(true)) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(w.signal, &one, sizeof(one));
    }
    return kept;
}

void raised(int) {
    Watch &w = watch();
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(w.signal, &count, sizeof(count));
    w.raised = false;
    if (!w.display) return;
    int queued = 0;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        queued = XEventsQueued(w.display, QueuedAlready);
    }
    if (queued > 0) juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(ConnectionNumber(w.display));
}

}  // namespace

void queuedevents_start() {
    auto *system = juce::XWindowSystem::getInstanceWithoutCreating();
    Display *display = system ? system->getDisplay() : nullptr;
    Watch &w = watch();
    if (!display || display == w.display) return;
    queuedevents_stop();
    w.signal = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (w.signal < 0) return;
    w.display = display;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        // The generic event travels as a cookie of its own; the core events are the window's news.
        for (int type = kFirstEvent; type < LASTEvent; ++type)
            if (type != GenericEvent) w.previous[type] = XESetWireToEvent(display, type, &converted);
    }
    juce::LinuxEventLoop::registerFdCallback(w.signal, &raised);
}

void queuedevents_catchup() {
    auto *system = juce::XWindowSystem::getInstanceWithoutCreating();
    Display *display = system ? system->getDisplay() : nullptr;
    if (!display) return;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XSync(display, False);
    }
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(ConnectionNumber(display));
}

void queuedevents_stop() {
    Watch &w = watch();
    if (w.signal < 0) return;
    juce::LinuxEventLoop::unregisterFdCallback(w.signal);
    if (w.display) {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        for (int type = kFirstEvent; type < LASTEvent; ++type)
            if (type != GenericEvent && w.previous[type]) XESetWireToEvent(w.display, type, w.previous[type]);
    }
    ::close(w.signal);
    w.signal = -1;
    w.display = nullptr;
    w.raised = false;
}

}  // namespace rux::toolkit
