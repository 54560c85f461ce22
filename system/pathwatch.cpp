// The "path_watch" class: hears "filechanged" from the watchers of the search list's folders.
// Rescanning a changed folder is not built yet: the method does nothing.
#include "system/pathwatch.h"

#include "rux_class.h"
#include "rux_object.h"
#include "rux_symbol.h"

namespace {

t_class *g_class = nullptr;
t_object *g_object = nullptr;

void *pathwatch_new() { return object_alloc(g_class); }

void *pathwatch_filechanged(t_object *, const char *, long) { return nullptr; }

}  // namespace

namespace rux {

void pathwatch_init() {
    if (g_object) return;
    if (!g_class) {
        t_class *c = class_new("path_watch", reinterpret_cast<t_method>(pathwatch_new), nullptr, sizeof(t_object),
                               nullptr, 0);
        if (!c) return;
        class_addmethod(c, reinterpret_cast<t_method>(pathwatch_filechanged), "filechanged", A_CANT, 0);
        class_register(gensym("nobox"), c);
        g_class = c;
    }
    g_object = static_cast<t_object *>(object_new(gensym("nobox"), gensym("path_watch")));
}

t_object *pathwatch_object() { return g_object; }

}  // namespace rux
