// A window manager of the least kind, for the window tests that need a frame round their windows:
// it puts each top-level window it is asked to map into a frame of its own with a title strip of
// kTop pixels and borders of kSide pixels (kBottom at the bottom), as a reparenting window manager
// does; it places a frame where its window asks to be (north-west gravity: the frame's top left
// at the position asked for), sizes it to the window, and tells each window its frame
// (_NET_FRAME_EXTENTS), also when asked before the window is mapped (_NET_REQUEST_FRAME_EXTENTS).
// A window that unmaps itself is let go of: back on the root where its frame stood.
//
// With the argument "--place", it places as most window managers do: a window keeps the position
// it stands at only when its size hints say the position was asked for (USPosition or PPosition);
// any other goes to the middle of the screen.
//
// With the argument "--layers", it stacks as most window managers do, and says so (EWMH): windows
// whose _NET_WM_STATE holds _NET_WM_STATE_ABOVE stand above all others; a window newly mapped,
// raised or made active (_NET_ACTIVE_WINDOW) comes to the top of its layer and takes the keyboard
// focus; the state's client messages add, remove and toggle ABOVE; _NET_CLIENT_LIST_STACKING
// lists the windows from the bottom.
//
// With the arguments "--lag MS", it takes MS milliseconds over each request to move or resize a
// window (it applies the request, then reads nothing more for that time), as a window manager on a
// busy machine does.
//
// Run on a display of its own (DISPLAY); it writes "ready" to its standard output once it manages
// the screen, and ends with the display.
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace {

constexpr int kTop = 20, kSide = 1, kBottom = 4;

Display *g_display = nullptr;
Window g_root = 0;
Atom g_extents = 0, g_request = 0;
bool g_place = false;  // unhinted windows go to the middle of the screen
bool g_layers = false;  // windows asking to stay above do
int g_lag = 0;  // milliseconds before a request to move or resize is applied
Atom g_state = 0, g_above = 0, g_active = 0, g_stacking = 0;
std::map<Window, Window> g_frames;  // window -> its frame

int ignore_errors(Display *, XErrorEvent *) { return 0; }

void tell_extents(Window w) {
    const long extents[4] = {kSide, kSide, kTop, kBottom};  // left, right, top, bottom
    XChangeProperty(g_display, w, g_extents, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(extents), 4);
}

// What a window manager owes a window whose frame it moved: its place on the screen.
void tell_place(Window w, int x, int y, int width, int height) {
    XEvent e{};
    e.xconfigure.type = ConfigureNotify;
    e.xconfigure.display = g_display;
    e.xconfigure.event = w;
    e.xconfigure.window = w;
    e.xconfigure.x = x + kSide;
    e.xconfigure.y = y + kTop;
    e.xconfigure.width = width;
    e.xconfigure.height = height;
    XSendEvent(g_display, w, False, StructureNotifyMask, &e);
}

// ---- layers (--layers) ----

std::vector<Atom> states_of(Window w) {
    std::vector<Atom> out;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(g_display, w, g_state, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        if (type == XA_ATOM && format == 32) out.assign(reinterpret_cast<Atom *>(data), reinterpret_cast<Atom *>(data) + count);
        XFree(data);
    }
    return out;
}

bool above(Window w) {
    const std::vector<Atom> states = states_of(w);
    return std::find(states.begin(), states.end(), g_above) != states.end();
}

// The frames from the bottom of the stack up, each with its window.
std::vector<std::pair<Window, Window>> stacked() {
    std::vector<std::pair<Window, Window>> out;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(g_display, g_root, &root, &parent, &children, &n)) return out;
    for (unsigned i = 0; i < n; ++i)
        for (const auto &wf : g_frames)
            if (wf.second == children[i]) out.emplace_back(wf.second, wf.first);
    if (children) XFree(children);
    return out;
}

