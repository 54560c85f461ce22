// The rows of a data view: row ids in display order, with a table from id to row so that a
// position gives its id by indexing and an id its position by one lookup. Both the array and
// the table grow in proportion to the rows, so adding n rows takes time in proportion to n. Changes and sorting
// run under the map's own lock; the views read the count and the array without it on the main
// thread, the only thread that changes a data view.
#pragma once

#include <cstdint>

#include "rux_critical.h"
#include "rux_linklist.h"
#include "rux_object.h"

namespace rux {

struct t_indexmap_entry {
    int32_t position;  // equals its index in the array
    void *id;
    int32_t deleted;   // marked during a multiple deletion
};

// Row id to its entry; grows with the rows, so a lookup stays one probe however many there are.
struct IndexMapTable;

struct t_indexmap {
    t_object ob;
    IndexMapTable *table;         // id -> entry
    t_indexmap_entry **entries;   // entry i is the row at display position i
    int32_t capacity;             // 100 at first, doubled when full
    int32_t count;
    t_critical lock;
};

// Makes the class (not registered in a namespace); a second call does nothing.
void indexmap_initclass();
t_indexmap *indexmap_new();

void indexmap_append(t_indexmap *x, void *id);
// 0, or -1 when the id is unknown.
long indexmap_delete(t_indexmap *x, void *id);
// Removes the known ids in one pass; unknown ones are skipped. 0.
long indexmap_delete_multiple(t_indexmap *x, long count, void **ids);
void indexmap_clear(t_indexmap *x);
// The display position of the id, or -1.
long indexmap_getindex(t_indexmap *x, void *id);
// The id at the position, or 0 when the position is not a row.
inline void *indexmap_getid(const t_indexmap *x, long position) {
    return position >= 0 && position < x->count ? x->entries[position]->id : nullptr;
}
inline long indexmap_getsize(const t_indexmap *x) { return x ? x->count : 0; }
// Reorders the rows by the comparison, which is called with two row ids and answers whether
// the first may stay before the second. It runs with the lock held.
void indexmap_sort(t_indexmap *x, t_cmpfn cmp);

}  // namespace rux
