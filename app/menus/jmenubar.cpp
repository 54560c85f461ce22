// Menu bars and toolbars of the interface file: the lists of menus that form a bar (the
// application's own is put into the shared native bar), and toolbars of commands and menus.
#include "jmenu.h"
#include "rux_class.h"
#include "rux_hashtab.h"
#include "rux_linklist.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "system/menus/sysmenu.h"

namespace {

using namespace rux;

t_class *g_barclass = nullptr;
t_class *g_toolbarclass = nullptr;
t_class *g_itemclass = nullptr;
t_jmenubar *g_application = nullptr;

// The bar only lists its menus and does not own them, so the list is chucked and the menus live
// on.
void *jmenubar_free(t_jmenubar *x) {
    if (x->menus) linklist_chuck(x->menus);
    x->menus = nullptr;
    return nullptr;
}

// Unlike a bar's menus, the items were made by toolbar_new for this toolbar alone, so the list is
// freed rather than chucked.
void *toolbar_free(t_toolbar *x) {
    if (x->items) object_free(x->items);
    x->items = nullptr;
    return nullptr;
}

// The command and menu an item points to belong to others, so there is nothing to release.
void *toolbaritem_free(t_toolbaritem *) { return nullptr; }

}  // namespace

namespace rux {

// Runs at the end of jmenu_init, and the guard makes later calls do nothing. A class that could
// not be made stays null, which the constructors check before allocating.
void jmenubar_initclasses() {
    if (g_barclass) return;
    g_barclass = class_new("jmenubar", nullptr, reinterpret_cast<t_method>(jmenubar_free), sizeof(t_jmenubar), nullptr, 0);
    g_toolbarclass = class_new("toolbar", nullptr, reinterpret_cast<t_method>(toolbar_free), sizeof(t_toolbar), nullptr, 0);
    g_itemclass = class_new("toolbaritem", nullptr, reinterpret_cast<t_method>(toolbaritem_free), sizeof(t_toolbaritem),
                            nullptr, 0);
    for (t_class *c : {g_barclass, g_toolbarclass, g_itemclass})
        if (c) class_register(gensym("nobox"), c);
}

// The waiting interface file is read first, so a bar that this reading installs is the one
// returned.
t_jmenubar *jmenubar_application() {
    jmenu_readinterface_now();
    return g_application;
}
void jmenubar_setapplication(t_jmenubar *bar) { g_application = bar; }

}  // namespace rux

extern "C" {

// Each symbol is looked up as a menu id, in order. Atoms of other types and unknown ids are
// skipped silently, so the menus must be registered before the bar is made.
t_jmenubar *jmenubar_new(t_symbol *id, long argc, t_atom *argv) {
    jmenu_init();
    auto *bar = g_barclass ? static_cast<t_jmenubar *>(object_alloc(g_barclass)) : nullptr;
    if (!bar) return nullptr;
    bar->id = id ? id : gensym("");
    bar->menus = linklist_new();
    if (bar->menus) linklist_flags(bar->menus, ITEM_FLAG_DATA);
    for (long i = 0; argv && i < argc; ++i)
        if (argv[i].a_type == A_SYM)
            if (t_jmenu *menu = jmenu_lookup(argv[i].a_w.w_sym)) jmenubar_addmenu(bar, menu);
    return bar;
}

// A menu without a native handle is still listed in the bar but is not inserted into the native
// one.
void jmenubar_addmenu(t_jmenubar *bar, t_jmenu *menu) {
    if (!bar || !menu) return;
    linklist_append(bar->menus, menu);
    // The shared bar exists as soon as anything asks for it; the menu goes at its end.
    if (menu->native) sysmenu_insert(menu->native, 0);
}

// A given id wins over the entry's own "id". The atoms need to live only for the call, since
// jmenubar_new keeps the menus it finds and not the atoms.
t_jmenubar *jmenubar_fromdictionary(t_symbol *id, t_dictionary *entry, const char *listkey) {
    if (!entry) return nullptr;
    if (!id) id = jmenu_dictsym(entry, "id", gensym(""));
    std::vector<t_atom> menus = jmenu_dictlist(entry, listkey ? listkey : "menus_runtime");
    return jmenubar_new(id, static_cast<long>(menus.size()), menus.data());
}

// A name that matches neither a command nor a menu still gets an item, unlike in jmenubar_new,
// where unknown names leave no trace. The toolbar is registered under its id even when it has no
// items.
t_toolbar *toolbar_new(t_symbol *id, long argc, t_atom *argv) {
    jmenu_init();
    auto *bar = g_toolbarclass ? static_cast<t_toolbar *>(object_alloc(g_toolbarclass)) : nullptr;
    if (!bar) return nullptr;
    bar->id = id ? id : gensym("");
    bar->items = linklist_new();
    for (long i = 0; argv && i < argc; ++i)
        if (argv[i].a_type == A_SYM && argv[i].a_w.w_sym)
            if (t_toolbaritem *item = toolbaritem_new(argv[i].a_w.w_sym)) linklist_append(bar->items, item);
    hashtab_store(jmenu_toolbars(), bar->id, &bar->ob);
    return bar;
}

t_toolbar *toolbar_fromdictionary(t_dictionary *entry) {
    if (!entry) return nullptr;
    std::vector<t_atom> items = jmenu_dictlist(entry, "commands");
    return toolbar_new(jmenu_dictsym(entry, "id", gensym("")), static_cast<long>(items.size()), items.data());
}

// The name is tried as a command first and as a menu only if that fails. For a menu, its default
// command is filled in as well, so an item can hold both.
t_toolbaritem *toolbaritem_new(t_symbol *name) {
    jmenu_init();
    auto *item = g_itemclass ? static_cast<t_toolbaritem *>(object_alloc(g_itemclass)) : nullptr;
    if (!item) return nullptr;
    item->name = name;
    item->command = jcommand_lookup(name);
    if (!item->command) {
        item->menu = jmenu_lookup(name);
        if (item->menu && item->menu->defaultcommand && *item->menu->defaultcommand->name)
            item->command = jcommand_lookup(item->menu->defaultcommand);
    }
    // A command that no menu shows has no item id for its button to run: it gets one of its own.
    if (item->command && !item->command->itemid)
        if (int32_t id = jmenu_newitemid()) jmenu_command_setid(item->command->message, id);
    return item;
}

t_toolbar *toolbar_lookup(t_symbol *id) {
    t_object *o = nullptr;
    if (!jmenu_toolbars() || !id || hashtab_lookup(jmenu_toolbars(), id, &o) != RUX_ERR_NONE) return nullptr;
    return reinterpret_cast<t_toolbar *>(o);
}

// A menu takes precedence: it pops up and the result is 0, even if the item also holds its default
// command. The command goes through jmenu_ascommand because the item does not own it and it may
// have been freed since. With no live command, or one left without an id because none was free,
// the result is -1.
long toolbaritem_run(t_toolbaritem *item, t_object *window, long left, long top) {
    if (!item) return -1;
    if (item->menu) {
        jmenu_popup(item->menu, item->name, window, left, top);
        return 0;
    }
    if (t_jcommand *command = jmenu_ascommand(item->command))
        if (command->itemid) return jmenu_process(command->itemid, window);
    return -1;
}

}  // extern "C"
