// A window's own menu bar kept on one row: menus that do not fit go, rightmost first, into the
// overflow menu ">>" at the bar's end, and come back out in the same order when there is room.
#pragma once

#include <functional>

#include "platform/display/plat_menu.h"

namespace rux {

// The overflow menu of the bar (its last item when that item opens a menu and reads ">>"), or
// null when there is none.
plat::MenuHandle menubar_overflow(plat::MenuHandle bar);
// Moves the menu just before ">>" (making ">>" first when there is none) to the front of the
// overflow menu; false when the bar then holds fewer than two items.
bool menubar_movein(plat::MenuHandle bar);
// Moves the first menu of the overflow back to the bar just before ">>"; ">>" goes once it is
// empty. False when there is no overflow menu or it is empty.
bool menubar_moveout(plat::MenuHandle bar);
// Moves menus in while `fits` says the bar's titles need more than one row, or, when none had
// to go in, out again while they fit.
void menubar_fit(plat::MenuHandle bar, const std::function<bool(plat::MenuHandle bar)> &fits);
// Takes the overflow menu away and destroys it, its menus going nowhere (the bar is going).
void menubar_dropoverflow(plat::MenuHandle bar);

}  // namespace rux
