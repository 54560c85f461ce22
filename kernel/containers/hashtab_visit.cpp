// Hash tables: visiting entries (in slot order or sorted), finding values, passing messages on
// to the values, listing the keys and posting statistics.
#include <cstdarg>

#include "hashtab.h"
#include "linklist.h"
#include "rux_object.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/objects/object_internal.h"
#include "kernel/messages/walk_guard.h"
#include "tools/inspector/inspector_rows.h"

namespace rux {

// Visits table entries in two ways. The direct visits walk the current slot table in slot order,
// holding it with a HashVisitLock and a WalkReadGuard. The sorted visits first copy the entry
// pointers into a temporary list and do not hold the table while the callbacks run, so an entry is
// checked again just before its call. Messages to values go through the entries, whose "forward"
// and "objfun" methods decide whether the value may receive them.
t_symbol *sym_hashtab_entry_new() {
    static t_symbol *s = gensym("hashtab_entry_new");
    return s;
}

t_symbol *sym_hashtab_entry_free() {
    static t_symbol *s = gensym("hashtab_entry_free");
    return s;
}

t_symbol *sym_hashtab_free() {
    static t_symbol *s = gensym("hashtab_free");
    return s;
}

namespace {

t_symbol *sym_forward() {
    static t_symbol *s = gensym("forward");
    return s;
}

t_symbol *sym_objfun() {
    static t_symbol *s = gensym("objfun");
    return s;
}

bool has_slots(const t_hashtab *x) { return x && x->slots; }

struct ValueTest {
    t_cmpfn test;
    void *arg;
};

// linklist_findfirst passes entries, while the caller's test expects a value, so this unwraps one
// before the call.
long test_value(void *entry, void *data) {
    auto *t = static_cast<ValueTest *>(data);
    return t->test(static_cast<t_hashtab_entry *>(entry)->value, t->arg);
}

// Appends the entries of a table to a list, in slot order.
void collect_entries(t_hashtab *x, t_linklist *into) {
    long count = 0;
    t_symbol **keys = nullptr;
    // A zero count and a null array make hashtab_getkeys allocate the array, which is freed below.
    // If that allocation fails, the count is 0 and nothing is appended.
    hashtab_getkeys(x, &count, &keys);
    for (long i = 0; i < count; ++i) {
        t_hashtab_entry *e = nullptr;
        // The key is looked up again because its entry may have been deleted since the keys were
        // listed.
        if (hashtab_lookupentry(x, keys[i], &e) == RUX_ERR_NONE) linklist_append(into, e);
    }
    if (keys) sysmem_freeptr(keys);
}

// The visit of a snapshot of entries: an entry that an earlier call deleted is passed over.
struct SnapshotVisit {
    t_method fn;
    void *arg;
};

void *visit_live_entry(void *entry, void *data) {
    auto *v = static_cast<SnapshotVisit *>(data);
    // The aliveness test comes first, since owner may be read only from a live entry;
    // hashtab_entry_free clears owner.
    if (!object_isalive_valid(entry) || !static_cast<t_hashtab_entry *>(entry)->owner) return nullptr;
    v->fn(entry, v->arg);
    return nullptr;
}

void visit_snapshot(t_linklist *entries, t_method fn, void *arg) {
    SnapshotVisit v{fn, arg};
    linklist_funall(entries, reinterpret_cast<t_method>(visit_live_entry), &v);
}

}  // namespace

}  // namespace rux

using namespace rux;

