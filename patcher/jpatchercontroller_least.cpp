// The patcher's editing controller in its least form: every patcher makes one and frees it; the
// editing operations, transactions and undo come with the editing tools.
#include "rux_atom.h"
#include "rux_class.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "kernel/attr_defaults.h"
#include "patcher/jpatchercontroller_least.h"

namespace rux {

namespace {

struct t_jpatchercontroller {
    t_object ob;
    t_object *patcher;
};

t_class *g_class = nullptr;

void *controller_new(t_symbol *, long argc, t_atom *argv) {
    auto *x = static_cast<t_jpatchercontroller *>(object_alloc(g_class));
    if (x && argc > 0 && argv) x->patcher = static_cast<t_object *>(atom_getobj(argv));
    return x;
}

}  // namespace

void jpatchercontroller_initclass() {
    if (g_class) return;
    t_class *c = class_new("jpatchercontroller", as_method(controller_new), nullptr, sizeof(t_jpatchercontroller),
                           nullptr, A_GIMME, 0);
    if (!c) return;
    class_addattr(c, attr_offset_new("patcher", gensym("object"), 0x202, nullptr, nullptr,
                                     static_cast<long>(offsetof(t_jpatchercontroller, patcher))));
    class_register(gensym("nobox"), c);
    g_class = c;
}

}  // namespace rux
