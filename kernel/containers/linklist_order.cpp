// Linked lists: moving, swapping, reversing, rotating, shuffling and sorting.
#include "linklist.h"

#include <unordered_map>
#include <vector>

#include "rux_random.h"

using namespace rux;

namespace {

// Changes the order of a list, or the item a node holds, while keeping the same nodes. Moving
// takes a node out and links it beside another. Reordering, reversing, rotating and sorting
// rewrite the links themselves and then call positions_reset, because the known indexes no longer
// hold. Swapping and substituting leave the chain alone and report the changed items instead;
// shuffling is a series of swaps.
enum class Side { Before, After };

t_linklist_node *move_beside(t_linklist *x, void *item, void *ref, Side side) {
    if (!x) return nullptr;
    ListLock lock(x);
    t_linklist_node *n = node_of(x, item);
    t_linklist_node *where = node_of(x, ref);
    if (!n || !where) return nullptr;
    // An item moved beside itself stays put. Without this test the node would be unlinked and then
    // linked beside itself, outside the chain.
    if (n == where) return n;
    // The node moves with its per-item flags.
    unlink_node(x, n);
    if (side == Side::Before) link_before(x, n, where);
    else link_after(x, n, where);
    return n;
}

}  // namespace

namespace rux {

bool linklist_reorder(t_linklist *x, void *const *items, long count) {
    if (!x || count < 0 || (count && !items)) return false;
    ListLock lock(x);
    if (x->visits || x->count != count) return false;
    std::unordered_map<void *, t_linklist_node *> nodes;
    nodes.reserve(static_cast<size_t>(count));
    for (t_linklist_node *n = x->head; n; n = n->next)
        if (!nodes.emplace(n->item, n).second) return false;
    std::vector<t_linklist_node *> order(static_cast<size_t>(count));
    // The whole order is worked out before a link is touched, so a refusal leaves the list as it
    // was. For a list A, B, C and the items B, B, A, the second B finds a null entry and is
    // refused.
    for (long i = 0; i < count; ++i) {
        auto it = nodes.find(items[i]);
        if (it == nodes.end() || !it->second) return false;
        order[static_cast<size_t>(i)] = it->second;
        it->second = nullptr;  // each item once
    }
    t_linklist_node *prev = nullptr;
    for (t_linklist_node *n : order) {
        n->prev = prev;
        if (prev) prev->next = n;
        prev = n;
    }
    if (prev) prev->next = nullptr;
    x->head = order.empty() ? nullptr : order.front();
    x->tail = prev;
    positions_reset(x);
    return true;
}

}  // namespace rux

