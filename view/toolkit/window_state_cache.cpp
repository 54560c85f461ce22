// The toolkit reaches the display through a table of entry points it fills when it starts; the
// state question, the event read and the window's end are taken over here and hand everything
// else to the entries they replace.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "view/toolkit/window_state_cache.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace rux::toolkit {

namespace {

using Symbols = juce::X11Symbols;

// One kept answer: the reply to a read of the whole state property from its start.
struct Reply {
    long length = 0;  // the length asked for
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long left = 0;
    std::vector<unsigned char> data;
};

struct Cache {
    std::mutex lock;
    Symbols *symbols = nullptr;
    Display *display = nullptr;
    Atom state = None;
    Symbols::XGetWindowProperty getproperty = nullptr;
    Symbols::XNextEvent nextevent = nullptr;
    Symbols::XDestroyWindow destroywindow = nullptr;
    std::unordered_map<::Window, Reply> replies;
    std::atomic<unsigned long> queries{0};
};

Cache &cache() {
    static auto *c = new Cache;
    return *c;
}

void forget(::Window w) {
    Cache &c = cache();
    std::lock_guard<std::mutex> hold(c.lock);
    c.replies.erase(w);
}

// The state is kept only where its changes are heard: the window must ask for property events.
bool hears_properties(Display *d, ::Window w) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d, w, &attributes)) return false;
    return (attributes.your_event_mask & PropertyChangeMask) != 0;
}

int get_property(Display *d, ::Window w, Atom property, long offset, long length, Bool remove, Atom type,
                 Atom *type_out, int *format_out, unsigned long *items_out, unsigned long *left_out,
                 unsigned char **data_out) {
    Cache &c = cache();
    const bool kept_kind = d == c.display && c.state != None && property == c.state && type == c.state && offset == 0 && !remove;
    if (kept_kind) {
        std::lock_guard<std::mutex> hold(c.lock);
        auto it = c.replies.find(w);
        if (it != c.replies.end() && it->second.length == length) {
            const Reply &r = it->second;
            *type_out = r.type;
            *format_out = r.format;
            *items_out = r.items;
            *left_out = r.left;
            *data_out = nullptr;
            if (!r.data.empty()) {
                // Freed by the caller through the display library's free, which is the C one.
                auto *copy = static_cast<unsigned char *>(std::malloc(r.data.size() + 1));
                if (!copy) return BadAlloc;
                std::memcpy(copy, r.data.data(), r.data.size());
                copy[r.data.size()] = 0;
                *data_out = copy;
            }
            return Success;
        }
    }
    const int result = c.getproperty(d, w, property, offset, length, remove, type, type_out, format_out, items_out,
                                     left_out, data_out);
    if (!kept_kind) return result;
    c.queries.fetch_add(1, std::memory_order_relaxed);
    if (result != Success || !hears_properties(d, w)) return result;
    Reply r;
    r.length = length;
    r.type = *type_out;
    r.format = *format_out;
    r.items = *items_out;
    r.left = *left_out;
    if (*data_out && r.items > 0) {
        // The library hands 32-bit items as longs.
        const size_t unit = r.format == 32 ? sizeof(long) : r.format == 16 ? sizeof(short) : 1;
        r.data.assign(*data_out, *data_out + r.items * unit);
    }
    std::lock_guard<std::mutex> hold(c.lock);
    c.replies[w] = std::move(r);
    return result;
}

int next_event(Display *d, XEvent *event) {
    Cache &c = cache();
    const int result = c.nextevent(d, event);
    if (d != c.display) return result;
    if (event->type == PropertyNotify && event->xproperty.atom == c.state) forget(event->xproperty.window);
    else if (event->type == DestroyNotify) forget(event->xdestroywindow.window);
    return result;
}

void destroy_window(Display *d, ::Window w) {
    Cache &c = cache();
    if (d == c.display) forget(w);
    c.destroywindow(d, w);
}

}  // namespace

void windowstate_start() {
    Symbols *symbols = Symbols::getInstanceWithoutCreating();
    auto *system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (!symbols || !system || !system->getDisplay()) return;
    Cache &c = cache();
    std::lock_guard<std::mutex> hold(c.lock);
    c.replies.clear();
    c.display = system->getDisplay();
    c.state = system->getAtoms().state;
    if (c.symbols == symbols && symbols->xGetWindowProperty == &get_property) return;
    c.symbols = symbols;
    c.getproperty = symbols->xGetWindowProperty;
    c.nextevent = symbols->xNextEvent;
    c.destroywindow = symbols->xDestroyWindow;
    symbols->xGetWindowProperty = &get_property;
    symbols->xNextEvent = &next_event;
    symbols->xDestroyWindow = &destroy_window;
}

unsigned long windowstate_server_queries() { return cache().queries.load(std::memory_order_relaxed); }

}  // namespace rux::toolkit
