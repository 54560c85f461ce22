// What the find of a patcher view lets a program change: how the menu of subpatchers with
// matches is shown (a test shows none and chooses an item itself).
#pragma once

#include "rux_jpopupmenu.h"
#include "rux_object.h"

namespace rux {

struct t_patcherview;

// Shows the menu at the screen point and answers the chosen item's id (0 for none).
typedef int (*PatcherViewFindMenuShower)(t_jpopupmenu *menu, double x, double y);
// Null shows the menu as a popup menu.
void patcherview_find_setmenushower(PatcherViewFindMenuShower shower);

// The object that takes the finds of a locked view (its "findmaster", a web box with find
// enabled), or null.
t_object *patcherview_find_lockedowner(t_patcherview *x);
// Opens the view's find bar for that object: the bar's buttons and field then talk to it.
void patcherview_find_openfor(t_patcherview *x, t_object *owner);

}  // namespace rux
