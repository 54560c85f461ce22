// Method objects: one per method a class adds, holding a copy of the method entry. Classes with
// long method lists find their methods through a table of these.
#include <cstdarg>

#include "rux_class.h"
#include "rux_method_object.h"
#include "rux_obex.h"
#include "rux_mess.h"
#include "rux_symbol.h"
#include "class_internal.h"
#include "object_internal.h"

namespace rux {

namespace {

// The object header has to stay the first field, because pointers are cast between t_object and
// this record.
struct t_method_object {
    t_object ob;
    t_messlist entry;
};

t_class *g_class = nullptr;
bool g_registered = false;

void *mo_getname(t_method_object *x) { return x->entry.sym; }

void *mo_setname(t_method_object *x, t_symbol *s) {
    x->entry.sym = s;
    return nullptr;
}

void *mo_getmesslist(t_method_object *x) { return &x->entry; }

// Copies the whole entry over the old one; a null source changes nothing.
void *mo_setmesslist(t_method_object *x, t_messlist *m) {
    if (m) x->entry = *m;
    return nullptr;
}


}  // namespace

// Makes the class on first use and answers the same one afterwards. A call that comes back here
// while the methods are being added finds g_class set and returns at once, instead of making a
// second class.
t_class *method_object_class() {
    if (g_class) return g_class;
    t_class *c = class_new("method_object", nullptr, nullptr, sizeof(t_method_object), nullptr, 0);
    if (!c) return nullptr;
    g_class = c;  // the class's own methods are method objects too
    class_addmethod(c, reinterpret_cast<t_method>(object_clone_generic), "object_clone", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(mo_getname), "getname", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(mo_setname), "setname", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(mo_getmesslist), "getmesslist", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(mo_setmesslist), "setmesslist", A_CANT, 0);
    return c;
}

// Registration is separate from making, so method objects can exist before the class has a place
// in a namespace. The flag keeps later calls from registering it again.
void method_object_registerclass() {
    t_class *c = method_object_class();
    if (c && !g_registered) {
        g_registered = true;
        class_register(gensym("nobox"), c);
    }
}

// The entry is copied into the new object, so the caller may pass a local one, as both
// constructors below do.
t_object *method_object_from(const t_messlist &entry) {
    t_class *c = method_object_class();
    if (!c) return nullptr;
    auto *x = static_cast<t_method_object *>(object_alloc(c));
    if (!x) return nullptr;
    x->entry = entry;
    return &x->ob;
}

// The gate for the accessors below: null, or an object of another class, gives null. The result
// points into the object and is good only as long as the object lives.
t_messlist *method_object_entry(t_object *mo) {
    if (!mo || object_class_of(mo) != g_class) return nullptr;
    return &reinterpret_cast<t_method_object *>(mo)->entry;
}

}  // namespace rux

using namespace rux;

extern "C" {

// The argument types follow the selector. The first is fetched as an int, which is how small
// integers and characters arrive in a variable argument list, and read_types takes the rest from
// the same list. Without a function or selector the types are not read, and the object holds a
// zeroed entry.
RUX_API t_object *method_object_new(t_method fun, const char *selector, ...) {
    t_messlist entry{};
    if (fun && selector) {
        entry.sym = gensym(selector);
        entry.fun = fun;
        va_list ap;
        va_start(ap, selector);
        long first = va_arg(ap, int);
        read_types(entry.types, first, ap, 7);
        va_end(ap);
    }
    return method_object_from(entry);
}

RUX_API t_object *method_object_new_messlist(t_messlist *m) {
    t_messlist entry{};
    if (m) entry = *m;
    return method_object_from(entry);
}

RUX_API t_symbol *method_object_getname(t_object *x) {
    t_messlist *m = method_object_entry(x);
    return m ? m->sym : nullptr;
}

RUX_API void method_object_setname(t_object *x, t_symbol *s) {
    if (t_messlist *m = method_object_entry(x)) m->sym = s;
}

RUX_API t_method method_object_getmethod(t_object *x) {
    t_messlist *m = method_object_entry(x);
    return m ? m->fun : nullptr;
}

RUX_API void method_object_setmethod(t_object *x, t_method f) {
    if (t_messlist *m = method_object_entry(x)) m->fun = f;
}

// Gives the object's own entry, not a copy, so writes through it change the object.
RUX_API t_messlist *method_object_getmesslist(t_object *x) { return method_object_entry(x); }

RUX_API void method_object_setmesslist(t_object *x, t_messlist *src) {
    t_messlist *m = method_object_entry(x);
    if (m && src) *m = *src;
}

}  // extern "C"
