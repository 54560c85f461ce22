// The menu layer's internal operations: registries, commands, menus and items, the current
// menu target, shortcuts and the accelerator table, enumerations, menu bars and toolbars.
#pragma once

#include <string>
#include <vector>

#include "rux_dictionary.h"
#include "rux_jmenu.h"

// ---- registries and classes (jmenu_registry.cpp) ----
namespace rux {

// The command, menu, item and toolbar registries (null before jmenu_init).
t_hashtab *jmenu_commands();
t_hashtab *jmenu_menus();
t_hashtab *jmenu_commands_byid();
t_hashtab *jmenu_items_byid();
t_hashtab *jmenu_toolbars();

t_class *jmenu_commandclass();
t_class *jmenu_menuclass();

// A fresh item id: counting up from 1 for the first item of the process while ids fit a
// native command id (65,535), then the lowest id no registered item holds; 0 when every id is
// held.
int32_t jmenu_newitemid();
// An item left the id registries: its id may be given again once the count has run out.
void jmenu_releaseitemid(int32_t id);
// Sets the next id of the count (and forgets which low ids are known to be held), answering the
// previous one. For tests only.
int32_t jmenu_setnextitemid_fortests(int32_t next);
// The item ids handed out so far are dropped from the id registries (and ids start again at
// 1). For tests only.
void jmenu_resetids_fortests();

// The object that runs the menu command being processed, and the associated object of the
// menu being popped up (both null when none).
t_object *jmenu_currenttarget();
void jmenu_setcurrenttarget(t_object *target);
t_object *jmenu_currentassoc();
void jmenu_setcurrentassoc(t_object *assoc);

// The item records of a menu, in display order.
std::vector<t_jmenuitem *> jmenu_items(t_jmenu *menu);
// The command when `p` is a live object of class "command", else null.
t_jcommand *jmenu_ascommand(void *p);
// The menu when `p` is a live object of class "menu", else null.
t_jmenu *jmenu_asmenu(void *p);

// The item's native text as the user reads it: '&' marks dropped (the character after one is
// kept), cut at the first tab.
std::string jmenu_shownlabel(const t_jmenuitem *item);

// Keys built the way the registries store them.
inline t_symbol *jmenu_idkey(long id) { return reinterpret_cast<t_symbol *>(static_cast<intptr_t>(id)); }

// The kept "interface" entry of the interface file, or null.
t_dictionary *jmenu_interface();
void jmenu_setinterface(t_dictionary *d);

// The start-up step: finds the "interfaces" folder (posting when there is none), makes the
// registries and leaves "ruxinterface.json" of that folder to be read later.
void jmenu_startup();
// The application's interface file is read when something first asks the menu layer for what it
// holds (a look-up, a registry, a new item id, the menu bar, the accelerators, another interface
// file), or in the first idle moment, whichever comes first: the first document does not wait
// for menus that only a window or a key shows. The menu layer runs on the main thread only.
void jmenu_readinterface_later(short folder);
// Reads the waiting interface file now; nothing when none waits.
void jmenu_readinterface_now();

}  // namespace rux

