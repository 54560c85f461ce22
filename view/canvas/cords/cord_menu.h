// The menu of a patch cord (a right click on a cord of an unlocked patcher): watching the cord,
// breaking on it, removing its watchpoint and showing the Watchpoints window.
#pragma once

#include <vector>

#include "rux_object.h"

namespace rux {

struct CordMenuItem {
    int id;
    const char *text;
};

// The items for the cord as it is now.
std::vector<CordMenuItem> cordmenu_items(t_object *cord);
// Runs the item of that id for the cord; other ids do nothing.
void cordmenu_choose(t_object *cord, int id);

}  // namespace rux
