// The source menu of the menu-bar object, in the least form until that object exists.
#pragma once

#include "rux_sysmenu.h"

namespace rux {

// The native menu of the menu-bar object that replaces the window menus, or null.
t_hmenu menubar_sourcemenu();
// The menu-bar object sets its menu when it takes the window menus over, null when it gives
// them up.
void menubar_setsourcemenu(t_hmenu menu);

}  // namespace rux
