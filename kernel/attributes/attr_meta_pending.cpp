// Attributes of class attributes kept as records until the attribute's storage is reached.
#include "attr_meta_pending.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_obex.h"
#include "rux_object.h"
#include "rux_oldclass.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "attr.h"
#include "kernel/objects/obex.h"
#include "kernel/objects/object_internal.h"

namespace rux {

namespace {

struct Record {
    t_symbol *name;
    t_symbol *type;
    int32_t flags;   // flags beyond 32 bits are not recorded: their attribute is made at once
    uint16_t first;  // the value: `count` atoms from `first` in the attribute's atoms
    uint16_t count;
};
static_assert(sizeof(Record) == 24, "three words a record");
constexpr uint32_t kMostAtoms = UINT16_MAX;

// Room for the first records and atoms: most attributes have one or two recorded attributes of
// one atom each, and none more than a handful.
constexpr uint32_t kFirstRoom = 2;

// One attribute's records with their values, in one block: the header, `record_room` records,
// then `atom_room` atoms. A block that fills is copied into one twice as large (only ever under
// the lock, as every read of the records is). Registration leaves thousands of these for the
// life of the program, so they come from the small-block pools, with no heap block per vector.
struct Pending {
    uint32_t records;
    uint32_t record_room;
    uint32_t atoms;
    uint32_t atom_room;

