// Helpers for the native-menu tests: reading items back, and an object that owns a window.
#pragma once

#include <string>

#include "platform/display/plat_menu.h"
#include "rux.h"
#include "system/menus/sysmenu_native.h"

namespace ruxtest {

// The item as the platform holds it; fails the test when there is none.
inline plat::MenuItem menu_item(t_hmenu menu, long position) {
    plat::MenuItem item;
    EXPECT_TRUE(plat::menu_getitem(rux::sysmenu_native(menu), static_cast<int>(position - 1), &item))
        << "no item at " << position;
    return item;
}

// The item's text in UTF-8 as sysmenu_gettext reads it, "" when it has none.
inline std::string menu_text(t_hmenu menu, long position) {
    char buffer[2048] = "";
    sysmenu_gettext(menu, position, buffer);
    return buffer;
}

// An object that answers "getsyswind" with the word it was given, as a window's owner does.
struct t_windowowner {
    t_object ob;
    void *window;
};

inline void *windowowner_getsyswind(t_windowowner *x) { return x->window; }

inline t_object *windowowner_new(void *window) {
    static t_class *c = [] {
        t_class *k = class_new("sysmenu_test_windowowner", nullptr, nullptr, sizeof(t_windowowner), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(windowowner_getsyswind), "getsyswind", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *x = static_cast<t_windowowner *>(object_alloc(c));
    x->window = window;
    return &x->ob;
}

}  // namespace ruxtest
