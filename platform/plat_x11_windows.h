// Window manager hints and stacking order of X11 top-level windows, which the toolkit does not
// offer: staying above other windows, leaving the task bar, and the native z-order. Windows are
// X window ids; every call does nothing (or answers empty) without a display.
#pragma once

#include <vector>

namespace plat {

// Keeps the window above normal windows (EWMH _NET_WM_STATE_ABOVE), or lets it go back.
void x11_setabove(unsigned long window, bool above);
// Leaves the task bar and pager (EWMH skip states), or comes back.
void x11_setskiptaskbar(unsigned long window, bool skip);
// The top-level windows from the bottom of the stack to the top: the window manager's
// _NET_CLIENT_LIST_STACKING when it keeps one, else the root window's children.
std::vector<unsigned long> x11_stacking();
// Puts the window directly below the other one.
void x11_restackbelow(unsigned long window, unsigned long sibling);

}  // namespace plat