// The windows that stay above go to the top, in the order they stood; the list follows.
void restack() {
    if (!g_layers) return;
    for (const auto &fw : stacked())
        if (above(fw.second)) XRaiseWindow(g_display, fw.first);
    std::vector<Window> clients;
    for (const auto &fw : stacked()) clients.push_back(fw.second);
    XChangeProperty(g_display, g_root, g_stacking, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(clients.data()), static_cast<int>(clients.size()));
}

// Raised to the top of its layer, with the keyboard focus.
void activate(Window w) {
    auto it = g_frames.find(w);
    if (it == g_frames.end()) return;
    XRaiseWindow(g_display, it->second);
    XSetInputFocus(g_display, w, RevertToPointerRoot, CurrentTime);
    restack();
}

// _NET_WM_STATE's message: 0 removes, 1 adds, 2 toggles the states named.
void change_state(Window w, long action, Atom a, Atom b) {
    std::vector<Atom> states = states_of(w);
    for (Atom s : {a, b}) {
        if (s == None) continue;
        auto at = std::find(states.begin(), states.end(), s);
        const bool on = action == 1 || (action == 2 && at == states.end());
        if (at != states.end()) states.erase(at);
        if (on) states.push_back(s);
    }
    XChangeProperty(g_display, w, g_state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(states.data()), static_cast<int>(states.size()));
    restack();
}

// Says that a window manager of the EWMH kind runs, and which of its words it knows.
void announce() {
    const Window check = XCreateSimpleWindow(g_display, g_root, -10, -10, 1, 1, 0, 0, 0);
    const Atom supporting = XInternAtom(g_display, "_NET_SUPPORTING_WM_CHECK", False);
    for (Window w : {g_root, check})
        XChangeProperty(g_display, w, supporting, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&check), 1);
    const Atom supported[] = {g_state, g_above, g_active, g_stacking, g_extents, g_request};
    XChangeProperty(g_display, g_root, XInternAtom(g_display, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(supported), 6);
}

bool asks_position(Window w) {
    XSizeHints hints{};
    long supplied = 0;
    return XGetWMNormalHints(g_display, w, &hints, &supplied) && (hints.flags & (USPosition | PPosition));
}

void map_request(Window w) {
    auto it = g_frames.find(w);
    if (it == g_frames.end()) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(g_display, w, &a)) return;
        const int width = a.width + 2 * kSide, height = a.height + kTop + kBottom;
        int x = a.x, y = a.y;
        if (g_place && !asks_position(w)) {
            x = (DisplayWidth(g_display, DefaultScreen(g_display)) - width) / 2;
            y = (DisplayHeight(g_display, DefaultScreen(g_display)) - height) / 2;
        }
        const Window frame = XCreateSimpleWindow(g_display, g_root, x, y, static_cast<unsigned>(width),
                                                 static_cast<unsigned>(height), 0, 0, 0x808080);
        XSelectInput(g_display, frame, SubstructureRedirectMask | SubstructureNotifyMask);
        XAddToSaveSet(g_display, w);
        XReparentWindow(g_display, w, frame, kSide, kTop);
        it = g_frames.emplace(w, frame).first;
        tell_extents(w);
    }
    XMapWindow(g_display, it->second);
    XMapWindow(g_display, w);
    XWindowAttributes f;
    if (XGetWindowAttributes(g_display, it->second, &f))
        tell_place(w, f.x, f.y, f.width - 2 * kSide, f.height - kTop - kBottom);
    if (g_layers) activate(w);
}

