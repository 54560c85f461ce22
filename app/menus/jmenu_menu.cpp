// Menus and their items: making a menu from the interface file's item list, appending command,
// data, separator and submenu items with their native counterparts, removing and renumbering
// items, and the per-item check and enable calls.
#include <cstring>

#include "jmenu.h"
#include "rux_hashtab.h"
#include "rux_linklist.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "system/menus/sysmenu.h"
#include "system/menus/sysmenu_native.h"

namespace {

using namespace rux;

// Room for a title or item text as jmenu_itemtext builds it; the buffer that reads a text back in
// jmenu_shownlabel is larger.
constexpr size_t kTextSize = 1024;

bool is_empty(t_symbol *s) { return !s || !s->name || !*s->name; }

// The navigation key of an item: a submenu's own, a command's own; data items have none.
char item_navkey(const t_jmenuitem *item) {
    if (item->kind == JMENUITEM_SUBMENU) return item->submenu ? item->submenu->navkey : 0;
    // Bit 1 of flags is set by jmenu_appenddataitem and means that command holds the caller's
    // data, so no key is looked up through it.
    if (item->flags & 1) return 0;
    t_jcommand *c = jmenu_ascommand(item->command);
    return c ? c->navkey : 0;
}

// Gives the native item its id. Ids are 32-bit here, so they are set on the item directly.
void set_nativeid(t_hmenu native, long position, int32_t id) {
    plat::MenuItem item;
    plat::MenuHandle menu = sysmenu_native(native);
    int index = sysmenu_index(position);
    // The item is read whole and written back with only the id changed, which keeps its text and
    // state. When it can't be read, the native id stays as it was.
    if (!plat::menu_getitem(menu, index, &item)) return;
    item.id = static_cast<uint32_t>(id);
    plat::menu_setitem(menu, index, item);
}

// An item's id leaves both id registries and may be given again.
void forget_id(int32_t id) {
    // Callers free the item right after this, so an entry left under the id would lead
    // jmenu_getitembyid to freed memory.
    hashtab_chuckkey(jmenu_items_byid(), jmenu_idkey(id));
    hashtab_chuckkey(jmenu_commands_byid(), jmenu_idkey(id));
    jmenu_releaseitemid(id);
}

// A command placed twice in the same menu still lists that menu once; a negative index means it is
// not in the list yet.
void add_once(t_linklist *list, void *x) {
    if (list && x && linklist_objptr2index(list, x) < 0) linklist_append(list, x);
}

// A command-kind item with a fresh id; null (with a message) when every id is held.
t_jmenuitem *new_commanditem() {
    int32_t id = jmenu_newitemid();
    if (!id) {
        error("jmenu: no free item id");
        return nullptr;
    }
    t_jmenuitem *item = jmenuitem_new(JMENUITEM_COMMAND);
    if (item) item->id = id;
    return item;
}

}  // namespace

namespace rux {

// Reads the native text back without its shortcut and key marks: it stops at the tab, drops a
// single "&" and turns "&&" into one. "&Save && Close\tCtrl+S" gives "Save & Close". jmenu_process
// compares the result with a command's invlabel to choose between message and invmsg, so the two
// must be spelled alike.
std::string jmenu_shownlabel(const t_jmenuitem *item) {
    char text[1600] = "";
    if (item && item->menu) sysmenu_gettext(item->menu->native, item->position, text);
    std::string shown;
    for (const char *p = text; *p && *p != '\t'; ++p) {
        if (*p == '&' && !*++p) break;
        shown += *p;
    }
    return shown;
}

}  // namespace rux

