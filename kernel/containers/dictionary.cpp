// Dictionaries: the classes, creation and freeing, stores, removal and visiting in key order.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "app/ruxdebug.h"
#include "dictionary.h"
#include "kernel/objects/object_internal.h"
#include "kernel/memory/sysmem.h"
#include "rux_atom.h"
#include "rux_atomarray.h"
#include "rux_class.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"

namespace rux {

namespace {

std::atomic<t_class *> g_dictionary_class{nullptr};
std::atomic<t_class *> g_entry_class{nullptr};
std::mutex g_class_mutex;
// Live dictionaries, reported to the debug statistics after each creation and free while the
// statistics are recorded. Not counted otherwise: a locked add on every dictionary made and
// freed would wait for the stores into its fresh record, most of the cost of a small one.
std::atomic<long> g_instances{0};

template <class F>
t_method m(F f) {
    return reinterpret_cast<t_method>(f);
}

t_class *dictionary_class() {
    if (t_class *c = g_dictionary_class.load(std::memory_order_acquire)) return c;
    dictionary_initclass();
    return g_dictionary_class.load(std::memory_order_acquire);
}

t_class *entry_class() {
    if (t_class *c = g_entry_class.load(std::memory_order_acquire)) return c;
    dictionary_initclass();
    return g_entry_class.load(std::memory_order_acquire);
}

void count_instances(long change) {
    if (!ruxdebug_enabled()) return;
    static t_symbol *const name = gensym("dictionary_instances");
    ruxdebug_setattr(name, "l", g_instances.fetch_add(change) + change);
}

// Frees an owned value. An atom array's own objects go with it (an array that owns them frees
// them itself); `keep` (an object stored anew in place of this value) is spared wherever it
// occurs. Nested values are queued behind the free in progress rather than freed recursively.
void release_value(t_object *o, const t_object *keep) {
    if (!o || o == keep || !object_isalive_valid(o)) return;
    if (is_atomarray(o)) {
        auto *array = reinterpret_cast<t_atomarray *>(o);
        for (long i = 0; i < array->ac && array->av; ++i) {
            t_atom &a = array->av[i];
            if (a.a_type != A_OBJ || !a.a_w.w_obj) continue;
            if (a.a_w.w_obj == keep) {
                if (array->owns) a.a_type = A_NOTHING;  // the array must not take it along
            } else if (!array->owns) {
                object_free_nested(a.a_w.w_obj);
            }
        }
    }
    object_free_nested(o);
}

std::atomic<long> g_entry_objects{0};

// An entry object only mirrors its slot: the dictionary frees the value, never the entry.
void *entry_free(t_dictionary_entry *e) {
    --g_entry_objects;
    e->value.a_type = A_NOTHING;
    e->value.a_w.w_obj = nullptr;
    return nullptr;
}

t_dictionary_entry *entry_new(const DictSlot &slot) {
    t_class *c = entry_class();
    auto *e = c ? static_cast<t_dictionary_entry *>(object_alloc(c)) : nullptr;
    if (!e) return nullptr;
    ++g_entry_objects;
    e->key = slot.key;
    e->value = slot.value;
    e->flags = slot.flags;
    return e;
}

// What a removal leaves to do once the lock is let go: the value to release and the entry
// object to free.
struct Released {
    t_object *value = nullptr;
    t_dictionary_entry *entry = nullptr;
    t_atom plain{};  // a plain value to free (A_NOTHING: none)

