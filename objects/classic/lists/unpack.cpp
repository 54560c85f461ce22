// "unpack": the atoms of a list go out of one outlet each, from the right, converted to the type
// of their slot; bang sends the stored atoms again.
#include <vector>

#include "rux_atom.h"
#include "rux_outlet.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/objects/object_internal.h"
#include "objects/classic/classic.h"
#include "objects/classic/lists/lists.h"

namespace rux {

namespace {

// Spreads each incoming message over an array of entries, one for each slot. The handlers for
// lists, numbers and other messages all end in put, which keeps the atom as it came and converts
// only what goes out, so a later bang converts again from the original. A plain number reaches
// slot 0 alone. The slot count and kinds are fixed in unpack_new and no handler changes them.
struct Entry {
    t_atom stored;
    int16_t kind;  // 1 long, 2 float, 3 symbol
    t_outlet *outlet;
};

struct t_unpack {
    t_object ob;
    int16_t count;
    Entry *entries;
};

t_classhandle g_unpack = nullptr;

// Stores the atom itself and sends it by the slot's kind.
void put(Entry &e, const t_atom &a) {
    // Stored before it is sent, so a bang that comes back from below the outlet already finds the
    // new atom.
    e.stored = a;
    switch (e.kind) {
    case A_LONG:
        // A symbol arriving in a long slot goes out as 0, though the symbol itself stays stored.
        outlet_int(e.outlet, a.a_type == A_LONG ? a.a_w.w_long : a.a_type == A_FLOAT ? float_to_long(a.a_w.w_float) : 0);
        break;
    case A_FLOAT:
        outlet_float(e.outlet, a.a_type == A_FLOAT   ? static_cast<double>(a.a_w.w_float)
                               : a.a_type == A_LONG ? static_cast<double>(a.a_w.w_long)
                                                    : 0.0);
        break;
    default:
        // Slots of other kinds pass numbers on unconverted; an atom that is neither a number nor a
        // non-null symbol is stored but sends nothing.
        if (a.a_type == A_LONG)
            outlet_int(e.outlet, a.a_w.w_long);
        else if (a.a_type == A_FLOAT)
            outlet_float(e.outlet, a.a_w.w_float);
        else if (a.a_type == A_SYM && a.a_w.w_sym)
            outlet_anything(e.outlet, a.a_w.w_sym, 0, nullptr);
        break;
    }
}

void *unpack_list(t_unpack *x, t_symbol *, long ac, t_atom *av) {
    long n = atoms_count(ac, av);
    // With 3 slots, a list of 5 atoms loses its last two, and a list of 2 leaves slot 2 silent
    // with its old atom.
    if (n > x->count) n = x->count;
    for (long i = n - 1; i >= 0; --i) put(x->entries[i], av[i]);
    return nullptr;
}

void *unpack_int(t_unpack *x, long v) {
    t_atom a;
    atom_setlong(&a, static_cast<t_atom_long>(v));
    put(x->entries[0], a);
    return nullptr;
}

void *unpack_float(t_unpack *x, double f) {
    t_atom a;
    atom_setfloat(&a, f);
    put(x->entries[0], a);
    return nullptr;
}

void *unpack_anything(t_unpack *x, t_symbol *s, long ac, t_atom *av) {
    long n = atoms_count(ac, av);
    // Slot 0 is kept for the selector: with 3 slots, "foo 1 2 3" sends 2 from slot 2, then 1 from
    // slot 1, then foo from slot 0.
    if (n > x->count - 1) n = x->count - 1;
    for (long i = n - 1; i >= 0; --i) put(x->entries[i + 1], av[i]);
    t_atom sel;
    atom_setsym(&sel, s ? s : gensym(""));
    put(x->entries[0], sel);
    return nullptr;
}

void *unpack_bang(t_unpack *x) {
    // A copy: an object below may store new atoms while the old ones go out.
    std::vector<t_atom> stored(static_cast<size_t>(x->count));
    for (int16_t i = 0; i < x->count; ++i) stored[static_cast<size_t>(i)] = x->entries[i].stored;
    for (int16_t i = static_cast<int16_t>(x->count - 1); i >= 0; --i) put(x->entries[i], stored[static_cast<size_t>(i)]);
    return nullptr;
}

void *unpack_assist(t_unpack *, void *, long kind, long index, char *dst) {
    if (kind == 1)
        classic_assist(dst, "%s", "List to be Unpacked");
    else
        classic_assist(dst, "Element %ld of List", index + 1);
    return nullptr;
}

void *unpack_free(t_unpack *x) {
    sysmem_freeptr(x->entries);
    x->entries = nullptr;
    return nullptr;
}

void define() {
    classic_defineclass("unpack", reinterpret_cast<t_method>(unpack_free), sizeof(t_unpack));
    classic_addmess(unpack_list, "list", "\x08");
    classic_addmess(unpack_int, "int", "\x01");
    classic_addmess(unpack_float, "float", "\x02");
    classic_addmess(unpack_anything, "anything", "\x08");
    classic_addmess(unpack_bang, "bang");
    classic_addmess(unpack_assist, "assist", "\x09");
}

}  // namespace

void *unpack_new(t_symbol *, long ac, t_atom *av) {
    std::vector<t_atom> slots = list_slots(ac, av);
    auto *x = static_cast<t_unpack *>(classic_newobject(&g_unpack, define));
    if (!x) return nullptr;
    x->entries = reinterpret_cast<Entry *>(sysmem_newptrclear(static_cast<long>(sizeof(Entry) * slots.size())));
    if (!x->entries) {
        freeobject(&x->ob);
        return nullptr;
    }
    x->count = static_cast<int16_t>(slots.size());
    // Testing i before the decrement ends this downward loop at slot 0 without wrapping the
    // unsigned index.
    for (size_t i = slots.size(); i-- > 0;) {
        Entry &e = x->entries[i];
        // The slot's own atom is the first stored value, so a bang before any input sends it.
        e.stored = slots[i];
        e.kind = slots[i].a_type;
        // Other kinds get an untyped outlet because put may send an int, a float or a symbol
        // through it.
        e.outlet = outlet_new(x, e.kind == A_LONG ? "int" : e.kind == A_FLOAT ? "float" : nullptr);
    }
    return x;
}

}  // namespace rux
