// The native menu behind a t_hmenu, and 1-based positions as the native calls take them.
#pragma once

#include <climits>

#include "platform/display/plat_menu.h"
#include "rux_sysmenu.h"

namespace rux {

inline plat::MenuHandle sysmenu_native(t_hmenu menu) { return reinterpret_cast<plat::MenuHandle>(menu); }
inline t_hmenu sysmenu_handle(plat::MenuHandle menu) { return reinterpret_cast<t_hmenu>(menu); }

// The 0-based index of a 1-based position; -1 (which no item has) for positions outside.
inline int sysmenu_index(long position) {
    return position >= 1 && position <= INT_MAX ? static_cast<int>(position - 1) : -1;
}

}  // namespace rux
