// The least form of the enumerated menu items: no menu is shown, but enumerated files are
// entered in the caller's command table under fresh command ids, so that choosing an id finds
// its file.
#include "app/jmenu_enum.h"

#include <cstring>

#include "rux_dialog.h"
#include "rux_hashtab.h"
#include "rux_path.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "system/dialog.h"

namespace {

// Shared by files and data items and only ever counted up, so an id given out here is not given
// out again, even after its item is gone.
long g_nextid = 0x4000;

void enter(t_hashtab *commands, t_fourcc type, const char *name, short path) {
    // Taken before the checks: an id is used up even without a table or memory for the entry.
    long id = g_nextid++;
    if (!commands) return;
    auto *entry = reinterpret_cast<rux::JmenuFileEntry *>(sysmem_newptrclear(sizeof(rux::JmenuFileEntry)));
    if (!entry) return;
    entry->type = type;
    entry->name = gensym(name);
    entry->path = path;
    // The key is the id itself cast to a pointer, not a real symbol, so it must not be
    // dereferenced.
    hashtab_storeflags(commands, reinterpret_cast<t_symbol *>(static_cast<intptr_t>(id)),
                       reinterpret_cast<t_object *>(entry), 4);
}

void enumerate(short path, long flags, long (*filter)(const char *), const t_fourcc *types, short count,
               t_hashtab *commands, int depth) {
    t_folderiter *iter = path_openfolder(path);
    if (!iter) return;
    t_fourcc type = 0;
    char name[MAX_FILENAME_CHARS];
    while (path_foldernextfile(iter, &type, name, 0)) {
        // Runs before the folder test, so a hidden or filtered folder is skipped with everything
        // in it.
        if (name[0] == '.' || (filter && filter(name))) continue;
        if (type == FOURCC('f', 'o', 'l', 'd')) {
            short sub = 0;
            // The starting folder has depth 0 and the deepest one entered has depth 16, which also
            // ends the descent if folders lead back to themselves.
            if ((flags & 1) && depth < 16 && path_getpath(path, name, &sub) == 0)
                enumerate(sub, flags, filter, types, count, commands, depth + 1);
            continue;
        }
        if (!rux::typelist_contains(count, types, type)) continue;
        enter(commands, type, name, path);
    }
    path_closefolder(iter);
}

}  // namespace

extern "C" {

// No items are kept here, so there is nothing to remove; entries already in a command table stay
// with its owner.
void jmenu_clearenums(t_object *, t_symbol *) {}

long jmenu_appenddataitem(void *, t_object *, t_symbol *, const char *) { return g_nextid++; }

void jmenu_enumerate_path(t_object *, t_object *, short path, long flags, long (*filter)(const char *),
                          long typeflags, t_hashtab *commands) {
    t_fourcc types[8];
    short count = 0;
    typelist_make(types, typeflags, &count);
    enumerate(path, flags, filter, types, count, commands, 0);
}

void jmenu_command_invalidate(t_symbol *, t_object *, t_object *) {}

}  // extern "C"
