// Host windows, asked about on our own connection under a trapped error handler.
#include "plat_x11_host_window.h"

#include <X11/Xlib.h>

#include <mutex>

#include "plat_x11_display.h"

namespace plat {

namespace {

std::mutex g_mutex;

int ignore_errors(Display *, XErrorEvent *) { return 0; }

// Runs the request with X errors swallowed for its time; what reached the server before is
// answered first, so that only this request's errors are swallowed.
template <typename F> bool trapped(Display *d, F request) {
    std::lock_guard<std::mutex> lock(g_mutex);
    XSync(d, False);
    XErrorHandler previous = XSetErrorHandler(ignore_errors);
    const bool ok = request();
    XSync(d, False);
    XSetErrorHandler(previous);
    return ok;
}

}  // namespace

bool x11_window_exists(unsigned long window) {
    Display *d = x11_display();
    if (!d || window == 0) return false;
    return trapped(d, [&] {
        XWindowAttributes attrs{};
        return XGetWindowAttributes(d, static_cast<Window>(window), &attrs) != 0;
    });
}

unsigned long x11_window_parent(unsigned long window) {
    Display *d = x11_display();
    if (!d || window == 0) return 0;
    Window parent = 0;
    trapped(d, [&] {
        Window root = 0, *children = nullptr;
        unsigned int count = 0;
        const Status ok = XQueryTree(d, static_cast<Window>(window), &root, &parent, &children, &count);
        if (children) XFree(children);
        if (!ok) parent = 0;
        return ok != 0;
    });
    return parent;
}

}  // namespace plat
