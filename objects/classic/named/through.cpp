// The binding object of a name: the thing of the name's symbol while any send, receive or value
// uses it; what reaches it goes out of its outlet to every receive of the name.
#include <cstring>

#include "rux_outlet.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/objects/object_internal.h"
#include "objects/classic/classic.h"
#include "objects/classic/named/named.h"

namespace rux {

namespace {

// Keeps one reference-counted object per name, found through the symbol's thing field, and relays
// what it receives out of its single outlet. through_acquire finds or creates that object and
// counts one more user; through_release counts one less and frees it at zero, which runs
// through_free to detach it from the symbol. Each successful acquire therefore needs exactly one
// release. The object can also hold a list of atoms, which through_setvalue replaces as a whole.
t_classhandle g_through = nullptr;

void *through_bang(t_through *x) {
    outlet_bang(x->ob.outlets);
    return nullptr;
}

void *through_int(t_through *x, long n) {
    outlet_int(x->ob.outlets, static_cast<t_atom_long>(n));
    return nullptr;
}

void *through_float(t_through *x, double f) {
    outlet_float(x->ob.outlets, f);
    return nullptr;
}

void *through_list(t_through *x, t_symbol *s, long ac, t_atom *av) {
    outlet_list(x->ob.outlets, s, static_cast<short>(ac), av);
    return nullptr;
}

void *through_anything(t_through *x, t_symbol *s, long ac, t_atom *av) {
    outlet_anything(x->ob.outlets, s, static_cast<short>(ac), av);
    return nullptr;
}

void *through_free(t_through *x) {
    // The symbol is cleared only if it still points here, so an object that has since taken the
    // name keeps it.
    if (x->name && x->name->thing == x) x->name->thing = nullptr;
    sysmem_freeptr(x->value);
    x->value = nullptr;
    x->count = 0;
    return nullptr;
}

void define() {
    classic_defineclass("through", reinterpret_cast<t_method>(through_free), sizeof(t_through));
    classic_addmess(through_bang, "bang");
    classic_addmess(through_int, "int", "\x01");
    classic_addmess(through_float, "float", "\x02");
    classic_addmess(through_list, "list", "\x08");
    classic_addmess(through_anything, "anything", "\x08");
}

}  // namespace

// Returns null for a null name, a failed creation, or a name whose thing is not a live object of
// this class. The first call for a name returns a count of 1, and a second returns the same object
// with 2.
t_through *through_acquire(t_symbol *name) {
    if (!name) return nullptr;
    auto *thing = static_cast<t_object *>(name->thing);
    if (!thing) {
        auto *x = static_cast<t_through *>(classic_newobject(&g_through, define, false));
        if (!x) return nullptr;
        x->name = name;
        x->refcount = 0;
        x->value = nullptr;
        x->count = 0;
        outlet_new(x, nullptr);
        name->thing = x;
        thing = &x->ob;
    } else if (!object_isalive_valid(thing) || object_class_of(thing) != classic_class(g_through)) {
        return nullptr;
    }
    auto *x = reinterpret_cast<t_through *>(thing);
    ++x->refcount;
    return x;
}

void through_release(t_through *x) {
    if (!x) return;
    if (--x->refcount <= 0) freeobject(x);
}

void through_setvalue(t_through *x, long ac, const t_atom *av) {
    // The count is stored in 16 bits, so of 40000 atoms the first 32767 are kept.
    if (ac < 0) ac = 0;
    if (ac > INT16_MAX) ac = INT16_MAX;
    t_atom *copy = nullptr;
    if (ac > 0) {
        copy = reinterpret_cast<t_atom *>(sysmem_newptr(static_cast<long>(sizeof(t_atom) * ac)));
        // If memory runs out, the previous value stays as it was.
        if (!copy) return;
        std::memcpy(copy, av, sizeof(t_atom) * ac);
    }
    // The old list is freed only after the copy is made, so av may point into it.
    sysmem_freeptr(x->value);
    x->value = copy;
    x->count = static_cast<int16_t>(ac);
}

}  // namespace rux
