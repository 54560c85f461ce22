/*
 * Moves menus one at a time between a window's menu bar and a popup that sits as the bar's last
 * item. Nothing is remembered between calls: the popup is found again by looking at that last
 * item, so an item appended after it would hide it. The fitting loop drives the single moves and
 * asks the caller's test again after each one.
 */
#include "view/windows/menubar_fit.h"

namespace rux {

namespace {

const std::u16string kOverflowText = u">>";

}  // namespace

plat::MenuHandle menubar_overflow(plat::MenuHandle bar) {
    int count = plat::menu_itemcount(bar);
    plat::MenuItem last;
    if (count < 1 || !plat::menu_getitem(bar, count - 1, &last)) return nullptr;
    return last.submenu && last.text == kOverflowText ? last.submenu : nullptr;
}

bool menubar_movein(plat::MenuHandle bar) {
    plat::MenuHandle overflow = menubar_overflow(bar);
    if (!overflow) {
        if (plat::menu_itemcount(bar) < 0) return false;
        overflow = plat::menu_create(plat::MenuKind::popup);
        plat::MenuItem item;
        item.text = kOverflowText;
        item.submenu = overflow;
        plat::menu_insertitem(bar, -1, item);
    }
    int count = plat::menu_itemcount(bar);
    if (count < 2) return false;
    plat::MenuItem moving;
    if (!plat::menu_getitem(bar, count - 2, &moving)) return false;
    // Going in at the front keeps the order: with File, Edit, View and ">>", View goes in first,
    // then Edit lands before it.
    plat::menu_insertitem(overflow, 0, moving);
    plat::menu_removeitem(bar, count - 2);
    return true;
}

bool menubar_moveout(plat::MenuHandle bar) {
    plat::MenuHandle overflow = menubar_overflow(bar);
    if (!overflow || plat::menu_itemcount(overflow) < 1) return false;
    plat::MenuItem moving;
    if (!plat::menu_getitem(overflow, 0, &moving)) return false;
    moving.text = moving.text.substr(0, 511);
    bool removed = plat::menu_removeitem(overflow, 0);
    // The last index is that of ">>", so inserting there puts the menu just before it.
    plat::menu_insertitem(bar, plat::menu_itemcount(bar) - 1, moving);
    if (removed && plat::menu_itemcount(overflow) == 0) {
        plat::menu_removeitem(bar, plat::menu_itemcount(bar) - 1);
        plat::menu_destroy(overflow);
    }
    return true;
}

void menubar_fit(plat::MenuHandle bar, const std::function<bool(plat::MenuHandle bar)> &fits) {
    if (!plat::menu_isvalid(bar) || !fits) return;
    // Once a menu has gone in, the first fit ends the loop; otherwise the same menu would go out
    // and in forever. A menu taken out that proves too wide is put back by the same rule.
    bool moved_in = false;
    for (;;) {
        if (!fits(bar)) {
            if (!menubar_movein(bar)) return;
            moved_in = true;
        } else if (moved_in || !menubar_moveout(bar)) {
            return;
        }
    }
}

void menubar_dropoverflow(plat::MenuHandle bar) {
    plat::MenuHandle overflow = menubar_overflow(bar);
    if (!overflow) return;
    plat::menu_removeitem(bar, plat::menu_itemcount(bar) - 1);
    // Its items hold the shared menus, which stay.
    for (int i = plat::menu_itemcount(overflow); i > 0; --i) plat::menu_removeitem(overflow, i - 1);
    plat::menu_destroy(overflow);
}

}  // namespace rux
