// Native menus of our own: menu bars and popup menus made of items (texts in UTF-16, command
// ids, check marks, enabled state, submenus and an application word), each menu with an
// application word of its own. Menus are known by handles that are never reused, so a handle
// kept after its menu was destroyed is simply refused. The toolkit shows them
// (plat_menu_render.h). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace plat {

struct MenuTag;
// A menu's handle: a number, never the address of anything.
using MenuHandle = MenuTag *;

enum class MenuKind { bar, popup };

struct MenuItem {
    bool separator = false;
    std::u16string text;  // '&' marks the next character as the mnemonic, "&&" shows '&'
    uint32_t id = 0;      // command id, 0 for none
    bool checked = false;
    bool enabled = true;
    MenuHandle submenu = nullptr;  // the popup this item opens, or null
    uintptr_t data = 0;            // the application's word
};

// Error codes of the last failed call on this thread (errno values).
enum MenuError { menu_err_none = 0, menu_err_item = 2 /* ENOENT */, menu_err_handle = 22 /* EINVAL */ };
int menu_lasterror();

MenuHandle menu_create(MenuKind kind);
bool menu_isvalid(MenuHandle menu);
bool menu_isbar(MenuHandle menu);

// Destroys the menu and, depth first, every live submenu that its items hold (each once, also
// when they are shared or form a loop). `destroyed`, when given, receives the application word
// of every menu destroyed.
bool menu_destroy(MenuHandle menu, const std::function<void(uintptr_t)> &destroyed = nullptr);

bool menu_setdata(MenuHandle menu, uintptr_t data);
bool menu_getdata(MenuHandle menu, uintptr_t *data);

// The number of items, -1 for an invalid handle.
int menu_itemcount(MenuHandle menu);

// Items are addressed by 0-based index. An insertion index that is negative or past the end
// appends. Removing an item never destroys the submenu it holds.
bool menu_insertitem(MenuHandle menu, int index, const MenuItem &item);
bool menu_getitem(MenuHandle menu, int index, MenuItem *item);
bool menu_setitem(MenuHandle menu, int index, const MenuItem &item);
bool menu_removeitem(MenuHandle menu, int index);
// The index of the first item carrying the command id, -1 when none does.
int menu_findid(MenuHandle menu, uint32_t id);

// The menu bar of a native window (a desktop component or its native handle, as a pointer-sized word).
// A window has at most one; null removes it. Windows are never read through these calls. A
// window's bar holds the submenus of the shared bar: remove its items before destroying it.
void window_setmenu(void *window, MenuHandle bar);
MenuHandle window_getmenu(void *window);

}  // namespace plat
