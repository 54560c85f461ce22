// Least form: a list that document windows join and leave, the window class with its class
// methods over that list, and a bar fit that does nothing.
#include "view/jwind_least.h"

#include <algorithm>

#include "rux_class.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "kernel/object_internal.h"

namespace rux {

namespace {

std::vector<t_object *> &owners() {
    static std::vector<t_object *> list;
    return list;
}

}  // namespace

std::vector<t_object *> jwind_toplevelowners() { return std::vector<t_object *>(owners().rbegin(), owners().rend()); }

void jwind_toplevel_add(t_object *owner) {
    if (owner && std::find(owners().begin(), owners().end(), owner) == owners().end()) owners().push_back(owner);
}

void jwind_toplevel_remove(t_object *owner) {
    owners().erase(std::remove(owners().begin(), owners().end(), owner), owners().end());
}

namespace {

using t_windowfn = long (*)(t_object *window, void *arg);

void *jwind_iterate(void *, t_windowfn fn, void *arg) {
    if (!fn) return nullptr;
    for (t_object *w : jwind_toplevelowners())
        if (fn(w, arg)) break;
    return nullptr;
}

void *jwind_closeall(void *) {
    static t_symbol *const wclose = gensym("wclose");
    for (t_object *w : jwind_toplevelowners())
        if (object_getmethod(w, wclose) != nothing_method() && object_method(w, wclose)) return reinterpret_cast<void *>(1);
    return nullptr;
}

}  // namespace

void jwind_initclass() {
    if (class_findbyname(gensym("nobox"), gensym("jwind"))) return;
    t_class *c = class_new("jwind", nullptr, nullptr, sizeof(t_object), nullptr, A_CANT, 0);
    if (!c) return;
    class_addmethod(c, reinterpret_cast<t_method>(jwind_iterate), "iterate", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(jwind_closeall), "closeall", A_CANT, 0);
    class_register(gensym("nobox"), c);
}

}  // namespace rux

extern "C" void jwind_fitmenubar(void *, long, long) {}
