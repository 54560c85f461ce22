// The menu layer's registries and classes, the item-id counter and the current menu target.
#include "jmenu.h"

#include <cstddef>

#include "rux_class.h"
#include "rux_hashtab.h"
#include "rux_linklist.h"
#include "rux_object.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_qelem.h"
#include "rux_symbol.h"
#include "kernel/objects/object_internal.h"
#include "system/menus/sysmenu.h"

namespace rux {

namespace {

t_hashtab *g_commands = nullptr;
t_hashtab *g_menus = nullptr;
t_hashtab *g_commands_byid = nullptr;
t_hashtab *g_items_byid = nullptr;
t_hashtab *g_toolbars = nullptr;

t_class *g_commandclass = nullptr;
t_class *g_menuclass = nullptr;

// Item ids run from 1 to the most a native command id holds; past it, an id is the lowest one
// that no registered item holds. Every id below `g_lowestfree` is held.
constexpr int32_t kMostItemId = 65535;
int32_t g_nextid = 1;
int32_t g_lowestfree = 1;
t_object *g_currenttarget = nullptr;
t_object *g_currentassoc = nullptr;
t_dictionary *g_interface = nullptr;

// The folder of the application's interface file while the file waits to be read.
bool g_interface_waiting = false;
short g_interface_folder = 0;

void interface_read_deferred(void *, t_symbol *, short, t_atom *) { jmenu_readinterface_now(); }

// Registries never own what they hold and tell nobody about their changes.
t_hashtab *registry(long flags) {
    t_hashtab *h = hashtab_new(0);
    if (h) hashtab_flags(h, flags | ITEM_FLAG_SILENT);
    return h;
}

void *menu_update(t_jmenu *menu, t_object *x) {
    jmenu_update(menu, x);
    return nullptr;
}

long forget_menu(t_hashtab_entry *e, t_jmenu *menu) {
    auto *c = reinterpret_cast<t_jcommand *>(e->value);
    if (c && c->menus) linklist_chuckobject(c->menus, menu);
    return 0;
}

// A menu made and freed by its owner (the menu-bar object does that) leaves the registries
// and takes its native menu with it; the submenus it shows are not its own.
void *menu_free(t_jmenu *menu) {
    // No command may keep it among its menus, also one that has no item in it now.
    hashtab_funall(g_commands, reinterpret_cast<t_method>(forget_menu), menu);
    for (t_jmenuitem *item : jmenu_items(menu))
        if (t_jcommand *c = jmenu_ascommand(item->command)) linklist_chuckobject(c->menus, menu);
    jmenu_emptymenu(menu);
    if (menu->items) linklist_chuck(menu->items);
    menu->items = nullptr;
    t_object *registered = nullptr;
    if (menu->id && hashtab_lookup(g_menus, menu->id, &registered) == RUX_ERR_NONE && registered == &menu->ob)
        hashtab_chuckkey(g_menus, menu->id);
    if (menu->native) sysmenu_destroyhandle(menu->native);
    menu->native = nullptr;
    return nullptr;
}

void *command_free(t_jcommand *c) {
    t_object *registered = nullptr;
    if (c->message && hashtab_lookup(g_commands, c->message, &registered) == RUX_ERR_NONE && registered == &c->ob)
        hashtab_chuckkey(g_commands, c->message);
    if (c->menus) linklist_chuck(c->menus);
    c->menus = nullptr;
    return nullptr;
}

}  // namespace

void jmenu_readinterface_now() {
    if (!g_interface_waiting) return;
    g_interface_waiting = false;
    jmenu_interface_fromfile("ruxinterface.json", g_interface_folder);
}

namespace {

// A registry as it is once the waiting interface file has been read into it.
t_hashtab *read_into(t_hashtab *const &registry) {
    jmenu_readinterface_now();
    return registry;
}

}  // namespace

t_hashtab *jmenu_commands() { return read_into(g_commands); }
t_hashtab *jmenu_menus() { return read_into(g_menus); }
t_hashtab *jmenu_commands_byid() { return read_into(g_commands_byid); }
t_hashtab *jmenu_items_byid() { return read_into(g_items_byid); }
t_hashtab *jmenu_toolbars() { return read_into(g_toolbars); }
t_class *jmenu_commandclass() { return g_commandclass; }
t_class *jmenu_menuclass() { return g_menuclass; }

int32_t jmenu_newitemid() {
    jmenu_readinterface_now();  // the file's items take their ids first, as they always have
    if (g_nextid <= kMostItemId) return g_nextid++;
    for (int32_t id = g_lowestfree; id <= kMostItemId; ++id) {
        t_object *o = nullptr;
        if (hashtab_lookup(g_items_byid, jmenu_idkey(id), &o) == RUX_ERR_NONE ||
            hashtab_lookup(g_commands_byid, jmenu_idkey(id), &o) == RUX_ERR_NONE)
            continue;
        g_lowestfree = id + 1;
        return id;
    }
    g_lowestfree = kMostItemId + 1;
    return 0;
}

void jmenu_releaseitemid(int32_t id) {
    if (id >= 1 && id < g_lowestfree) g_lowestfree = id;
}

int32_t jmenu_setnextitemid_fortests(int32_t next) {
    int32_t previous = g_nextid;
    g_nextid = next;
    g_lowestfree = 1;
    return previous;
}

void jmenu_resetids_fortests() {
    if (g_items_byid) hashtab_clear(g_items_byid);
    if (g_commands_byid) hashtab_clear(g_commands_byid);
    g_lowestfree = 1;
}

t_object *jmenu_currenttarget() { return g_currenttarget; }
void jmenu_setcurrenttarget(t_object *target) { g_currenttarget = target; }
t_object *jmenu_currentassoc() { return g_currentassoc; }
void jmenu_setcurrentassoc(t_object *assoc) { g_currentassoc = assoc; }

std::vector<t_jmenuitem *> jmenu_items(t_jmenu *menu) {
    std::vector<t_jmenuitem *> items;
    if (!menu || !menu->items) return items;
    long n = linklist_getsize(menu->items);
    items.resize(static_cast<size_t>(n));
    if (n > 0) items.resize(static_cast<size_t>(linklist_makearray(menu->items, reinterpret_cast<void **>(items.data()), n)));
    return items;
}

t_jcommand *jmenu_ascommand(void *p) {
    if (!p || !g_commandclass || !object_isalive_valid(p)) return nullptr;
    return object_class_of(p) == g_commandclass ? static_cast<t_jcommand *>(p) : nullptr;
}

t_jmenu *jmenu_asmenu(void *p) {
    if (!p || !g_menuclass || !object_isalive_valid(p)) return nullptr;
    return object_class_of(p) == g_menuclass ? static_cast<t_jmenu *>(p) : nullptr;
}

t_dictionary *jmenu_interface() {
    jmenu_readinterface_now();
    return g_interface;
}
void jmenu_setinterface(t_dictionary *d) {
    if (g_interface && g_interface != d) object_free(g_interface);
    g_interface = d;
}

void jmenu_startup() {
    short folder = 0;
    if (path_sysnameinpath("interfaces", &folder) != 0) {
        error("no interfaces folder, you are in serious trouble!");
        return;
    }
    jmenu_init();
    jmenu_readinterface_later(folder);
}

void jmenu_readinterface_later(short folder) {
    g_interface_folder = folder;
    g_interface_waiting = true;
    defer_low(nullptr, interface_read_deferred, nullptr, 0, nullptr);
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API void jmenu_init(void) {
    if (g_commands) return;
    g_commands = registry(ITEM_FLAG_DATA);
    g_menus = registry(ITEM_FLAG_DATA);
    g_commands_byid = registry(ITEM_FLAG_DATA);
    g_items_byid = registry(ITEM_FLAG_DATA);
    g_toolbars = registry(ITEM_FLAG_DATA);

    t_class *c = class_new("command", nullptr, reinterpret_cast<t_method>(command_free), sizeof(t_jcommand), nullptr, 0);
    if (c) {
        class_obexoffset_set(c, static_cast<long>(offsetof(t_jcommand, obex)));
        class_register(gensym("nobox"), c);
    }
    g_commandclass = c;

    t_class *m = class_new("menu", nullptr, reinterpret_cast<t_method>(menu_free), sizeof(t_jmenu), nullptr, 0);
    if (m) {
        class_addmethod(m, reinterpret_cast<t_method>(menu_update), "update", A_CANT, 0);
        class_register(gensym("nobox"), m);
    }
    g_menuclass = m;

    jmenubar_initclasses();
}

RUX_API t_jcommand *jcommand_lookup(t_symbol *name) {
    t_hashtab *commands = jmenu_commands();
    t_object *o = nullptr;
    if (!commands || !name || hashtab_lookup(commands, name, &o) != RUX_ERR_NONE) return nullptr;
    return reinterpret_cast<t_jcommand *>(o);
}

RUX_API t_jmenu *jmenu_lookup(t_symbol *id) {
    t_hashtab *menus = jmenu_menus();
    t_object *o = nullptr;
    if (!menus || !id || hashtab_lookup(menus, id, &o) != RUX_ERR_NONE) return nullptr;
    return reinterpret_cast<t_jmenu *>(o);
}

}  // extern "C"