extern "C" {

// ---- commands (jmenu_command.cpp) ----
t_jcommand *jcommand_new(t_symbol *message, t_symbol *label, t_symbol *target, t_symbol *enumtarget,
                         t_symbol *enummsg, t_symbol *invmsg, t_symbol *invlabel, t_symbol *shortcut, long flags,
                         char navkey, t_symbol *icon, t_symbol *downicon, t_symbol *caption, t_symbol *downcaption,
                         t_symbol *cluename, long attrc, t_atom *attrv);
void jcommand_setshortcut(t_symbol *text, t_jcommand *command);
// The receiver's "updatecommand" answer for the command: -1 without receiver or function.
long jcommand_sendupdatecommand(t_object *x, t_jcommand *command);
void jcommand_showclue(t_jcommand *command, const char *fallback);
void jmenu_showclue_forid(long id);

// ---- menus and items (jmenu_menu.cpp) ----
void jmenu_appendcommand(t_jmenu *menu, t_jcommand *command);
long jmenu_appenddataitem(t_jmenuitem **out, t_jmenu *menu, void *data, const char *text);
void jmenu_removeitemsfor(void *command, t_jmenu *menu);
void jmenu_renumberitems(t_jmenu *menu);
// Takes one item out of its menu: its ids, its native item (by position) and its record.
void jmenu_dropitem(t_jmenu *menu, t_jmenuitem *item);
// The same without renumbering the others: items taken from the last one up keep the positions
// of those before them; the caller renumbers once at the end.
void jmenu_takeitem(t_jmenu *menu, t_jmenuitem *item);
// Takes every item out of the menu (a menu that is filled again).
void jmenu_emptymenu(t_jmenu *menu);
t_jmenuitem *jmenu_getitembyid(long id);
void jmenu_checkitem(long position, t_jmenu *menu, long state);
void jmenu_enableitem(long position, t_jmenu *menu, long state);
// A new item record (zeroed, enabled, kind given); the menu takes it with jmenu_appenditem.
t_jmenuitem *jmenuitem_new(long kind);
void jmenuitem_free(t_jmenuitem *item);
// Sets the native item's text again, as jmenu_appenditem built it.
void jmenu_setitemtext(t_jmenuitem *item, const char *text);

// ---- dispatch and popups (jmenu_process.cpp) ----
// Pops the menu up at the screen point for the object and runs the chosen item: the answer of
// jmenu_process, 0 when nothing was chosen.
long jmenu_popup(t_jmenu *menu, t_symbol *commandname, t_object *x, long left, long top);

// ---- shortcuts (jmenu_shortcut.cpp) ----
void jcommand_parseshortcut(t_symbol *text, t_jmenukey *key);
// Writes the native item text (label with the navigation key marked, a tab and the shortcut).
void jmenu_itemtext(char *out, size_t size, const char *label, char navkey, const t_jmenukey *key);
void jmenu_buildaccelerators(void);

// ---- enumerations (jmenu_enum.cpp) ----
void jcommand_enumerate(t_jmenu *menu, t_jcommand *command);
void jmenu_enumerate_watch(short path, t_jcommand *command);
// Removes the command's enumerated items from all its menus and runs its enumeration again in
// each of them (nothing for a command without an enumerating message).
void jmenu_reenumerate(t_jcommand *command);

}  // extern "C"

namespace rux {

// One entry of the accelerator table: flags (1 virtual key, 4 Shift, 8 Control, 16 Alt), the
// virtual key, the item id.
struct Accelerator {
    uint8_t flags;
    uint16_t key;
    uint32_t id;
};
// The virtual key of a character in its low byte and the shift state it needs in bit 8, on the
// US keyboard layout (the test display's): -1 for a character that layout cannot type.
int jmenu_vkeyscan(unsigned char c);
// The table last built (empty before the first build).
const std::vector<Accelerator> &jmenu_accelerators();
// The item id of the accelerator for the key and flags, 0 when none.
uint32_t jmenu_accelerator_find(uint16_t key, uint8_t flags);

// Reads the symbol of a key of an entry: the value when it is a symbol (or a text), the empty
// symbol when present with another type, `absent` when missing.
t_symbol *jmenu_dictsym(t_dictionary *d, const char *key, t_symbol *absent);
// The atoms of the list read with the list-key rule for the base key, every object with a
// "getptr" method turned into the symbol of its text.
std::vector<t_atom> jmenu_dictlist(t_dictionary *d, const char *base);

}  // namespace rux

// ---- menu bars and toolbars (jmenubar.cpp) ----
struct t_jmenubar {
    t_object ob;
    t_symbol *id;
    t_linklist *menus;  // of t_jmenu, in bar order (not owned)
};
struct t_toolbar {
    t_object ob;
    t_symbol *id;
    t_linklist *items;  // of t_toolbaritem
};
struct t_toolbaritem {
    t_object ob;
    t_symbol *name;
    t_jcommand *command;
    t_jmenu *menu;
};

extern "C" {
t_jmenubar *jmenubar_new(t_symbol *id, long argc, t_atom *argv);
void jmenubar_addmenu(t_jmenubar *bar, t_jmenu *menu);
t_jmenubar *jmenubar_fromdictionary(t_symbol *id, t_dictionary *entry, const char *listkey);
t_toolbar *toolbar_new(t_symbol *id, long argc, t_atom *argv);
t_toolbar *toolbar_fromdictionary(t_dictionary *entry);
t_toolbaritem *toolbaritem_new(t_symbol *name);
// The toolbar registered under the id (the last one made with it), or null.
t_toolbar *toolbar_lookup(t_symbol *id);
// Runs a toolbar item for a window, as its button does: a menu item pops its menu up at the
// screen point with the item's name as the command to mark; a command item runs the item id
// last given to its command. 0, or -1 when the item stands for nothing it can run.
long toolbaritem_run(t_toolbaritem *item, t_object *window, long left, long top);
}

namespace rux {
void jmenubar_initclasses();
// The application's menu bar (made from the interface file), or null.
t_jmenubar *jmenubar_application();
void jmenubar_setapplication(t_jmenubar *bar);
}  // namespace rux
