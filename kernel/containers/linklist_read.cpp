// Linked lists: reading by index and by item, and walking with the cache.
#include "linklist.h"

using namespace rux;

extern "C" {

// Reads a list by index, item or key, and steps from an item to its neighbour. The size is read
// without the lock; the other functions take it before looking at nodes. Last, next and prev leave
// the node they reach in the cache, which node_of tests first, so a walk can go on from item to
// item without a search.
RUX_API long linklist_getsize(t_linklist *x) { return x ? linklist_count(x) : 0; }

RUX_API void *linklist_getindex(t_linklist *x, long index) {
    if (!x) return nullptr;
    ListLock lock(x);
    t_linklist_node *n = node_at(x, index);
    return n ? n->item : nullptr;
}

RUX_API long linklist_objptr2index(t_linklist *x, void *item) {
    if (!x || !item) return -1;
    ListLock lock(x);
    // An item may sit in several nodes, and the cached one need not be the first, so node_of would
    // not do here.
    t_linklist_node *n = node_first_of(x, item);
    return n ? node_index(x, n) : -1;
}

RUX_API long linklist_makearray(t_linklist *x, void **array, long limit) {
    if (!x || !array) return -1;
    ListLock lock(x);
    if (!x->head) return -1;
    long copied = 0;
    // With five items and a limit of 3, three are copied and the answer is 3. A limit of zero or
    // less gives 0, whereas an empty list gives -1.
    for (t_linklist_node *n = x->head; n && copied < limit; n = n->next) array[copied++] = n->item;
    linklist_count_walk(copied);
    return copied;
}

RUX_API t_rux_err linklist_last(t_linklist *x, void **item) {
    if (!x) {
        if (item) *item = nullptr;
        return RUX_ERR_GENERIC;
    }
    ListLock lock(x);
    x->cache = x->tail;
    if (item) *item = x->tail ? x->tail->item : nullptr;
    return RUX_ERR_NONE;
}

RUX_API t_rux_err linklist_next(t_linklist *x, void *item, void **next) {
    if (!x) {
        if (next) *next = nullptr;
        return RUX_ERR_GENERIC;
    }
    ListLock lock(x);
    t_linklist_node *n = node_of(x, item);
    t_linklist_node *following = n ? n->next : nullptr;
    // Null both at the end of the list and when the item is not found. Either way the call
    // succeeds, so a walk must stop on the null item, not on the error code.
    x->cache = following;
    if (next) *next = following ? following->item : nullptr;
    return RUX_ERR_NONE;
}

RUX_API t_rux_err linklist_prev(t_linklist *x, void *item, void **prev) {
    if (!x) {
        if (prev) *prev = nullptr;
        return RUX_ERR_GENERIC;
    }
    ListLock lock(x);
    t_linklist_node *n = node_of(x, item);
    t_linklist_node *preceding = n ? n->prev : nullptr;
    x->cache = preceding;
    if (prev) *prev = preceding ? preceding->item : nullptr;
    return RUX_ERR_NONE;
}

t_rux_err linklist_setitemflags(t_linklist *x, void *item, long flags) {
    if (!x) return RUX_ERR_GENERIC;
    ListLock lock(x);
    // An item that is not in the list is passed over, and the answer is still RUX_ERR_NONE.
    if (t_linklist_node *n = node_of(x, item)) n->flags = static_cast<int32_t>(flags);
    return RUX_ERR_NONE;
}

long linklist_getitemflags(t_linklist *x, void *item) {
    if (!x) return 0;
    ListLock lock(x);
    t_linklist_node *n = node_of(x, item);
    return n ? n->flags : 0;
}

long linklist_findbykey(t_linklist *x, void **item, const void *key) {
    if (item) *item = nullptr;
    if (!x) return -1;
    ListLock lock(x);
    t_linklist_node *n = node_bykey(x, key);
    if (!n) return -1;
    if (item) *item = n->item;
    return node_index(x, n);
}

}  // extern "C"
