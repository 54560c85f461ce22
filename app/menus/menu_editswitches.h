// The two edit switches of the menus: set by the menu-bar object while its menus are installed
// (the inverse of its option bits 0 and 1) and set back to 1 when the standard menus return.
#pragma once

namespace rux {
void menu_seteditswitches(bool first, bool second);
bool menu_editswitch(int which);
}  // namespace rux
