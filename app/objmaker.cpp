#include "app/objmaker.h"

#include <cstring>
#include <vector>

#include "rux_class.h"
#include "rux_oldclass.h"
#include "rux_symbol.h"
#include "app/loading/loader.h"
#include "patcher/objectbox/bogus.h"
#include "kernel/objects/class_internal.h"
#include "kernel/objects/object_internal.h"
#include "kernel/objects/oldclass_context.h"
#include "objects/classic/classic_table.h"

extern "C" {
void *g_rux_newest = nullptr;
}

namespace rux {

namespace {

t_class *g_maker_class = nullptr;
t_object *g_maker = nullptr;
// While the table is being built, constructors registered by other parts wait here for their
// places in it.
bool g_staging = false;
std::vector<t_messlist> g_staged;

t_messlist make_entry(t_symbol *name, t_method fun, const char *types) {
    t_messlist entry{};
    entry.sym = name;
    entry.fun = fun;
    if (types) std::strncpy(entry.types, types, sizeof(entry.types) - 1);
    return entry;
}

}  // namespace

// The maker's class "#N" is defined with the older interface: its methods are the classic
// object table.
void objmaker_init() {
    if (g_maker || g_staging) return;
    oldclass_begin(nullptr, gensym("#N"), 0, nullptr);
    if (t_class *c = oldclass_context_class()) {
        c->name = gensym("#N");
        c->filename = c->name;
        c->size = sizeof(t_object);
        c->flags |= CLASS_FLAG_NOATTRIBUTES;
    }
    g_staging = true;
    classic_objects_setup();
    g_staging = false;
    g_staged.clear();
    t_classhandle handle = nullptr;
    oldclass_finish(&handle);
    if (!handle) return;
    g_maker_class = reinterpret_cast<t_messlist_header *>(handle)->cls;
    g_maker = static_cast<t_object *>(object_alloc(g_maker_class));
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

const t_messlist *objmaker_staged(t_symbol *name) {
    for (const t_messlist &e : g_staged)
        if (e.sym == name) return &e;
    return nullptr;
}

void objmaker_addconstructor(t_symbol *name, t_method fun, const char *types) {
    if (!name) return;
    if (g_staging) {
        g_staged.push_back(make_entry(name, fun, types));
        return;
    }
    if (!g_maker_class) objmaker_init();
    t_class *c = g_maker_class;
    if (!c) return;
    class_messlist_add(c, make_entry(name, fun, types), true);
    g_maker->messlist = c->messlist + 1;
}

}  // namespace rux