    void run(const t_object *keep = nullptr) {
        if (value) release_value(value, keep);
        if (atom_is_plain(plain)) plain_release(plain, keep);
        if (entry) object_free(entry);
    }
};

// What a slot leaves to free when its value goes: an owned object or a plain value.
void take_value(const DictSlot &x, Released &r) {
    if (slot_owns(x)) r.value = x.value.a_w.w_obj;
    else if (atom_is_plain(x.value)) r.plain = x.value;
}

// Takes a slot out (lock held). `free_value` false: the value is the caller's (chuck).
Released remove_slot(DictStore &s, uint32_t i, bool free_value) {
    Released r;
    DictSlot &x = store_slot(s, i);
    // A plain value chucked stays where it is, as an object chucked does: nobody frees it.
    const bool owned = free_value && (slot_owns(x) || atom_is_plain(x.value));
    t_dictionary_entry *entry = store_handed(s, i);
    if (store_remove(s, i)) {
        if (owned) take_value(x, r);
        r.entry = entry;
        store_recycle(s, i);
    } else if (!owned) {
        // The visit holding the slot releases what is still in it: nothing, here.
        x.value.a_type = A_NOTHING;
        x.value.a_w.w_obj = nullptr;
    }
    return r;
}

// Empties the store (lock held), collecting what goes into `out` in key order.
void clear_slots(DictStore &s, std::vector<Released> &out) {
    while (s.head != kNoSlot) out.push_back(remove_slot(s, s.head, true));
    ++s.generation;
    for (DictVisit *v = s.visits; v; v = v->outer) v->next = kNoSlot;
}

void release_all(std::vector<Released> &all) {
    for (Released &r : all) r.run();
}

void *dictionary_free(t_dictionary *d) {
    DictStore &s = d->store;
    if (!s.visits) {
        // Nobody else may reach a dictionary being freed: its values go straight, in key order.
        // Their blocks are fetched together first, rather than one after the other as each goes.
        for (uint32_t i = s.head; i != kNoSlot;) {
            const DictSlot &x = store_slot(s, i);
            i = x.next;
            if (x.value.a_type == A_OBJ) __builtin_prefetch(x.value.a_w.w_obj);
            else if (atom_is_plain(x.value) && x.value.a_w.w_obj) __builtin_prefetch(memblock_header(x.value.a_w.w_obj));
        }
        for (uint32_t i = s.head; i != kNoSlot;) {
            DictSlot &x = store_slot(s, i);
            i = x.next;
            if (slot_owns(x)) release_value(x.value.a_w.w_obj, nullptr);
            else if (atom_is_plain(x.value)) plain_release(x.value);
        }
        if (s.handed)
            for (uint32_t i = 0; i < s.handedcap; ++i)
                if (s.handed[i]) object_free(s.handed[i]);
    } else {
        std::vector<Released> all;
        {
            WriteGuard guard(s);
            clear_slots(s, all);
        }
        release_all(all);
    }
    store_destroy(s);
    count_instances(-1);
    return nullptr;
}

}  // namespace

long dictionary_entry_objects() { return g_entry_objects.load(); }

static_assert(offsetof(DictStore, first) + sizeof(DictSlot) * kFirstSlots == sizeof(DictStore) &&
                  offsetof(t_dictionary, store) + sizeof(DictStore) == sizeof(t_dictionary),
              "the first segment ends the dictionary's record");

t_dictionary *dictionary_new_room(uint32_t keys) {
    uint32_t slots = 1;
    while (slots < keys && slots < kMostFirstSlots) slots <<= 1;
    // A record of another size than the usual comes from the heap: in the small-block pools it
    // would sit in a size of its own, which nothing else takes again once the document it was
    // read for goes, whereas the heap serves any size from it and gives pages back.
    t_class *c = dictionary_class();
    auto *d = c ? static_cast<t_dictionary *>(object_alloc_sized(c, store_record_size(sizeof(t_dictionary), slots), slots != kFirstSlots))
                : nullptr;
    if (!d) return nullptr;
    store_init(d->store, slots);
    count_instances(1);
    return d;
}

bool dictionary_haskey(t_dictionary *d, t_symbol *key) {
    if (!d) return false;
    OptimisticRead read(d->store);
    if (read.usable()) {
        const bool found = store_find_unlocked(d->store, key) != kNoSlot;
        if (read.valid()) return found;
    }
    SpinGuard guard(d->store.lock);
    return store_find(d->store, key) != kNoSlot;
}

bool dictionary_peek(t_dictionary *d, t_symbol *key, t_atom *value, long *flags) {
    if (!d) return false;
    OptimisticRead read(d->store);
    if (read.usable()) {
        const uint32_t i = store_find_unlocked(d->store, key);
        t_atom v{};
        int32_t f = 0;
        if (i != kNoSlot) {
            const DictSlot &x = store_slot(d->store, i);
            v = x.value;
            f = x.flags;
        }
        if (read.valid()) {
            if (i == kNoSlot) return false;
            if (value) *value = v;
            if (flags) *flags = f;
            return true;
        }
    }
    SpinGuard guard(d->store.lock);
    const uint32_t i = store_find(d->store, key);
    if (i == kNoSlot) return false;
    const DictSlot &x = store_slot(d->store, i);
    if (value) *value = x.value;
    if (flags) *flags = x.flags;
    return true;
}

// Visits the entries in key order, calling f (slot index, slot) with the lock released. Unless
// `plain_ok`, a plain value is made into its object before f sees it.
template <class F>
void visit_slots(t_dictionary *d, bool plain_ok, F &&f) {
    DictStore &s = d->store;
    s.lock.lock();
    DictVisit v;
    v.outer = s.visits;
    v.generation = s.generation;
    s.visits = &v;
    for (uint32_t i = s.head; i != kNoSlot && v.generation == s.generation; i = v.next) {
        v.current = i;
        v.current_dead = false;
        v.next = store_slot(s, i).next;
        const DictSlot &slot = store_slot(s, i);
        const bool plain = !plain_ok && atom_is_plain(slot.value);
        s.lock.unlock();
        if (plain) dictionary_materialize(d, i);
        f(i, slot);
        s.lock.lock();
        if (v.current_dead) {
            // Removed while the callback held it: released now.
            DictSlot &x = store_slot(s, i);
            Released r;
            take_value(x, r);
            r.entry = store_handed(s, i);
            s.seq.store(s.seq.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_release);
            store_recycle(s, i);
            s.seq.store(s.seq.load(std::memory_order_relaxed) + 1, std::memory_order_release);
            s.lock.unlock();
            r.run();
            s.lock.lock();
        }
    }
    v.current = kNoSlot;
    s.visits = v.outer;
    s.lock.unlock();
}

void dictionary_visit(t_dictionary *d, void (*fn)(const DictSlot &slot, void *arg), void *arg) {
    if (!d || !fn) return;
    visit_slots(d, false, [&](uint32_t, const DictSlot &slot) { fn(slot, arg); });
}

void dictionary_visit_plain(t_dictionary *d, void (*fn)(const DictSlot &slot, void *arg), void *arg) {
    if (!d || !fn) return;
    visit_slots(d, true, [&](uint32_t, const DictSlot &slot) { fn(slot, arg); });
}

bool dictionary_materialize(t_dictionary *d, uint32_t i) {
    DictStore &s = d->store;
    t_atom plain;
    long texts = 0;
    {
        SpinGuard guard(s.lock);
        plain = store_slot(s, i).value;
        texts = plain_texts_in(plain);
    }
    if (!atom_is_plain(plain)) return true;
    // The texts of a list become strings too: made here, filled under the lock (texts only turn
    // into symbols meanwhile, so no more are needed).
    std::vector<t_object *> strings;
    strings.reserve(static_cast<size_t>(texts));
    t_object *vessel = plain_vessel(plain);
    for (long k = 0; vessel && k < texts; ++k) {
        t_atom text;
        text.a_type = kPlainText;
        t_object *str = plain_vessel(text);
        if (!str) break;
        strings.push_back(str);
    }
    if (!vessel || strings.size() < static_cast<size_t>(texts)) {
        if (vessel) object_free(vessel);
        for (t_object *str : strings) object_free(str);
        return false;
    }
    bool filled = false;
    {
        // Read-only dictionaries too: their readers make the objects they are handed.
        WriteGuard guard(s, true);
        DictSlot &x = store_slot(s, i);
        // Another reader may have been first; the block is the value's identity.
        if (x.value.a_type == plain.a_type && x.value.a_w.w_obj == plain.a_w.w_obj) {
            plain_fill(vessel, plain, strings);
            atom_setobj(&x.value, vessel);
            filled = true;
        }
    }
    if (!filled) object_free(vessel);
    for (t_object *str : strings) object_free(str);  // those not taken
    return true;
}

void dictionary_convert_strings(t_dictionary *d, t_symbol *key, long ac, t_atom *av) {
    if (!d || !av || ac <= 0) return;
    std::vector<t_object *> dead;
    std::vector<char *> dead_texts;
    {
        WriteGuard guard(d->store, true);
        const uint32_t i = store_find(d->store, key);
        const bool owned = i != kNoSlot && (slot_owns(store_slot(d->store, i)) ||
                                            store_slot(d->store, i).value.a_type == kPlainAtoms);
        for (long k = 0; k < ac; ++k) {
            if (av[k].a_type == kPlainText) {
                // A text of a plain list becomes its symbol as its string would.
                dead_texts.push_back(const_cast<char *>(plain_text(av[k])));
                atom_setsym(av + k, gensym(dead_texts.back()));
            } else if (t_object *str = dictionary_convert_string(av + k, owned)) {
                dead.push_back(str);
            }
        }
        // A handed-out entry shows the value as it now is.
        if (i != kNoSlot)
            if (t_dictionary_entry *e = store_handed(d->store, i)) e->value = store_slot(d->store, i).value;
    }
    for (t_object *str : dead) object_free(str);
    for (char *text : dead_texts) sysmem_freeptr(text);
}

bool dictionary_plainlist(t_dictionary *d, t_symbol *key, long *ac, t_atom **av) {
    if (!d) return false;
    SpinGuard guard(d->store.lock);
    const uint32_t i = store_find(d->store, key);
    if (i == kNoSlot || store_slot(d->store, i).value.a_type != kPlainAtoms) return false;
    *ac = plain_count(store_slot(d->store, i).value);
    *av = plain_atoms(store_slot(d->store, i).value);
    return true;
}

void dictionary_initclass() {
    std::lock_guard<std::mutex> guard(g_class_mutex);
    if (g_dictionary_class.load(std::memory_order_acquire)) return;
    const char *names[] = {"atomarray", "dictionary", "dictionary_instances", "prototype", "getatoms",
                           "copyatoms", "getptr", "string", "attr_offset_array"};
    for (const char *n : names) gensym(n);

    t_class *e = class_new("dictionary_entry", nullptr, m(entry_free), sizeof(t_dictionary_entry), nullptr, 0);
    if (!e) return;
    class_addmethod(e, m(dictionary_entry_getkey), "getkey", A_CANT, 0);
    class_addmethod(e, m(dictionary_entry_getvalue), "getvalue", A_CANT, 0);
    class_register(gensym("nobox"), e);
    g_entry_class.store(e, std::memory_order_release);

    t_class *c = class_new("dictionary", m(dictionary_new), m(dictionary_free), sizeof(t_dictionary), nullptr, 0);
    if (!c) return;
    // dictionary_new sets every field; the slots are set as they are taken.
    c->flags |= CLASS_FLAG_DO_NOT_ZERO;
    struct {
        t_method fun;
        const char *name;
    } const methods[] = {
        {m(dictionary_appendlong), "appendlong"},
        {m(dictionary_appendfloat), "appendfloat"},
        {m(dictionary_appendsym), "appendsym"},
        {m(dictionary_appendatom), "appendatom"},
        {m(dictionary_appendattribute), "appendattribute"},
        {m(dictionary_appendatoms), "appendatoms"},
        {m(dictionary_appendatomarray), "appendatomarray"},
        {m(dictionary_appenddictionary), "appenddictionary"},
        {m(dictionary_getlong), "getlong"},
        {m(dictionary_getfloat), "getfloat"},
        {m(dictionary_getsym), "getsym"},
        {m(dictionary_getatom), "getatom"},
        {m(dictionary_getattribute), "getattribute"},
        {m(dictionary_getatoms), "getatoms"},
        {m(dictionary_copyatoms), "copyatoms"},
        {m(dictionary_getatomarray), "getatomarray"},
        {m(dictionary_getdictionary), "getdictionary"},
        {m(dictionary_getentrycount), "getentrycount"},
        {m(dictionary_getkeys), "getkeys"},
        {m(dictionary_freekeys), "freekeys"},
        {m(dictionary_deleteentry), "deleteentry"},
        {m(dictionary_clear), "clear"},
        {m(dictionary_funall), "funall"},
        {m(dictionary_clone), "object_clone"},
        {m(dictionary_copyunique), "copyunique"},
        {m(dictionary_readonly), "readonly"},
    };
    for (const auto &method : methods) class_addmethod(c, method.fun, method.name, A_CANT, 0);
    class_register(gensym("nobox"), c);
    g_dictionary_class.store(c, std::memory_order_release);
}

namespace {

// Removes a key's entry; its owned value is freed only with `free_value` (delete, not chuck).
t_rux_err remove_key(t_dictionary *d, t_symbol *key, bool free_value) {
    if (!d) return RUX_ERR_GENERIC;
    Released r;
    {
        WriteGuard guard(d->store);
        const uint32_t i = store_find(d->store, key);
        if (i == kNoSlot) return RUX_ERR_GENERIC;
        r = remove_slot(d->store, i, free_value);
    }
    r.run();
    return RUX_ERR_NONE;
}

}  // namespace

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API t_dictionary *dictionary_new(void) { return dictionary_new_room(kFirstSlots); }

RUX_API t_rux_err dictionary_clear(t_dictionary *d) {
    if (!d) return RUX_ERR_GENERIC;
    std::vector<Released> all;
    {
        WriteGuard guard(d->store);
        clear_slots(d->store, all);
    }
    release_all(all);
    return RUX_ERR_NONE;
}

RUX_API t_rux_err dictionary_readonly(t_dictionary *d, long readonly) {
    if (!d) return RUX_ERR_GENERIC;
    SpinGuard guard(d->store.lock);
    d->store.readonly = readonly ? 1 : 0;
    return RUX_ERR_NONE;
}

t_rux_err dictionary_storeatom(t_dictionary *d, t_symbol *key, const t_atom *a, long flags) {
    if (!d || !key || !a) return RUX_ERR_GENERIC;
    DictStore &s = d->store;
    Released old;
    {
        WriteGuard guard(s);
        const uint32_t i = store_find(s, key);
        if (i == kNoSlot) return store_add(s, key, *a, static_cast<int32_t>(flags)) == kNoSlot ? RUX_ERR_GENERIC : RUX_ERR_NONE;
        // The key moves last with its new value; the old value goes once the new one is in place.
        DictSlot &x = store_slot(s, i);
        take_value(x, old);
        old.entry = store_handed(s, i);
        if (old.entry) s.handed[i] = nullptr;
        x.value = *a;
        x.flags = static_cast<int32_t>(flags);
        store_move_last(s, i);
    }
    // The old value goes unless it is the very object stored anew, owned or merely held.
    old.run(a->a_type == A_OBJ ? a->a_w.w_obj : nullptr);
    return RUX_ERR_NONE;
}

RUX_API t_rux_err dictionary_deleteentry(t_dictionary *d, t_symbol *key) { return remove_key(d, key, true); }

RUX_API t_rux_err dictionary_chuckentry(t_dictionary *d, t_symbol *key) { return remove_key(d, key, false); }

RUX_API t_rux_err dictionary_funall(t_dictionary *d, t_method fun, void *arg) {
    if (!d || !fun) return RUX_ERR_GENERIC;
    DictStore &s = d->store;
    auto call = reinterpret_cast<void (*)(t_dictionary_entry *, void *)>(fun);
    // Each entry is handed out as an object that lives as long as the entry.
    visit_slots(d, false, [&](uint32_t i, const DictSlot &slot) {
        t_dictionary_entry *e;
        {
            SpinGuard guard(s.lock);
            e = store_handed(s, i);
        }
        if (!e) {
            t_dictionary_entry *made = entry_new(slot);
            if (!made) return;
            bool kept;
            {
                SpinGuard guard(s.lock);
                kept = store_set_handed(s, i, made);
            }
            if (!kept) {
                object_free(made);
                return;
            }
            e = made;
        }
        call(e, arg);
    });
    return RUX_ERR_NONE;
}

RUX_API t_atom_long dictionary_getentrycount(t_dictionary *d) {
    if (!d) return 0;
    return static_cast<t_atom_long>(__atomic_load_n(&d->store.count, __ATOMIC_RELAXED));
}

RUX_API t_rux_err dictionary_getkeys(t_dictionary *d, long *numkeys, t_symbol ***keys) {
    if (!d || !numkeys || !keys) return RUX_ERR_GENERIC;
    *numkeys = 0;
    *keys = nullptr;
    // Listed as a table of 59 buckets by key value would list them: bucket by bucket, and within
    // a bucket in the order the keys came into the table.
    std::vector<std::pair<uint64_t, t_symbol *>> order;
    {
        SpinGuard guard(d->store.lock);
        order.reserve(d->store.count);
        store_each(d->store, [&](uint32_t, const DictSlot &x) {
            const uint64_t bucket = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(x.key)) % 59u;
            order.emplace_back((bucket << 32) | x.seq, x.key);
        });
    }
    if (order.empty()) return RUX_ERR_NONE;
    std::sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    auto *out = reinterpret_cast<t_symbol **>(sysmem_newptr(static_cast<t_ptr_size>(sizeof(t_symbol *) * order.size())));
    if (!out) return RUX_ERR_NONE;
    for (size_t i = 0; i < order.size(); ++i) out[i] = order[i].second;
    *numkeys = static_cast<long>(order.size());
    *keys = out;
    return RUX_ERR_NONE;
}

RUX_API void dictionary_freekeys(t_dictionary *, long, t_symbol **keys) {
    if (keys) sysmem_freeptr(keys);
}

RUX_API t_symbol *dictionary_entry_getkey(t_dictionary_entry *x) { return x ? x->key : nullptr; }

RUX_API void dictionary_entry_getvalue(t_dictionary_entry *x, t_atom *value) {
    if (x && value) *value = x->value;
}

}  // extern "C"
