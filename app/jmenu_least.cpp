// Least form: a plain map stands in for the registry's hash table of menu objects.
#include "app/jmenu_least.h"

#include <map>

namespace rux {

namespace {

struct Entry {
    t_object *menu;
    t_hmenu native;
};

// A static inside the function is built on first use, so registering works even during the
// start-up of other static objects.
std::map<t_symbol *, Entry> &registry() {
    static std::map<t_symbol *, Entry> r;
    return r;
}

t_object *g_current_target = nullptr;

}  // namespace

void jmenu_register(t_symbol *name, t_object *menu, t_hmenu native) {
    if (name) registry()[name] = Entry{menu, native};
}

void jmenu_unregister(t_symbol *name) { registry().erase(name); }

t_object *jmenu_findbyname(t_symbol *name) {
    // find is used because operator[] would add an empty entry for an unknown name.
    auto it = registry().find(name);
    return it == registry().end() ? nullptr : it->second.menu;
}

t_hmenu jmenu_getnative(t_object *menu) {
    if (!menu) return nullptr;
    // The map is ordered by name pointer, so finding an object takes a full scan; the first match
    // answers.
    for (auto &e : registry())
        if (e.second.menu == menu) return e.second.native;
    return nullptr;
}

t_object *jmenu_currenttarget() { return g_current_target; }

void jmenu_setcurrenttarget(t_object *target) { g_current_target = target; }

}  // namespace rux
