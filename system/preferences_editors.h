// The menus of preference-editor patchers ("preference-editors") and of extras ("extras").
#pragma once

#include "rux_types.h"

namespace rux {

// Fills the menu with the patchers of the folder "preference-editors" (suffix removed, "..."
// appended, "DSP Status" left out), each item's command id remembered.
void prefeditors_buildmenu(t_object *menu, t_object *target);
// Opens the editor patcher of the command id as a one-copy document.
void prefeditors_fromcmd(long id);
// The same for the folder "extras" (sub-folders as submenus, suffixes removed).
void extrasmenu_build(t_object *menu, t_object *target);
void extrasmenu_open(long id);
// The command tables made by the last builds (tests).
t_hashtab *prefeditors_commands();
t_hashtab *extrasmenu_commands();

}  // namespace rux