extern "C" {

// On entry *kc is the room in the caller's array *kv; a zero count or a null array asks for a new
// one, which the caller frees with sysmem_freeptr. With room for 4 and 10 entries in the table,
// the first 4 keys in slot order are written and *kc comes back as 4.
RUX_API t_rux_err hashtab_getkeys(t_hashtab *x, long *kc, t_symbol ***kv) {
    if (!kc || !kv) return RUX_ERR_GENERIC;
    if (!has_slots(x)) {
        *kc = 0;
        *kv = nullptr;
        return RUX_ERR_GENERIC;
    }
    long size = hashtab_getsize(x);
    if (size == 0) {
        *kc = 0;
        *kv = nullptr;
        return RUX_ERR_NONE;
    }
    long room = *kc;
    if (*kc == 0 || !*kv) {
        *kv = reinterpret_cast<t_symbol **>(sysmem_newptr(sizeof(t_symbol *) * static_cast<size_t>(size)));
        if (!*kv) {
            *kc = 0;
            return RUX_ERR_NONE;
        }
        room = size;
    }
    // Entries stored meanwhile by other threads are left out once the array is full.
    long n = 0;
    // Growth is held off before the table pointer is read, so the entries do not move to another
    // table during the walk.
    HashVisitLock still(x);
    WalkReadGuard reading;
    HashSlots *t = hashtab_table(x);
    for (long i = 0; i < t->count && n < room; ++i) {
        t_linklist *slot = hashtab_slot(t, i);
        if (!slot) continue;
        ListLock lock(slot);
        for (t_linklist_node *node = slot->head; node && n < room; node = node->next)
            (*kv)[n++] = static_cast<t_hashtab_entry *>(node->item)->key;
    }
    *kc = n;
    return RUX_ERR_NONE;
}

RUX_API t_rux_err hashtab_findfirst(t_hashtab *x, void **value, t_cmpfn test, void *arg) {
    if (!value) return RUX_ERR_GENERIC;
    if (!has_slots(x) || !test) return RUX_ERR_GENERIC;
    ValueTest vt{test, arg};
    HashVisitLock still(x);
    WalkReadGuard reading;
    HashSlots *t = hashtab_table(x);
    for (long i = 0; i < t->count; ++i) {
        t_linklist *slot = hashtab_slot(t, i);
        if (!slot) continue;
        *value = nullptr;
        // Held over both the search and the read of the value, so that another thread does not
        // unlink the entry in between.
        ListLock lock(slot);
        void *entry = nullptr;
        if (linklist_findfirst(slot, &entry, test_value, &vt) >= 0) {
            *value = static_cast<t_hashtab_entry *>(entry)->value;
            return RUX_ERR_NONE;
        }
    }
    return RUX_ERR_GENERIC;
}

RUX_API t_rux_err hashtab_funall(t_hashtab *x, t_method fun, void *arg) {
    if (!has_slots(x) || !fun) return RUX_ERR_NONE;
    HashVisitLock still(x);
    WalkReadGuard reading;
    HashSlots *t = hashtab_table(x);
    for (long i = 0; i < t->count; ++i)
        if (t_linklist *slot = hashtab_slot(t, i)) linklist_funall(slot, fun, arg);
    return RUX_ERR_NONE;
}

RUX_API t_rux_err hashtab_funall_sorted(t_hashtab *x, t_method fun, void *arg, t_cmpfn cmp) {
    if (!has_slots(x) || !fun) return RUX_ERR_NONE;
    t_linklist *entries = linklist_new();
    if (!entries) return RUX_ERR_NONE;
    collect_entries(x, entries);
    if (cmp) linklist_sort(entries, cmp);
    visit_snapshot(entries, fun, arg);
    // Frees the list and its nodes only; the entries still belong to the table.
    linklist_chuck(entries);
    return RUX_ERR_NONE;
}

// Puts the entries of both tables into one list before sorting, so the order runs across a and b
// together; either table may be null.
t_rux_err hashtab_funall_sorted2(t_hashtab *a, t_hashtab *b, void *arg) {
    t_linklist *entries = linklist_new();
    if (!entries) return RUX_ERR_NONE;
    if (has_slots(a)) collect_entries(a, entries);
    if (has_slots(b)) collect_entries(b, entries);
    linklist_sort(entries, reinterpret_cast<t_cmpfn>(inspector_compare_rows));
    visit_snapshot(entries, reinterpret_cast<t_method>(inspector_filter_row), arg);
    linklist_chuck(entries);
    return RUX_ERR_NONE;
}

// Reading every word and double reads past what a caller passed.
__attribute__((no_sanitize_address)) RUX_API t_rux_err hashtab_methodall(t_hashtab *x, t_symbol *selector, ...) {
    if (!has_slots(x)) return RUX_ERR_NONE;
    intptr_t w[15];
    double d[8];
    va_list ap, aq;
    va_start(ap, selector);
    va_copy(aq, ap);
    // ap and aq both start at the first argument after the selector, read once as words and once
    // as doubles, because the types the receiving method expects are not known here.
    for (intptr_t &word : w) word = va_arg(ap, intptr_t);
    for (double &dbl : d) dbl = va_arg(aq, double);
    va_end(aq);
    va_end(ap);
    HashVisitLock still(x);
    WalkReadGuard reading;
    HashSlots *t = hashtab_table(x);
    for (long i = 0; i < t->count; ++i) {
        t_linklist *slot = hashtab_slot(t, i);
        if (!slot) continue;
        // Each entry gets "forward" with the selector and arguments, and hashtab_entry_forward
        // sends them on if the value is a live object not flagged as data or memory.
        linklist_methodall(slot, sym_forward(), selector, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9],
                           w[10], w[11], w[12], w[13], w[14], d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
    }
    return RUX_ERR_NONE;
}

// hashtab_entry_objfun calls fun(value, arg) for live objects and returns early on a null fun, so
// fun is not checked here.
RUX_API t_rux_err hashtab_objfunall(t_hashtab *x, t_method fun, void *arg) {
    if (!has_slots(x)) return RUX_ERR_NONE;
    HashVisitLock still(x);
    WalkReadGuard reading;
    HashSlots *t = hashtab_table(x);
    for (long i = 0; i < t->count; ++i)
        if (t_linklist *slot = hashtab_slot(t, i)) linklist_methodall(slot, sym_objfun(), fun, arg);
    return RUX_ERR_NONE;
}

// Five slots, three with lists of 1, 2 and 3 entries and two without a list, give a total of 6, 3
// out of 5 slots used, an average of 2.0 and a maximum of 3.
RUX_API void hashtab_print(t_hashtab *x) {
    if (!has_slots(x)) return;
    long total = 0, lists = 0, most = 0;
    HashVisitLock still(x);
    WalkReadGuard reading;
    HashSlots *t = hashtab_table(x);
    for (long i = 0; i < t->count; ++i) {
        t_linklist *slot = hashtab_slot(t, i);
        if (!slot) continue;
        long n = linklist_getsize(slot);
        post("slot[%d] contains %d entries", static_cast<int>(i), static_cast<int>(n));
        total += n;
        ++lists;
        if (n > most) most = n;
    }
    post("total size is %d entries", static_cast<int>(total));
    post("using %d out of %d slots", static_cast<int>(lists), static_cast<int>(t->count));
    post("average entries per non-empty slot is %f", static_cast<double>(total) / static_cast<double>(lists));
    post("maximum entries in a slot is %d", static_cast<int>(most));
}

}  // extern "C"
