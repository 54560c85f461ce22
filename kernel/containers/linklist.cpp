// Linked lists: making and freeing lists, and the node primitives every operation is built on.
#include "linklist.h"

#include <cstdlib>

#include "rux_oldclass.h"
#include "rux_sysmem.h"

namespace rux {

namespace {

// Per thread, so that what one thread counts is not mixed with lists other threads walk.
thread_local long t_walk_steps = 0;

void drop_index(t_linklist *x) {
    list_index_free(x->index);
    x->index = nullptr;
}

}  // namespace

void node_items_swapped(t_linklist *x, t_linklist_node *a, t_linklist_node *b) {
    if (!x->index) return;
    list_index_remove(x->index, b->item, a);
    list_index_remove(x->index, a->item, b);
    if (!list_index_add(x->index, a->item, a) || !list_index_add(x->index, b->item, b)) drop_index(x);
}

long linklist_walk_steps() { return t_walk_steps; }
void linklist_count_walk(long steps) { t_walk_steps += steps; }

void node_item_changed(t_linklist *x, t_linklist_node *node, void *olditem) {
    if (!x->index) return;
    list_index_remove(x->index, olditem, node);
    if (!list_index_add(x->index, node->item, node)) drop_index(x);
}

t_linklist_node *node_new(void *item) {
    auto *node = reinterpret_cast<t_linklist_node *>(sysmem_newptr(sizeof(t_linklist_node)));
    if (!node) return nullptr;
    node->item = item;
    node->next = nullptr;
    node->prev = nullptr;
    node->flags = 0;
    node->pos = 0;
    node->owner = nullptr;
    node->epoch = 0;
    return node;
}

void node_free(t_linklist_node *node) { sysmem_freeptr(node); }

namespace {

// The node's index when it lies in the numbered run, else -1.
inline long known_index(const t_linklist *x, const t_linklist_node *node) {
    if (node->epoch != x->epoch) return -1;
    const long i = static_cast<long>(node->pos) - x->base;
    return i >= 0 && i < x->numbered ? i : -1;
}

t_linklist_node *walk(t_linklist_node *n, long steps) {
    t_walk_steps += std::labs(steps);
    for (; n && steps > 0; --steps) n = n->next;
    for (; n && steps < 0; ++steps) n = n->prev;
    return n;
}

}  // namespace

t_linklist_node *node_at(t_linklist *x, long index) {
    const long count = x->count;
    if (index < 0 || index >= count) return nullptr;
    // A list read without a lock is only walked, from the nearer end: readers write nothing.
    if (linklist_lockfree(x))
        return index <= count / 2 ? walk(x->head, index) : walk(x->tail, index - (count - 1));
    // Otherwise the walk starts from the nearest node whose index is known: either end, the end
    // of the numbered run, or the node found last. Reading every index in order, either way,
    // so costs one step each, however long the list.
    t_linklist_node *from = x->head;
    long at = 0;
    const auto consider = [&](t_linklist_node *n, long i) {
        if (n && std::labs(index - i) < std::labs(index - at)) {
            from = n;
            at = i;
        }
    };
    consider(x->tail, count - 1);
    consider(x->last_numbered, x->numbered - 1);
    consider(x->at, x->at_index);
    t_linklist_node *n = walk(from, index - at);
    x->at = n;
    x->at_index = index;
    return n;
}

t_linklist_node *node_first_of(t_linklist *x, void *item) {
    if (!item) return nullptr;
    ListIndexEntry *e = nullptr;
    // A long list gets its index when an item is first looked for, so that lists only ever
    // added to and walked (undo groups, temporary lists) never pay for one.
    if (!x->index && x->count > kListIndexFrom && !linklist_lockfree(x)) x->index = list_index_build(x->head, x->count);
    if (x->index) {
        e = list_index_find(x->index, item);
        if (!e) return nullptr;
        if (e->node) return e->node;
    }
    // An item of a short list, or one that several nodes hold: the first from the head.
    long steps = 0;
    t_linklist_node *n = x->head;
    for (; n; n = n->next, ++steps)
        if (n->item == item) break;
    t_walk_steps += steps;
    if (n && e && e->count == 1) e->node = n;
    return n;
}

t_linklist_node *node_of(t_linklist *x, void *item) {
    if (!item) return nullptr;
    if (x->cache && x->cache->item == item) return x->cache;
    return node_first_of(x, item);
}

void positions_reset(t_linklist *x) {
    // Epoch 0 marks nodes never numbered.
    if (++x->epoch == 0) x->epoch = 1;
    x->base = 0;
    x->numbered = 0;
    x->last_numbered = nullptr;
    x->at = nullptr;
}

long node_index(t_linklist *x, t_linklist_node *node) {
    const long known = known_index(x, node);
    if (known >= 0) return known;
    // Number on from the end of the run until the node.
    long i = x->numbered;
    long steps = 0;
    for (t_linklist_node *n = x->last_numbered ? x->last_numbered->next : x->head; n; n = n->next, ++i, ++steps) {
        n->pos = static_cast<int32_t>(x->base + i);
        n->epoch = x->epoch;
        x->last_numbered = n;
        x->numbered = static_cast<int32_t>(i + 1);
        if (n == node) {
            t_walk_steps += steps;
            return i;
        }
    }
    t_walk_steps += steps;
    return -1;
}

void link_after(t_linklist *x, t_linklist_node *node, t_linklist_node *where) {
    node->owner = x;
    // The node found last keeps its place when the new one goes at either end.
    if (!where) ++x->at_index;
    else if (where != x->tail) x->at = nullptr;
    // Known indexes hold when the node goes first (the run grows at its front) or last (the
    // run takes it when it reaches the end); anywhere else they start anew.
    if (!where) {
        if (x->base <= INT32_MIN / 2) {
            positions_reset(x);
        } else {
            node->pos = --x->base;
            node->epoch = x->epoch;
            if (x->numbered++ == 0) x->last_numbered = node;
        }
    } else if (where == x->tail) {
        if (x->numbered == x->count && x->base + x->numbered < INT32_MAX) {
            node->pos = x->base + x->numbered++;
            node->epoch = x->epoch;
            x->last_numbered = node;
        } else {
            node->epoch = 0;
        }
    } else {
        positions_reset(x);
    }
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
    if (x->index) {
        if (!list_index_add(x->index, node->item, node)) drop_index(x);
    } else if (x->count > kListIndexFrom && linklist_lockfree(x)) {
        // Lists read without a lock have theirs made here, by the one who changes them.
        x->index = list_index_build(x->head, x->count);
    }
}

void link_before(t_linklist *x, t_linklist_node *node, t_linklist_node *where) {
    if (!where) {
        link_after(x, node, x->tail);
        return;
    }
    link_after(x, node, where->prev);
}

void unlink_node(t_linklist *x, t_linklist_node *node) {
    // The run of known indexes ends before the node removed from it.
    const long known = known_index(x, node);
    // The node found last keeps a known place: the one removed hands it to its follower, and
    // otherwise the place moves down when the removed one lay before it.
    if (node == x->at) {
        if (node->next) {
            x->at = node->next;
        } else {
            x->at = node->prev;
            --x->at_index;
        }
    } else if (node == x->head || (known >= 0 && known < x->at_index)) {
        --x->at_index;
    } else if (node != x->tail && !(known >= 0 && known > x->at_index)) {
        x->at = nullptr;
    }
    if (known >= 0) {
        x->numbered = static_cast<int32_t>(known);
        x->last_numbered = known ? node->prev : nullptr;
    }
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
    if (x->index) {
        list_index_remove(x->index, node->item, node);
        if (x->count < kListIndexFrom / 2) drop_index(x);
    }
}

void free_item(int32_t list_flags, int32_t node_flags, void *item) {
    if (!item) return;
    if ((list_flags | node_flags) & (ITEM_FLAG_REFERENCE | ITEM_FLAG_DATA)) return;
    if (list_flags & ITEM_FLAG_MEMORY) sysmem_freeptr(item);
    else freeobject(item);
}

bool defer_free_to_visit(t_linklist *x, void *item, int32_t list_flags, int32_t node_flags) {
    if (!item) return false;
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
        auto *first = reinterpret_cast<void *const *>(static_cast<char *>(n->item) + sizeof(t_object));
        if (*first == key) return n;
    }
    return nullptr;
}

