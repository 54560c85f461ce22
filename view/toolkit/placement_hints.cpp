// The toolkit shows a window through its table of display entry points: the window's map is
// taken over here, and the hints are written on the toolkit's own connection just before it,
// so that they reach the server ahead of the map whatever else the toolkit has sent.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "view/toolkit/placement_hints.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace rux::toolkit {

namespace {

using Symbols = juce::X11Symbols;

struct Hook {
    Symbols *symbols = nullptr;
    Symbols::XMapWindow mapwindow = nullptr;
};

Hook &hook() {
    static auto *h = new Hook;
    return *h;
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
    hints.flags |= USPosition | PPosition | USSize | PSize;
    hints.x = a.x;
    hints.y = a.y;
    hints.width = a.width;
    hints.height = a.height;
    XSetWMNormalHints(d, w, &hints);
}

void map_window(Display *d, ::Window w) {
    hint_placement(d, w);
    hook().mapwindow(d, w);
}

}  // namespace

void placementhints_start() {
    Symbols *symbols = Symbols::getInstanceWithoutCreating();
    if (!symbols) return;
    Hook &h = hook();
    if (h.symbols == symbols && symbols->xMapWindow == &map_window) return;
    h.symbols = symbols;
    h.mapwindow = symbols->xMapWindow;
    symbols->xMapWindow = &map_window;
}

}  // namespace rux::toolkit
