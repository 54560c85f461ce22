// The row index map of a data view.
#include "graphics/dataview/indexmap.h"

#include <cstring>
#include <unordered_map>

#include "rux_class.h"
#include "rux_oldclass.h"
#include "rux_sysmem.h"

namespace rux {

// Finds an entry from its row id, while the array in t_indexmap finds it from its row number. Both
// point to the same entries; the array owns them and the table merely refers to them.
struct IndexMapTable {
    std::unordered_map<void *, t_indexmap_entry *> entries;
};

namespace {

constexpr int32_t kFirstCapacity = 100;

t_class *g_class = nullptr;

// Holds the map's lock for a scope, so the early returns in the functions below release it too.
// The map must not be null.
class Locked {
public:
    explicit Locked(t_indexmap *x) : x_(x) { critical_enter(x_->lock); }
    ~Locked() { critical_exit(x_->lock); }
    Locked(const Locked &) = delete;
    Locked &operator=(const Locked &) = delete;

private:
    t_indexmap *x_;
};

// Sets up an empty map without freeing what was there, so release() has to come first when the map
// is in use. The lock is left alone.
void start(t_indexmap *x) {
    x->capacity = kFirstCapacity;
    x->entries = reinterpret_cast<t_indexmap_entry **>(sysmem_newptrclear(sizeof(t_indexmap_entry *) * kFirstCapacity));
    x->table = new IndexMapTable;
    x->count = 0;
}

void entry_free(t_indexmap_entry *e) { freebytes(e, sizeof(t_indexmap_entry)); }

// Frees the entries through the array, since one whose id was appended again is no longer in the
// table. The lock is not touched, so indexmap_clear can hold it meanwhile.
void release(t_indexmap *x) {
    for (int32_t i = 0; i < x->count; ++i) entry_free(x->entries[i]);
    delete x->table;
    sysmem_freeptr(x->entries);
    x->table = nullptr;
    x->entries = nullptr;
    x->count = 0;
    x->capacity = 0;
}

t_indexmap_entry *lookup(const t_indexmap *x, void *id) {
    if (!x->table) return nullptr;
    auto it = x->table->entries.find(id);
    return it == x->table->entries.end() ? nullptr : it->second;
}

// Takes the id out of the table only; the entry stays in the array until the caller removes it.
void forget(t_indexmap *x, void *id) { x->table->entries.erase(id); }

void *indexmap_construct() {
    auto *x = static_cast<t_indexmap *>(object_alloc(g_class));
    if (!x) return nullptr;
    start(x);
    critical_new(&x->lock);
    return x;
}

void indexmap_destruct(t_indexmap *x) {
    // The entries go before the lock, which is the last thing the map gives up.
    release(x);
    critical_free(x->lock);
    x->lock = nullptr;
}

// The comparison of the sort in hand: the client's comparison takes row ids, the sort moves
// entries. Sorting runs on the main thread only, and never inside another sort.
thread_local t_cmpfn g_cmp = nullptr;

long compare_entries(void *a, void *b) {
    return g_cmp(static_cast<t_indexmap_entry *>(a)->id, static_cast<t_indexmap_entry *>(b)->id);
}

}  // namespace

void indexmap_initclass() {
    if (g_class) return;
    g_class = class_new("indexmap", reinterpret_cast<t_method>(indexmap_construct),
                        reinterpret_cast<t_method>(indexmap_destruct), sizeof(t_indexmap), nullptr, 0);
}

t_indexmap *indexmap_new() {
    indexmap_initclass();
    return static_cast<t_indexmap *>(indexmap_construct());
}

void indexmap_append(t_indexmap *x, void *id) {
    if (!x) return;
    Locked lock(x);
    // Grows from 100 to 200, 400 and so on. If the size would overflow or memory runs out, the map
    // stays as it was and the row is not added.
    if (x->count >= x->capacity) {
        // Doubling keeps the copies of a growing array in proportion to its rows.
        if (x->capacity > INT32_MAX / 2) return;
        const int32_t capacity = x->capacity * 2;
        auto **grown = reinterpret_cast<t_indexmap_entry **>(
            sysmem_resizeptr(x->entries, sizeof(t_indexmap_entry *) * static_cast<size_t>(capacity)));
        if (!grown) return;
        std::memset(grown + x->capacity, 0, sizeof(t_indexmap_entry *) * static_cast<size_t>(capacity - x->capacity));
        x->entries = grown;
        x->capacity = capacity;
    }
    auto *e = reinterpret_cast<t_indexmap_entry *>(getbytes(sizeof(t_indexmap_entry)));
    if (!e) return;
    e->position = x->count;
    e->id = id;
    e->deleted = 0;
    // An id appended again is found at its latest row.
    x->table->entries[id] = e;
    x->entries[x->count++] = e;
}

// Closes the gap and renumbers the rows behind it: deleting B from A, B, C, D moves C to 1 and D
// to 2. Returns -1 if the id is unknown.
long indexmap_delete(t_indexmap *x, void *id) {
    if (!x) return -1;
    Locked lock(x);
    t_indexmap_entry *e = lookup(x, id);
    if (!e) return -1;
    forget(x, id);
    for (int32_t i = e->position; i + 1 < x->count; ++i) {
        x->entries[i] = x->entries[i + 1];
        x->entries[i]->position = i;
    }
    x->entries[--x->count] = nullptr;
    entry_free(e);
    return 0;
}

// Marks the entries first and then closes the gaps in a single pass, instead of moving the tail
// once per id. Unknown ids are skipped, and an id listed twice is merely marked twice.
long indexmap_delete_multiple(t_indexmap *x, long count, void **ids) {
    if (!x || !ids) return 0;
    Locked lock(x);
    for (long i = 0; i < count; ++i)
        if (t_indexmap_entry *e = lookup(x, ids[i])) e->deleted = 1;
    // Next free place, never ahead of i, so entries are moved down without overwriting one not yet
    // read. Deleting rows 1 and 2 of five puts old row 3 at 1 and old row 4 at 2.
    int32_t kept = 0;
    for (int32_t i = 0; i < x->count; ++i) {
        t_indexmap_entry *e = x->entries[i];
        if (e->deleted) {
            // A row whose id was appended again later is not the one the table names.
            if (lookup(x, e->id) == e) forget(x, e->id);
            entry_free(e);
        } else {
            e->position = kept;
            x->entries[kept++] = e;
        }
    }
    for (int32_t i = kept; i < x->count; ++i) x->entries[i] = nullptr;
    x->count = kept;
    return 0;
}

void indexmap_clear(t_indexmap *x) {
    if (!x) return;
    // One lock spans both steps, so no other locked operation meets the map between release() and
    // start().
    Locked lock(x);
    release(x);
    start(x);
}

long indexmap_getindex(t_indexmap *x, void *id) {
    if (!x) return -1;
    t_indexmap_entry *e = lookup(x, id);
    // The position is kept up to date by appending, deleting and sorting, so no search through the
    // rows is needed.
    return e ? e->position : -1;
}

void indexmap_sort(t_indexmap *x, t_cmpfn cmp) {
    if (!x || !cmp) return;
    Locked lock(x);
    t_linklist *list = linklist_new();
    // The items are plain memory and not objects, and the list has to treat them as such.
    linklist_flags(list, ITEM_FLAG_DATA);
    for (int32_t i = 0; i < x->count; ++i) linklist_append(list, x->entries[i]);
    // The previous comparison is put back after the sort, so no pointer to the client's function
    // is left behind.
    const t_cmpfn outer = g_cmp;
    g_cmp = cmp;
    linklist_sort(list, compare_entries);
    g_cmp = outer;
    // The entries themselves are put in their new order: two rows with one id stay two rows.
    const long n = linklist_makearray(list, reinterpret_cast<void **>(x->entries), x->count);
    // The positions still hold the old order at this point, and indexmap_getindex and
    // indexmap_delete depend on them.
    for (long i = 0; i < n; ++i) x->entries[i]->position = static_cast<int32_t>(i);
    // Lets go of the list but not of its items, because the entries still belong to the map.
    linklist_chuck(list);
}

}  // namespace rux