extern "C" {

// The memory is zeroed, so a new item has no menu, command or id and position 0; it starts enabled
// and joins a menu in jmenu_appenditem.
t_jmenuitem *jmenuitem_new(long kind) {
    auto *item = reinterpret_cast<t_jmenuitem *>(getbytes(sizeof(t_jmenuitem)));
    if (!item) return nullptr;
    std::memset(item, 0, sizeof(*item));
    item->kind = static_cast<int32_t>(kind);
    item->enabled = 1;
    return item;
}

// Frees the item's own memory only; the command, data or submenu it points to stays with its
// owner.
void jmenuitem_free(t_jmenuitem *item) {
    if (item) freebytes(item, sizeof(t_jmenuitem));
}

// The item names are looked up while the menu is built, so the commands and submenus they name
// must exist already. An unknown name is reported and left out, an atom that is no symbol is
// passed over silently, and the menu is still returned. Null comes back only when the menu object
// can't be made.
RUX_API t_jmenu *jmenu_new(t_symbol *id, t_symbol *label, t_symbol *enabler, t_symbol *icon, t_symbol *downicon,
                           t_symbol *caption, t_symbol *downcaption, t_symbol *defaultcommand, char navkey,
                           long argc, t_atom *argv) {
    jmenu_init();
    t_class *c = jmenu_menuclass();
    auto *menu = c ? static_cast<t_jmenu *>(object_alloc(c)) : nullptr;
    if (!menu) return nullptr;
    // Names that are later read through ->name get the empty symbol in place of null; icons and
    // captions may stay null.
    t_symbol *empty = gensym("");
    menu->id = id ? id : empty;
    menu->label = label ? label : empty;
    menu->enabler = enabler ? enabler : empty;
    menu->icon = icon;
    menu->downicon = downicon;
    menu->caption = caption;
    menu->downcaption = downcaption;
    menu->defaultcommand = defaultcommand ? defaultcommand : empty;
    menu->navkey = navkey;
    menu->items = linklist_new();
    // The entries are plain t_jmenuitem memory, not objects, and the code here frees them itself
    // with jmenuitem_free.
    if (menu->items) linklist_flags(menu->items, ITEM_FLAG_DATA);
    hashtab_store(jmenu_menus(), menu->id, &menu->ob);
    char title[kTextSize];
    jmenu_itemtext(title, sizeof(title), menu->label->name, navkey, nullptr);
    menu->native = sysmenu_new(0, title);
    sysmenu_setreference(menu->native, 0, reinterpret_cast<intptr_t>(menu));
    for (long i = 0; argv && i < argc; ++i) {
        if (argv[i].a_type != A_SYM || !argv[i].a_w.w_sym) continue;
        t_symbol *name = argv[i].a_w.w_sym;
        if (!std::strcmp(name->name, "-")) {
            jmenu_addseparator(menu);
        } else if (t_jcommand *command = jcommand_lookup(name)) {
            // Commands are tried before menus, so a command hides a submenu of the same name.
            jmenu_appendcommand(menu, command);
        } else if (t_jmenu *sub = jmenu_lookup(name)) {
            // When the enabler is not defined yet, the item gets null and jmenu_update looks it up
            // again by name.
            jmenu_addsubmenu(menu, sub, is_empty(sub->enabler) ? nullptr : jcommand_lookup(sub->enabler));
        } else {
            error("jmenu: %s: reference to undefined command or submenu", name->name);
        }
    }
    return menu;
}

// Adds the item to the list and to the native menu together, as both must keep the same order for
// positions to match. Kind, id, command, flags and submenu are read here, so the caller sets them
// first. From then on the item is freed through the menu.
RUX_API void jmenu_appenditem(t_jmenu *menu, t_jmenuitem *item, const char *text) {
    if (!menu || !item) return;
    item->menu = menu;
    linklist_append(menu->items, item);
    long before = sysmenu_itemcount(menu->native);
    if (item->kind == JMENUITEM_SEPARATOR) {
        sysmenu_appendseparator(menu->native);
        // Positions count from 1, so the count after appending is the new item's position: the
        // third item gets 3.
        item->position = static_cast<int16_t>(sysmenu_itemcount(menu->native));
        return;
    }
    char built[kTextSize];
    jmenu_itemtext(built, sizeof(built), text, item_navkey(item), &item->shortcut);
    // A label of "-" draws a separator, but the item keeps its kind and its id.
    if (text && !std::strcmp(text, "-"))
        sysmenu_appendseparator(menu->native);
    else
        sysmenu_appendrawitem(menu->native, built);
    // A text the native menu refuses still takes its place, so positions stay in step.
    if (sysmenu_itemcount(menu->native) == before) sysmenu_appendrawitem(menu->native, "");
    long position = sysmenu_itemcount(menu->native);
    item->position = static_cast<int16_t>(position);
    if (item->kind == JMENUITEM_COMMAND) {
        set_nativeid(menu->native, position, item->id);
        t_jcommand *command = jmenu_ascommand(item->command);
        if (command && !(item->flags & 1) && command->checked) sysmenu_checkitem(menu->native, position, 1);
        // For a data item this stores the caller's pointer; jmenu_process passes what it finds
        // through jmenu_ascommand and returns -1 if that gives null.
        hashtab_store(jmenu_commands_byid(), jmenu_idkey(item->id), static_cast<t_object *>(item->command));
        hashtab_store(jmenu_items_byid(), jmenu_idkey(item->id), reinterpret_cast<t_object *>(item));
        // A command shown in several menus keeps the id of the item appended last.
        if (command) command->itemid = item->id;
    } else if (item->kind == JMENUITEM_SUBMENU && item->submenu) {
        sysmenu_assignsubmenu(menu->native, position, item->submenu->native);
    }
    if (!item->enabled) sysmenu_setitem(menu->native, position, 0);
}

// A command with an enummsg gets no item here: jcommand_enumerate takes over, after the menu has
// been noted in the command's list.
void jmenu_appendcommand(t_jmenu *menu, t_jcommand *command) {
    if (!menu || !command) return;
    add_once(command->menus, menu);
    if (!is_empty(command->enummsg)) {
        jcommand_enumerate(menu, command);
        return;
    }
    t_jmenuitem *item = new_commanditem();
    if (!item) return;
    item->command = command;
    item->shortcut = command->shortcut;
    jmenu_appenditem(menu, item, command->label ? command->label->name : "");
    // Without a default from the interface file, the first plain command appended becomes the
    // default.
    if (is_empty(menu->defaultcommand)) menu->defaultcommand = command->message;
}

// Returns the new item's id, or 0 with *out null on failure. The data is kept as a bare pointer
// and is not freed with the item.
long jmenu_appenddataitem(t_jmenuitem **out, t_jmenu *menu, void *data, const char *text) {
    if (out) *out = nullptr;
    if (!menu) return 0;
    t_jmenuitem *item = new_commanditem();
    if (!item) return 0;
    item->command = data;
    // Must be set before appending, since jmenu_appenditem reads it for the navigation key and the
    // check mark.
    item->flags |= 1;
    jmenu_appenditem(menu, item, text ? text : "");
    if (out) *out = item;
    return item->id;
}

RUX_API void jmenu_addseparator(t_jmenu *menu) {
    if (!menu) return;
    if (t_jmenuitem *item = jmenuitem_new(JMENUITEM_SEPARATOR)) jmenu_appenditem(menu, item, nullptr);
}

RUX_API t_jmenuitem *jmenu_addsubmenu(t_jmenu *menu, t_jmenu *submenu, t_jcommand *enabler) {
    if (!menu || !submenu) return nullptr;
    t_jmenuitem *item = jmenuitem_new(JMENUITEM_SUBMENU);
    if (!item) return nullptr;
    item->submenu = submenu;
    // For a submenu item, command holds the enabler that jmenu_update asks whether the item is
    // enabled; it may be null.
    item->command = enabler;
    if (enabler) add_once(enabler->menus, submenu);
    jmenu_appenditem(menu, item, submenu->label ? submenu->label->name : "");
    return item;
}

// Compares pointers, so data items holding this pointer and submenus it enables are removed too.
void jmenu_removeitemsfor(void *command, t_jmenu *menu) {
    if (!menu) return;
    jmenu_renumberitems(menu);
    // From the last item up, so the positions of those still to go stay as they are.
    std::vector<t_jmenuitem *> items = jmenu_items(menu);
    // With matches at 2 and 4, item 4 goes first; deleting 2 first would move the other to 3 while
    // its stored position still said 4.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if ((*it)->command == command) jmenu_takeitem(menu, *it);
    jmenu_renumberitems(menu);
}

void jmenu_dropitem(t_jmenu *menu, t_jmenuitem *item) {
    jmenu_takeitem(menu, item);
    jmenu_renumberitems(menu);
}

// Frees the item but leaves later positions stale, so callers renumber afterwards. Id and position
// are read before the memory goes.
void jmenu_takeitem(t_jmenu *menu, t_jmenuitem *item) {
    if (item->kind == JMENUITEM_COMMAND) forget_id(item->id);
    sysmenu_deleteitem(menu->native, item->position);
    linklist_chuckobject(menu->items, item);
    jmenuitem_free(item);
}

void jmenu_emptymenu(t_jmenu *menu) {
    for (t_jmenuitem *item : jmenu_items(menu)) {
        if (item->kind == JMENUITEM_COMMAND) forget_id(item->id);
        jmenuitem_free(item);
    }
    linklist_clear(menu->items);
    sysmenu_deleteallitems(menu->native);
}

// Takes the numbers from list order, which is right only while the native menu has the same order.
void jmenu_renumberitems(t_jmenu *menu) {
    int16_t position = 1;
    for (t_jmenuitem *item : jmenu_items(menu)) item->position = position++;
}

// Only command-kind items are registered, so separators and submenus are not found. The t_object
// pointer is just the table's storage type; an item is not an object.
t_jmenuitem *jmenu_getitembyid(long id) {
    t_object *o = nullptr;
    if (!jmenu_items_byid() || hashtab_lookup(jmenu_items_byid(), jmenu_idkey(id), &o) != RUX_ERR_NONE) return nullptr;
    return reinterpret_cast<t_jmenuitem *>(o);
}

// Changes the native mark only; the command's own checked field is untouched.
void jmenu_checkitem(long position, t_jmenu *menu, long state) {
    for (t_jmenuitem *item : jmenu_items(menu))
        if (item->position == position) sysmenu_checkitem(menu->native, position, state != 0);
}

void jmenu_enableitem(long position, t_jmenu *menu, long state) {
    for (t_jmenuitem *item : jmenu_items(menu))
        if (item->position == position) {
            // Kept in the item as well as in the native menu, as 0 or 1 whatever nonzero state is
            // given.
            item->enabled = state != 0;
            sysmenu_setitem(menu->native, position, state != 0);
        }
}

// Rebuilds the text with the item's navigation key and shortcut. It leaves textreplaced alone, and
// jmenu_update puts the command's label back only where that is set.
void jmenu_setitemtext(t_jmenuitem *item, const char *text) {
    if (!item || !item->menu) return;
    char built[kTextSize];
    jmenu_itemtext(built, sizeof(built), text, item_navkey(item), &item->shortcut);
    sysmenu_processitemtext(built, item->menu->native, item->position);
}

}  // extern "C"
