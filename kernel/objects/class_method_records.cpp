// Method records: one record per method a class entered, an open-addressed index by selector
// (kernel/objects/class_method_index.h), and the method objects made from them on request, which go into the class's table of method
// objects ("methods" among its extra values, which owns them). Writers (entering methods, making
// method objects) hold one lock; method look-up reads the index without it: an index slot's
// selector is written last, the entries it answers never move, and an index that grows is
// replaced whole, the old one kept until the class is freed, so a reader sees either the old state or the whole new
// entry. Until the class is shared (filed under its name, or an object of it made) no reader can
// exist, and the index and method list it grows out of are freed at once.
#include "class_method_records.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "rux_hashtab.h"
#include "rux_object.h"
#include "rux_oldclass.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "class_internal.h"
#include "class_method_index.h"

namespace rux {

namespace {

struct Record {
    t_messlist entry;
    int32_t sticky = -1;  // the sticky attributes in force when entered (a snapshot), or -1
    t_object *object = nullptr;
    std::vector<t_object *> *attrs = nullptr;  // attributes given before the object was made
};

// Frees the attributes a record holds for a method object never made.
void drop_attrs(Record *rec) {
    if (!rec->attrs) return;
    for (t_object *attr : *rec->attrs) freeobject(attr);
    delete rec->attrs;
    rec->attrs = nullptr;
}

// Records in blocks that double in size (4, 8, 16, ...): a record never moves once entered, and
// a class of a few methods takes a block of a few records (a deque took 576 bytes at once).
class RecordBlocks {
public:
    Record *add() {
        if (used_ == capacity_) {
            capacity_ = capacity_ ? 2 * capacity_ : 4;
            blocks_.emplace_back(new Record[capacity_]);
            used_ = 0;
        }
        return &blocks_.back()[used_++];
    }

    // The record of a selector (writers only, under the lock: the index answers readers).
    Record *find(const t_symbol *s) {
        Record *found = nullptr;
        each([&](Record *rec) {
            if (rec->entry.sym == s) found = rec;
        });
        return found;
    }

