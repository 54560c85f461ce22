// Hash tables: an odd number of slots, each a linked list of entries made on the first store
// into the slot, keyed by pointer-sized values compared by value. Each slot list carries its
// own lock, so finding, storing and removing a key are atomic within its slot; the table itself
// has no lock.
#include "kernel/hashtab.h"

#include <atomic>
#include <climits>

#include "rux_notify.h"
#include "rux_oldclass.h"
#include "rux_sysmem.h"
#include "kernel/linklist.h"

namespace rux {

namespace {

std::atomic<t_hashtab_notifyfn> g_notifyfn{object_notify};

bool silent(int32_t flags) { return (flags & ITEM_FLAG_SILENT) != 0; }

void notify(t_hashtab *x, int32_t flags, t_symbol *message, void *data) {
    if (!silent(hashtab_flags_of(x) | flags)) g_notifyfn.load(std::memory_order_acquire)(x, message, data);
}

// The slot list of a key, made when missing. Two threads may make it at once: the first to
// publish it wins and the other's list is dropped.
t_linklist *slot_for_store(t_hashtab *x, long index) {
    if (t_linklist *slot = hashtab_slot(x, index)) return slot;
    t_linklist *made = linklist_new();
    if (!made) return nullptr;
    if (__atomic_load_n(&x->readonly, __ATOMIC_RELAXED)) linklist_readonly(made, 1);
    t_linklist *expected = nullptr;
    if (!__atomic_compare_exchange_n(&x->slots[index], &expected, made, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
        linklist_chuck(made);
        return expected;
    }
    return made;
}

t_linklist *slot_of_key(t_hashtab *x, const void *key) {
    if (!x || !x->slots) return nullptr;
    return hashtab_slot(x, hashtab_slot_index(x, key));
}

inline t_hashtab_entry *entry_of(t_linklist_node *n) { return static_cast<t_hashtab_entry *>(n->item); }

// The value that a store replaces is freed unless the table or the entry marks it as a
// reference or plain data.
void free_replaced(int32_t table_flags, int32_t entry_flags, t_object *value) {
    if (!value) return;
    int32_t all = table_flags | entry_flags;
    if (all & (ITEM_FLAG_REFERENCE | ITEM_FLAG_DATA)) return;
    if (all & ITEM_FLAG_MEMORY) sysmem_freeptr(value);
    else if (hashtab_value_is_object(value)) freeobject(value);
}

enum class Replace { FreeOld, KeepOld };

t_rux_err store(t_hashtab *x, t_symbol *key, t_object *val, long flags, Replace how) {
    if (!x || !x->slots) return RUX_ERR_GENERIC;
    t_linklist *slot = slot_for_store(x, hashtab_slot_index(x, key));
    if (!slot) return RUX_ERR_NONE;  // nothing could be stored
    t_object *old = nullptr;
    int32_t old_flags = 0;
    int32_t entry_flags = 0;
    bool replaced = false;
    {
        ListLock lock(slot);
        if (t_linklist_node *n = node_bykey(slot, key)) {
            t_hashtab_entry *e = entry_of(n);
            old = e->value;
            old_flags = static_cast<int32_t>(e->flags);
            e->value = val;
            if (how == Replace::FreeOld) e->flags = flags;
            entry_flags = static_cast<int32_t>(e->flags);
            replaced = true;
        } else {
            t_hashtab_entry *e = hashtab_entry_create(key, val);
            if (!e) return RUX_ERR_GENERIC;
            e->flags = (how == Replace::FreeOld) ? flags : 0;
            e->owner = x;
            entry_flags = static_cast<int32_t>(e->flags);
            if (linklist_append(slot, e) < 0) {
                e->value = nullptr;
                freeobject(e);
                return RUX_ERR_GENERIC;
            }
        }
    }
    // The table never keeps a freed value: storing the value it already holds frees nothing.
    if (replaced && how == Replace::FreeOld && old != val) free_replaced(hashtab_flags_of(x), old_flags, old);
    notify(x, entry_flags, sym_hashtab_entry_new(), key);
    return RUX_ERR_NONE;
}

t_rux_err remove_key(t_hashtab *x, t_symbol *key, bool keep_value) {
    t_linklist *slot = slot_of_key(x, key);
    if (!slot) return RUX_ERR_GENERIC;
    t_hashtab_entry *e = nullptr;
    int32_t all = 0;
    bool visited = false;
    {
        ListLock lock(slot);
        t_linklist_node *n = node_bykey(slot, key);
        if (!n) return RUX_ERR_GENERIC;
        e = entry_of(n);
        all = hashtab_flags_of(x) | static_cast<int32_t>(e->flags);
        if (keep_value || (all & (ITEM_FLAG_REFERENCE | ITEM_FLAG_DATA))) e->value = nullptr;
        unlink_node(slot, n);
        node_free(n);
        // The entry goes whatever the flags of its node say (its free method applies the value
        // rules); a visit whose callback holds it frees it once the callback returns.
        visited = defer_free_to_visit(slot, e, 0, 0);
    }
    if (!visited) freeobject(e);
    notify(x, all, sym_hashtab_entry_free(), key);
    return RUX_ERR_NONE;
}

// Frees every slot list with its entries and leaves the slot array empty.
void free_slots(t_hashtab *x) {
    for (long i = 0; i < x->slotcount; ++i) {
        t_linklist *slot = __atomic_exchange_n(&x->slots[i], nullptr, __ATOMIC_ACQ_REL);
        if (slot) hashtab_slot_free(slot);
    }
}

}  // namespace

t_hashtab_notifyfn hashtab_set_notifyfn(t_hashtab_notifyfn fn) {
    return g_notifyfn.exchange(fn ? fn : object_notify, std::memory_order_acq_rel);
}

void hashtab_slot_free(t_linklist *slot) {
    {
        // Entries always go with their list, also those whose keys were marked as references:
        // the marks protect the values, which the entries' free method respects.
        ListLock lock(slot);
        for (t_linklist_node *n = slot->head; n; n = n->next) n->flags = 0;
        slot->flags = 0;
    }
    freeobject(slot);
}

void *hashtab_free(t_hashtab *x) {
    if (!x->slots) return nullptr;  // a table whose slot array could not be made
    free_slots(x);
    sysmem_freeptr(x->slots);
    x->slots = nullptr;
    notify(x, 0, sym_hashtab_free(), nullptr);
    return nullptr;
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API t_hashtab *hashtab_new(long slotcount) {
    t_class *c = hashtab_class();
    if (!c) return nullptr;
    if (slotcount <= 0) slotcount = HASHTAB_DEFAULT_SLOTS;
    if (slotcount > INT32_MAX) return nullptr;
    if (!(slotcount & 1)) ++slotcount;
    auto *x = static_cast<t_hashtab *>(object_alloc(c));
    if (!x) return nullptr;
    x->slotcount = static_cast<int32_t>(slotcount);
    x->slots = nullptr;
    x->readonly = 0;
    x->flags = 0;
    x->obexrecord = nullptr;
    x->slots = reinterpret_cast<t_linklist **>(sysmem_newptrclear(sizeof(t_linklist *) * static_cast<size_t>(slotcount)));
    if (!x->slots) {
        freeobject(x);
        return nullptr;
    }
    return x;
}

RUX_API t_rux_err hashtab_store(t_hashtab *x, t_symbol *key, t_object *val) {
    return store(x, key, val, 0, Replace::FreeOld);
}

RUX_API t_rux_err hashtab_storeflags(t_hashtab *x, t_symbol *key, t_object *val, long flags) {
    return store(x, key, val, flags, Replace::FreeOld);
}

RUX_API t_rux_err hashtab_store_safe(t_hashtab *x, t_symbol *key, t_object *val) {
    return store(x, key, val, 0, Replace::KeepOld);
}

RUX_API t_rux_err hashtab_lookup(t_hashtab *x, t_symbol *key, t_object **val) {
    if (!val) return RUX_ERR_GENERIC;
    *val = nullptr;
    t_linklist *slot = slot_of_key(x, key);
    if (!slot) return RUX_ERR_GENERIC;
    ListLock lock(slot);
    t_linklist_node *n = node_bykey(slot, key);
    if (!n) return RUX_ERR_GENERIC;
    *val = entry_of(n)->value;
    return RUX_ERR_NONE;
}

RUX_API t_rux_err hashtab_lookupflags(t_hashtab *x, t_symbol *key, t_object **val, long *flags) {
    if (!val || !flags) return RUX_ERR_GENERIC;
    *val = nullptr;
    *flags = 0;
    t_linklist *slot = slot_of_key(x, key);
    if (!slot) return RUX_ERR_GENERIC;
    ListLock lock(slot);
    t_linklist_node *n = node_bykey(slot, key);
    if (!n) return RUX_ERR_GENERIC;
    *val = entry_of(n)->value;
    *flags = entry_of(n)->flags;
    return RUX_ERR_NONE;
}

RUX_API t_rux_err hashtab_lookupentry(t_hashtab *x, t_symbol *key, t_hashtab_entry **entry) {
    if (!entry) return RUX_ERR_GENERIC;
    *entry = nullptr;
    t_linklist *slot = slot_of_key(x, key);
    if (!slot) return RUX_ERR_GENERIC;
    ListLock lock(slot);
    t_linklist_node *n = node_bykey(slot, key);
    if (!n) return RUX_ERR_GENERIC;
    *entry = entry_of(n);
    return RUX_ERR_NONE;
}

RUX_API t_rux_err hashtab_delete(t_hashtab *x, t_symbol *key) { return remove_key(x, key, false); }

RUX_API t_rux_err hashtab_chuckkey(t_hashtab *x, t_symbol *key) { return remove_key(x, key, true); }

RUX_API t_rux_err hashtab_clear(t_hashtab *x) {
    if (!x || !x->slots) return RUX_ERR_GENERIC;
    free_slots(x);
    notify(x, 0, sym_hashtab_free(), nullptr);
    return RUX_ERR_GENERIC;
}

RUX_API t_rux_err hashtab_chuck(t_hashtab *x) {
    if (!x) return RUX_ERR_GENERIC;
    if (x->slots) {
        for (long i = 0; i < x->slotcount; ++i) {
            t_linklist *slot = hashtab_slot(x, i);
            if (!slot) continue;
            ListLock lock(slot);
            for (t_linklist_node *n = slot->head; n; n = n->next) entry_of(n)->value = nullptr;
        }
    }
    notify(x, 0, sym_hashtab_free(), nullptr);
    freeobject(x);
    return RUX_ERR_GENERIC;
}

RUX_API long hashtab_getsize(t_hashtab *x) {
    if (!x || !x->slots) return 0;
    long size = 0;
    for (long i = 0; i < x->slotcount; ++i)
        if (t_linklist *slot = hashtab_slot(x, i)) size += linklist_getsize(slot);
    return size;
}

RUX_API void hashtab_readonly(t_hashtab *x, long readonly) {
    if (!x) return;
    __atomic_store_n(&x->readonly, readonly ? 1 : 0, __ATOMIC_RELAXED);
    if (!x->slots) return;
    for (long i = 0; i < x->slotcount; ++i)
        if (t_linklist *slot = hashtab_slot(x, i)) linklist_readonly(slot, readonly);
}

RUX_API void hashtab_flags(t_hashtab *x, long flags) {
    if (x) __atomic_store_n(&x->flags, static_cast<int32_t>(flags), __ATOMIC_RELAXED);
}

RUX_API long hashtab_getflags(t_hashtab *x) { return x ? hashtab_flags_of(x) : 0; }

RUX_API t_rux_err hashtab_keyflags(t_hashtab *x, t_symbol *key, long flags) {
    t_linklist *slot = slot_of_key(x, key);
    if (!slot) return RUX_ERR_GENERIC;
    ListLock lock(slot);
    t_linklist_node *n = node_bykey(slot, key);
    if (!n) return RUX_ERR_GENERIC;
    entry_of(n)->flags = flags;
    if (flags & (ITEM_FLAG_REFERENCE | ITEM_FLAG_DATA)) n->flags = static_cast<int32_t>(flags);
    return RUX_ERR_NONE;
}

RUX_API long hashtab_getkeyflags(t_hashtab *x, t_symbol *key) {
    t_linklist *slot = slot_of_key(x, key);
    if (!slot) return 0;
    ListLock lock(slot);
    t_linklist_node *n = node_bykey(slot, key);
    return n ? entry_of(n)->flags : 0;
}

}  // extern "C"
