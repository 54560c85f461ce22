// A dragged thing for drop tests: an object that gives its name ("getname") and has a drag role.
#pragma once

#include <cstddef>
#include <string>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_object.h"
#include "rux_symbol.h"

namespace ruxtest {

struct t_dragitem_probe {
    t_object ob;
    t_symbol *name;
    t_symbol *dragrole;
};

inline t_class *dragitem_class() {
    static t_class *c = nullptr;
    if (c) return c;
    c = class_new("ruxtest_dragitem", nullptr, nullptr, sizeof(t_dragitem_probe), nullptr, 0);
    class_addmethod(c, reinterpret_cast<t_method>(+[](t_dragitem_probe *x, t_symbol **out) -> void * {
                        *out = x->name;
                        return nullptr;
                    }),
                    "getname", A_CANT, 0);
    class_addattr(c, attr_offset_new("dragrole", gensym("symbol"), 0, nullptr, nullptr,
                                     offsetof(t_dragitem_probe, dragrole)));
    class_register(gensym("nobox"), c);
    return c;
}

// A new item (freed with freeobject); no role when role is null.
inline t_object *new_dragitem(const std::string &name, const char *role) {
    auto *x = static_cast<t_dragitem_probe *>(object_alloc(dragitem_class()));
    x->name = gensym(name.c_str());
    x->dragrole = role ? gensym(role) : nullptr;
    return &x->ob;
}

}  // namespace ruxtest
