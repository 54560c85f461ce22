// The "dll" record class: made with the record that is to follow it, unlinked when freed.
#include "kernel/messages/dll.h"

#include "rux_class.h"
#include "rux_symbol.h"
#include "kernel/objects/object_internal.h"

namespace rux {

namespace {

t_class *g_dll_class = nullptr;

void *dll_free(t_dll *x) {
    if (x->next) x->next->prev = x->prev;
    if (x->prev) x->prev->next = x->next;
    x->next = x->prev = nullptr;
    return nullptr;
}

}  // namespace

void dll_initclass() {
    if (g_dll_class) return;
    t_class *c = class_new("dll", reinterpret_cast<t_method>(dll_new), reinterpret_cast<t_method>(dll_free),
                           sizeof(t_dll), nullptr, A_CANT, 0);
    if (!c) return;
    g_dll_class = c;
    class_register(gensym("nobox"), c);
}

t_dll *dll_new(t_dll *following) {
    if (!g_dll_class) dll_initclass();
    auto *x = static_cast<t_dll *>(object_alloc(g_dll_class));
    if (!x) return nullptr;
    x->next = following;
    x->prev = nullptr;
    x->flags = 0;
    if (following) following->prev = x;
    return x;
}

}  // namespace rux
