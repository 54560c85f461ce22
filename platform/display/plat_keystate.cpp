// Caps lock from the X server's keyboard state, through a connection of our own opened on
// first use (the toolkit keeps its display connection to itself).
#include "plat_keystate.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include "plat_x11_display.h"

namespace plat {

namespace {

Display *display() { return x11_display(); }

}  // namespace

bool capslock_on() {
    Display *d = display();
    if (!d) return false;
    XkbStateRec state{};
    if (XkbGetState(d, XkbUseCoreKbd, &state) != Success) return false;
    return (state.locked_mods & LockMask) != 0;
}

}  // namespace plat
