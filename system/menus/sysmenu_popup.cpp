// Popup menus at a screen point.
#include <climits>

#include "app/menus/jmenu.h"
#include "kernel/objects/object_internal.h"
#include "platform/display/plat_menu_render.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "sysmenu.h"
#include "sysmenu_native.h"

namespace {

int to_int(long v) { return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : static_cast<int>(v); }

// The window that owns the popup: that of the object running the current menu command, else
// the window with the focus.
void *owner_window() {
    void *window = nullptr;
    if (t_object *target = rux::jmenu_currenttarget())
        if (rux::object_isalive_valid(target)) window = object_method(target, gensym("getsyswind"));
    return window ? window : plat::window_foreground();
}

}  // namespace

extern "C" RUX_API long sysmenu_cmdid_popup(t_hmenu menu, long top, long left, long) {
    plat::MenuHandle native = rux::sysmenu_native(menu);
    if (!plat::menu_isvalid(native) || !plat::menu_canshow()) return 0;
    return static_cast<long>(plat::menu_track(native, to_int(left), to_int(top), owner_window()));
}
