// Dictionaries: the classes, creation and freeing, stores, removal and visiting in key order.
#include <atomic>
#include <new>

#include "app/ruxdebug.h"
#include "kernel/dictionary.h"
#include "kernel/object_internal.h"
#include "rux_atom.h"
#include "rux_atomarray.h"
#include "rux_class.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"

namespace rux {

namespace {

// Keeps the same entry objects in two containers: a hash table that finds them by key and a linked
// list that owns them and holds their order. dictionary_storeatom puts an entry into both, and
// removal takes it out of both before freeing it. An entry's flags and atom type decide whether
// its value is freed with it. The two classes are made on first use and published through these
// atomic pointers, so later calls need no lock.
std::atomic<t_class *> g_dictionary_class{nullptr};
std::atomic<t_class *> g_entry_class{nullptr};
std::mutex g_class_mutex;
// Live dictionaries, reported to the debug statistics after each creation and free.
std::atomic<long> g_instances{0};

template <class F>
t_method m(F f) {
    return reinterpret_cast<t_method>(f);
}

// The acquire load pairs with the release store in dictionary_initclass, so a thread that sees the
// pointer also sees the finished class. Null means the class could not be made.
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

void report_instances(long count) {
    static t_symbol *const name = gensym("dictionary_instances");
    ruxdebug_setattr(name, "l", count);
}

// Frees an owned value. An atom array's own objects go with it (an array that owns them frees
// them itself); `keep` (an object stored anew in place of this value) is spared wherever it
// occurs. Nested values are queued behind the free in progress rather than freed recursively.
void release_value(t_object *o, const t_object *keep) {
    if (!o || o == keep || !object_isalive_valid(o)) return;
    if (is_atomarray(o)) {
        auto *array = reinterpret_cast<t_atomarray *>(o);
        // For an array [A, B] that does not own its objects, with B as `keep`, A is freed here, B
        // survives, and the array itself goes last.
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

// Runs whenever an entry is freed. Code that wants the value to outlive the entry must first
// change the atom to a type other than A_OBJ, as dictionary_storeatom and dictionary_chuckentry
// do.
void *entry_free(t_dictionary_entry *e) {
    if (dictionary_owns(e)) release_value(e->value.a_w.w_obj, nullptr);
    e->value.a_type = A_NOTHING;
    e->value.a_w.w_obj = nullptr;
    return nullptr;
}

// Copies the atom but not the object it points to. Unless the flags mark it as reference or data,
// the entry owns that object from here on.
t_dictionary_entry *entry_new(t_symbol *key, const t_atom *a, long flags) {
    t_class *c = entry_class();
    auto *e = c ? static_cast<t_dictionary_entry *>(object_alloc(c)) : nullptr;
    if (!e) return nullptr;
    e->key = key;
    e->value = *a;
    e->flags = flags;
    return e;
}

// Leaves the dictionary with both containers or with neither, so a failure is seen as null fields
// by later calls.
bool make_tables(t_dictionary *d) {
    d->entries = hashtab_new(0);
    d->order = linklist_new();
    if (d->entries && d->order) return true;
    if (d->entries) object_free(d->entries);
    if (d->order) object_free(d->order);
    d->entries = nullptr;
    d->order = nullptr;
    return false;
}

// The table owns nothing: chucking it leaves the entries to the key order list, whose freeing
// frees each entry and with it its value.
void free_tables(t_dictionary *d) {
    // The table goes before the list, so it never points to freed entries.
    if (d->entries) hashtab_chuck(d->entries);
    if (d->order) object_free(d->order);
    d->entries = nullptr;
    d->order = nullptr;
}

void *dictionary_free(t_dictionary *d) {
    free_tables(d);
    // The mutex was built by placement new in dictionary_new, so it has to be destroyed by hand.
    d->convert_lock.~mutex();
    report_instances(--g_instances);
    return nullptr;
}

}  // namespace

// The entry is not held for the caller: a later store, removal or clear of the key frees it.
t_dictionary_entry *dictionary_findentry(t_dictionary *d, t_symbol *key) {
    t_object *e = nullptr;
    if (!d || !d->entries || hashtab_lookup(d->entries, key, &e) != RUX_ERR_NONE) return nullptr;
    return reinterpret_cast<t_dictionary_entry *>(e);
}

void dictionary_initclass() {
    std::lock_guard<std::mutex> guard(g_class_mutex);
    // Another thread may have finished the classes while this one waited for the mutex.
    if (g_dictionary_class.load(std::memory_order_acquire)) return;
    const char *names[] = {"atomarray", "dictionary", "dictionary_instances", "prototype", "getatoms",
                           "copyatoms", "getptr", "string", "attr_offset_array"};
    for (const char *n : names) gensym(n);

    // Entries have no constructor; entry_new allocates them and fills in the fields.
    t_class *e = class_new("dictionary_entry", nullptr, m(entry_free), sizeof(t_dictionary_entry), nullptr, 0);
    if (!e) return;
    class_addmethod(e, m(dictionary_entry_getkey), "getkey", A_CANT, 0);
    class_addmethod(e, m(dictionary_entry_getvalue), "getvalue", A_CANT, 0);
    class_register(gensym("nobox"), e);
    // Published before the dictionary class, so whoever finds that class set can rely on this one
    // too.
    g_entry_class.store(e, std::memory_order_release);

    t_class *c = class_new("dictionary", m(dictionary_new), m(dictionary_free), sizeof(t_dictionary), nullptr, 0);
    if (!c) return;
    // dictionary_clone goes under "object_clone", the name dictionary_clone_value calls, so a
    // nested dictionary is cloned like other owned values.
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
    // Stored last, once the methods are in place, because other threads use the class without the
    // mutex as soon as they see it.
    g_dictionary_class.store(c, std::memory_order_release);
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API t_dictionary *dictionary_new(void) {
    t_class *c = dictionary_class();
    auto *d = c ? static_cast<t_dictionary *>(object_alloc(c)) : nullptr;
    if (!d) return nullptr;
    // Must come before make_tables: if that fails, the free method runs and destroys the mutex.
    new (&d->convert_lock) std::mutex();
    if (!make_tables(d)) {
        // Freeing runs the free method, which balances the count taken here.
        ++g_instances;
        object_free(d);
        return nullptr;
    }
    report_instances(++g_instances);
    return d;
}

// Frees the entries with their owned values, so entry pointers fetched earlier are dead
// afterwards. If the new containers cannot be made, the dictionary stays without them and refuses
// stores; a later clear may try again.
RUX_API t_rux_err dictionary_clear(t_dictionary *d) {
    if (!d) return RUX_ERR_GENERIC;
    free_tables(d);
    return make_tables(d) ? RUX_ERR_NONE : RUX_ERR_GENERIC;
}

RUX_API t_rux_err dictionary_readonly(t_dictionary *d, long readonly) {
    if (!d) return RUX_ERR_GENERIC;
    hashtab_readonly(d->entries, readonly);
    linklist_readonly(d->order, readonly);
    return RUX_ERR_NONE;
}

t_rux_err dictionary_storeatom(t_dictionary *d, t_symbol *key, const t_atom *a, long flags) {
    if (!d || !key || !a || !d->entries || !d->order) return RUX_ERR_GENERIC;
    t_dictionary_entry *entry = entry_new(key, a, flags);
    if (!entry) return RUX_ERR_GENERIC;
    // Looked up before the store, since the table answers with the new entry afterwards.
    t_dictionary_entry *old = dictionary_findentry(d, key);
    // The table takes the new entry in place of the old one without freeing anything, so a
    // failure here leaves the old entry and its value as they were.
    t_rux_err err = hashtab_store_safe(d->entries, key, reinterpret_cast<t_object *>(entry));
    if (err != RUX_ERR_NONE) {
        entry->value.a_type = A_NOTHING;  // the caller keeps its value
        object_free(entry);
        return err;
    }
    // A replaced key moves to the end: after storing a, b and then a again, the order is b, a.
    linklist_append(d->order, entry);
    if (old) {
        linklist_chuckobject(d->order, old);
        // The old value goes unless it is the very object stored anew, owned or merely held.
        const t_object *keep = entry->value.a_type == A_OBJ ? entry->value.a_w.w_obj : nullptr;
        // If the old value was an array [A, B] and B is now stored under the key, A and the array
        // are freed while B lives on in the new entry.
        if (dictionary_owns(old)) release_value(old->value.a_w.w_obj, keep);
        // The value has been dealt with, so entry_free must not release it again or take the kept
        // object.
        old->value.a_type = A_NOTHING;
        object_free(old);
    }
    return RUX_ERR_NONE;
}

RUX_API t_rux_err dictionary_deleteentry(t_dictionary *d, t_symbol *key) {
    t_dictionary_entry *e = dictionary_findentry(d, key);
    if (!e) return RUX_ERR_GENERIC;
    // Chucking rather than deleting makes the table forget the entry without freeing it, so the
    // single free is the one below.
    hashtab_chuckkey(d->entries, key);
    linklist_chuckobject(d->order, e);
    object_free(e);
    return RUX_ERR_NONE;
}

// Removes the entry as dictionary_deleteentry does but lets its value live. An owned object then
// belongs to the caller, who needs its pointer beforehand.
RUX_API t_rux_err dictionary_chuckentry(t_dictionary *d, t_symbol *key) {
    t_dictionary_entry *e = dictionary_findentry(d, key);
    if (!e) return RUX_ERR_GENERIC;
    hashtab_chuckkey(d->entries, key);
    linklist_chuckobject(d->order, e);
    // A long is never owned, so entry_free finds nothing to release.
    atom_setlong(&e->value, 0);
    object_free(e);
    return RUX_ERR_NONE;
}

// The callback receives entries, not values, in list order; dictionary_entry_getkey and
// dictionary_entry_getvalue read them.
RUX_API t_rux_err dictionary_funall(t_dictionary *d, t_method fun, void *arg) {
    if (!d || !fun) return RUX_ERR_GENERIC;
    linklist_funall(d->order, fun, arg);
    return RUX_ERR_NONE;
}

RUX_API t_atom_long dictionary_getentrycount(t_dictionary *d) {
    return d ? static_cast<t_atom_long>(hashtab_getsize(d->entries)) : 0;
}

// An empty dictionary succeeds with zero keys and a null array. Otherwise the array is released
// with dictionary_freekeys.
RUX_API t_rux_err dictionary_getkeys(t_dictionary *d, long *numkeys, t_symbol ***keys) {
    if (!d || !numkeys || !keys) return RUX_ERR_GENERIC;
    *numkeys = 0;
    *keys = nullptr;
    if (hashtab_getsize(d->entries) == 0) return RUX_ERR_NONE;
    return hashtab_getkeys(d->entries, numkeys, keys);
}

// Frees the array alone, not the symbols. Null is accepted, so the result for an empty dictionary
// can be passed too.
RUX_API void dictionary_freekeys(t_dictionary *, long, t_symbol **keys) {
    if (keys) sysmem_freeptr(keys);
}

RUX_API t_symbol *dictionary_entry_getkey(t_dictionary_entry *x) { return x ? x->key : nullptr; }

// Copies the atom only: an object in it still belongs to the entry and must not be freed by the
// caller.
RUX_API void dictionary_entry_getvalue(t_dictionary_entry *x, t_atom *value) {
    if (x && value) *value = x->value;
}

}  // extern "C"
