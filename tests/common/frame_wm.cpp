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
// Run on a display of its own (DISPLAY); it writes "ready" to its standard output once it manages
// the screen, and ends with the display.
#include <sys/prctl.h>

#include <csignal>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <map>

namespace {

constexpr int kTop = 20, kSide = 1, kBottom = 4;

Display *g_display = nullptr;
Window g_root = 0;
Atom g_extents = 0, g_request = 0;
bool g_place = false;  // unhinted windows go to the middle of the screen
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
}

}  // namespace

int main(int argc, char **argv) {
    // It goes with the test that started it, also when that one ends without a word.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--place") == 0) g_place = true;
    g_display = XOpenDisplay(nullptr);
    if (!g_display) return 1;
    g_root = DefaultRootWindow(g_display);
    g_extents = XInternAtom(g_display, "_NET_FRAME_EXTENTS", False);
    g_request = XInternAtom(g_display, "_NET_REQUEST_FRAME_EXTENTS", False);
    XSelectInput(g_display, g_root, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(g_display, False);
    XSetErrorHandler(ignore_errors);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        XEvent e;
        XNextEvent(g_display, &e);
        switch (e.type) {
            case MapRequest: map_request(e.xmaprequest.window); break;
            case ConfigureRequest: configure_request(e.xconfigurerequest); break;
            case UnmapNotify:
                // A window that takes itself off the screen (the reparenting of a window that
                // was never mapped sends none).
                if (e.xunmap.event != g_root) forget(e.xunmap.window, false);
                break;
            case DestroyNotify: forget(e.xdestroywindow.window, true); break;
            case ClientMessage:
                if (e.xclient.message_type == g_request) tell_extents(e.xclient.window);
                break;
            default: break;
        }
    }
}
