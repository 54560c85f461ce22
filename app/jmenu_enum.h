// The enumerated items of menu objects (recent files, preference editors, extras), in the
// least form that the preferences need until menu objects exist: items are not shown anywhere,
// but every enumerated file gets a command id in the caller's command table.
#pragma once

#include "rux_fileformat.h"
#include "rux_types.h"

extern "C" {
// Removes the enumerated items of the menu (all menus of the command for a null menu).
void jmenu_clearenums(t_object *menu, t_symbol *command);
// Appends an item carrying `data` and a caption; answers the new item's command id.
long jmenu_appenddataitem(void *data, t_object *menu, t_symbol *command, const char *caption);
// Enumerates the files of folder `path` whose type is in the list of type-list flags `typeflags`
// (0: any type), skipping names that start with "." and names for which `filter` answers
// non-zero. Each file gets a command id entered in `commands` (a hash table keyed by the id)
// with a rux::JmenuFileEntry (freed with sysmem_freeptr). Flag 1: sub-folders are enumerated
// too (as submenus); 2: captions lose their registered suffix; 4: captions get "...".
void jmenu_enumerate_path(t_object *menu, t_object *target, short path, long flags, long (*filter)(const char *name),
                          long typeflags, t_hashtab *commands);
// Rebuilds the enumerated submenu of the command.
void jmenu_command_invalidate(t_symbol *command, t_object *menu, t_object *target);
}

namespace rux {
// The entry of an enumerated file in a command table.
struct JmenuFileEntry {
    t_fourcc type;
    t_symbol *name;
    short path;
};
}  // namespace rux
