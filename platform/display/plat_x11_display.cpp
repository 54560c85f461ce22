/*
 * Opens one shared connection under a once flag; a failed first attempt is not repeated, so null
 * stays null.
 */
#include "plat_x11_display.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <mutex>

namespace plat {

_XDisplay *x11_display() {
    static Display *d = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        const char *name = std::getenv("DISPLAY");
        if (name && *name) d = XOpenDisplay(nullptr);
    });
    return d;
}

}  // namespace plat