void configure_request(const XConfigureRequestEvent &r) {
    auto it = g_frames.find(r.window);
    if (it == g_frames.end()) {
        XWindowChanges c{r.x, r.y, r.width, r.height, r.border_width, r.above, r.detail};
        XConfigureWindow(g_display, r.window, static_cast<unsigned>(r.value_mask), &c);
        return;
    }
    XWindowAttributes f, w;
    if (!XGetWindowAttributes(g_display, it->second, &f) || !XGetWindowAttributes(g_display, r.window, &w)) return;
    const int x = (r.value_mask & CWX) ? r.x : f.x, y = (r.value_mask & CWY) ? r.y : f.y;
    const int width = (r.value_mask & CWWidth) ? r.width : w.width;
    const int height = (r.value_mask & CWHeight) ? r.height : w.height;
    XMoveResizeWindow(g_display, it->second, x, y, static_cast<unsigned>(width + 2 * kSide),
                      static_cast<unsigned>(height + kTop + kBottom));
    XMoveResizeWindow(g_display, r.window, kSide, kTop, static_cast<unsigned>(width), static_cast<unsigned>(height));
    tell_place(r.window, x, y, width, height);
    if (g_layers && (r.value_mask & CWStackMode)) {
        // Stacked as asked, next to the frame of the window named, then in its layer.
        XWindowChanges c{};
        c.stack_mode = r.detail;
        unsigned mask = CWStackMode;
        auto sibling = (r.value_mask & CWSibling) ? g_frames.find(r.above) : g_frames.end();
        if (sibling != g_frames.end()) {
            c.sibling = sibling->second;
            mask |= CWSibling;
        }
        XConfigureWindow(g_display, it->second, mask, &c);
        restack();
    }
}

// A window that leaves the screen is let go of as window managers do: put back on the root where
// its frame stood (north-west gravity), without its frame extents.
void forget(Window w, bool destroyed) {
    auto it = g_frames.find(w);
    if (it == g_frames.end()) return;
    if (!destroyed) {
        XWindowAttributes f;
        if (XGetWindowAttributes(g_display, it->second, &f)) XReparentWindow(g_display, w, g_root, f.x, f.y);
        XDeleteProperty(g_display, w, g_extents);
        XRemoveFromSaveSet(g_display, w);
    }
    XDestroyWindow(g_display, it->second);
    g_frames.erase(it);
    restack();
}

}  // namespace

int main(int argc, char **argv) {
    // It goes with the test that started it, also when that one ends without a word.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--place") == 0) g_place = true;
        if (std::strcmp(argv[i], "--layers") == 0) g_layers = true;
        if (std::strcmp(argv[i], "--lag") == 0 && i + 1 < argc) g_lag = std::atoi(argv[++i]);
    }
    g_display = XOpenDisplay(nullptr);
    if (!g_display) return 1;
    g_root = DefaultRootWindow(g_display);
    g_extents = XInternAtom(g_display, "_NET_FRAME_EXTENTS", False);
    g_request = XInternAtom(g_display, "_NET_REQUEST_FRAME_EXTENTS", False);
    XSelectInput(g_display, g_root, SubstructureRedirectMask | SubstructureNotifyMask);
    if (g_layers) {
        g_state = XInternAtom(g_display, "_NET_WM_STATE", False);
        g_above = XInternAtom(g_display, "_NET_WM_STATE_ABOVE", False);
        g_active = XInternAtom(g_display, "_NET_ACTIVE_WINDOW", False);
        g_stacking = XInternAtom(g_display, "_NET_CLIENT_LIST_STACKING", False);
        announce();
    }
    XSync(g_display, False);
    XSetErrorHandler(ignore_errors);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        XEvent e;
        XNextEvent(g_display, &e);
        switch (e.type) {
            case MapRequest: map_request(e.xmaprequest.window); break;
            case ConfigureRequest:
                configure_request(e.xconfigurerequest);
                XFlush(g_display);
                if (g_lag > 0) usleep(static_cast<useconds_t>(g_lag) * 1000);
                break;
            case UnmapNotify:
                // A window that takes itself off the screen (the reparenting of a window that
                // was never mapped sends none).
                if (e.xunmap.event != g_root) forget(e.xunmap.window, false);
                break;
            case DestroyNotify: forget(e.xdestroywindow.window, true); break;
            case ClientMessage:
                if (e.xclient.message_type == g_request) tell_extents(e.xclient.window);
                if (g_layers && e.xclient.message_type == g_active) activate(e.xclient.window);
                if (g_layers && e.xclient.message_type == g_state)
                    change_state(e.xclient.window, e.xclient.data.l[0], static_cast<Atom>(e.xclient.data.l[1]),
                                 static_cast<Atom>(e.xclient.data.l[2]));
                break;
            default: break;
        }
    }
}
