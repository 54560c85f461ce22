// The objects that build, split, reorder and fan out messages, and what pack and unpack share:
// the slots that their creation arguments describe.
#pragma once

#include <vector>

#include "rux_types.h"

namespace rux {

void *pack_new(t_symbol *s, long ac, t_atom *av);
void *unpack_new(t_symbol *s, long ac, t_atom *av);
void *trigger_new(t_symbol *s, long ac, t_atom *av);
void *bangbang_new(long count);
void *swap_new(t_symbol *s, long ac, t_atom *av);

// The slots of pack and unpack: a long argument a long slot holding it, a float a float slot,
// "int" a long slot holding 0, "float" a float slot holding 0.0, another symbol a symbol slot
// holding it; without arguments two long slots holding 0. At most 32,767 slots.
std::vector<t_atom> list_slots(long ac, const t_atom *av);
// An atom stored into a slot, converted to the slot's type: a long slot takes a long or a float
// truncated toward zero (0 for anything else), a float slot a number (0.0 for anything else), a
// symbol slot a symbol (the empty symbol for anything else).
void list_slotstore(t_atom *slot, const t_atom *a);

}  // namespace rux
