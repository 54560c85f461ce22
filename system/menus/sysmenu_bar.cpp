// The shared menu bar and its copies in the document windows' menu bars.
#include "kernel/objects/object_internal.h"
#include "objects/menubar/menubar_source.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "sysmenu.h"
#include "sysmenu_native.h"
#include "sysmenu_text.h"
#include "view/jwind_least.h"
#include "view/windows/menubar_fit.h"
#include "platform/display/plat_menu_render.h"

namespace {

using rux::sysmenu_native;

// Longer item texts are cut to this many UTF-16 units when a bar is copied.
constexpr size_t kTextUnits = 511;

// Working from the end keeps the remaining indexes valid. Items are removed without destroying
// their submenus, which matters because the shared bar and the window bars point to the same ones.
void remove_all_from_last(plat::MenuHandle menu) {
    for (int i = plat::menu_itemcount(menu); i > 0; --i) plat::menu_removeitem(menu, i - 1);
}

}  // namespace

extern "C" {

// A bar that has become invalid is replaced by a new, empty one, so callers ask again each time
// and do not keep the handle.
t_hmenu sysmenu_menubar(void) {
    static plat::MenuHandle bar = nullptr;
    if (!plat::menu_isvalid(bar)) bar = plat::menu_create(plat::MenuKind::bar);
    return rux::sysmenu_handle(bar);
}

void sysmenu_copyallitems(t_hmenu source, t_hmenu destination) {
    plat::MenuHandle from = sysmenu_native(source), to = sysmenu_native(destination);
    int count = plat::menu_itemcount(from);
    for (int i = 0; i < count; ++i) {
        plat::MenuItem item;
        if (!plat::menu_getitem(from, i, &item)) continue;
        plat::MenuItem copy;
        copy.separator = item.separator;
        copy.text = item.text.substr(0, kTextUnits);
        copy.id = item.id;
        // The submenu handle is shared, not duplicated, so a change inside a submenu shows in
        // every bar that holds it.
        copy.submenu = item.submenu;
        copy.data = item.data;
        plat::menu_insertitem(to, i, copy);
    }
}

// Rebuilds each window's bar from the shared one. Every function here that changes the shared bar
// ends with this call, otherwise the windows would keep showing the old items.
void sysmenu_updatewindowmenus(void) {
    plat::MenuHandle shared = sysmenu_native(sysmenu_menubar());
    t_symbol *getsyswind = gensym("getsyswind");
    for (t_object *owner : rux::jwind_toplevelowners()) {
        if (!rux::object_isalive_valid(owner)) continue;
        void *window = object_method(owner, getsyswind);
        plat::MenuHandle bar = plat::window_getmenu(window);
        // A window that uses the shared bar itself must be skipped: emptying it below would wipe
        // the source before it is copied.
        if (!bar || bar == shared) continue;
        rux::menubar_dropoverflow(bar);
        remove_all_from_last(bar);
        sysmenu_copyallitems(sysmenu_menubar(), rux::sysmenu_handle(bar));
        int width = 0, height = 0;
        plat::window_size(window, &width, &height);
        // Fitting needs the new items in place, and drawing comes last so that it shows the fitted
        // bar.
        jwind_fitmenubar(window, width, height);
        plat::menu_drawbar(bar);
    }
}

void sysmenu_clearmenubar(void) {
    remove_all_from_last(sysmenu_native(sysmenu_menubar()));
    sysmenu_updatewindowmenus();
}

void sysmenu_resetmenubar(void) {
    t_hmenu bar = sysmenu_menubar();
    remove_all_from_last(sysmenu_native(bar));
    // Without a source menu the bar stays empty, and the windows are still updated to show that.
    if (t_hmenu source = rux::menubar_sourcemenu()) sysmenu_copyallitems(source, bar);
    sysmenu_updatewindowmenus();
}

// The position is not an index but the command id of the bar item to insert at, normally the id of
// a menu inserted earlier. Negative values and invalid menus are ignored.
RUX_API void sysmenu_insert(t_hmenu menu, long position) {
    plat::MenuHandle native = sysmenu_native(menu);
    if (position < 0 || !plat::menu_isvalid(native)) return;
    plat::MenuHandle bar = sysmenu_native(sysmenu_menubar());
    t_sysmenu *record = nullptr;
    sysmenu_fromhandle(menu, &record);
    plat::MenuItem item;
    const char *title = record ? record->title : nullptr;
    // A menu without a record, or with a null title, is inserted with an empty text.
    if (title) rux::sysmenu_toutf16(title, &item.text);
    // The bar item carries the menu's id, so that a later insertion can name it.
    item.id = record ? static_cast<uint16_t>(record->id) : 0;
    item.submenu = native;
    // Index -1 appends. Position 0 and positions above 0xFFFF keep it, while position 5 looks for
    // the bar item whose id is 5.
    int index = -1;
    if (position > 0 && position <= 0xFFFF) index = plat::menu_findid(bar, static_cast<uint32_t>(position));
    plat::menu_insertitem(bar, index, item);
    sysmenu_updatewindowmenus();
}

}
