// The slot list of a preset and the soundness test of slot data that comes from outside.
#include <new>

#include "objects/preset/preset.h"
#include "rux_class.h"
#include "rux_object.h"

namespace rux {

// A slot is handed out only with its atom array in place, so users of a slot from here can rely on
// data being non-null; if the array cannot be made, the slot is freed again.
t_preobj *preobj_new() {
    auto *slot = static_cast<t_preobj *>(object_alloc(preobj_class()));
    if (!slot) return nullptr;
    slot->used = 0;
    slot->data = atomarray_new(0, nullptr);
    if (!slot->data) {
        object_free(slot);
        return nullptr;
    }
    return slot;
}

void preset_slots_free(t_preset_slots *slots) {
    if (!slots) return;
    for (t_preobj *slot : *slots) object_free(slot);
    delete slots;
}

// Slot numbers start at 1 and the list has no gaps: asking for slot 5 of a list of two appends
// slots 3, 4 and 5 as unused and returns index 4. If an allocation fails, the slots already
// appended stay.
t_preobj *preset_slot(t_preset_slots *slots, long n) {
    if (!slots || n < 1 || n > kPresetMaxSlot) return nullptr;
    while (static_cast<long>(slots->size()) < n) {
        t_preobj *slot = preobj_new();
        if (!slot) return nullptr;
        slots->push_back(slot);
    }
    return (*slots)[static_cast<size_t>(n - 1)];
}

t_preobj *preset_slot_get(const t_preset_slots *slots, long n) {
    if (!slots || n < 1 || n > static_cast<long>(slots->size())) return nullptr;
    return (*slots)[static_cast<size_t>(n - 1)];
}

bool preset_slot_used(const t_preset *x, long n) {
    const t_preobj *slot = preset_slot_get(x->slots, n);
    return slot && slot->used;
}

long preset_entry_length(long ac, const t_atom *av, long i) {
    if (i < 0 || i >= ac || av[i].a_type != A_LONG) return 0;
    const long length = av[i].a_w.w_long;
    // The length counts its own atom, so with ac 10 and i 6 a length of 5 is refused.
    if (length < kPresetEntryMin || length > ac - i) return 0;
    return length;
}

bool preset_entries_sound(long ac, const t_atom *av, bool references) {
    if (ac < 0 || (ac > 0 && !av)) return false;
    for (long i = 0; i < ac;) {
        const long length = preset_entry_length(ac, av, i);
        // Stopping at 0 also keeps the walk advancing.
        if (!length) return false;
        for (long k = 1; k < length; ++k) {
            const short type = av[i + k].a_type;
            const bool plain = type == A_LONG || type == A_FLOAT || type == A_SYM;
            // An object atom may stand only directly after the length.
            if (!plain && !(references && k == 1 && type == A_OBJ)) return false;
        }
        i += length;
    }
    return true;
}

}  // namespace rux
