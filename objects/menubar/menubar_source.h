// The source menu of the shared menu bar: what the bar is refilled from when the menu-bar
// object gives the window menus back.
#pragma once

#include "rux_sysmenu.h"

namespace rux {

// The menu the shared bar is refilled from, or null (the bar is then left empty).
t_hmenu menubar_sourcemenu();
// The menu-bar object keeps the standard menus here while its own menus are installed, and
// sets null when it has given them back.
void menubar_setsourcemenu(t_hmenu menu);

}  // namespace rux
