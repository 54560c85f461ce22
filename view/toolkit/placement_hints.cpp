// The toolkit shows a window through its table of display entry points: the window's map is
// taken over here, and the hints are written on the toolkit's own connection just before it,
// so that they reach the server ahead of the map whatever else the toolkit has sent. The
// toolkit's other writes of the hints, its moves of the window and its unmaps are taken over too,
// so that the hints always ask for the place the window was last shown at or moved to.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "view/toolkit/placement_hints.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <mutex>
#include <unordered_map>

namespace rux::toolkit {

namespace {

using Symbols = juce::X11Symbols;

constexpr long kPosition = USPosition | PPosition;
constexpr long kPlaced = kPosition | USSize | PSize;

struct Placement {
    XSizeHints written{};  // the hints last written with a position (flags 0: none yet)
    bool shown = false;    // mapped here and not unmapped since
    bool moved = false;    // moved by the toolkit while not shown: `written` holds where to
};

struct Hook {
    std::mutex lock;
    Symbols *symbols = nullptr;
    Symbols::XMapWindow mapwindow = nullptr;
    Symbols::XUnmapWindow unmapwindow = nullptr;
    Symbols::XSetWMNormalHints setnormalhints = nullptr;
    Symbols::XMoveResizeWindow moveresizewindow = nullptr;
    Symbols::XDestroyWindow destroywindow = nullptr;
    std::unordered_map<::Window, Placement> windows;
};

Hook &hook() {
    static auto *h = new Hook;
    return *h;
}

Placement placement_of(::Window w) {
    Hook &h = hook();
    std::lock_guard<std::mutex> hold(h.lock);
    auto it = h.windows.find(w);
    return it == h.windows.end() ? Placement{} : it->second;
}

void write_hints(Display *d, ::Window w, XSizeHints hints) {
    Hook &h = hook();
    if (hints.flags & kPosition) {
        std::lock_guard<std::mutex> hold(h.lock);
        h.windows[w].written = hints;
    }
    h.setnormalhints(d, w, &hints);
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

// The place and size the window is shown at as the asked-for ones; the size limits already
// given stay. That is where the toolkit moved it while it was hidden (a window manager applies
// such a move only when it gets to it, and the window may not stand there yet), else where it
// stands (where it was put back when it was hidden, after the user may have moved it).
void hint_placement(Display *d, ::Window w) {
    const Placement p = placement_of(w);
    if (p.shown) return;  // mapped again while it shows: nothing is placed
    XWindowAttributes a;
    if (!managed(d, w, &a)) return;
    XSizeHints hints{};
    long supplied = 0;
    if (!XGetWMNormalHints(d, w, &hints, &supplied)) hints = XSizeHints{};
    hints.flags |= kPlaced;
    hints.x = p.moved ? p.written.x : a.x;
    hints.y = p.moved ? p.written.y : a.y;
    hints.width = p.moved ? p.written.width : a.width;
    hints.height = p.moved ? p.written.height : a.height;
    write_hints(d, w, hints);
}

void map_window(Display *d, ::Window w) {
    hint_placement(d, w);
    Hook &h = hook();
    {
        std::lock_guard<std::mutex> hold(h.lock);
        auto it = h.windows.find(w);
        if (it != h.windows.end()) {
            it->second.shown = true;
            it->second.moved = false;
        }
    }
    h.mapwindow(d, w);
}

void unmap_window(Display *d, ::Window w) {
    Hook &h = hook();
    {
        std::lock_guard<std::mutex> hold(h.lock);
        auto it = h.windows.find(w);
        if (it != h.windows.end()) it->second.shown = false;
    }
    h.unmapwindow(d, w);
}

// The toolkit writes the size limits alone whenever it hears the window moved or was resized:
// the window keeps asking for its place (a window manager may read the hints after the map, when
// such a write came between). Hints with a place of their own are the toolkit's move, which
// follows and gives the place.
void set_normal_hints(Display *d, ::Window w, XSizeHints *hints) {
    XSizeHints given = hints ? *hints : XSizeHints{};
    const Placement p = placement_of(w);
    if (!(given.flags & kPosition) && (p.written.flags & kPosition)) {
        given.flags |= p.written.flags & kPlaced;
        given.x = p.written.x;
        given.y = p.written.y;
        given.width = p.written.width;
        given.height = p.written.height;
    }
    write_hints(d, w, given);
}

// The place the window is moved to is where the hints ask for: where the corner of the window
// manager's frame goes, as for the place the window stands at when it is shown.
void move_resize_window(Display *d, ::Window w, int x, int y, unsigned int width, unsigned int height) {
    Placement p = placement_of(w);
    if (p.written.flags & kPosition) {
        XSizeHints &kept = p.written;
        if (kept.x != x || kept.y != y || kept.width != static_cast<int>(width) ||
            kept.height != static_cast<int>(height)) {
            kept.x = x;
            kept.y = y;
            kept.width = static_cast<int>(width);
            kept.height = static_cast<int>(height);
            write_hints(d, w, kept);
        }
        Hook &h = hook();
        std::lock_guard<std::mutex> hold(h.lock);
        Placement &now = h.windows[w];
        if (!now.shown) now.moved = true;
    }
    hook().moveresizewindow(d, w, x, y, width, height);
}

void destroy_window(Display *d, ::Window w) {
    Hook &h = hook();
    {
        std::lock_guard<std::mutex> hold(h.lock);
        h.windows.erase(w);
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
    h.windows.clear();
    h.symbols = symbols;
    h.mapwindow = symbols->xMapWindow;
    h.unmapwindow = symbols->xUnmapWindow;
    h.setnormalhints = symbols->xSetWMNormalHints;
    h.moveresizewindow = symbols->xMoveResizeWindow;
    h.destroywindow = symbols->xDestroyWindow;
    symbols->xMapWindow = &map_window;
    symbols->xUnmapWindow = &unmap_window;
    symbols->xSetWMNormalHints = &set_normal_hints;
    symbols->xMoveResizeWindow = &move_resize_window;
    symbols->xDestroyWindow = &destroy_window;
}

}  // namespace rux::toolkit
