// The index of a class's methods by selector, which every message to an object of a large class
// reads without a lock: the class record points at it straight, and each slot holds the entry that
// look-up answers, so a look-up reads the class, one slot and the entry. Writers (the method
// records, kernel/objects/class_method_records.cpp) fill a slot's entry before its selector, change an
// entry with one store, and replace a grown index whole.
#pragma once

#include <cstdint>

#include "rux_class.h"
#include "rux_mess.h"

namespace rux {

struct MethodIndexSlot {
    t_symbol *sym;       // written last (release); null while the slot is free
    t_messlist *entry;   // what look-up answers for the selector (atomic)
};

struct MethodIndex {
    uint32_t bits;      // 1 << bits slots, at most three quarters of them used
    uint32_t count;
    void *records;      // the writers' records of the class
    MethodIndexSlot slots[1];
};

// The index of a class, or null for a class whose methods are not recorded.
inline const MethodIndex *method_index_of(const t_class *c) {
    return static_cast<const MethodIndex *>(__atomic_load_n(&c->methodrecords, __ATOMIC_ACQUIRE));
}

// The top `bits` bits of the symbol's address scrambled (none for the one-slot index).
inline uint32_t method_index_hash(const t_symbol *s, uint32_t bits) {
    return static_cast<uint32_t>((reinterpret_cast<uintptr_t>(s) * 0x9E3779B97F4A7C15ull) >> 32 >> (32 - bits));
}

// The slot holding `s`, or the free slot where it would go (an index always has a free slot).
inline const MethodIndexSlot *method_index_probe(const MethodIndex *ix, const t_symbol *s) {
    const uint32_t mask = (1u << ix->bits) - 1;
    for (uint32_t i = method_index_hash(s, ix->bits);; i = (i + 1) & mask) {
        const MethodIndexSlot &slot = ix->slots[i];
        const t_symbol *k = __atomic_load_n(&slot.sym, __ATOMIC_ACQUIRE);
        if (k == s || !k) return &slot;
    }
}

// The entry of a selector, or null.
inline t_messlist *method_index_find(const MethodIndex *ix, const t_symbol *s) {
    const MethodIndexSlot *slot = method_index_probe(ix, s);
    return slot->sym ? __atomic_load_n(&slot->entry, __ATOMIC_ACQUIRE) : nullptr;
}

}  // namespace rux
