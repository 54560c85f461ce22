// The index of a long linked list: item to node, so that finding the node of an item does not
// walk the list. An item held by several nodes is only counted; its first node is found by a
// walk, as without the index.
#pragma once

#include <cstdint>

struct t_linklist_node;

namespace rux {

struct ListIndexEntry {
    void *item;              // null: empty bucket
    t_linklist_node *node;   // the item's node while it has one; null when it has several
    uint32_t count;          // nodes holding the item
};

struct ListIndex {
    ListIndexEntry *buckets;
    uint32_t mask;
    uint32_t used;
};

// Lists longer than this keep an index.
constexpr int32_t kListIndexFrom = 16;

// A new index of the chain from `head`, or null when memory runs out (lookups then walk).
ListIndex *list_index_build(t_linklist_node *head, int32_t count);
void list_index_free(ListIndex *x);

// The entry of an item, or null.
ListIndexEntry *list_index_find(const ListIndex *x, const void *item);

// A node now holds the item / no longer holds it. False when memory ran out: the caller drops
// the index.
bool list_index_add(ListIndex *&x, void *item, t_linklist_node *node);
void list_index_remove(ListIndex *x, void *item, t_linklist_node *node);

}  // namespace rux
