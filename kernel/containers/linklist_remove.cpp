// Linked lists: removing items by index, by item, by node handle and in runs.
#include "linklist.h"

using namespace rux;

namespace {

// Removes the node at `index`; the item is freed by the rule, after the lock is released, when
// `free_it` is set.
long remove_index(t_linklist *x, long index, bool free_it) {
    if (!x) return -1;
    int32_t list_flags = 0;
    t_linklist_node *n = nullptr;
    {
        ListLock lock(x);
        n = node_at(x, index);
        if (!n) return -1;
        unlink_node(x, n);
        list_flags = x->flags;
        if (free_it && defer_free_to_visit(x, n->item, list_flags, n->flags)) free_it = false;
    }
    void *item = n->item;
    int32_t node_flags = n->flags;
    node_free(n);
    if (free_it) free_item(list_flags, node_flags, item);
    return index;
}

}  // namespace

bool rux::linklist_chuckitem(t_linklist *x, void *item) {
    if (!x || !item) return false;
    t_linklist_node *found = nullptr;
    {
        ListLock lock(x);
        found = node_first_of(x, item);
        if (!found) return false;
        unlink_node(x, found);
    }
    node_free(found);
    return true;
}

bool rux::linklist_hasitem(t_linklist *x, void *item) {
    if (!x || !item) return false;
    ListLock lock(x);
    return node_first_of(x, item) != nullptr;
}

extern "C" {

RUX_API long linklist_deleteindex(t_linklist *x, long index) { return remove_index(x, index, true); }

RUX_API long linklist_chuckindex(t_linklist *x, long index) { return remove_index(x, index, false); }

RUX_API long linklist_chuckobject(t_linklist *x, void *item) {
    if (!x || !item) return -1;
    t_linklist_node *found = nullptr;
    long index = 0;
    {
        // Finding and removing in one step, so that another thread cannot change what the
        // index means in between.
        ListLock lock(x);
        found = node_first_of(x, item);
        if (!found) return -1;
        index = node_index(x, found);
        unlink_node(x, found);
    }
    node_free(found);
    return index;
}

RUX_API long linklist_chuckptr(t_linklist *x, t_linklist_node *node) {
    if (!x || !node) return -1;
    long count = 0;
    {
        ListLock lock(x);
        // A node of another list (or one already taken out) would corrupt both chains.
        if (node->owner != x) return -1;
        unlink_node(x, node);
        count = x->count;
    }
    node_free(node);
    return count;
}

void linklist_deleterun(t_linklist *x, void **items) {
    if (!x || !items || !items[0]) return;
    int32_t list_flags = 0;
    t_linklist_node *run = nullptr;  // the removed nodes, chained through `next`
    {
        ListLock lock(x);
        list_flags = x->flags;
        t_linklist_node *n = node_of(x, items[0]);
        t_linklist_node **tail = &run;
        for (long i = 0; items[i] && n; ++i) {
            t_linklist_node *next = n->next;
            unlink_node(x, n);
            if (defer_free_to_visit(x, n->item, list_flags, n->flags)) n->item = nullptr;
            n->next = nullptr;
            *tail = n;
            tail = &n->next;
            n = next;
        }
    }
    // As with clearing, the items are freed once the lock is released.
    while (run) {
        t_linklist_node *next = run->next;
        void *item = run->item;
        int32_t node_flags = run->flags;
        node_free(run);
        free_item(list_flags, node_flags, item);
        run = next;
    }
}

}  // extern "C"
