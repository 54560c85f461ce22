// The menu-bar object: menus described by a script kept with its box, installed in place of the
// application's menus, each menu reporting the chosen item's number out of its outlet.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "rux_jmenu.h"
#include "rux_object.h"
#include "rux_types.h"

namespace rux {

constexpr long kMenubarMostMenus = 64;
constexpr long kMenubarFirstScriptMenu = 5;

// One item of a script menu (class "mbitem").
struct t_mbitem {
    t_object ob;
    int32_t menu;    // 0-based entry index
    int32_t number;  // as the script gives it
    t_symbol *text;  // without the disabled mark and the shortcut
    int32_t key;     // the shortcut character, 0 for none
    char enabled;
    char appended;  // added by "append" while installed
};

struct t_mbentry {
    std::vector<t_mbitem *> *items;  // null for Help and Windows
    t_symbol *customname;
    char defined;
    void *outlet;
    std::vector<t_jcommand *> *built;  // the commands made while installed
    t_symbol *menuname;
    t_symbol *title;
};

struct t_menubar {
    t_object ob;
    t_symbol *about;
    int32_t openitem;
    int32_t newitem;
    int32_t saveasitem;
    int32_t closeitem;
    t_mbentry menus[kMenubarMostMenus];
    int32_t count;
    // The native item id of every built item to the item.
    std::unordered_map<intptr_t, t_mbitem *> *itemtable;
    int32_t options;
    t_object *bar;  // the menu bar made from the interface file, or null
    int32_t installed;
    char ended;
    char editing;
    char reading;
    void *obex;
};

// ---- items and their text (menubar_items.cpp) ----
// Reads an item text: a leading "(" disables it; a text of three characters or more ending in "/"
// and a printable ASCII character carries that character as its shortcut.
void mbitem_parse(const char *text, t_symbol **shown, int32_t *key, char *enabled);
// The item's text as the script writes it.
std::string mbitem_scripttext(const t_mbitem *item);
t_mbitem *mbitem_new(int32_t menu, int32_t number, const char *text);
void mbitem_initclass();

// ---- installing (menubar_install.cpp) ----
void menubar_install(t_menubar *x);
void menubar_uninstall(t_menubar *x);
// Defers an install (true) or uninstall to the main thread's queue; cancelled when x is freed.
void menubar_deferinstall(t_menubar *x, bool install);
void menubar_clearmenus(t_menubar *x);
// Builds one item's command into the native menu: its item id, 0 when nothing was built.
long menubar_builditem(t_menubar *x, t_mbentry *entry, t_jmenu *menu, t_mbitem *item);
// Whether the object is alive (registered at creation, forgotten at free).
bool menubar_islive(const t_menubar *x);
void menubar_setlive(t_menubar *x, bool live);
// The item of an item id, when it belongs to the object's table.
t_mbitem *menubar_itemforid(t_menubar *x, intptr_t id);

// ---- the receiver (menubar_receiver.cpp) ----
void mbreceiver_initclass();
t_object *mbreceiver();

// ---- writing and editing the script (menubar_script.cpp) ----
void *menubar_save(t_menubar *x, void *binbuf);
void *menubar_dblclick(t_menubar *x);
void menubar_reset(t_menubar *x);

// The notifications of the receiver (menubar_object.cpp).
void *menubar_notify(t_menubar *x, t_symbol *s, t_symbol *msg, void *sender, void *data);

}  // namespace rux
