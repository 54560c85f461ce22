// The item-to-node index of a long linked list: open addressing with linear probes.
#include "kernel/containers/list_index.h"

#include <cstdlib>

#include "linklist.h"

namespace rux {

namespace {

// Maps each item of a linked list to its node through a hash table that resolves collisions by
// stepping to the next bucket. list_index_build sizes and fills a table, list_index_add grows it
// when it would pass half full, and list_index_remove closes the gap it leaves. Empty buckets must
// remain, because they are what ends a probe.
inline uint32_t bucket_of(const void *item, uint32_t mask) {
    const uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(item)) * 0x9E3779B97F4A7C15ull;
    return static_cast<uint32_t>(h >> 32) & mask;
}

// `buckets` must be a power of two, since mask is used to wrap probes. The zeroed memory from
// calloc makes each bucket start empty.
ListIndex *make(uint32_t buckets) {
    auto *x = static_cast<ListIndex *>(std::malloc(sizeof(ListIndex)));
    if (!x) return nullptr;
    x->buckets = static_cast<ListIndexEntry *>(std::calloc(buckets, sizeof(ListIndexEntry)));
    if (!x->buckets) {
        std::free(x);
        return nullptr;
    }
    x->mask = buckets - 1;
    x->used = 0;
    return x;
}

// Keeps the table at most half full: 16 items give 32 buckets, 17 need 34 and so give 64.
uint32_t buckets_for(uint32_t items) {
    uint32_t b = 32;
    while (b < items * 2) b <<= 1;
    return b;
}

// Adds without growing (room is there).
void put(ListIndex *x, void *item, t_linklist_node *node) {
    uint32_t b = bucket_of(item, x->mask);
    for (;; b = (b + 1) & x->mask) {
        ListIndexEntry &e = x->buckets[b];
        if (!e.item) {
            e.item = item;
            e.node = node;
            e.count = 1;
            ++x->used;
            return;
        }
        if (e.item == item) {
            ++e.count;
            e.node = nullptr;  // which node comes first is left to a walk
            return;
        }
    }
}

// On failure x is left untouched. Items are already distinct in the old table, so entries move
// whole, with their counts, and no keys are compared.
bool regrow(ListIndex *&x, uint32_t items) {
    ListIndex *y = make(buckets_for(items));
    if (!y) return false;
    for (uint32_t i = 0; i <= x->mask; ++i) {
        const ListIndexEntry &e = x->buckets[i];
        if (!e.item) continue;
        uint32_t b = bucket_of(e.item, y->mask);
        while (y->buckets[b].item) b = (b + 1) & y->mask;
        y->buckets[b] = e;
        ++y->used;
    }
    list_index_free(x);
    x = y;
    return true;
}

}  // namespace

// `count` must cover the items of the chain, because put does not grow the table.
ListIndex *list_index_build(t_linklist_node *head, int32_t count) {
    ListIndex *x = make(buckets_for(static_cast<uint32_t>(count > 0 ? count : 0)));
    if (!x) return nullptr;
    for (t_linklist_node *n = head; n; n = n->next)
        if (n->item) put(x, n->item, n);
    return x;
}

void list_index_free(ListIndex *x) {
    if (!x) return;
    std::free(x->buckets);
    std::free(x);
}

ListIndexEntry *list_index_find(const ListIndex *x, const void *item) {
    // A null item would match the first empty bucket.
    if (!item) return nullptr;
    for (uint32_t b = bucket_of(item, x->mask);; b = (b + 1) & x->mask) {
        ListIndexEntry &e = x->buckets[b];
        if (e.item == item) return &e;
        if (!e.item) return nullptr;
    }
}

bool list_index_add(ListIndex *&x, void *item, t_linklist_node *node) {
    if (!item) return true;
    // With 32 buckets, the 17th distinct item triggers the growth to 64.
    if ((x->used + 1) * 2 > x->mask + 1 && !regrow(x, x->used + 1)) return false;
    put(x, item, node);
    return true;
}

void list_index_remove(ListIndex *x, void *item, t_linklist_node *node) {
    ListIndexEntry *e = item ? list_index_find(x, item) : nullptr;
    if (!e) return;
    if (e->count > 1) {
        // The node left may be the one recorded or not: a walk finds the first again.
        --e->count;
        e->node = nullptr;
        return;
    }
    // Backward shift: later entries of the run move up so that no probe stops at a hole.
    const uint32_t mask = x->mask;
    uint32_t p = static_cast<uint32_t>(e - x->buckets);
    for (uint32_t j = (p + 1) & mask; x->buckets[j].item; j = (j + 1) & mask) {
        const uint32_t home = bucket_of(x->buckets[j].item, mask);
        // An entry may move up to p unless its home lies after p and up to j, going round the end.
        // With p = 5 and j = 7, home 5 moves but home 6 stays; with p = 30 and j = 1, home 31
        // stays.
        const bool movable = p <= j ? (home <= p || home > j) : (home <= p && home > j);
        if (movable) {
            x->buckets[p] = x->buckets[j];
            p = j;
        }
    }
    x->buckets[p] = ListIndexEntry{nullptr, nullptr, 0};
    --x->used;
    (void)node;
}

}  // namespace rux
