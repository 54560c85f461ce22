// The menu objects' registry and the current menu-command target, in the least form that the
// native menus need until the menu objects exist.
#pragma once

#include "rux_sysmenu.h"
#include "rux_types.h"

namespace rux {

// The registry of menu objects by name, with each object's native menu (what making a menu
// object fills in). Registering a name again replaces its entry.
void jmenu_register(t_symbol *name, t_object *menu, t_hmenu native);
void jmenu_unregister(t_symbol *name);
// The menu object registered under the name, or null.
t_object *jmenu_findbyname(t_symbol *name);
// The native menu of a registered menu object, null when it has none.
t_hmenu jmenu_getnative(t_object *menu);

// The object that processes the menu command being run, null while none runs.
t_object *jmenu_currenttarget();
// Set while a menu command runs (and cleared after it).
void jmenu_setcurrenttarget(t_object *target);

}  // namespace rux
