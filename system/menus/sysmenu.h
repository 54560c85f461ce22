// Native menus: the internal operations behind rux_sysmenu.h, shared by the menu layer of the
// application and the menu-bar object.
#pragma once

#include "rux_sysmenu.h"

extern "C" {

// The record of a menu made by sysmenu_new: 0 and the record, or -1 and null.
t_rux_err sysmenu_fromhandle(t_hmenu menu, t_sysmenu **record);
// Removes every item (so the submenus survive), frees the record, then destroys the menu.
void sysmenu_destroyhandle(t_hmenu menu);

// The shared menu bar, made on first use (before any window can show it).
t_hmenu sysmenu_menubar(void);
// Empties the shared bar, then updates the windows.
void sysmenu_clearmenubar(void);
// Empties the shared bar and fills it with the items of the source menu (the menu-bar object's
// menu, when one replaces the window menus), then updates the windows.
void sysmenu_resetmenubar(void);
// Inserts every readable item of the source (text, command id, submenu, data word) at the
// same position of the destination.
void sysmenu_copyallitems(t_hmenu source, t_hmenu destination);
// Copies the shared bar into the menu bar of every document window that has one.
void sysmenu_updatewindowmenus(void);

}
