// Enumerated menus: a command with an enumerating message has its target fill a menu (or a
// submenu of its own) with items; the items are removed and made again whenever it runs. The
// fillers of folders and of functions, the records of enumerated files and folder watchers.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "jmenu.h"
#include "rux_class.h"
#include "rux_dialog.h"
#include "rux_filewatcher.h"
#include "rux_hashtab.h"
#include "rux_linklist.h"
#include "rux_object.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "system/paths/path.h"
#include "system/menus/sysmenu.h"

namespace {

using namespace rux;

// The record of an enumerated file.
struct t_jenum {
    t_object ob;
    t_fourcc type;
    t_symbol *name;
    int16_t path;
    int32_t extra;
};

struct t_jmenu_pathwatcher {
    t_object ob;
    t_jcommand *command;
    int16_t path;
    int32_t zero;
    // The command's message: the command is found again by it, as the one of that name may have
    // been replaced (and freed) since.
    t_symbol *message;
};

constexpr t_fourcc kFolder = FOURCC('f', 'o', 'l', 'd');
// The test compares this with the menus being filled, the top one included, and lets a folder in
// while there are 32 or fewer. That allows 32 levels of folders below the top one.
constexpr int kMostDepth = 32;

bool is_empty(t_symbol *s) { return !s || !s->name || !*s->name; }

t_class *jenum_class() {
    // Made on first use and kept for the life of the process. A failure is kept as well, so
    // callers test for null.
    static t_class *c = [] {
        t_class *k = class_new("jenum", nullptr, nullptr, sizeof(t_jenum), nullptr, 0);
        if (k) class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

void *pathwatcher_filechanged(t_jmenu_pathwatcher *x) {
    // A command that has gone gives a null look-up, which jmenu_reenumerate ignores.
    if (x->message) jmenu_reenumerate(jcommand_lookup(x->message));
    return nullptr;
}

t_class *pathwatcher_class() {
    static t_class *c = [] {
        t_class *k = class_new("jmenu_pathwatcher", nullptr, nullptr, sizeof(t_jmenu_pathwatcher), nullptr, 0);
        if (k) class_addmethod(k, reinterpret_cast<t_method>(pathwatcher_filechanged), "filechanged", A_CANT, 0);
        return k;
    }();
    return c;
}

// Removes the command's enumerated items from one menu, following the submenus they carry.
void clear_in(t_jmenu *menu, t_jcommand *command, std::set<t_jmenu *> &seen) {
    // A menu is cleared once per pass; the set ends the recursion when submenus lead back to a
    // menu already visited.
    if (!menu || !seen.insert(menu).second) return;
    // Native items are addressed by position below, so the positions must be right before the
    // first one is touched.
    jmenu_renumberitems(menu);
    std::vector<t_jmenuitem *> items = jmenu_items(menu);
    // Walked from the last item up because jmenu_takeitem does not renumber: taking item 5 leaves
    // the positions of items 1 to 4 valid. One renumbering at the end then settles the rest.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        t_jmenuitem *item = *it;
        if (item->command != command) continue;
        if (item->kind == JMENUITEM_COMMAND && item->submenu) {
            t_jmenu *sub = item->submenu;
            // The submenu is detached from the native item and the record before it is cleared.
            // The item itself stays in the menu, where jcommand_enumerate finds it again and hangs
            // the new submenu on it.
            sysmenu_assignsubmenu(menu->native, item->position, nullptr);
            item->submenu = nullptr;
            if (jmenu_asmenu(sub)) {
                int32_t flags = command->flags;
                // The flag is lifted while the submenu is cleared, as with it set, marked items
                // inside would be kept as if they carried the command's own submenu. The saved
                // flags are put back right after.
                command->flags &= ~JCOMMAND_OWNSUBMENU;
                clear_in(sub, command, seen);
                command->flags = flags;
                jmenu_renumberitems(sub);
                t_object *registered = nullptr;
                // The key is removed only when it still leads to this very menu; another menu
                // registered since under the same id keeps its entry. Once the key is gone, the
                // next enumeration makes a new submenu.
                if (hashtab_lookup(jmenu_menus(), sub->id, &registered) == RUX_ERR_NONE && registered == &sub->ob)
                    hashtab_chuckkey(jmenu_menus(), sub->id);
            } else {
                post("bad submenu");
            }
        } else if (item->kind == JMENUITEM_COMMAND && (command->flags & JCOMMAND_OWNSUBMENU) && (item->flags & 1)) {
            // the item that carries the command's own submenu stays
        } else if (item->kind == JMENUITEM_COMMAND) {
            jmenu_takeitem(menu, item);
        } else if (item->kind == JMENUITEM_SUBMENU) {
            if (item->submenu) {
                clear_in(item->submenu, command, seen);
                jmenu_renumberitems(item->submenu);
            }
            jmenu_takeitem(menu, item);
        }
    }
    jmenu_renumberitems(menu);
}

// What one folder walk shares between its levels: the folder types and options, the real
// folders entered so far and the folder menus being filled on the way down.
struct FolderWalk {
    t_jcommand *command;
    long flags;
    t_jmenu_pathfilter filter;
    // Points at the array of jmenu_enumerate_path, which must outlive the walk.
    const t_fourcc *types;
    short ntypes;
    t_hashtab *table;
    std::set<std::pair<dev_t, ino_t>> entered;
    std::vector<t_jmenu *> filling;
};

// The folder's identity on disk (links resolved); false when it cannot be read.
bool real_folder(short path, std::pair<dev_t, ino_t> *identity) {
    std::string full;
    struct stat st {};
    // stat follows links, so a link and the folder it points to give the same device and inode
    // pair.
    if (!pathtable_fullname(path, full) || ::stat(full.c_str(), &st) != 0) return false;
    *identity = {st.st_dev, st.st_ino};
    return true;
}

// Fills one menu from one folder and calls itself for subfolders. The answer is 1 once the folder
// could be opened, even if nothing in it was listed, and 0 when it could not; the old items are
// gone in both cases.
long enumerate_path(t_jmenu *menu, short path, FolderWalk &walk) {
    t_jcommand *command = walk.command;
    jmenu_removeitemsfor(command, menu);
    t_folderiter *iter = path_openfolder(path);
    if (!iter) return 0;
    walk.filling.push_back(menu);
    t_fourcc type = 0;
    char name[MAX_FILENAME_CHARS];
    while (path_foldernextfile(iter, &type, name, 0)) {
        // Skips hidden files, and with them the "." and ".." entries.
        if (name[0] == '.') continue;
        // Without a type list, everything goes on to the file part below, folders included, and no
        // folder is entered. Subfolders become submenus only when types are given and the folder
        // type is not one of them.
        if (walk.ntypes > 0) {
            bool listed = false;
            for (short i = 0; i < walk.ntypes; ++i) listed = listed || walk.types[i] == type;
            if (!listed) {
                short sub = 0;
                if (type != kFolder || !(walk.flags & 1) || walk.filling.size() > static_cast<size_t>(kMostDepth) ||
                    path_getpath(path, name, &sub) != 0)
                    continue;
                // A folder is entered once: a link back to a folder already walked (an ancestor
                // among them) is left out, and so is a folder whose shared menu, named after it,
                // is being filled further up.
                std::pair<dev_t, ino_t> identity;
                if (!real_folder(sub, &identity) || !walk.entered.insert(identity).second) continue;
                // The id is built from the folder's name alone: "Drums" gives
                // "enumeratepath_Drums", wherever the folder lies.
                std::string id = std::string("enumeratepath_") + name;
                t_jmenu *folder = jmenu_lookup(gensym(id.c_str()));
                if (folder && std::find(walk.filling.begin(), walk.filling.end(), folder) != walk.filling.end())
                    continue;
                if (folder)
                    jmenu_emptymenu(folder);
                else
                    folder = jmenu_new(gensym(id.c_str()), gensym(name), gensym(""), nullptr, nullptr, nullptr, nullptr,
                                       gensym(""), 0, 0, nullptr);
                if (!folder) continue;
                // The first flag makes jcommand_enumerate leave this menu alone, since the walk
                // fills it. The second lets jmenu_clearenums drop it from the command's list of
                // menus.
                folder->flags |= JMENU_ENUMERATED | JMENU_FOLDER;
                jmenu_addsubmenu(menu, folder, command);
                enumerate_path(folder, sub, walk);
                continue;
            }
        }
        // A nonzero answer from the filter leaves the file out. The filter sees the name as it is
        // on disk, before the suffix is dropped.
        if (walk.filter && walk.filter(type, name, path)) continue;
        // The extra room is for the three dots, so that the longest name still fits with them.
        char text[MAX_FILENAME_CHARS + 4];
        std::snprintf(text, sizeof(text), "%s", name);
        // Bit 2 drops the suffix and bit 4 adds dots: with both set, "notes.txt" can show as
        // "notes...".
        if (walk.flags & 2) fileformat_stripsuffix(text, const_cast<t_fourcc *>(walk.types), walk.ntypes);
        if (walk.flags & 4) std::strncat(text, "...", sizeof(text) - std::strlen(text) - 1);
        long id = jmenu_appenddataitem(nullptr, menu, command, text);
        if (walk.table && id) {
            auto *record = jenum_class() ? static_cast<t_jenum *>(object_alloc(jenum_class())) : nullptr;
            if (record) {
                record->type = type;
                // The record keeps the full file name, as the item's text may have lost its suffix
                // and gained dots. jmenu_enumerate_getfile reads it back by item id.
                record->name = gensym(name);
                record->path = path;
                record->extra = 0;
                hashtab_store(walk.table, jmenu_idkey(id), &record->ob);
            }
        }
    }
    walk.filling.pop_back();
    path_closefolder(iter);
    return 1;
}

}  // namespace

extern "C" {

// Fills a menu with the command's items by asking the enumeration target, either directly or
// through a submenu owned by the command. Menus that are themselves filled by enumeration are
// refused, so one is not filled from inside another.
void jcommand_enumerate(t_jmenu *menu, t_jcommand *command) {
    if (!menu || !command || (menu->flags & JMENU_ENUMERATED)) return;
    t_jmenu *fill = menu;
    t_jmenu *own = nullptr;
    if (command->flags & JCOMMAND_OWNSUBMENU) {
        // The submenu's id comes from the message: "recent" gives "recent_submenu". One that is
        // still registered is emptied and filled again instead of being made twice.
        std::string id = std::string(command->message->name) + "_submenu";
        own = jmenu_lookup(gensym(id.c_str()));
        if (own)
            jmenu_emptymenu(own);
        else
            own = jmenu_new(gensym(id.c_str()), command->label, gensym(""), nullptr, nullptr, nullptr, nullptr, gensym(""),
                            command->navkey, 0, nullptr);
        if (!own) return;
        own->flags |= JMENU_ENUMERATED;
        fill = own;
    }
    auto *target = static_cast<t_object *>(is_empty(command->enumtarget) ? nullptr : command->enumtarget->thing);
    if (target) {
        object_method(target, command->enummsg, fill, command);
    } else {
        // Without a target object, a single item holds the command's place in the menu.
        t_jmenuitem *standin = nullptr;
        jmenu_appenddataitem(&standin, fill, command, "standin");
    }
    if (!own) return;
    t_jmenuitem *carrier = nullptr;
    // Looks for the item that should carry the submenu: the first one of this command already in
    // the menu, such as the one clear_in left there.
    for (t_jmenuitem *item : jmenu_items(menu))
        if (item->command == command && (item->kind == JMENUITEM_COMMAND || item->kind == JMENUITEM_SUBMENU)) {
            carrier = item;
            break;
        }
    if (carrier) {
        if (carrier->submenu) sysmenu_assignsubmenu(menu->native, carrier->position, nullptr);
        carrier->submenu = own;
        sysmenu_assignsubmenu(menu->native, carrier->position, own->native);
    } else if ((carrier = jmenu_addsubmenu(menu, own, command))) {
        // The new submenu item is turned into a command item and marked with bit 1. clear_in keeps
        // items marked this way, so the next run finds the carrier in the same place.
        carrier->kind = JMENUITEM_COMMAND;
        carrier->flags |= 1;
    }
}

RUX_API void jmenu_clearenums(t_jmenu *menu, t_jcommand *command) {
    if (!command) return;
    std::set<t_jmenu *> seen;
    if (menu) {
        clear_in(menu, command, seen);
        return;
    }
    // Copied first, because the loop below takes folder menus out of the command's list while it
    // runs.
    std::vector<t_jmenu *> menus;
    for (long i = 0; command->menus && i < linklist_getsize(command->menus); ++i)
        menus.push_back(static_cast<t_jmenu *>(linklist_getindex(command->menus, i)));
    for (t_jmenu *m : menus) {
        clear_in(m, command, seen);
        if (m->flags & JMENU_FOLDER) linklist_chuckobject(command->menus, m);
    }
}

RUX_API void jmenu_command_invalidate(t_symbol *name, t_jmenu *menu, t_object *x) {
    t_jcommand *command = jcommand_lookup(name);
    if (!command || is_empty(command->enummsg)) return;
    t_symbol *owner = gensym("owner");
    void *saved = owner->thing;
    bool swap = x && command->enumtarget == owner;
    // For a command enumerated by its owner, the symbol "owner" is bound to x while the menus are
    // filled, and its former object is put back at the end. An early return added in between would
    // leave the wrong owner bound.
    if (swap) owner->thing = x;
    jmenu_clearenums(menu, command);
    if (menu) {
        jcommand_enumerate(menu, command);
    } else {
        // The list is read after the clearing, which may have dropped folder menus from it.
        std::vector<t_jmenu *> menus;
        for (long i = 0; command->menus && i < linklist_getsize(command->menus); ++i)
            menus.push_back(static_cast<t_jmenu *>(linklist_getindex(command->menus, i)));
        for (t_jmenu *m : menus) jcommand_enumerate(m, command);
    }
    if (swap) owner->thing = saved;
}

RUX_API long jmenu_enumerate_path(t_jmenu *menu, t_jcommand *command, short path, long flags,
                                  t_jmenu_pathfilter filter, long typeflags, t_hashtab *table) {
    if (!menu) return 0;
    t_fourcc types[8] = {};
    short ntypes = 0;
    if (typeflags) typelist_make(types, typeflags, &ntypes);
    FolderWalk walk{command, flags, filter, types, ntypes, table, {}, {}};
    std::pair<dev_t, ino_t> top;
    // The top folder counts as entered, so a link further down that leads back to it is left out.
    // If its identity cannot be read, the walk still goes on without that guard.
    if (real_folder(path, &top)) walk.entered.insert(top);
    return enumerate_path(menu, path, walk);
}

RUX_API void jmenu_enumerate_data(t_jmenu *menu, t_jcommand *command, void *, t_jmenu_datafn fn, void *arg,
                                  t_hashtab *table) {
    if (!menu || !fn) return;
    jmenu_removeitemsfor(command, menu);
    // Calls the function with 0, 1, 2 and so on until it answers 0, so a function that does not
    // end its count keeps the loop running.
    for (long i = 0;; ++i) {
        char text[512] = "";
        void *data = nullptr;
        if (!fn(i, arg, text, &data)) break;
        text[sizeof(text) - 1] = 0;
        long id = jmenu_appenddataitem(nullptr, menu, command, text);
        // The data goes into the table as an object, so what the function hands out must be one
        // when a table is given.
        if (table && data && id) hashtab_store(table, jmenu_idkey(id), static_cast<t_object *>(data));
    }
}

RUX_API long jmenu_enumerate_getfile(t_hashtab *table, long id, t_fourcc *type, char *name, short *path, long *extra) {
    t_object *o = nullptr;
    if (!table || hashtab_lookup(table, jmenu_idkey(id), &o) != RUX_ERR_NONE || !o) return -1;
    // The cast expects a table filled by jmenu_enumerate_path. One filled by jmenu_enumerate_data
    // holds the caller's own objects and must not be passed here.
    auto *record = reinterpret_cast<t_jenum *>(o);
    if (type) *type = record->type;
    // The caller's buffer must hold MAX_FILENAME_CHARS characters. Each output may be null when it
    // is not wanted.
    if (name) std::snprintf(name, MAX_FILENAME_CHARS, "%s", record->name ? record->name->name : "");
    if (path) *path = record->path;
    if (extra) *extra = record->extra;
    return 0;
}

void jmenu_reenumerate(t_jcommand *command) {
    if (!command || is_empty(command->enummsg)) return;
    // Clears everywhere first, then reads the list of menus, so that folder menus dropped by the
    // clearing are not filled again. Unlike jmenu_command_invalidate, it leaves the "owner" symbol
    // as it is.
    jmenu_clearenums(nullptr, command);
    std::vector<t_jmenu *> menus;
    for (long i = 0; command->menus && i < linklist_getsize(command->menus); ++i)
        menus.push_back(static_cast<t_jmenu *>(linklist_getindex(command->menus, i)));
    for (t_jmenu *menu : menus) jcommand_enumerate(menu, command);
}

void jmenu_enumerate_watch(short path, t_jcommand *command) {
    t_class *c = pathwatcher_class();
    auto *x = c ? static_cast<t_jmenu_pathwatcher *>(object_alloc(c)) : nullptr;
    if (!x) return;
    x->command = command;
    x->path = path;
    x->zero = 0;
    // Without a command the message is null, and a change in the folder then does nothing.
    x->message = command ? command->message : nullptr;
    if (t_object *watcher = filewatcher_new(&x->ob, path, "")) filewatcher_start(watcher);
}

}  // extern "C"
