/*
 * Gathers windows into records for a menu, clears the dirty flag of their patchers and fills a
 * menu from the templates folder. Both window jobs hand a callback to the window class through
 * iterate, so no window list is kept here. A record only points at its window, and the title is
 * read afresh at each request. The templates part keeps its folder and item table between builds.
 */
#include "windowmenu.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_hashtab.h"
#include "rux_linklist.h"
#include "rux_path.h"
#include "rux_symbol.h"
#include "jmenu.h"

namespace rux {

namespace {

// The class has no free method because a record owns neither of its pointers. If class_new fails,
// the null result is kept and windowitem_new returns null from then on.
t_class *windowitem_class() {
    static t_class *c = [] {
        t_class *k = class_new("windowitem", nullptr, nullptr, sizeof(t_windowitem), nullptr, 0);
        if (k) class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

using t_windowfn = long (*)(t_object *window, void *arg);

// Calls the window class's "iterate" with the function; nothing when there is no such class.
void iterate(t_windowfn fn, void *arg) {
    t_class *jwind = class_findbyname(gensym("nobox"), gensym("jwind"));
    t_method method = jwind ? class_method(jwind, gensym("iterate")) : nullptr;
    if (method) method(nullptr, reinterpret_cast<void *>(fn), arg);
}

long collect(t_object *window, void *arg) {
    static t_symbol *const s_listwindow = gensym("listwindow"), *const s_visible = gensym("visible");
    if (object_attr_getlong(window, s_listwindow) && object_attr_getlong(window, s_visible))
        linklist_append(static_cast<t_linklist *>(arg), windowitem_new(window, nullptr));
    return 0;
}

// Unlike collect, this tests neither "listwindow" nor "visible", so hidden windows that are
// visited are cleaned too.
long clean(t_object *window, void *) {
    if (t_object *patcher = object_attr_getobj(window, gensym("patcher")))
        object_attr_setlong(patcher, gensym("dirty"), 0);
    return 0;
}

std::string title_of(t_windowitem *item) {
    static t_symbol *const s_title = gensym("title");
    t_symbol *title = item && item->window ? object_attr_getsym(item->window, s_title) : nullptr;
    return title && *title->name ? title->name : "<untitled>";
}

// Here built means that the folder lookup was tried, not that it succeeded; found holds its
// outcome.
struct Templates {
    bool built = false;
    bool found = false;
    short path = 0;
    t_hashtab *table = nullptr;
};
Templates g_templates;

}  // namespace

t_windowitem *windowitem_new(t_object *window, t_object *other) {
    t_class *c = windowitem_class();
    auto *x = c ? static_cast<t_windowitem *>(object_alloc(c)) : nullptr;
    if (!x) return nullptr;
    x->window = window;
    x->other = other;
    return x;
}

void windowitem_gettitle(t_windowitem *item, char *buffer, size_t size) {
    if (buffer && size) std::snprintf(buffer, size, "%s", title_of(item).c_str());
}

// Missing titles compare as "<untitled>", which sorts before "Alpha" because '<' is 0x3C and 'A'
// is 0x41.
long windowitem_compare(t_windowitem *a, t_windowitem *b) {
    std::string ta = title_of(a), tb = title_of(b);
    int r = std::strcmp(ta.c_str(), tb.c_str());  // strcmp compares as unsigned characters
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

void windows_iteratemenu(t_linklist *list) {
    if (list) iterate(collect, list);
}

void windows_cleanall() { iterate(clean, nullptr); }

// A failed lookup is remembered, so later calls return without touching the menu.
void templatesmenu_build(t_jmenu *menu, t_jcommand *command) {
    Templates &t = g_templates;
    bool first = !t.built;
    if (first) t.found = path_sysnameinpath("templates", &t.path) == 0;
    t.built = true;
    if (!t.found) return;
    // Each build replaces the table, so a pointer obtained from templatesmenu_table must not be
    // kept across builds.
    if (t.table) object_free(t.table);
    t.table = hashtab_new(0);
    jmenu_enumerate_path(menu, command, t.path, 3, nullptr, 1, t.table);
    // Asked for on the first build only, or every rebuild would request another watch.
    if (first) jmenu_enumerate_watch(t.path, command);
}

t_hashtab *templatesmenu_table() { return g_templates.table; }

}  // namespace rux
