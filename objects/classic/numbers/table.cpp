// "vtable" and the exported access to tables. The table objects themselves ("table",
// "tabledata") come from a plug-in found by name.
#include "rux_notify.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "rux_table.h"
#include "kernel/objects/object_internal.h"
#include "objects/classic/classic_table.h"
#include "objects/classic/numbers/storage.h"

namespace rux {

namespace {

// The table object bound to the name, or null.
t_object *tabledata_of(t_symbol *name) {
    if (!name) return nullptr;
    auto *thing = static_cast<t_object *>(name->thing);
    if (!thing || !object_isalive_valid(thing)) return nullptr;
    return object_classname(thing) == gensym("tabledata") ? thing : nullptr;
}

}  // namespace

void *vtable_new(t_symbol *, long ac, t_atom *av) {
    void *x = classic_loadbyname(gensym("table"), ac, av);
    classic_clearloadpath();
    return x;
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API long table_get(t_symbol *s, t_atom_long ***hp, long *sp) {
    t_object *table = tabledata_of(s);
    if (!table) return -1;
    object_method(table, gensym("gettabhandle"), hp);
    object_method(table, gensym("getsize"), sp);
    return 0;
}

RUX_API long table_dirty(t_symbol *s) {
    t_object *table = tabledata_of(s);
    if (!table) return -1;
    object_notify(table, gensym("modified"), nullptr);
    return 0;
}

}  // extern "C"
