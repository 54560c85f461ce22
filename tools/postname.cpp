#include "tools/console.h"

#include "rux_object.h"
#include "rux_symbol.h"
#include "kernel/objects/object_internal.h"

namespace rux {

namespace {
// Set while this thread asks an object for its post name.
thread_local bool t_asking = false;
}  // namespace

t_symbol *object_getpostname(t_object *x) {
    static t_symbol *const empty = gensym("");
    static t_symbol *const postname = gensym("postname");
    // A poster may have been freed since it posted: ask the registry before reading it.
    if (!x || t_asking || !object_isalive_valid(x)) return empty;
    t_symbol *name = nullptr;
    t_asking = true;
    object_method(x, postname, &name);
    t_asking = false;
    if (name && name->name[0]) return name;
    return object_classname(x);
}

}  // namespace rux
