// Questions about windows other programs give us by their X window id (a host window that is to
// hold one of ours). A bad id is an X error, which would end the program under the default
// handler: every question here traps it on our own connection.
#pragma once

namespace plat {

// Whether the id names a window on the display; false without a display.
bool x11_window_exists(unsigned long window);
// The parent of a window (the root for a top-level one), or 0 when there is none or no display.
unsigned long x11_window_parent(unsigned long window);

}  // namespace plat