namespace {

// Takes every node out of the list (lock held); the chain is handed back to the caller.
// Empties the list and answers its chain of nodes; `fetching` starts fetching the items, which
// the caller is about to free.
t_linklist_node *detach_all(t_linklist *x, bool fetching) {
    t_linklist_node *chain = x->head;
    x->head = nullptr;
    x->tail = nullptr;
    set_count(x, 0);
    x->cache = nullptr;
    x->at = nullptr;
    // Clearing ends every visit in progress.
    x->iternext = nullptr;
    for (ListVisit *v = x->visits; v; v = v->outer) v->saved_next = nullptr;
    // Items to be freed are fetched on the way, while the walk waits on the next node: a list
    // freed with its items (a tree freed node by node) lies in memory long since out of the caches.
    for (t_linklist_node *n = chain; n; n = n->next) {
        n->owner = nullptr;
        if (fetching) __builtin_prefetch(n->item);
    }
    drop_index(x);
    positions_reset(x);
    return chain;
}

}  // namespace

void *linklist_free(t_linklist *x) {
    linklist_clear(x);
    critical_free(x->lock);
    x->lock = nullptr;
    return nullptr;
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API t_linklist *linklist_new(void) { return rux::linklist_new_locked(nullptr); }

}  // extern "C"

t_linklist *rux::linklist_new_locked(t_critical region) {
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
    x->at = nullptr;
    x->at_index = 0;
    x->flags = 0;
    x->iternext = nullptr;
    x->visits = nullptr;
    x->index = nullptr;
    x->epoch = 0;
    positions_reset(x);
    // Without a region of its own the list works with the global one.
    if (region) x->lock = region;
    else critical_new(&x->lock);
    return x;
}

