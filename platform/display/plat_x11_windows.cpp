// EWMH hints and stacking through our own display connection. The hints go as client messages to the root window
// for mapped windows, and into the window's _NET_WM_STATE property for unmapped ones, which the
// window manager reads when it maps them. Without a window manager there is nobody to read them:
// nothing is sent or written, and no EWMH atom is made on the server.
#include "plat_x11_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <mutex>

#include "plat_x11_display.h"

namespace plat {

namespace {

std::recursive_mutex g_mutex;

Display *display() { return x11_display(); }

// EWMH atoms exist once a window manager that speaks EWMH has made them; asking never makes them.
Atom atom(Display *d, const char *name) { return XInternAtom(d, name, True); }

// The window manager's mark: the root's _NET_SUPPORTING_WM_CHECK names a window that names
// itself the same way. A mark left behind by a window manager that has gone names a window
// that no longer exists, or one that does not point back.
Window checkwindow(Display *d, Window w, Atom check) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    Window found = None;
    if (XGetWindowProperty(d, w, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data) {
        if (type == XA_WINDOW && format == 32 && count == 1) found = *reinterpret_cast<const unsigned long *>(data);
        XFree(data);
    }
    return found;
}

// Errors of requests about windows that may have gone are expected here; they are swallowed for
// the time of the question, on our own connection.
int ignore_errors(Display *, XErrorEvent *) { return 0; }

bool window_manager(Display *d) {
    const Atom check = atom(d, "_NET_SUPPORTING_WM_CHECK");
    if (check == None) return false;
    const Window root = DefaultRootWindow(d);
    const Window child = checkwindow(d, root, check);
    if (child == None) return false;
    XSync(d, False);
    auto *previous = XSetErrorHandler(ignore_errors);
    const bool alive = checkwindow(d, child, check) == child;
    XSync(d, False);
    XSetErrorHandler(previous);
    return alive;
}

bool mapped(Display *d, Window w) {
    XWindowAttributes a{};
    return XGetWindowAttributes(d, w, &a) && a.map_state != IsUnmapped;
}

// The window's _NET_WM_STATE atoms.
std::vector<Atom> states(Display *d, Window w) {
    std::vector<Atom> out;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(d, w, atom(d, "_NET_WM_STATE"), 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        if (type == XA_ATOM && format == 32) {
            const auto *atoms = reinterpret_cast<const unsigned long *>(data);
            out.assign(atoms, atoms + count);
        }
        XFree(data);
    }
    return out;
}

void setstate(unsigned long window, bool on, const char *first, const char *second) {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    Display *d = display();
    if (!d || !window || !window_manager(d)) return;
    const Window w = static_cast<Window>(window);
    const Atom netstate = atom(d, "_NET_WM_STATE");
    const Atom a1 = atom(d, first);
    const Atom a2 = second ? atom(d, second) : None;
    if (netstate == None || a1 == None) return;
    if (mapped(d, w)) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = netstate;
        e.xclient.format = 32;
        e.xclient.data.l[0] = on ? 1 : 0;  // add or remove
        e.xclient.data.l[1] = static_cast<long>(a1);
        e.xclient.data.l[2] = static_cast<long>(a2);
        e.xclient.data.l[3] = 1;  // from a normal application
        XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    }
    // The property too: an unmapped window hands it to the window manager when it is mapped.
    std::vector<Atom> list = states(d, w);
    for (Atom a : {a1, a2}) {
        if (a == None) continue;
        list.erase(std::remove(list.begin(), list.end(), a), list.end());
        if (on) list.push_back(a);
    }
    XChangeProperty(d, w, netstate, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char *>(list.data()),
                    static_cast<int>(list.size()));
    XFlush(d);
}

}  // namespace

bool x11_has_window_manager() {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    Display *d = display();
    return d && window_manager(d);
}

void x11_prepare_toolkit_atoms() {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    Display *d = display();
    if (!d) return;
    // The client-side protocol atoms of ICCCM, which every client may make: the toolkit only looks
    // them up and then names them in property requests, which fail on a server where no client made
    // them yet. The EWMH atoms stay the window manager's to make: their absence tells that none
    // runs.
    static const char *const names[] = {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_STATE",
                                        "WM_CHANGE_STATE"};
    Atom atoms[sizeof(names) / sizeof(names[0])];
    XInternAtoms(d, const_cast<char **>(names), static_cast<int>(sizeof(names) / sizeof(names[0])), False, atoms);
    XSync(d, False);
}

void x11_setabove(unsigned long window, bool above) { setstate(window, above, "_NET_WM_STATE_ABOVE", nullptr); }

void x11_setutility(unsigned long window, bool utility) {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    Display *d = display();
    if (!d || !window || !window_manager(d)) return;
    const Atom property = atom(d, "_NET_WM_WINDOW_TYPE");
    Atom type = atom(d, utility ? "_NET_WM_WINDOW_TYPE_UTILITY" : "_NET_WM_WINDOW_TYPE_NORMAL");
    if (property == None || type == None) return;
    XChangeProperty(d, static_cast<Window>(window), property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(&type), 1);
    XFlush(d);
}

void x11_setskiptaskbar(unsigned long window, bool skip) {
    setstate(window, skip, "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER");
}

std::vector<unsigned long> x11_stacking() {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    std::vector<unsigned long> out;
    Display *d = display();
    if (!d) return out;
    const Window root = DefaultRootWindow(d);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    const Atom stacking = window_manager(d) ? atom(d, "_NET_CLIENT_LIST_STACKING") : None;
    if (stacking != None &&
        XGetWindowProperty(d, root, stacking, 0, 1L << 16, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        if (type == XA_WINDOW && format == 32) {
            const auto *ids = reinterpret_cast<const unsigned long *>(data);
            out.assign(ids, ids + count);
        }
        XFree(data);
        if (!out.empty()) return out;
    }
    Window parent = 0, rootback = 0;
    Window *children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(d, root, &rootback, &parent, &children, &n)) {
        out.assign(children, children + n);  // bottom first
        if (children) XFree(children);
    }
    return out;
}

namespace {

void restack(unsigned long window, unsigned long sibling, int mode) {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    Display *d = display();
    if (!d || !window || !sibling || window == sibling) return;
    XWindowChanges changes{};
    changes.sibling = static_cast<Window>(sibling);
    changes.stack_mode = mode;
    XReconfigureWMWindow(d, static_cast<Window>(window), DefaultScreen(d), CWSibling | CWStackMode, &changes);
    XFlush(d);
}

}  // namespace

void x11_restackbelow(unsigned long window, unsigned long sibling) { restack(window, sibling, Below); }

void x11_restackabove(unsigned long window, unsigned long sibling) { restack(window, sibling, Above); }

void x11_raiseall(const std::vector<unsigned long> &windows) {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    Display *d = display();
    if (!d || windows.empty()) return;
    // Each window goes directly above the one before, the first above the window on top now:
    // a sibling makes the request reach the window manager, which keeps the frames.
    const std::vector<unsigned long> stack = x11_stacking();
    unsigned long below = stack.empty() ? 0 : stack.back();
    for (unsigned long w : windows) {
        if (!w) continue;
        if (below && below != w) {
            XWindowChanges changes{};
            changes.sibling = static_cast<Window>(below);
            changes.stack_mode = Above;
            XReconfigureWMWindow(d, static_cast<Window>(w), DefaultScreen(d), CWSibling | CWStackMode, &changes);
        }
        below = w;
    }
    XFlush(d);
}

}  // namespace plat
