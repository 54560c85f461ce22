// The toolkit shows a window through its table of display entry points: the window's map is
// taken over here, and the hints are written on the toolkit's own connection just before it,
// so that they reach the server ahead of the map whatever else the toolkit has sent. The
// toolkit's writes of the hints are taken over too: a write without a position gets the one the
// window was last shown or placed at, so that no write after the map (which the window manager
// may read before it places the window) takes the position away; and the window's end forgets it.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "view/toolkit/placement_hints.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <mutex>
#include <unordered_map>

namespace rux::toolkit {

namespace {

using Symbols = juce::X11Symbols;

constexpr long kPlaced = USPosition | PPosition | USSize | PSize;

// Where a window was last shown or placed: the position and size of its hints.
struct Placed {
    long flags = 0;  // of kPlaced
    int x = 0, y = 0, width = 0, height = 0;
};

struct Hook {
    std::mutex lock;
    Symbols *symbols = nullptr;
    Symbols::XMapWindow mapwindow = nullptr;
    Symbols::XSetWMNormalHints setnormalhints = nullptr;
    Symbols::XDestroyWindow destroywindow = nullptr;
    std::unordered_map<::Window, Placed> placed;
};

Hook &hook() {
    static auto *h = new Hook;
    return *h;
}

void keep(::Window w, const XSizeHints &hints) {
    Placed p;
    p.flags = hints.flags & kPlaced;
    p.x = hints.x;
    p.y = hints.y;
    p.width = hints.width;
    p.height = hints.height;
    Hook &h = hook();
    std::lock_guard<std::mutex> hold(h.lock);
    h.placed[w] = p;
}

// A window the window manager will place: a child of the root that does not bypass it.
bool managed(Display *d, ::Window w, XWindowAttributes *attributes) {
    if (!XGetWindowAttributes(d, w, attributes) || attributes->override_redirect) return false;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count)) return false;
    if (children) XFree(children);
    return parent == root;
}

// The window's own place and size as the asked-for ones; the size limits already given stay.
void hint_placement(Display *d, ::Window w) {
    XWindowAttributes a;
    if (!managed(d, w, &a)) return;
    XSizeHints hints{};
    long supplied = 0;
    if (!XGetWMNormalHints(d, w, &hints, &supplied)) hints = XSizeHints{};
    hints.flags |= kPlaced;
    hints.x = a.x;
    hints.y = a.y;
    hints.width = a.width;
    hints.height = a.height;
    keep(w, hints);
    hook().setnormalhints(d, w, &hints);
}

void map_window(Display *d, ::Window w) {
    hint_placement(d, w);
    hook().mapwindow(d, w);
}

void set_normal_hints(Display *d, ::Window w, XSizeHints *hints) {
    Hook &h = hook();
    if (hints && (hints->flags & (USPosition | PPosition))) {
        keep(w, *hints);
    } else if (hints) {
        Placed p;
        {
            std::lock_guard<std::mutex> hold(h.lock);
            auto it = h.placed.find(w);
            if (it != h.placed.end()) p = it->second;
        }
        if (p.flags) {
            XSizeHints merged = *hints;
            merged.flags |= p.flags;
            merged.x = p.x;
            merged.y = p.y;
            merged.width = p.width;
            merged.height = p.height;
            h.setnormalhints(d, w, &merged);
            return;
        }
    }
    h.setnormalhints(d, w, hints);
}

void destroy_window(Display *d, ::Window w) {
    Hook &h = hook();
    {
        std::lock_guard<std::mutex> hold(h.lock);
        h.placed.erase(w);
    }
    h.destroywindow(d, w);
}

}  // namespace

void placementhints_start() {
    Symbols *symbols = Symbols::getInstanceWithoutCreating();
    if (!symbols) return;
    Hook &h = hook();
    std::lock_guard<std::mutex> hold(h.lock);
    if (h.symbols == symbols && symbols->xMapWindow == &map_window) return;
    h.placed.clear();
    h.symbols = symbols;
    h.mapwindow = symbols->xMapWindow;
    h.setnormalhints = symbols->xSetWMNormalHints;
    h.destroywindow = symbols->xDestroyWindow;
    symbols->xMapWindow = &map_window;
    symbols->xSetWMNormalHints = &set_normal_hints;
    symbols->xDestroyWindow = &destroy_window;
}

}  // namespace rux::toolkit