    Record *record_at() { return reinterpret_cast<Record *>(this + 1); }
    const Record *record_at() const { return reinterpret_cast<const Record *>(this + 1); }
    t_atom *atom_at() { return reinterpret_cast<t_atom *>(record_at() + record_room); }
    const t_atom *atom_at() const { return reinterpret_cast<const t_atom *>(record_at() + record_room); }
    const Record *begin() const { return record_at(); }
    const Record *end() const { return record_at() + records; }
};
static_assert(sizeof(Pending) % alignof(t_atom) == 0 && sizeof(Record) % alignof(t_atom) == 0, "atoms stay aligned");

// A block with room for at least that many records and atoms, holding the records and atoms of
// `from` (freed) when given; null when memory is short (`from` is then left as it was).
Pending *pending_with_room(Pending *from, uint32_t records, uint32_t atoms) {
    uint32_t record_room = from ? from->record_room : kFirstRoom;
    uint32_t atom_room = from ? from->atom_room : kFirstRoom;
    while (record_room < records) record_room *= 2;
    while (atom_room < atoms) atom_room *= 2;
    if (from && record_room == from->record_room && atom_room == from->atom_room) return from;
    const size_t bytes = sizeof(Pending) + record_room * sizeof(Record) + atom_room * sizeof(t_atom);
    auto *p = reinterpret_cast<Pending *>(sysmem_newptr(static_cast<t_ptr_size>(bytes)));
    if (!p) return nullptr;
    p->records = from ? from->records : 0;
    p->atoms = from ? from->atoms : 0;
    p->record_room = record_room;
    p->atom_room = atom_room;
    if (from) {
        std::memcpy(p->record_at(), from->record_at(), from->records * sizeof(Record));
        std::memcpy(p->atom_at(), from->atom_at(), from->atoms * sizeof(t_atom));
        sysmem_freeptr(from);
    }
    return p;
}

void pending_free(Pending *p) { sysmem_freeptr(p); }

// Marks records being made: a thread that finds it waits on the lock (the thread making them
// reaches the storage again while it stores each one and must go on).
Pending *const kBusy = reinterpret_cast<Pending *>(uintptr_t{1});

std::recursive_mutex &pending_lock() {
    static std::recursive_mutex *lock = new std::recursive_mutex;
    return *lock;
}

std::atomic<unsigned long> g_made{0};

bool is_attr_object(void *x) {
    return x && object_valid(x) && attr_is_attr_class(object_class_of(static_cast<t_object *>(x)));
}

Pending *load(t_attr *a) { return static_cast<Pending *>(__atomic_load_n(&a->pendingmeta, __ATOMIC_ACQUIRE)); }
void put(t_attr *a, Pending *p) { __atomic_store_n(&a->pendingmeta, static_cast<void *>(p), __ATOMIC_RELEASE); }

// The last record of that name (a later store of a name replaces the earlier value).
const Record *find(const Pending *p, t_symbol *name) {
    const Record *found = nullptr;
    for (const Record &r : *p)
        if (r.name == name) found = &r;
    return found;
}

// The attribute object a record stands for, made as registration made it.
t_object *make(const Pending *p, const Record &r) {
    return attribute_new_atoms(r.name->name, r.type, r.flags, static_cast<long>(r.count),
                               r.count ? const_cast<t_atom *>(p->atom_at() + r.first) : nullptr);
}

}  // namespace

bool attr_meta_defer(t_object *owner, t_symbol *name, t_symbol *type, long flags, long ac, const t_atom *av) {
    if (!is_attr_object(owner) || !name || !type || attr_elemtype(type) == ElemType::Unknown) return false;
    auto *a = reinterpret_cast<t_attr *>(owner);
    std::lock_guard<std::recursive_mutex> guard(pending_lock());
    Pending *p = load(a);
    if (p == kBusy) return false;
    if (!p && object_obex_get_unsettled(owner)) return false;
    const uint32_t count = ac > 0 && av ? static_cast<uint32_t>(ac) : 0;
    if (flags != static_cast<int32_t>(flags) || count > kMostAtoms - (p ? p->atoms : 0)) return false;
    Pending *room = pending_with_room(p, (p ? p->records : 0) + 1, (p ? p->atoms : 0) + count);
    if (!room) return false;
    p = room;
    p->record_at()[p->records++] =
        Record{name, type, static_cast<int32_t>(flags), static_cast<uint16_t>(p->atoms), static_cast<uint16_t>(count)};
    if (count) std::memcpy(p->atom_at() + p->atoms, av, count * sizeof(t_atom));
    p->atoms += count;
    put(a, p);
    attr_changed();
    return true;
}

t_rux_err attr_meta_add(t_object *owner, t_symbol *name, t_symbol *type, long flags, long ac, t_atom *av) {
    if (!owner || !name) return RUX_ERR_GENERIC;
    if (attr_meta_defer(owner, name, type ? type : gensym("atom"), flags, ac, av)) return RUX_ERR_NONE;
    t_object *meta = attribute_new_atoms(name->name, type, flags, ac, av);
    if (!meta) return RUX_ERR_GENERIC;
    t_rux_err err = object_addattr(owner, meta);
    if (err != RUX_ERR_NONE) freeobject(meta);
    return err;
}

namespace {

// An attribute object that may hold records (checked without the lock).
t_attr *with_records(void *x) {
    if (!is_attr_object(x)) return nullptr;
    auto *a = static_cast<t_attr *>(x);
    return load(a) ? a : nullptr;
}

// Takes the records out, leaving `left` in their place; null when there are none or they are
// being made. The caller holds the lock.
Pending *take(t_attr *a, Pending *left) {
    Pending *p = load(a);
    if (!p || p == kBusy) return nullptr;
    put(a, left);
    return p;
}

}  // namespace

void attr_meta_settle(void *x) {
    t_attr *a = with_records(x);
    if (!a) return;
    std::lock_guard<std::recursive_mutex> guard(pending_lock());
    Pending *p = take(a, kBusy);
    if (!p) return;
    for (const Record &r : *p) {
        t_object *meta = make(p, r);
        if (meta && object_addattr(x, meta) != RUX_ERR_NONE) freeobject(meta);
    }
    g_made.fetch_add(p->records, std::memory_order_relaxed);
    put(a, nullptr);
    pending_free(p);
}

void attr_meta_drop(void *x) {
    t_attr *a = with_records(x);
    if (!a) return;
    std::lock_guard<std::recursive_mutex> guard(pending_lock());
    pending_free(take(a, nullptr));
}

bool attr_meta_pending(void *x) {
    if (!is_attr_object(x)) return false;
    Pending *p = load(static_cast<t_attr *>(x));
    return p && p != kBusy;
}

bool attr_meta_has(t_object *x, t_symbol *name) {
    if (attr_meta_pending(x)) {
        std::lock_guard<std::recursive_mutex> guard(pending_lock());
        Pending *p = load(reinterpret_cast<t_attr *>(x));
        if (p && p != kBusy) return find(p, name) || class_attr_get(object_class_of(x), name);
    }
    return object_attr_get(x, name) != nullptr;
}

t_rux_err attr_meta_value(t_object *x, t_symbol *name, long *ac, t_atom **av) {
    if (attr_meta_pending(x)) {
        std::unique_lock<std::recursive_mutex> guard(pending_lock());
        Pending *p = load(reinterpret_cast<t_attr *>(x));
        if (p && p != kBusy) {
            const Record *r = find(p, name);
            if (!r) {
                // Not among the records: only the attribute class itself could answer.
                const bool in_class = class_attr_get(object_class_of(x), name) != nullptr;
                guard.unlock();
                return in_class ? object_attr_getvalueof(x, name, ac, av) : static_cast<t_rux_err>(RUX_ERR_GENERIC);
            }
            // A short-lived attribute made from the record reads the value back through the
            // same conversions the made one would (its block is reused by the next one).
            t_object *meta = make(p, *r);
            guard.unlock();
            if (!meta) return RUX_ERR_GENERIC;
            t_method getter = attr_accessor(meta, true);
            t_rux_err err = getter ? static_cast<t_rux_err>(reinterpret_cast<intptr_t>(getter(x, meta, ac, av)))
                                   : static_cast<t_rux_err>(RUX_ERR_GENERIC);
            freeobject(meta);
            return err;
        }
    }
    return object_attr_getvalueof(x, name, ac, av);
}

bool attr_meta_first(t_object *x, t_symbol *name, t_atom *a) {
    a->a_type = A_NOTHING;
    a->a_w.w_long = 0;
    long ac = 0;
    t_atom *av = nullptr;
    const bool found = x && name && attr_meta_value(x, name, &ac, &av) == RUX_ERR_NONE && ac >= 1 && av;
    if (found) *a = av[0];
    sysmem_freeptr(av);
    return found;
}

unsigned long attr_meta_made() { return g_made.load(std::memory_order_relaxed); }

size_t attr_meta_record_bytes(void *x) {
    if (!attr_meta_pending(x)) return 0;
    std::lock_guard<std::recursive_mutex> guard(pending_lock());
    const Pending *p = load(static_cast<t_attr *>(x));
    if (!p || p == kBusy) return 0;
    return sizeof(Pending) + p->record_room * sizeof(Record) + p->atom_room * sizeof(t_atom);
}

}  // namespace rux
