// The typed slots of pack and unpack.
#include <cstdint>
#include <cstring>

#include "rux_atom.h"
#include "rux_symbol.h"
#include "kernel/objects/object_internal.h"
#include "objects/classic/lists/lists.h"

namespace rux {

// The arguments int 5 foo 2.5 give four slots: long 0, long 5, symbol foo and float 2.5. The type
// chosen here stays with the slot for the object's life, as list_slotstore changes only the value.
std::vector<t_atom> list_slots(long ac, const t_atom *av) {
    std::vector<t_atom> slots;
    ac = atoms_count(ac, av);
    if (ac <= 0) {
        slots.resize(2);
        atom_setlong(&slots[0], 0);
        atom_setlong(&slots[1], 0);
        return slots;
    }
    // The objects keep their slot count in an int16_t, so a larger count would not fit.
    if (ac > INT16_MAX) ac = INT16_MAX;
    slots.resize(static_cast<size_t>(ac));
    for (long i = 0; i < ac; ++i) {
        t_atom &slot = slots[static_cast<size_t>(i)];
        const t_atom &a = av[i];
        if (a.a_type == A_FLOAT) {
            atom_setfloat(&slot, a.a_w.w_float);
        } else if (a.a_type == A_SYM && a.a_w.w_sym) {
            t_symbol *s = a.a_w.w_sym;
            // Symbols are interned, so comparing pointers compares names.
            if (s == gensym("int"))
                atom_setlong(&slot, 0);
            else if (s == gensym("float"))
                atom_setfloat(&slot, 0.0);
            else
                atom_setsym(&slot, s);
        } else {
            // Atoms of other types, and a symbol atom with a null pointer, become a long slot
            // holding 0.
            atom_setlong(&slot, a.a_type == A_LONG ? a.a_w.w_long : 0);
        }
    }
    return slots;
}

// The slot's own type picks the conversion: 3.7 stored into a long slot leaves 3, and 3 stored
// into a float slot leaves 3.0.
void list_slotstore(t_atom *slot, const t_atom *a) {
    switch (slot->a_type) {
    case A_LONG:
        if (a->a_type == A_LONG)
            slot->a_w.w_long = a->a_w.w_long;
        else if (a->a_type == A_FLOAT)
            slot->a_w.w_long = float_to_long(a->a_w.w_float);
        else
            slot->a_w.w_long = 0;
        break;
    case A_FLOAT:
        if (a->a_type == A_FLOAT)
            slot->a_w.w_float = a->a_w.w_float;
        else if (a->a_type == A_LONG)
            slot->a_w.w_float = static_cast<t_atom_float>(a->a_w.w_long);
        else
            slot->a_w.w_float = 0;
        break;
    default:
        slot->a_w.w_sym = a->a_type == A_SYM && a->a_w.w_sym ? a->a_w.w_sym : gensym("");
        break;
    }
}

}  // namespace rux