extern "C" {

RUX_API void linklist_clear(t_linklist *x) {
    if (!x) return;
    int32_t list_flags = 0;
    t_linklist_node *n = nullptr;
    {
        ListLock lock(x);
        list_flags = x->flags;
        n = detach_all(x, true);
        if (x->visits)
            for (t_linklist_node *d = n; d; d = d->next)
                if (defer_free_to_visit(x, d->item, list_flags, d->flags)) d->item = nullptr;
    }
    // The list is empty before any item is freed, and the items are freed with its lock
    // released: freeing takes the global region, which is always taken before a list's lock.
    while (n) {
        t_linklist_node *next = n->next;
        void *item = n->item;
        int32_t node_flags = n->flags;
        node_free(n);
        free_item(list_flags, node_flags, item);
        n = next;
    }
}

RUX_API void linklist_chuck(t_linklist *x) {
    if (!x) return;
    {
        ListLock lock(x);
        t_linklist_node *n = detach_all(x, false);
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
    __atomic_store_n(&x->readonly, readonly ? 1 : 0, __ATOMIC_RELAXED);
}

RUX_API void linklist_flags(t_linklist *x, long flags) {
    if (!x) return;
    ListLock lock(x, true);
    x->flags = static_cast<int32_t>(flags);
}

RUX_API long linklist_getflags(t_linklist *x) {
    if (!x) return 0;
    ListLock lock(x, true);
    return x->flags;
}

RUX_API long linklist_match(void *a, void *b) { return a == b ? 1 : 0; }

}  // extern "C"