    template <class F>
    void each(F f) {
        for (size_t b = 0; b < blocks_.size(); ++b) {
            const size_t n = b + 1 == blocks_.size() ? used_ : size_t{4} << b;
            for (size_t i = 0; i < n; ++i) f(&blocks_[b][i]);
        }
    }

private:
    std::vector<std::unique_ptr<Record[]>> blocks_;
    size_t used_ = 0;
    size_t capacity_ = 0;
};

struct Records {
    // The index a class starts with: one free slot. Replaced by a grown one with the first method;
    // it lives as long as the records, so it is never retired.
    MethodIndex empty{0, 0, this, {{nullptr, nullptr}}};
    MethodIndex *index = &empty;  // the one the class points at
    RecordBlocks records;  // never moved once entered
    std::vector<std::vector<t_object *>> snapshots;  // copies of the sticky attributes
    unsigned sticky_generation = 0;
    unsigned snapshot_generation = 0;
    std::vector<MethodIndex *> retired_indexes;
    // The class's table of method objects once found or made (its extra value "methods"),
    // forgotten when that value is stored anew.
    t_hashtab *table = nullptr;
    std::atomic<bool> shared{false};  // see method_records_share
    long kept_lists = 0;               // method lists grown out of while shared (kept for good)
};

std::recursive_mutex g_lock;
std::atomic<long> g_objects_made{0};

Records *records_of(const t_class *c) {
    const MethodIndex *ix = method_index_of(c);
    return ix ? static_cast<Records *>(ix->records) : nullptr;
}

// The records of a class, made when missing. Only class_new knows that nothing else holds the
// class yet; records made later count as shared from the start.
Records *records_make(t_class *c, bool fresh_class = false) {
    if (Records *r = records_of(c)) return r;
    auto *r = new Records;
    if (!fresh_class) r->shared.store(true, std::memory_order_relaxed);
    __atomic_store_n(&c->methodrecords, static_cast<void *>(r->index), __ATOMIC_RELEASE);
    return r;
}

MethodIndex *index_new(uint32_t bits, Records *r) {
    const size_t n = size_t{1} << bits;
    auto *ix = static_cast<MethodIndex *>(std::calloc(1, sizeof(MethodIndex) + (n - 1) * sizeof(MethodIndexSlot)));
    if (ix) {
        ix->bits = bits;
        ix->records = r;
    }
    return ix;
}

MethodIndexSlot *index_slot(MethodIndex *ix, const t_symbol *s) {
    return const_cast<MethodIndexSlot *>(method_index_probe(ix, s));
}

void slot_fill(MethodIndexSlot *slot, t_symbol *s, t_messlist *entry) {
    slot->entry = entry;
    __atomic_store_n(&slot->sym, s, __ATOMIC_RELEASE);
}

// Enters a new selector, growing the index (kept at most three quarters full) by a whole new one
// that the class then points at.
void index_insert(t_class *c, Records *r, t_symbol *s, t_messlist *entry) {
    MethodIndex *ix = r->index;
    if (4 * (ix->count + 1) > 3 * (1u << ix->bits)) {
        MethodIndex *grown = index_new(ix->bits < 4 ? 4 : ix->bits + 1, r);
        if (!grown) return;
        for (uint32_t i = 0; i < (1u << ix->bits); ++i)
            if (MethodIndexSlot &old = ix->slots[i]; old.sym) slot_fill(index_slot(grown, old.sym), old.sym, old.entry);
        grown->count = ix->count;
        r->index = grown;
        __atomic_store_n(&c->methodrecords, static_cast<void *>(grown), __ATOMIC_SEQ_CST);
        // A reader may still probe the old index once the class is shared; before, no one can.
        if (ix != &r->empty) {
            if (r->shared.load(std::memory_order_seq_cst)) r->retired_indexes.push_back(ix);
            else std::free(ix);
        }
        ix = grown;
    }
    slot_fill(index_slot(ix, s), s, entry);
    ++ix->count;
}

// The slot of a selector the class entered, or null.
MethodIndexSlot *index_find(Records *r, const t_symbol *s) {
    if (!s) return nullptr;
    MethodIndexSlot *slot = index_slot(r->index, s);
    return slot->sym ? slot : nullptr;
}

void *clone_into(t_hashtab_entry *e, std::vector<t_object *> *out) {
    if (!e->value) return nullptr;
    if (auto *copy = static_cast<t_object *>(object_method(e->value, gensym("object_clone")))) out->push_back(copy);
    return nullptr;
}

t_symbol *sym_sticky() {
    static t_symbol *const s = gensym("sticky_method");
    return s;
}

// The snapshot of the sticky method attributes in force, or -1 when there are none.
int32_t sticky_snapshot(t_class *c, Records *r) {
    // The table of sticky method attributes changes only through class_sticky and
    // class_sticky_clear, or by being stored anew, and each of them moves the generation: a class
    // that never had one has none, and one whose table was copied at this generation has that copy.
    if (r->sticky_generation == 0) return -1;
    if (!r->snapshots.empty() && r->snapshot_generation == r->sticky_generation)
        return static_cast<int32_t>(r->snapshots.size() - 1);
    auto *sticky = static_cast<t_hashtab *>(class_extra_lookup(c, sym_sticky()));
    if (!sticky || hashtab_getsize(sticky) <= 0) return -1;
    if (r->snapshots.empty() || r->snapshot_generation != r->sticky_generation) {
        std::vector<t_object *> copies;
        hashtab_funall(sticky, reinterpret_cast<t_method>(clone_into), &copies);
        r->snapshots.push_back(std::move(copies));
        r->snapshot_generation = r->sticky_generation;
    }
    return static_cast<int32_t>(r->snapshots.size() - 1);
}

t_symbol *sym_methods() {
    static t_symbol *const s = gensym("methods");
    return s;
}

// The class's table of method objects, made with its first method. The lock is held.
t_hashtab *methods_table(t_class *c, Records *r) {
    if (r->table) return r->table;
    auto *table = static_cast<t_hashtab *>(class_extra_lookup(c, sym_methods()));
    if (!table) {
        // Only the method objects asked for go in: a few slots do.
        table = hashtab_new(3);
        if (table && class_extra_store(c, sym_methods(), reinterpret_cast<t_object *>(table)) != RUX_ERR_NONE) {
            freeobject(table);
            table = nullptr;
        }
    }
    r->table = table;
    return table;
}

}  // namespace

void method_records_add(t_class *c, const t_messlist &entry) {
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    Records *r = records_make(c);
    t_hashtab *table = methods_table(c, r);
    MethodIndexSlot *known = index_find(r, entry.sym);
    if (!(c->flags & CLASS_FLAG_REGISTERED_ONLY))
        if (t_messlist *old = class_messlist_add(c, entry, known != nullptr)) {
            if (r->shared.load(std::memory_order_seq_cst)) ++r->kept_lists;
            else sysmem_freeptr(old);
        }
    const int32_t sticky = sticky_snapshot(c, r);
    if (known) {
        // Entered again: the record takes the new entry, and the method object made from the
        // old one goes, as a new one would replace it in the table.
        Record *rec = r->records.find(entry.sym);
        rec->entry = entry;
        rec->sticky = sticky;
        drop_attrs(rec);  // they went with the old method object
        __atomic_store_n(&known->entry, &rec->entry, __ATOMIC_RELEASE);
        if (rec->object) {
            rec->object = nullptr;
            if (table) hashtab_delete(table, entry.sym);
        }
        return;
    }
    Record *rec = r->records.add();
    rec->entry = entry;
    rec->sticky = sticky;
    index_insert(c, r, entry.sym, &rec->entry);
}

t_object *method_records_object(t_class *c, t_symbol *s) {
    if (!c || !s || !records_of(c)) return nullptr;
    method_object_class();  // made outside the lock: making it enters methods of its own
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    Records *r = records_of(c);
    MethodIndexSlot *slot = r ? index_find(r, s) : nullptr;
    if (!slot) return nullptr;
    Record *rec = r->records.find(s);
    if (rec->object) return rec->object;
    t_hashtab *table = methods_table(c, r);
    t_object *mo = table ? method_object_from(rec->entry) : nullptr;
    if (!mo) return nullptr;
    if (rec->sticky >= 0)
        for (t_object *attr : r->snapshots[static_cast<size_t>(rec->sticky)])
            if (auto *copy = static_cast<t_object *>(object_method(attr, gensym("object_clone")))) object_addattr(mo, copy);
    if (rec->attrs) {
        for (t_object *attr : *rec->attrs)
            if (object_addattr(mo, attr) != RUX_ERR_NONE) freeobject(attr);
        delete rec->attrs;
        rec->attrs = nullptr;
    }
    hashtab_store(table, s, mo);
    rec->object = mo;
    // From now on look-up answers the method object's entry, as it did when every method had one.
    __atomic_store_n(&slot->entry, method_object_entry(mo), __ATOMIC_RELEASE);
    g_objects_made.fetch_add(1, std::memory_order_relaxed);
    return mo;
}

bool method_records_addattr(t_class *c, t_symbol *s, t_object *attr) {
    if (!c || !s || !attr || !records_of(c)) return false;
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    Records *r = records_of(c);
    if (!index_find(r, s)) return false;
    Record *rec = r->records.find(s);
    if (rec->object) return object_addattr(rec->object, attr) == RUX_ERR_NONE;
    if (!rec->attrs) rec->attrs = new std::vector<t_object *>;
    rec->attrs->push_back(attr);
    return true;
}

void method_records_begin(t_class *c) {
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    records_make(c, true);
}

void method_records_share(t_class *c) {
    Records *r = c ? records_of(c) : nullptr;
    if (r && !r->shared.load(std::memory_order_relaxed)) r->shared.store(true, std::memory_order_seq_cst);
}

void method_records_stickychanged(t_class *c) {
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    ++records_make(c)->sticky_generation;
}

void method_records_extrachanged(t_class *c, t_symbol *s) {
    if (s == sym_methods()) {
        std::lock_guard<std::recursive_mutex> guard(g_lock);
        if (Records *r = records_of(c)) r->table = nullptr;
    } else if (s == sym_sticky()) {
        method_records_stickychanged(c);
    }
}

void method_records_free(t_class *c) {
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    Records *r = records_of(c);
    if (!r) return;
    c->methodrecords = nullptr;
    // The method objects belong to the class's table; the copies of sticky attributes are ours.
    for (auto &copies : r->snapshots)
        for (t_object *o : copies) freeobject(o);
    r->records.each(drop_attrs);
    for (MethodIndex *ix : r->retired_indexes) std::free(ix);
    if (r->index != &r->empty) std::free(r->index);
    delete r;
}

long method_records_kept_blocks(t_class *c) {
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    const Records *r = c ? records_of(c) : nullptr;
    return r ? r->kept_lists + static_cast<long>(r->retired_indexes.size()) : 0;
}

long method_records_objects_made() { return g_objects_made.load(std::memory_order_relaxed); }

}  // namespace rux
