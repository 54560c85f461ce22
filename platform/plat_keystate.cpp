// Caps lock from the X server's keyboard state, through a connection of our own opened on
// first use (the toolkit keeps its display connection to itself).
#include "platform/plat_keystate.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <mutex>

namespace plat {

namespace {

Display *display() {
    static Display *d = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        const char *name = std::getenv("DISPLAY");
        if (name && *name) d = XOpenDisplay(nullptr);
    });
    return d;
}

}  // namespace

bool capslock_on() {
    Display *d = display();
    if (!d) return false;
    XkbStateRec state{};
    if (XkbGetState(d, XkbUseCoreKbd, &state) != Success) return false;
    return (state.locked_mods & LockMask) != 0;
}

}  // namespace plat
