// What the find of a patcher view lets a program change: how the menu of subpatchers with
// matches is shown (a test shows none and chooses an item itself).
#pragma once

#include "rux_jpopupmenu.h"

namespace rux {

// Shows the menu at the screen point and answers the chosen item's id (0 for none).
typedef int (*PatcherViewFindMenuShower)(t_jpopupmenu *menu, double x, double y);
// Null shows the menu as a popup menu.
void patcherview_find_setmenushower(PatcherViewFindMenuShower shower);

}  // namespace rux