extern "C" {

RUX_API t_linklist_node *linklist_moveafterobjptr(t_linklist *x, void *item, void *ref) {
    return move_beside(x, item, ref, Side::After);
}

RUX_API t_linklist_node *linklist_movebeforeobjptr(t_linklist *x, void *item, void *ref) {
    return move_beside(x, item, ref, Side::Before);
}

RUX_API void linklist_swap(t_linklist *x, long a, long b) {
    if (!x) return;
    ListLock lock(x);
    t_linklist_node *na = node_at(x, a);
    t_linklist_node *nb = node_at(x, b);
    if (!na || !nb || na == nb) return;
    // The items change places; the nodes, and so the per-item flags, stay.
    void *item = na->item;
    na->item = nb->item;
    nb->item = item;
    node_items_swapped(x, na, nb);
}

RUX_API void linklist_reverse(t_linklist *x) {
    if (!x) return;
    ListLock lock(x);
    // Exchanging the links makes n->next lead back to nodes already done, so the walk goes on from
    // the saved pointer.
    for (t_linklist_node *n = x->head; n;) {
        t_linklist_node *next = n->next;
        n->next = n->prev;
        n->prev = next;
        n = next;
    }
    t_linklist_node *head = x->head;
    x->head = x->tail;
    x->tail = head;
    positions_reset(x);
}

RUX_API void linklist_rotate(t_linklist *x, long n) {
    if (!x || n == 0) return;
    ListLock lock(x);
    unsigned long count = static_cast<unsigned long>(x->count);
    // Also keeps the remainder below from dividing by zero, and the relinking from needing a
    // second node that is not there.
    if (count < 2) return;
    // Rotating by the count gives the list back unchanged, so only the remainder is done.
    unsigned long steps = (n > 0 ? static_cast<unsigned long>(n) : 0UL - static_cast<unsigned long>(n)) % count;
    // With five items, n = 7 moves the last node to the head twice, and n = -1 moves the first
    // node to the tail once.
    for (unsigned long i = 0; i < steps; ++i) {
        if (n > 0) {
            // The last node goes to the head.
            t_linklist_node *last = x->tail;
            x->tail = last->prev;
            x->tail->next = nullptr;
            last->prev = nullptr;
            last->next = x->head;
            x->head->prev = last;
            x->head = last;
        } else {
            // The first node goes to the tail.
            t_linklist_node *first = x->head;
            x->head = first->next;
            x->head->prev = nullptr;
            first->next = nullptr;
            first->prev = x->tail;
            x->tail->next = first;
            x->tail = first;
        }
    }
    positions_reset(x);
}

RUX_API void linklist_shuffle(t_linklist *x) {
    if (!x) return;
    long n = linklist_count(x);
    // Each swap takes the lock for itself, so other threads may change the list between swaps;
    // where an index has no node, that swap does nothing.
    for (long i = 0; i < n; ++i) linklist_swap(x, i, rand_next() % n);
}

RUX_API void linklist_sort(t_linklist *x, t_cmpfn cmp) {
    if (!x || !cmp || linklist_count(x) == 0) return;
    ListLock lock(x);
    // The count above was read without the lock and may be out of date; the merge needs at least
    // one node.
    if (!x->head) return;
    positions_reset(x);
    // Bottom-up merge of runs that double each pass; nodes are relinked in place.
    long runlength = 1;
    // With a less-than test, 4, 1, 3, 2 becomes 1, 4, 2, 3 after runs of one, then 1, 2, 3, 4
    // after runs of two; that pass made a single merge, so it is the last. The chain is in pieces
    // meanwhile, so cmp must not use this list.
    for (;;) {
        t_linklist_node *p = x->head;
        x->head = nullptr;
        x->tail = nullptr;
        long merges = 0;
        while (p) {
            ++merges;
            t_linklist_node *q = p;
            long psize = 0;
            // Moves q to the start of the second run. The first run may be shorter than runlength
            // at the end of the list, so psize counts its real nodes.
            for (long i = 0; i < runlength; ++i) {
                ++psize;
                q = q->next;
                if (!q) break;
            }
            long qsize = runlength;
            while (psize > 0 || (qsize > 0 && q)) {
                t_linklist_node *e;
                if (psize == 0) {
                    e = q;
                    q = q->next;
                    --qsize;
                } else if (qsize == 0 || !q) {
                    e = p;
                    p = p->next;
                    --psize;
                } else if (cmp(p->item, q->item)) {
                    // For equal items, a cmp that answers true keeps their order, while a strict
                    // less-than takes the one from the second run first.
                    e = p;
                    p = p->next;
                    --psize;
                } else {
                    e = q;
                    q = q->next;
                    --qsize;
                }
                if (x->tail) x->tail->next = e;
                else x->head = e;
                e->prev = x->tail;
                x->tail = e;
            }
            p = q;
        }
        // The last node still carries its old link, which could lead back into the chain.
        x->tail->next = nullptr;
        if (merges <= 1) {
            positions_reset(x);
            return;
        }
        runlength *= 2;
    }
}

RUX_API t_rux_err linklist_substitute(t_linklist *x, void *olditem, void *newitem) {
    if (!x) return RUX_ERR_NONE;
    ListLock lock(x);
    if (t_linklist_node *n = node_of(x, olditem)) {
        // The node keeps its place and flags. The old item is not freed here, and an item not
        // found gives the same answer as success.
        n->item = newitem;
        node_item_changed(x, n, olditem);
    }
    return RUX_ERR_NONE;
}

}  // extern "C"
