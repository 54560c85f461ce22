// The record of a hash table, for the kernel modules that keep state in it, and the internals
// shared by the hash-table files.
#pragma once

#include <cstdint>

#include "rux_hashtab.h"

namespace rux {
struct HashSlots;
struct HashState;
}  // namespace rux

struct t_hashtab {
    t_object ob;
    int32_t slotcount;      // always odd; the slot count of the current slot table
    t_linklist **slots;     // the current table's lists, one per slot, made on first use; both
                            // fields are for code that holds the table still (readers that may
                            // race with a growth read the slot table through hashtab_table)
    int32_t readonly;       // nonzero: every slot list runs lock-free
    int32_t flags;          // item flags of the values (read and set atomically)
    void *obexrecord;       // the obex record when the table is an object's obex storage
    rux::HashSlots *table;  // the current slot table (read and set atomically)
    rux::HashState *state;  // the entry count and the locks of growth
};

namespace rux {

// Registers the container classes "hashtab" and "hashtab_entry" (object system start-up).
void hashtab_initclass();
void hashtab_entry_initclass();
t_class *hashtab_class();
t_class *hashtab_entry_class();

inline int32_t hashtab_flags_of(const t_hashtab *x) { return __atomic_load_n(&x->flags, __ATOMIC_RELAXED); }

// A table's slots. A table grows by moving its entries into a larger slot table, made whole
// before it replaces the old one. A reader that took the old table keeps it: its lists stay
// (emptied) until no reader can hold them, and a reader that locks one of them after the move
// sees that the table has moved on and starts again on the new one.
struct HashSlots {
    int32_t count;       // always odd
    t_linklist **lists;  // `count` lists, in the same block
};

// The current slot table; read it inside a WalkReadGuard when growth may race.
inline HashSlots *hashtab_table(const t_hashtab *x) { return __atomic_load_n(&x->table, __ATOMIC_ACQUIRE); }

// The slot of a key: the key as an unsigned 32-bit number modulo the slot count.
inline long hashtab_slot_index(const HashSlots *t, const void *key) {
    return static_cast<long>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key)) % static_cast<uint32_t>(t->count));
}

// The same in the current slot table, for code that holds the table still.
inline long hashtab_slot_index(const t_hashtab *x, const void *key) {
    return static_cast<long>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key)) % static_cast<uint32_t>(x->slotcount));
}

// The list of a slot, or null while none has been made.
inline t_linklist *hashtab_slot(const HashSlots *t, long index) {
    return __atomic_load_n(&t->lists[index], __ATOMIC_ACQUIRE);
}

// Holds the table's slot table still for a visit: growth waits until the visit has ended (a
// store made meanwhile, also from the visit's own callbacks, leaves the table as it is).
class HashVisitLock {
public:
    explicit HashVisitLock(t_hashtab *x);
    ~HashVisitLock();
    HashVisitLock(const HashVisitLock &) = delete;
    HashVisitLock &operator=(const HashVisitLock &) = delete;

private:
    HashState *state_;
};

// How many times tables have moved to a larger slot table since the program started.
unsigned long hashtab_growths();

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
