// The menus of preference-editor patchers ("preference-editors") and of extras ("extras").
#pragma once

#include "rux_types.h"

namespace rux {

// Fills the menu with the patchers of the folder "preference-editors" (suffix removed, "..."
// appended, "DSP Status" left out) as items of the command, each item's file remembered.
void prefeditors_buildmenu(t_object *menu, t_object *command);
// Opens the editor patcher of the command id as a one-copy document.
void prefeditors_fromcmd(long id);
// The same for the folder "extras" (sub-folders as submenus, suffixes removed).
void extrasmenu_build(t_object *menu, t_object *command);
void extrasmenu_open(long id);
// The command tables made by the last builds (tests).
t_hashtab *prefeditors_commands();
t_hashtab *extrasmenu_commands();

}  // namespace rux
