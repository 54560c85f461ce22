// Installing the menu-bar object's menus in place of the application's, building a command for
// every item, and giving the standard menus back.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "rux_atom.h"
#include "rux_dictionary.h"
#include "rux_jmenu.h"
#include "rux_notify.h"
#include "rux_object.h"
#include "rux_qelem.h"
#include "rux_symbol.h"
#include "rux_sysmenu.h"
#include "app/menus/jmenu.h"
#include "app/menus/menu_editswitches.h"
#include "app/control/rux_control.h"
#include "objects/menubar/menubar.h"
#include "objects/menubar/menubar_source.h"
#include "system/menus/sysmenu.h"

namespace rux {

namespace {

// The live objects, each with the serial it was made with: a deferred install of an object that
// was freed meanwhile (or whose memory a newer object took) does nothing.
std::unordered_map<const t_menubar *, t_atom_long> &live() {
    static std::unordered_map<const t_menubar *, t_atom_long> table;
    return table;
}
t_atom_long g_serial = 0;

// The names of commands given back, used again for the next ones: every install names as many
// commands as the script has items, and fresh names would stay in the symbol table for good.
std::vector<t_symbol *> &free_names() {
    static std::vector<t_symbol *> names;
    return names;
}

t_symbol *command_name() {
    std::vector<t_symbol *> &names = free_names();
    if (names.empty()) return symbol_unique();
    t_symbol *s = names.back();
    names.pop_back();
    return s;
}

// Set while custom menus are installed (by any object); cleared by an uninstall.
bool g_custommenus = false;
// Set when the console's command was taken out of the window menu.
bool g_windowmenu_changed = false;

void deferred(void *object, t_symbol *s, short ac, t_atom *av) {
    auto *x = static_cast<t_menubar *>(object);
    auto it = live().find(x);
    if (it == live().end() || ac < 1 || !av || it->second != atom_getlong(av)) return;
    if (s == gensym("install")) {
        if (!x->installed) menubar_install(x);
    } else {
        menubar_uninstall(x);
    }
}

void remove_built(t_mbentry &e, t_jmenu *menu) {
    if (!e.built) return;
    for (t_jcommand *c : *e.built) {
        if (menu) jmenu_removeitemsfor(c, menu);
        t_symbol *name = c->message;
        object_free(c);
        if (name && !jcommand_lookup(name)) free_names().push_back(name);
    }
    e.built->clear();
}

void build_entry(t_menubar *x, t_mbentry &e, t_jmenu *menu) {
    remove_built(e, menu);
    if (!menu || !e.items) return;
    for (t_mbitem *item : *e.items)
        if (!item->appended) menubar_builditem(x, &e, menu, item);
}

// The window menu as the interface file made it (the console's command may have been taken out).
void restore_windowmenu() {
    if (!g_windowmenu_changed) return;
    g_windowmenu_changed = false;
    t_jmenu *menu = jmenu_lookup(gensym("windowmenu"));
    t_dictionary *iface = jmenu_interface();
    if (!menu || !iface) return;
    long ac = 0;
    t_atom *av = nullptr;
    if (dictionary_getatoms(iface, gensym("menus"), &ac, &av) != RUX_ERR_NONE) return;
    for (long i = 0; i < ac; ++i) {
        if (av[i].a_type != A_OBJ) continue;
        auto *d = reinterpret_cast<t_dictionary *>(av[i].a_w.w_obj);
        if (jmenu_dictsym(d, "id", nullptr) != gensym("windowmenu")) continue;
        jmenu_emptymenu(menu);
        for (const t_atom &a : jmenu_dictlist(d, "commands")) {
            if (a.a_type != A_SYM) continue;
            t_symbol *name = a.a_w.w_sym;
            if (name == gensym("-")) jmenu_addseparator(menu);
            else if (t_jcommand *c = jcommand_lookup(name)) jmenu_appendcommand(menu, c);
            else if (t_jmenu *sub = jmenu_lookup(name)) jmenu_addsubmenu(menu, sub, nullptr);
        }
        break;
    }
}

// A snapshot of the standard menus of the shared bar, from which the uninstall refills it.
void keep_standard_menus() {
    if (menubar_sourcemenu()) return;
    t_hmenu source = sysmenu_new(0, "");
    if (!source) return;
    sysmenu_copyallitems(sysmenu_menubar(), source);
    menubar_setsourcemenu(source);
}

void forget_standard_menus() {
    t_hmenu source = menubar_sourcemenu();
    if (!source) return;
    menubar_setsourcemenu(nullptr);
    // The snapshot's items lead to the standard menus themselves: they stay.
    sysmenu_deleteallitems(source);
    sysmenu_dispose(source);
}

void build_menus(t_menubar *x) {
    // The About command.
    if (t_jcommand *about = jcommand_lookup(gensym("customabout"))) {
        if (x->about && x->about->name[0]) {
            jmenu_command_settext(about->message, x->about->name);
        } else if (t_jcommand *standard = jcommand_lookup(gensym("about"))) {
            jmenu_command_settext(about->message, standard->label ? standard->label->name : "");
        }
    }
    if (x->bar) object_free(x->bar);
    x->bar = nullptr;
    t_dictionary *iface = jmenu_interface();
    t_object *entry = nullptr;
    if (iface && dictionary_getdictionary(iface, gensym("menubar"), &entry) == RUX_ERR_NONE && entry)
        x->bar = reinterpret_cast<t_object *>(
            jmenubar_fromdictionary(symbol_unique(), reinterpret_cast<t_dictionary *>(entry), "menus_menubar"));
    x->itemtable->clear();

    t_jmenu *file = jmenu_lookup(gensym("customfilemenu"));
    jmenu_command_enable(gensym("close"), x->closeitem ? 1 : 0);
    build_entry(x, x->menus[1], file);
    menu_seteditswitches(!(x->options & 1), !(x->options & 2));
    build_entry(x, x->menus[2], jmenu_lookup(gensym("customeditmenu")));

    auto *bar = reinterpret_cast<t_jmenubar *>(x->bar);
    for (long n = kMenubarFirstScriptMenu; n <= x->count; ++n) {
        t_mbentry &e = x->menus[n - 1];
        if (!e.defined) continue;
        t_jmenu *menu = jmenu_lookup(e.menuname);
        build_entry(x, e, menu);
        if (bar && menu) jmenubar_addmenu(bar, menu);
    }
    if (bar) {
        if (t_jmenu *window = jmenu_lookup(gensym("windowmenu"))) {
            if (rux_noruxinwmenu())
                if (t_jcommand *console = jcommand_lookup(gensym("ruxwindow"))) {
                    jmenu_removeitemsfor(console, window);
                    g_windowmenu_changed = true;
                }
            jmenubar_addmenu(bar, window);
        }
        jmenubar_addmenu(bar, jmenu_lookup(gensym("customhelpmenu")));
    }
    jmenu_buildaccelerators();
}

}  // namespace

bool menubar_islive(const t_menubar *x) { return live().count(x) != 0; }

void menubar_setlive(t_menubar *x, bool on) {
    if (on) live()[x] = ++g_serial;
    else live().erase(x);
}

t_mbitem *menubar_itemforid(t_menubar *x, intptr_t id) {
    if (!x->itemtable) return nullptr;
    auto it = x->itemtable->find(id);
    return it == x->itemtable->end() ? nullptr : it->second;
}

void menubar_deferinstall(t_menubar *x, bool install) {
    auto it = live().find(x);
    if (it == live().end()) return;
    t_atom serial;
    atom_setlong(&serial, it->second);
    defer_low(x, deferred, gensym(install ? "install" : "uninstall"), 1, &serial);
}

long menubar_builditem(t_menubar *x, t_mbentry *entry, t_jmenu *menu, t_mbitem *item) {
    t_jcommand *c = jcommand_new(command_name(), item->text, gensym("menubar"), nullptr, nullptr, nullptr, nullptr,
                                 nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    if (!c) return 0;
    if (item->key) {
        const char key[2] = {static_cast<char>(item->key), 0};
        jcommand_parseshortcut(gensym(key), &c->shortcut);
    }
    jmenu_appendcommand(menu, c);
    std::vector<t_jmenuitem *> items = jmenu_items(menu);
    t_jmenuitem *built = items.empty() ? nullptr : items.back();
    if (!built || built->command != c) {
        t_symbol *name = c->message;
        object_free(c);
        if (name && !jcommand_lookup(name)) free_names().push_back(name);
        return 0;
    }
    if (!item->enabled) {
        built->enabled = 0;
        sysmenu_setitem(menu->native, built->position, 0);
    }
    entry->built->push_back(c);
    (*x->itemtable)[built->id] = item;
    return built->id;
}

void menubar_install(t_menubar *x) {
    // The application's menus are in the bar before it is kept aside.
    jmenu_interface();
    if (!g_custommenus) keep_standard_menus();
    g_custommenus = true;
    sysmenu_clearmenubar();
    build_menus(x);
    x->installed = 1;
    if (t_object *r = mbreceiver()) object_attach_byptr(x, r);
}

void menubar_uninstall(t_menubar *x) {
    if (x->installed) {
        if (t_object *r = mbreceiver()) object_detach_byptr(x, r);
    }
    x->installed = 0;
    if (!g_custommenus) return;
    menu_seteditswitches(true, true);
    jmenu_command_enable(gensym("close"), 1);
    restore_windowmenu();
    sysmenu_clearmenubar();
    sysmenu_resetmenubar();
    forget_standard_menus();
    g_custommenus = false;
    jmenu_buildaccelerators();
}

void menubar_clearmenus(t_menubar *x) {
    for (long i = 0; i < kMenubarMostMenus; ++i) {
        t_mbentry &e = x->menus[i];
        if (e.defined) {
            t_jmenu *menu = e.menuname ? jmenu_lookup(e.menuname) : nullptr;
            remove_built(e, menu);
            if (menu && i >= kMenubarFirstScriptMenu - 1) object_free(menu);
        }
        if (e.items) {
            for (t_mbitem *item : *e.items) object_free(item);
            delete e.items;
            e.items = nullptr;
        }
        e.defined = 0;
    }
    if (x->itemtable) x->itemtable->clear();
}

}  // namespace rux
