// Linked lists: making and freeing lists, and the node primitives every operation is built on.
#include "kernel/linklist.h"

#include "rux_oldclass.h"
#include "rux_sysmem.h"

namespace rux {

// The memory arrives uncleared, so each field is set here. The node belongs to no list until
// link_after sets its owner, and null means the allocation failed.
t_linklist_node *node_new(void *item) {
    auto *node = reinterpret_cast<t_linklist_node *>(sysmem_newptr(sizeof(t_linklist_node)));
    if (!node) return nullptr;
    node->item = item;
    node->next = nullptr;
    node->prev = nullptr;
    node->flags = 0;
    node->owner = nullptr;
    return node;
}

// Releases the node alone; its item stays alive, and a node still linked must go through
// unlink_node first.
void node_free(t_linklist_node *node) { sysmem_freeptr(node); }

t_linklist_node *node_at(t_linklist *x, long index) {
    long count = x->count;
    if (index < 0 || index >= count) return nullptr;
    // Walk from the nearer end.
    if (index <= count / 2) {
        // With count 5, index 2 takes two steps from the head, while index 3 takes one step back
        // from the tail. The null test ends the walk early if the chain is shorter than the count.
        t_linklist_node *n = x->head;
        for (long i = 0; n && i < index; ++i) n = n->next;
        return n;
    }
    t_linklist_node *n = x->tail;
    for (long i = count - 1; n && i > index; --i) n = n->prev;
    return n;
}

t_linklist_node *node_of(t_linklist *x, void *item) {
    if (!item) return nullptr;
    // The cached node wins without a walk, so when an item is in the list twice this may not be
    // its first node.
    if (x->cache && x->cache->item == item) return x->cache;
    for (t_linklist_node *n = x->head; n; n = n->next)
        if (n->item == item) return n;
    return nullptr;
}

long node_index(t_linklist *x, t_linklist_node *node) {
    long i = 0;
    for (t_linklist_node *n = x->head; n; n = n->next, ++i)
        if (n == node) return i;
    // Nodes are compared by address, so one that is not in this list gives -1 after a full walk.
    return -1;
}

// Every insertion ends up here. A null `where` means the front of the list, and the new node also
// becomes the tail when nothing follows it. The node must not be linked already, since its old
// links are overwritten.
void link_after(t_linklist *x, t_linklist_node *node, t_linklist_node *where) {
    node->owner = x;
    if (!where) {
        node->prev = nullptr;
        node->next = x->head;
        if (x->head) x->head->prev = node;
        else x->tail = node;
        x->head = node;
    } else {
        node->prev = where;
        node->next = where->next;
        if (where->next) where->next->prev = node;
        else x->tail = node;
        where->next = node;
    }
    set_count(x, x->count + 1);
}

void link_before(t_linklist *x, t_linklist_node *node, t_linklist_node *where) {
    if (!where) {
        // Before nothing means at the end: the node goes after the tail, or becomes the first node
        // if the list is empty.
        link_after(x, node, x->tail);
        return;
    }
    // When `where` is the head its prev is null, which link_after takes as the front.
    link_after(x, node, where->prev);
}

// The node must be in this list. It keeps its own next and prev, which the visit fix-ups below
// still read, and it is left for the caller to free.
void unlink_node(t_linklist *x, t_linklist_node *node) {
    if (node->prev) node->prev->next = node->next;
    else x->head = node->next;
    if (node->next) node->next->prev = node->prev;
    else x->tail = node->prev;
    set_count(x, x->count - 1);
    if (x->cache == node) x->cache = nullptr;
    // A visit in progress goes on with whatever follows the removed node.
    if (x->iternext == node) x->iternext = node->next;
    for (ListVisit *v = x->visits; v; v = v->outer)
        if (v->saved_next == node) v->saved_next = node->next;
    node->owner = nullptr;
}

void free_item(int32_t list_flags, int32_t node_flags, void *item) {
    if (!item) return;
    // Either the list or the single node can mark an item as not owned, and such an item is left
    // alone.
    if ((list_flags | node_flags) & (ITEM_FLAG_REFERENCE | ITEM_FLAG_DATA)) return;
    // Raw memory and objects need different release calls, and only the list's flags choose
    // between them.
    if (list_flags & ITEM_FLAG_MEMORY) sysmem_freeptr(item);
    else freeobject(item);
}

// True means a visit is using the item now and takes over freeing it, so the caller must not free
// it. The flags are stored with the visit because the node may be gone by then.
bool defer_free_to_visit(t_linklist *x, void *item, int32_t list_flags, int32_t node_flags) {
    if (!item) return false;
    // The walk goes from inner to outer visits and keeps the last match, so the item outlives
    // every nested visit that holds it.
    ListVisit *holder = nullptr;
    for (ListVisit *v = x->visits; v; v = v->outer)
        if (v->current == item) holder = v;
    if (!holder) return false;
    // Freed once, however often it was taken out meanwhile.
    if (!holder->free_current) {
        holder->free_current = true;
        holder->current_list_flags = list_flags;
        holder->current_node_flags = node_flags;
    }
    return true;
}

t_linklist_node *node_bykey(t_linklist *x, const void *key) {
    for (t_linklist_node *n = x->head; n; n = n->next) {
        if (!n->item) continue;
        // The key is the pointer-sized field right behind the t_object header, so the items must
        // be objects whose first own field is the one compared.
        auto *first = reinterpret_cast<void *const *>(static_cast<char *>(n->item) + sizeof(t_object));
        if (*first == key) return n;
    }
    return nullptr;
}

namespace {

// Takes every node out of the list (lock held); the chain is handed back to the caller.
t_linklist_node *detach_all(t_linklist *x) {
    // The nodes stay joined through next, so the caller can walk the chain from its old head once
    // the list is empty.
    t_linklist_node *chain = x->head;
    x->head = nullptr;
    x->tail = nullptr;
    set_count(x, 0);
    x->cache = nullptr;
    // Clearing ends every visit in progress.
    x->iternext = nullptr;
    for (ListVisit *v = x->visits; v; v = v->outer) v->saved_next = nullptr;
    for (t_linklist_node *n = chain; n; n = n->next) n->owner = nullptr;
    return chain;
}

}  // namespace

void *linklist_free(t_linklist *x) {
    // Clearing takes the list's lock, so it has to come before that lock is freed.
    linklist_clear(x);
    critical_free(x->lock);
    x->lock = nullptr;
    return nullptr;
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API t_linklist *linklist_new(void) {
    t_class *c = linklist_class();
    if (!c) return nullptr;
    auto *x = static_cast<t_linklist *>(object_alloc(c));
    if (!x) return nullptr;
    x->count = 0;
    x->head = nullptr;
    x->tail = nullptr;
    x->readonly = 0;
    x->lock = nullptr;
    x->cache = nullptr;
    x->flags = 0;
    x->iternext = nullptr;
    x->visits = nullptr;
    // Without a region of its own the list works with the global one.
    critical_new(&x->lock);
    return x;
}

RUX_API void linklist_clear(t_linklist *x) {
    if (!x) return;
    int32_t list_flags = 0;
    t_linklist_node *n = nullptr;
    {
        // The flags are copied under the lock because the freeing loop runs after it is released.
        ListLock lock(x);
        list_flags = x->flags;
        n = detach_all(x);
        // An item a visit is using loses its place in the node, and free_item then skips the null.
        for (t_linklist_node *d = n; d; d = d->next)
            if (defer_free_to_visit(x, d->item, list_flags, d->flags)) d->item = nullptr;
    }
    // The list is empty before any item is freed, and the items are freed with its lock
    // released: freeing takes the global region, which is always taken before a list's lock.
    while (n) {
        // Everything needed is read out before node_free, since the node's memory is gone
        // afterwards.
        t_linklist_node *next = n->next;
        void *item = n->item;
        int32_t node_flags = n->flags;
        node_free(n);
        free_item(list_flags, node_flags, item);
        n = next;
    }
}

// Drops the list but not its items: they are never passed to free_item, so whoever else holds them
// must free them. The lock's scope closes before x itself is freed.
RUX_API void linklist_chuck(t_linklist *x) {
    if (!x) return;
    {
        ListLock lock(x);
        t_linklist_node *n = detach_all(x);
        while (n) {
            t_linklist_node *next = n->next;
            node_free(n);
            n = next;
        }
    }
    freeobject(x);
}

RUX_API void linklist_readonly(t_linklist *x, long readonly) {
    if (!x) return;
    ListLock lock(x, true);
    // Any nonzero argument is stored as 1.
    __atomic_store_n(&x->readonly, readonly ? 1 : 0, __ATOMIC_RELAXED);
}

RUX_API void linklist_flags(t_linklist *x, long flags) {
    if (!x) return;
    ListLock lock(x, true);
    // Replaces the whole flag word. Items already in the list follow the new flags too, since
    // free_item is given the flags in force when the item is freed.
    x->flags = static_cast<int32_t>(flags);
}

RUX_API long linklist_getflags(t_linklist *x) {
    if (!x) return 0;
    ListLock lock(x, true);
    return x->flags;
}

// Compares addresses, not contents.
RUX_API long linklist_match(void *a, void *b) { return a == b ? 1 : 0; }

}  // extern "C"
