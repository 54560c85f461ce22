// Hash tables: an odd number of slots, each a linked list of entries made on the first store
// into the slot, keyed by pointer-sized values compared by value. Each slot list carries its
// own lock, so finding, storing and removing a key are atomic within its slot; the table itself
// has no lock on these paths. A table whose entries outnumber its slots by more than two to one
// moves them into a slot table four times as large (see HashSlots).
#include "hashtab.h"

#include <atomic>
#include <climits>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <vector>

#include "rux_notify.h"
#include "rux_oldclass.h"
#include "rux_sysmem.h"
#include "kernel/objects/critical.h"
#include "linklist.h"
#include "kernel/messages/walk_guard.h"

namespace rux {

struct HashState {
    HashState() { slotlock.embedded = true; }
    std::atomic<long> entries{0};
    std::shared_mutex visits;  // visits share it; a growth takes it whole, or leaves the table be
    std::mutex growth;         // one growth at a time, and none while the slots are emptied
    // The lock of every slot list of a small slot table: a key's finding, storing and removing
    // stay atomic, and a table of a few keys makes no lock for each slot it uses.
    t_critical_section slotlock;
};

HashVisitLock::HashVisitLock(t_hashtab *x) : state_(x ? x->state : nullptr) {
    if (state_) state_->visits.lock_shared();
}

HashVisitLock::~HashVisitLock() {
    if (state_) state_->visits.unlock_shared();
}

namespace {

std::atomic<unsigned long> g_growths{0};

// Entries per slot above which a table grows, and the factor it grows by (the count stays odd).
constexpr long kLoad = 2;
constexpr long kGrowth = 4;
constexpr long kMostSlots = 1L << 24;
// Slot tables up to this many slots lock all their lists with the table's one region; larger
// ones (grown, or made large for many threads) give each list its own.
constexpr long kSharedLockSlots = 64;

HashSlots *slots_new(long count) {
    auto *t = reinterpret_cast<HashSlots *>(
        sysmem_newptrclear(static_cast<long>(sizeof(HashSlots) + sizeof(t_linklist *) * static_cast<size_t>(count))));
    if (!t) return nullptr;
    t->count = static_cast<int32_t>(count);
    t->lists = reinterpret_cast<t_linklist **>(t + 1);
    return t;
}

// Frees a slot table whose entries have moved on: its lists are empty or hold nodes of entries
// that belong to the table that replaced it.
void slots_release(void *block) {
    // A retired small table's lists borrowed the lock of a table that may be gone by now: no
    // reader can reach them any more, and they go with a region that lives as long as the program.
    static t_critical_section *const retired = [] {
        auto *r = new t_critical_section;
        r->embedded = true;
        return r;
    }();
    auto *t = static_cast<HashSlots *>(block);
    for (long i = 0; i < t->count; ++i)
        if (t_linklist *l = t->lists[i]) {
            if (t->count <= kSharedLockSlots) l->lock = retired;
            linklist_chuck(l);
        }
    sysmem_freeptr(t);
}

void publish(t_hashtab *x, HashSlots *t) {
    x->slots = t->lists;
    x->slotcount = t->count;
    __atomic_store_n(&x->table, t, __ATOMIC_RELEASE);
}

std::atomic<t_hashtab_notifyfn> g_notifyfn{object_notify};

bool silent(int32_t flags) { return (flags & ITEM_FLAG_SILENT) != 0; }

void notify(t_hashtab *x, int32_t flags, t_symbol *message, void *data) {
    if (!silent(hashtab_flags_of(x) | flags)) g_notifyfn.load(std::memory_order_acquire)(x, message, data);
}

// The slot list of a key, made when missing. Two threads may make it at once: the first to
// publish it wins and the other's list is dropped.
t_linklist *slot_for_store(t_hashtab *x, HashSlots *t, long index) {
    if (t_linklist *slot = hashtab_slot(t, index)) return slot;
    t_linklist *made = linklist_new_locked(t->count <= kSharedLockSlots ? &x->state->slotlock : nullptr);
    if (!made) return nullptr;
    if (__atomic_load_n(&x->readonly, __ATOMIC_RELAXED)) linklist_readonly(made, 1);
    t_linklist *expected = nullptr;
    if (!__atomic_compare_exchange_n(&t->lists[index], &expected, made, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
        linklist_chuck(made);
        return expected;
    }
    return made;
}

// Moves every entry into a slot table kGrowth times as large. Readers and writers of single
// keys go on meanwhile: each takes a slot list's lock and then checks that the table has not
// moved on, and the move holds the locks of all the old lists (every slot is given one first, so
// that no store slips a new list in behind it). A visit in progress, here or on another thread,
// makes the growth wait for a later store.
void grow(t_hashtab *x, HashSlots *old) {
    HashState *st = x->state;
    std::unique_lock<std::shared_mutex> visits(st->visits, std::try_to_lock);
    if (!visits) return;
    std::lock_guard<std::mutex> growth(st->growth);
    if (hashtab_table(x) != old || old->count >= kMostSlots) return;
    const long count = old->count * kGrowth + 1;
    HashSlots *t = slots_new(count);
    if (!t) return;
    std::vector<t_linklist *> lists(static_cast<size_t>(old->count));
    for (long i = 0; i < old->count; ++i) {
        lists[static_cast<size_t>(i)] = slot_for_store(x, old, i);
        if (!lists[static_cast<size_t>(i)]) {  // out of memory: stay as we are
            slots_release(t);
            return;
        }
    }
    for (t_linklist *l : lists)
        if (!linklist_lockfree(l)) critical_enter(l->lock);
    bool whole = true;
    for (t_linklist *l : lists) {
        for (t_linklist_node *n = l->head; n && whole; n = n->next) {
            t_linklist *into = slot_for_store(x, t, hashtab_slot_index(t, static_cast<t_hashtab_entry *>(n->item)->key));
            if (!into || linklist_append(into, n->item) < 0) whole = false;
            else into->tail->flags = n->flags;  // a key marked as a reference keeps its mark
        }
    }
    if (whole) {
        publish(x, t);
        // The old lists let go of the entries: a reader that locks one from now on starts again.
        for (t_linklist *l : lists)
            while (t_linklist_node *n = l->head) {
                unlink_node(l, n);
                node_free(n);
            }
        g_growths.fetch_add(1, std::memory_order_relaxed);
    } else {
        // Out of memory half way: the new table goes, its nodes with it, the entries stay put.
        for (long i = 0; i < t->count; ++i)
            if (t->lists[i]) linklist_chuck(t->lists[i]);
        sysmem_freeptr(t);
    }
    for (t_linklist *l : lists)
        if (!linklist_lockfree(l)) critical_exit(l->lock);
    if (whole) {
        critical_enter(nullptr);
        walk_retire_block(old, slots_release);
        critical_exit(nullptr);
    }
}

void counted(t_hashtab *x, HashSlots *t, long change) {
    const long n = x->state->entries.fetch_add(change, std::memory_order_relaxed) + change;
    if (change > 0 && n > kLoad * t->count) grow(x, t);
}

// The slot list of a key in the current slot table, locked, with the table held (null when the
// slot has no list). A lock-free table is read as it is: whoever makes a table lock-free
// promises that nothing stores into it while it is read, and only a store moves the entries.
class KeySlot {
public:
    KeySlot(t_hashtab *x, const void *key) {
        if (!x || !x->slots) return;
        if (__atomic_load_n(&x->readonly, __ATOMIC_RELAXED)) {
            HashSlots *t = hashtab_table(x);
            slot = hashtab_slot(t, hashtab_slot_index(t, key));
            return;
        }
        reading_.emplace();
        for (;;) {
            HashSlots *t = hashtab_table(x);
            slot = hashtab_slot(t, hashtab_slot_index(t, key));
            if (!slot) return;
            lock_.emplace(slot);
            if (hashtab_table(x) == t) return;
            lock_.reset();
        }
    }
    t_linklist *slot = nullptr;

private:
    std::optional<WalkReadGuard> reading_;
    std::optional<ListLock> lock_;
};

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
    WalkReadGuard reading;
    t_object *old = nullptr;
    int32_t old_flags = 0;
    int32_t entry_flags = 0;
    bool replaced = false;
    HashSlots *t = nullptr;
    for (;;) {
        t = hashtab_table(x);
        t_linklist *slot = slot_for_store(x, t, hashtab_slot_index(t, key));
        if (!slot) return RUX_ERR_NONE;  // nothing could be stored
        ListLock lock(slot);
        if (hashtab_table(x) != t) continue;  // the entries have moved on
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
        break;
    }
    if (!replaced) counted(x, t, 1);
    // The table never keeps a freed value: storing the value it already holds frees nothing.
    if (replaced && how == Replace::FreeOld && old != val) free_replaced(hashtab_flags_of(x), old_flags, old);
    notify(x, entry_flags, sym_hashtab_entry_new(), key);
    return RUX_ERR_NONE;
}

t_rux_err remove_key(t_hashtab *x, t_symbol *key, bool keep_value) {
    if (!x || !x->slots) return RUX_ERR_GENERIC;
    WalkReadGuard reading;
    t_hashtab_entry *e = nullptr;
    int32_t all = 0;
    bool visited = false;
    for (;;) {
        HashSlots *t = hashtab_table(x);
        t_linklist *slot = hashtab_slot(t, hashtab_slot_index(t, key));
        if (!slot) return RUX_ERR_GENERIC;
        ListLock lock(slot);
        if (hashtab_table(x) != t) continue;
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
        break;
    }
    x->state->entries.fetch_sub(1, std::memory_order_relaxed);
    if (!visited) freeobject(e);
    notify(x, all, sym_hashtab_entry_free(), key);
    return RUX_ERR_NONE;
}

// Frees every slot list with its entries and leaves the slot array empty.
void free_slots(t_hashtab *x) {
    std::lock_guard<std::mutex> growth(x->state->growth);
    HashSlots *t = hashtab_table(x);
    for (long i = 0; i < t->count; ++i) {
        t_linklist *slot = __atomic_exchange_n(&t->lists[i], nullptr, __ATOMIC_ACQ_REL);
        if (slot) hashtab_slot_free(slot);
    }
    x->state->entries.store(0, std::memory_order_relaxed);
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

unsigned long hashtab_growths() { return g_growths.load(std::memory_order_relaxed); }

void *hashtab_free(t_hashtab *x) {
    if (!x->slots) {  // a table whose slot array could not be made
        delete x->state;
        x->state = nullptr;
        return nullptr;
    }
    free_slots(x);
    sysmem_freeptr(x->table);
    x->table = nullptr;
    x->slots = nullptr;
    delete x->state;
    x->state = nullptr;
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
    x->table = nullptr;
    x->state = new HashState;
    HashSlots *t = slots_new(slotcount);
    if (!t) {
        freeobject(x);
        return nullptr;
    }
    publish(x, t);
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
    KeySlot at(x, key);
    if (!at.slot) return RUX_ERR_GENERIC;
    t_linklist_node *n = node_bykey(at.slot, key);
    if (!n) return RUX_ERR_GENERIC;
    *val = entry_of(n)->value;
    return RUX_ERR_NONE;
}

RUX_API t_rux_err hashtab_lookupflags(t_hashtab *x, t_symbol *key, t_object **val, long *flags) {
    if (!val || !flags) return RUX_ERR_GENERIC;
    *val = nullptr;
    *flags = 0;
    KeySlot at(x, key);
    if (!at.slot) return RUX_ERR_GENERIC;
    t_linklist_node *n = node_bykey(at.slot, key);
    if (!n) return RUX_ERR_GENERIC;
    *val = entry_of(n)->value;
    *flags = entry_of(n)->flags;
    return RUX_ERR_NONE;
}

RUX_API t_rux_err hashtab_lookupentry(t_hashtab *x, t_symbol *key, t_hashtab_entry **entry) {
    if (!entry) return RUX_ERR_GENERIC;
    *entry = nullptr;
    KeySlot at(x, key);
    if (!at.slot) return RUX_ERR_GENERIC;
    t_linklist_node *n = node_bykey(at.slot, key);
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
        HashVisitLock still(x);
        WalkReadGuard reading;
        HashSlots *t = hashtab_table(x);
        for (long i = 0; i < t->count; ++i) {
            t_linklist *slot = hashtab_slot(t, i);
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
    HashVisitLock still(x);
    WalkReadGuard reading;
    HashSlots *t = hashtab_table(x);
    for (long i = 0; i < t->count; ++i)
        if (t_linklist *slot = hashtab_slot(t, i)) size += linklist_getsize(slot);
    return size;
}

RUX_API void hashtab_readonly(t_hashtab *x, long readonly) {
    if (!x) return;
    __atomic_store_n(&x->readonly, readonly ? 1 : 0, __ATOMIC_RELAXED);
    if (!x->slots) return;
    std::lock_guard<std::mutex> growth(x->state->growth);
    HashSlots *t = hashtab_table(x);
    for (long i = 0; i < t->count; ++i)
        if (t_linklist *slot = hashtab_slot(t, i)) linklist_readonly(slot, readonly);
}

RUX_API void hashtab_flags(t_hashtab *x, long flags) {
    if (x) __atomic_store_n(&x->flags, static_cast<int32_t>(flags), __ATOMIC_RELAXED);
}

RUX_API long hashtab_getflags(t_hashtab *x) { return x ? hashtab_flags_of(x) : 0; }

RUX_API t_rux_err hashtab_keyflags(t_hashtab *x, t_symbol *key, long flags) {
    KeySlot at(x, key);
    if (!at.slot) return RUX_ERR_GENERIC;
    t_linklist_node *n = node_bykey(at.slot, key);
    if (!n) return RUX_ERR_GENERIC;
    entry_of(n)->flags = flags;
    if (flags & (ITEM_FLAG_REFERENCE | ITEM_FLAG_DATA)) n->flags = static_cast<int32_t>(flags);
    return RUX_ERR_NONE;
}

RUX_API long hashtab_getkeyflags(t_hashtab *x, t_symbol *key) {
    KeySlot at(x, key);
    if (!at.slot) return 0;
    t_linklist_node *n = node_bykey(at.slot, key);
    return n ? entry_of(n)->flags : 0;
}

}  // extern "C"
