// Symbol objects: one symbol and two free words, for lists of symbols.
#include "rux_class.h"
#include "rux_symbol.h"
#include "rux_symobject.h"

namespace rux {

namespace {
t_class *g_class = nullptr;
}  // namespace

void symobject_initclass() {
    if (g_class) return;
    t_class *c = class_new("symobject", reinterpret_cast<t_method>(symobject_new), nullptr,
                           static_cast<long>(sizeof(t_symobject)), nullptr, A_CANT, 0);
    if (!c) return;
    class_register(gensym("nobox"), c);
    g_class = c;
}

}  // namespace rux

extern "C" {

RUX_API t_symobject *symobject_new(t_symbol *sym) {
    // The class is made on first use. If making it failed, g_class is still null, so this call
    // returns null and the next one tries again.
    rux::symobject_initclass();
    if (!rux::g_class) return nullptr;
    auto *x = static_cast<t_symobject *>(object_alloc(rux::g_class));
    if (!x) return nullptr;
    x->sym = sym ? sym : gensym("");
    x->data1 = nullptr;
    x->data2 = nullptr;
    return x;
}

// Matches an element `a` against a bare symbol `b`, not against another symobject. Symbols are
// compared by pointer, and a null element never matches.
RUX_API long symobject_linklist_match(void *a, void *b) {
    auto *x = static_cast<t_symobject *>(a);
    return x && x->sym == static_cast<t_symbol *>(b) ? 1 : 0;
}

}  // extern "C"
