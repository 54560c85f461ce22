// The record of a hash table, for the kernel modules that keep state in it, and the internals
// shared by the hash-table files.
#pragma once

#include <cstdint>

#include "rux_hashtab.h"

struct t_hashtab {
    t_object ob;
    int32_t slotcount;      // always odd; fixed once made
    t_linklist **slots;     // one list per slot, made on first use (read and set atomically)
    int32_t readonly;       // nonzero: every slot list runs lock-free
    int32_t flags;          // item flags of the values (read and set atomically)
    void *obexrecord;       // the obex record when the table is an object's obex storage
};

namespace rux {

// Registers the container classes "hashtab" and "hashtab_entry" (object system start-up).
void hashtab_initclass();
void hashtab_entry_initclass();
t_class *hashtab_class();
t_class *hashtab_entry_class();

inline int32_t hashtab_flags_of(const t_hashtab *x) { return __atomic_load_n(&x->flags, __ATOMIC_RELAXED); }

// The slot of a key: the key as an unsigned 32-bit number modulo the slot count.
inline long hashtab_slot_index(const t_hashtab *x, const void *key) {
    return static_cast<long>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key)) %
                             static_cast<uint32_t>(x->slotcount));
}

// The list of a slot, or null while none has been made.
inline t_linklist *hashtab_slot(const t_hashtab *x, long index) {
    return __atomic_load_n(&x->slots[index], __ATOMIC_ACQUIRE);
}

// The free method of the table class.
void *hashtab_free(t_hashtab *x);

// The free method of the entry class: frees the value by the entry rule, clears the fields.
void *hashtab_entry_free(t_hashtab_entry *x);

// Frees a slot list with its entries (values by the entry rule).
void hashtab_slot_free(t_linklist *slot);

// Whether a value may be read as an object: a live object with the magic word.
bool hashtab_value_is_object(const void *value);

// Where a table's notifications go: object_notify, unless a watcher (tests) takes them. Answers
// the function that was set before.
using t_hashtab_notifyfn = t_rux_err (*)(void *x, t_symbol *message, void *data);
t_hashtab_notifyfn hashtab_set_notifyfn(t_hashtab_notifyfn fn);

// The notification messages.
t_symbol *sym_hashtab_entry_new();
t_symbol *sym_hashtab_entry_free();
t_symbol *sym_hashtab_free();

}  // namespace rux

// The inspector's sorted visit of two tables (not exported).
extern "C" t_rux_err hashtab_funall_sorted2(t_hashtab *a, t_hashtab *b, void *arg);
