// Linked lists: adding items at the tail, at an index, in sorted order and beside another item.
// Nodes are allocated before the lock is taken.
#include "linklist.h"

using namespace rux;

namespace {

// Adds items at the tail, at an index, by comparison or beside an item already present. Each
// function allocates its node first, then takes the lock, finds a place and passes both to
// link_before or link_after. The two beside functions share insert_beside and answer the new node,
// or null; the others answer a count or an index, or -1.
enum class Side { Before, After };

t_linklist_node *insert_beside(t_linklist *x, void *item, void *ref, Side side) {
    if (!x || !ref) return nullptr;
    t_linklist_node *node = node_new(item);
    if (!node) return nullptr;
    {
        ListLock lock(x);
        if (t_linklist_node *where = node_of(x, ref)) {
            if (side == Side::Before) link_before(x, node, where);
            else link_after(x, node, where);
            return node;
        }
    }
    // The reference item was not found. The node was never linked, so it is still ours to release,
    // and the lock is already dropped.
    node_free(node);
    return nullptr;
}

}  // namespace

extern "C" {

RUX_API long linklist_append(t_linklist *x, void *item) {
    if (!x) return -1;
    t_linklist_node *node = node_new(item);
    if (!node) return -1;
    ListLock lock(x);
    link_before(x, node, nullptr);
    return x->count;
}

RUX_API long linklist_insertindex(t_linklist *x, void *item, long index) {
    if (!x) return -1;
    t_linklist_node *node = node_new(item);
    if (!node) return -1;
    ListLock lock(x);
    t_linklist_node *current = x->head;
    if (!current) {
        link_after(x, node, nullptr);
        return 0;
    }
    long steps = 0;
    // The walk stops on the last node, never past it. With three items, index 9 stops at step 2,
    // so the item goes last and the answer is 3; a negative index takes no step and gives 0.
    while (current->next && steps < index) {
        current = current->next;
        ++steps;
    }
    if (index > steps) {
        // The end was reached: the item goes last.
        link_after(x, node, current);
        return steps + 1;
    }
    link_before(x, node, current);
    return steps;
}

RUX_API long linklist_insert_sorted(t_linklist *x, void *item, t_cmpfn cmp) {
    if (!x || !cmp) return -1;
    t_linklist_node *node = node_new(item);
    if (!node) return -1;
    ListLock lock(x);
    long index = 0;
    t_linklist_node *current = x->head;
    // A nonzero cmp means the new item goes before the current one. With a less-than test, 5 added
    // to 3, 5, 8 passes both 3 and 5 and lands at index 2.
    while (current && !cmp(item, current->item)) {
        current = current->next;
        ++index;
    }
    link_before(x, node, current);
    return index;
}

RUX_API t_linklist_node *linklist_insertbeforeobjptr(t_linklist *x, void *item, void *ref) {
    return insert_beside(x, item, ref, Side::Before);
}

RUX_API t_linklist_node *linklist_insertafterobjptr(t_linklist *x, void *item, void *ref) {
    return insert_beside(x, item, ref, Side::After);
}

}  // extern "C"
