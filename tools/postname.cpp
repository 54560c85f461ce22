#include "tools/console.h"

#include "rux_object.h"
#include "rux_symbol.h"
#include "kernel/object_internal.h"

namespace rux {

t_symbol *object_getpostname(t_object *x) {
    // A poster may have been freed since it posted: ask the registry before reading it.
    if (!x || !object_isalive_valid(x)) return gensym("");
    t_symbol *name = nullptr;
    object_method(x, gensym("postname"), &name);
    if (name && name->name[0]) return name;
    return object_classname(x);
}

}  // namespace rux
