// Hash tables: an odd number of slots, each an ordered list of entries, keyed by pointer-sized
// values compared by value. Values are freed by the item-flag rules of the containers.
#include "kernel/hashtab.h"

#include <cstring>

#include "rux_class.h"
#include "rux_mess.h"
#include "rux_notify.h"
#include "rux_oldclass.h"
#include "rux_sysmem.h"
#include "rux_symbol.h"
#include "kernel/object_internal.h"

namespace rux {

namespace {

struct Entry {
    t_hashtab_entry e;
};

// The slot lists, kept behind the record's slot array.
struct Slots {
    std::recursive_mutex mutex;
    std::vector<std::vector<Entry>> lists;
};

t_class *g_hashtab_class = nullptr;

Slots *slots_of(t_hashtab *x) { return reinterpret_cast<Slots *>(x->slots); }

inline size_t slot_index(const t_hashtab *x, t_symbol *key) {
    return static_cast<size_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key)) %
                               static_cast<uint32_t>(x->slotcount));
}

Entry *find(t_hashtab *x, t_symbol *key) {
    for (Entry &en : slots_of(x)->lists[slot_index(x, key)])
        if (en.e.key == key) return &en;
    return nullptr;
}

bool freeing_allowed(long table_flags, long entry_flags) {
    return !((table_flags | entry_flags) & (ITEM_FLAG_REFERENCE | ITEM_FLAG_DATA));
}

void free_value(long table_flags, long entry_flags, t_object *value) {
    if (!value) return;
    long all = table_flags | entry_flags;
    if (all & ITEM_FLAG_MEMORY) {
        sysmem_freeptr(value);
        return;
    }
    if (!(all & (ITEM_FLAG_REFERENCE | ITEM_FLAG_DATA)) && object_isalive_valid(value)) freeobject(value);
}

void notify(t_hashtab *x, long flags, const char *message, void *data) {
    if ((x->flags | flags) & ITEM_FLAG_SILENT) return;
    object_notify(x, gensym(message), data);
}

void *hashtab_free_method(t_hashtab *x) {
    if (!x->slots) return nullptr;
    Slots *s = slots_of(x);
    std::vector<std::vector<Entry>> lists;
    {
        std::lock_guard<std::recursive_mutex> lock(s->mutex);
        lists.swap(s->lists);
    }
    for (auto &list : lists)
        for (Entry &en : list) free_value(x->flags, en.e.flags, en.e.value);
    delete s;
    x->slots = nullptr;
    notify(x, 0, "hashtab_free", nullptr);
    return nullptr;
}

}  // namespace

t_class *hashtab_class() { return g_hashtab_class; }

