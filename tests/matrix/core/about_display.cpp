// The library's about box on a display: it shows its picture centred on the screen, holds the
// pointer at its centre, and closes on a key.
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "pxm_test_util.h"

#include "matrix/core/objects/pxm_kernel_object.h"
#include "rux_mess.h"
#include "rux_symbol.h"

// Last: the X headers define short names (None, Bool) that the others use otherwise.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// The top-level window named `name`, searched from the root, or 0.
Window find_named(Display *d, Window w, const char *name) {
    char *title = nullptr;
    if (XFetchName(d, w, &title) && title) {
        const bool same = std::strcmp(title, name) == 0;
        XFree(title);
        if (same) return w;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < n && !found; ++i) found = find_named(d, children[i], name);
    if (children) XFree(children);
    return found;
}

class About : public pxmtest::Library {};

TEST_F(About, TheBoxHoldsThePointerAtItsCentreAndClosesOnAKey) {
    Display *d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr) << "no test display";
    std::atomic<bool> centred{false}, found{false};
    std::thread watcher([&] {
        Window box = 0;
        for (int i = 0; i < 500 && !box; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            box = find_named(d, DefaultRootWindow(d), "About Pixmo");
        }
        if (!box) return;
        found = true;
        XWindowAttributes a{};
        for (int i = 0; i < 200 && !centred; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            Window r, c;
            int rx, ry, wx, wy;
            unsigned mask;
            XGetWindowAttributes(d, box, &a);
            if (XQueryPointer(d, box, &r, &c, &rx, &ry, &wx, &wy, &mask) && wx == a.width / 2 && wy == a.height / 2)
                centred = true;
        }
        XEvent key{};
        key.xkey.type = KeyPress;
        key.xkey.display = d;
        key.xkey.window = box;
        key.xkey.root = DefaultRootWindow(d);
        key.xkey.same_screen = True;
        key.xkey.keycode = XKeysymToKeycode(d, 'q');
        XSendEvent(d, box, True, KeyPressMask, &key);
        XFlush(d);
    });
    typedmess(pxm::kernel_object(), gensym("about"), 0, nullptr);
    pxmtest::run_queue();
    watcher.join();
    EXPECT_TRUE(found);
    EXPECT_TRUE(centred);
    XCloseDisplay(d);
}

}  // namespace
