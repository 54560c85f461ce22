// The class "onecopy": placing it in a patcher has no effect of its own.
#include "onecopy.h"

#include "rux_class.h"
#include "rux_object.h"
#include "rux_symbol.h"

namespace {
t_class *g_class = nullptr;
void *onecopy_new() { return object_alloc(g_class); }
}  // namespace

extern "C" void onecopy_initclass(void) {
    if (g_class) return;
    t_class *c = class_new("onecopy", reinterpret_cast<t_method>(onecopy_new), nullptr, sizeof(t_object), nullptr, 0);
    if (!c) return;
    class_register(gensym("box"), c);
    g_class = c;
}
