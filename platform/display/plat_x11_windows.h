// Window manager hints and stacking order of X11 top-level windows, which the toolkit does not
// offer: staying above other windows, leaving the task bar, and the native z-order. Windows are
// X window ids; every call does nothing (or answers empty) without a display.
#pragma once

#include <vector>

namespace plat {

// Whether an EWMH window manager runs (its _NET_SUPPORTING_WM_CHECK mark is alive). Without
// one, the hints below do nothing and the stacking order is the root window's children.
bool x11_has_window_manager();
// Makes the ICCCM protocol atoms the toolkit names in its property requests, so that a bare
// server without a window manager answers them instead of failing them. Call before the
// toolkit opens its windows; our own connection stays open, so the atoms stay.
void x11_prepare_toolkit_atoms();

// Keeps the window above normal windows (EWMH _NET_WM_STATE_ABOVE), or lets it go back.
void x11_setabove(unsigned long window, bool above);
// Marks the window a utility window (EWMH window type, read when the window is mapped), or a
// normal one.
void x11_setutility(unsigned long window, bool utility);
// Leaves the task bar and pager (EWMH skip states), or comes back.
void x11_setskiptaskbar(unsigned long window, bool skip);
// The top-level windows from the bottom of the stack to the top: the window manager's
// _NET_CLIENT_LIST_STACKING when it keeps one, else the root window's children.
std::vector<unsigned long> x11_stacking();
// Puts the window directly below the other one.
void x11_restackbelow(unsigned long window, unsigned long sibling);
// Puts the window directly above the other one.
void x11_restackabove(unsigned long window, unsigned long sibling);
// Raises the windows, given from the bottom of the stack to the top, to the top of the stack in
// that order, in one request to the server: none is moved, resized or given the focus.
void x11_raiseall(const std::vector<unsigned long> &windows);

}  // namespace plat