void hashtab_initclass() {
    if (g_hashtab_class) return;
    t_class *c = class_new("hashtab", reinterpret_cast<t_method>(hashtab_new),
                           reinterpret_cast<t_method>(hashtab_free_method), sizeof(t_hashtab), nullptr, A_CANT, 0);
    c->flags |= CLASS_FLAG_DO_NOT_ZERO;
    g_hashtab_class = c;
    class_addmethod(c, reinterpret_cast<t_method>(hashtab_store), "store", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(hashtab_lookup), "lookup", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(hashtab_delete), "delete", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(hashtab_clear), "clear", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(hashtab_chuckkey), "chuckkey", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(hashtab_getsize), "getsize", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(hashtab_getkeys), "getkeys", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(hashtab_readonly), "readonly", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(hashtab_funall), "funall", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(hashtab_flags), "flags", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(hashtab_getflags), "getflags", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(hashtab_storeflags), "storeflags", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(hashtab_lookupflags), "lookupflags", A_CANT, 0);
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API t_hashtab *hashtab_new(long slotcount) {
    if (!g_hashtab_class) hashtab_initclass();
    if (slotcount <= 0) slotcount = HASHTAB_DEFAULT_SLOTS;
    if (!(slotcount & 1)) ++slotcount;
    auto *x = static_cast<t_hashtab *>(object_alloc(g_hashtab_class));
    if (!x) return nullptr;
    x->slotcount = static_cast<int32_t>(slotcount);
    x->readonly = 0;
    x->flags = 0;
    x->obexrecord = nullptr;
    auto *s = new (std::nothrow) Slots;
    if (s) s->lists.resize(static_cast<size_t>(slotcount));
    x->slots = reinterpret_cast<void **>(s);
    if (!s) {
        freeobject(x);
        return nullptr;
    }
    return x;
}

RUX_API t_rux_err hashtab_store(t_hashtab *x, t_symbol *key, t_object *val) { return hashtab_storeflags(x, key, val, 0); }

RUX_API t_rux_err hashtab_storeflags(t_hashtab *x, t_symbol *key, t_object *val, long flags) {
    if (!x || !x->slots) return RUX_ERR_GENERIC;
    Slots *s = slots_of(x);
    t_object *old = nullptr;
    long old_flags = 0;
    bool replaced = false;
    {
        std::lock_guard<std::recursive_mutex> lock(s->mutex);
        if (Entry *existing = find(x, key)) {
            old = existing->e.value;
            old_flags = existing->e.flags;
            existing->e.value = val;
            existing->e.flags = flags;
            replaced = true;
        } else {
            Entry en{};
            en.e.key = key;
            en.e.value = val;
            en.e.flags = flags;
            en.e.owner = x;
            s->lists[slot_index(x, key)].push_back(en);
        }
    }
    // The table never keeps a freed value: storing the value it already holds frees nothing.
    if (replaced && old != val) free_value(x->flags, old_flags, old);
    notify(x, flags, "hashtab_entry_new", key);
    return RUX_ERR_NONE;
}

RUX_API t_rux_err hashtab_lookup(t_hashtab *x, t_symbol *key, t_object **val) {
    if (!val) return RUX_ERR_GENERIC;
    *val = nullptr;
    if (!x || !x->slots) return RUX_ERR_GENERIC;
    Slots *s = slots_of(x);
    std::unique_lock<std::recursive_mutex> lock(s->mutex, std::defer_lock);
    if (!x->readonly) lock.lock();
    Entry *en = find(x, key);
    if (!en) return RUX_ERR_GENERIC;
    *val = en->e.value;
    return RUX_ERR_NONE;
}

RUX_API t_rux_err hashtab_lookupflags(t_hashtab *x, t_symbol *key, t_object **val, long *flags) {
    if (!val || !flags) return RUX_ERR_GENERIC;
    *val = nullptr;
    *flags = 0;
    if (!x || !x->slots) return RUX_ERR_GENERIC;
    Slots *s = slots_of(x);
    std::lock_guard<std::recursive_mutex> lock(s->mutex);
    Entry *en = find(x, key);
    if (!en) return RUX_ERR_GENERIC;
    *val = en->e.value;
    *flags = en->e.flags;
    return RUX_ERR_NONE;
}

namespace {

t_rux_err remove_key(t_hashtab *x, t_symbol *key, bool free_it) {
    if (!x || !x->slots) return RUX_ERR_GENERIC;
    Slots *s = slots_of(x);
    t_hashtab_entry removed{};
    {
        std::lock_guard<std::recursive_mutex> lock(s->mutex);
        auto &list = s->lists[slot_index(x, key)];
        auto it = list.begin();
        while (it != list.end() && it->e.key != key) ++it;
        if (it == list.end()) return RUX_ERR_GENERIC;
        removed = it->e;
        list.erase(it);
    }
    notify(x, removed.flags, "hashtab_entry_free", key);
    if (free_it) free_value(x->flags, removed.flags, removed.value);
    return RUX_ERR_NONE;
}

}  // namespace

RUX_API t_rux_err hashtab_delete(t_hashtab *x, t_symbol *key) { return remove_key(x, key, true); }

RUX_API t_rux_err hashtab_chuckkey(t_hashtab *x, t_symbol *key) { return remove_key(x, key, false); }

RUX_API t_rux_err hashtab_clear(t_hashtab *x) {
    if (!x || !x->slots) return RUX_ERR_GENERIC;
    Slots *s = slots_of(x);
    std::vector<std::vector<Entry>> lists(static_cast<size_t>(x->slotcount));
    {
        std::lock_guard<std::recursive_mutex> lock(s->mutex);
        lists.swap(s->lists);
    }
    for (auto &list : lists)
        for (Entry &en : list) free_value(x->flags, en.e.flags, en.e.value);
    notify(x, 0, "hashtab_free", nullptr);
    return RUX_ERR_GENERIC;
}

RUX_API long hashtab_getsize(t_hashtab *x) {
    if (!x || !x->slots) return 0;
    Slots *s = slots_of(x);
    std::lock_guard<std::recursive_mutex> lock(s->mutex);
    long n = 0;
    for (auto &list : s->lists) n += static_cast<long>(list.size());
    return n;
}

RUX_API t_rux_err hashtab_getkeys(t_hashtab *x, long *kc, t_symbol ***kv) {
    if (!kc || !kv) return RUX_ERR_GENERIC;
    if (!x || !x->slots) {
        *kc = 0;
        *kv = nullptr;
        return RUX_ERR_GENERIC;
    }
    Slots *s = slots_of(x);
    std::lock_guard<std::recursive_mutex> lock(s->mutex);
    long size = 0;
    for (auto &list : s->lists) size += static_cast<long>(list.size());
    if (size == 0) {
        *kc = 0;
        *kv = nullptr;
        return RUX_ERR_NONE;
    }
    long room = size;
    if (*kc == 0 || !*kv) {
        *kv = reinterpret_cast<t_symbol **>(sysmem_newptr(sizeof(t_symbol *) * static_cast<size_t>(size)));
        if (!*kv) {
            *kc = 0;
            return RUX_ERR_NONE;
        }
    } else if (*kc < room) {
        room = *kc;
    }
    long n = 0;
    for (auto &list : s->lists)
        for (Entry &en : list)
            if (n < room) (*kv)[n++] = en.e.key;
    *kc = n;
    return RUX_ERR_NONE;
}

RUX_API void hashtab_readonly(t_hashtab *x, long readonly) {
    if (x) x->readonly = readonly ? 1 : 0;
}

RUX_API t_rux_err hashtab_funall(t_hashtab *x, t_method fun, void *arg) {
    if (!x || !x->slots || !fun) return RUX_ERR_NONE;
    Slots *s = slots_of(x);
    // Callbacks run on a snapshot, so they may change the table.
    std::vector<t_hashtab_entry> snapshot;
    {
        std::lock_guard<std::recursive_mutex> lock(s->mutex);
        for (auto &list : s->lists)
            for (Entry &en : list) snapshot.push_back(en.e);
    }
    for (t_hashtab_entry &e : snapshot) fun(&e, arg);
    return RUX_ERR_NONE;
}

RUX_API void hashtab_flags(t_hashtab *x, long flags) {
    if (x) x->flags = static_cast<int32_t>(flags);
}

RUX_API long hashtab_getflags(t_hashtab *x) { return x ? x->flags : 0; }

}  // extern "C"
