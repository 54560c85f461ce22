#include "app/objmaker.h"

#include <cstring>

#include "rux_class.h"
#include "rux_symbol.h"
#include "app/loader.h"
#include "patcher/bogus.h"
#include "kernel/class_internal.h"
#include "kernel/object_internal.h"

extern "C" {
void *g_rux_newest = nullptr;
}

namespace rux {

namespace {

t_class *g_maker_class = nullptr;
t_object *g_maker = nullptr;

}  // namespace

void objmaker_init() {
    if (g_maker) return;
    t_class *c = class_new("objectmaker", nullptr, nullptr, sizeof(t_object), nullptr, 0);
    if (!c) return;
    messlist_header(c->messlist + 1)->tag = 0;
    c->flags |= CLASS_FLAG_NOATTRIBUTES;
    g_maker_class = c;
    g_maker = static_cast<t_object *>(object_alloc(c));
    gensym("#N")->thing = g_maker;
    gensym("g_rux_newest")->thing = &g_rux_newest;
    // A name the maker has no method for is loaded by name (a class, an external, an
    // abstraction); "jbogus" makes the placeholder of an object box whose object is unknown.
    objmaker_addconstructor(gensym("anything"), reinterpret_cast<t_method>(object_new_loadclass), "\x08");
    objmaker_addconstructor(gensym("jbogus"), reinterpret_cast<t_method>(jbogus_new), "");
}

t_object *objmaker() { return g_maker; }

t_messlist *objmaker_constructor(t_symbol *name) {
    if (!g_maker_class || !name) return nullptr;
    return class_findmethod(g_maker_class, name);
}

void objmaker_addconstructor(t_symbol *name, t_method fun, const char *types) {
    if (!g_maker_class) objmaker_init();
    t_class *c = g_maker_class;
    if (!c || !name) return;
    t_messlist entry{};
    entry.sym = name;
    entry.fun = fun;
    if (types) std::strncpy(entry.types, types, sizeof(entry.types) - 1);
    class_messlist_add(c, entry, true);
    g_maker->messlist = c->messlist + 1;
}

}  // namespace rux
