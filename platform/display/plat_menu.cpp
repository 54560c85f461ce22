/*
 * Keeps menus in one table of the process and hands out their numbers, cast to pointers, as
 * handles that are looked up and not dereferenced. Calls that read or change a menu's contents go
 * through find, which records an error for the calling thread when the handle is unknown. Items
 * name their submenus by handle, so destroying a menu walks down through its items.
 */
#include "plat_menu.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace plat {

namespace {

struct Menu {
    MenuKind kind;
    uintptr_t data = 0;
    std::vector<MenuItem> items;
};

struct Menus {
    std::unordered_map<uintptr_t, Menu> live;
    // Starts at 1 so that no menu gets the null handle. Numbers only go up, so the handle of a
    // destroyed menu does not come to name a newer one.
    uintptr_t next = 1;
    std::unordered_map<void *, MenuHandle> window_bars;
};

Menus &menus() {
    static Menus *m = new Menus;  // lives to the end of the process: menus may be touched at exit
    return *m;
}

// A success does not reset it, so it is worth reading only right after a call that failed.
thread_local int g_lasterror = menu_err_none;

bool fail(int code) {
    g_lasterror = code;
    return false;
}

uintptr_t number_of(MenuHandle h) { return reinterpret_cast<uintptr_t>(h); }

Menu *find(MenuHandle h) {
    auto it = menus().live.find(number_of(h));
    if (it == menus().live.end()) {
        g_lasterror = menu_err_handle;
        return nullptr;
    }
    return &it->second;
}

bool valid_index(const Menu &m, int index) { return index >= 0 && static_cast<size_t>(index) < m.items.size(); }

void destroy_tree(MenuHandle h, std::unordered_set<uintptr_t> &seen, const std::function<void(uintptr_t)> &destroyed) {
    // Marked before going down, so a submenu reached twice, or one that contains its own parent,
    // stops here.
    if (!seen.insert(number_of(h)).second) return;
    auto it = menus().live.find(number_of(h));
    if (it == menus().live.end()) return;
    // The move keeps items and data for use below, since the entry leaves the table before the
    // callback runs. For a bar with one submenu, the callback gets the submenu's data first, then
    // the bar's.
    Menu menu = std::move(it->second);
    menus().live.erase(it);
    for (auto &w : menus().window_bars)
        if (w.second == h) w.second = nullptr;
    for (const MenuItem &item : menu.items)
        if (item.submenu) destroy_tree(item.submenu, seen, destroyed);
    if (destroyed) destroyed(menu.data);
}

}  // namespace

int menu_lasterror() { return g_lasterror; }

MenuHandle menu_create(MenuKind kind) {
    uintptr_t n = menus().next++;
    menus().live.emplace(n, Menu{kind, 0, {}});
    return reinterpret_cast<MenuHandle>(n);
}

bool menu_isvalid(MenuHandle menu) { return menu && menus().live.count(number_of(menu)) != 0; }

bool menu_isbar(MenuHandle menu) {
    Menu *m = find(menu);
    return m && m->kind == MenuKind::bar;
}

bool menu_destroy(MenuHandle menu, const std::function<void(uintptr_t)> &destroyed) {
    if (!find(menu)) return false;
    std::unordered_set<uintptr_t> seen;
    destroy_tree(menu, seen, destroyed);
    return true;
}

bool menu_setdata(MenuHandle menu, uintptr_t data) {
    Menu *m = find(menu);
    if (!m) return false;
    m->data = data;
    return true;
}

bool menu_getdata(MenuHandle menu, uintptr_t *data) {
    Menu *m = find(menu);
    if (!m) return false;
    *data = m->data;
    return true;
}

int menu_itemcount(MenuHandle menu) {
    Menu *m = find(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

bool menu_insertitem(MenuHandle menu, int index, const MenuItem &item) {
    Menu *m = find(menu);
    if (!m) return false;
    // An index outside the list means append: with 3 items, -1 and 7 both become 3.
    if (index < 0 || static_cast<size_t>(index) > m->items.size()) index = static_cast<int>(m->items.size());
    m->items.insert(m->items.begin() + index, item);
    return true;
}

bool menu_getitem(MenuHandle menu, int index, MenuItem *item) {
    Menu *m = find(menu);
    if (!m) return false;
    if (!valid_index(*m, index)) return fail(menu_err_item);
    *item = m->items[static_cast<size_t>(index)];
    return true;
}

bool menu_setitem(MenuHandle menu, int index, const MenuItem &item) {
    Menu *m = find(menu);
    if (!m) return false;
    if (!valid_index(*m, index)) return fail(menu_err_item);
    m->items[static_cast<size_t>(index)] = item;
    return true;
}

bool menu_removeitem(MenuHandle menu, int index) {
    Menu *m = find(menu);
    if (!m) return false;
    if (!valid_index(*m, index)) return fail(menu_err_item);
    // Only the item goes; its submenu stays in the table until destroyed by its own handle.
    m->items.erase(m->items.begin() + index);
    return true;
}

// Searches this menu alone, not its submenus, and answers the first match. An unknown handle also
// gives -1, but sets the last error.
int menu_findid(MenuHandle menu, uint32_t id) {
    Menu *m = find(menu);
    if (!m) return -1;
    for (size_t i = 0; i < m->items.size(); ++i)
        if (!m->items[i].separator && m->items[i].id == id) return static_cast<int>(i);
    return -1;
}

void window_setmenu(void *window, MenuHandle bar) {
    if (!window) return;
    if (bar)
        menus().window_bars[window] = bar;
    else
        menus().window_bars.erase(window);
}

MenuHandle window_getmenu(void *window) {
    auto it = menus().window_bars.find(window);
    // Destroying a bar leaves its window with a null entry, which is answered like no entry.
    if (it == menus().window_bars.end() || !menu_isvalid(it->second)) return nullptr;
    return it->second;
}

}  // namespace plat
