// Changing the order of a list: swapping, reversing, rotating, shuffling and sorting.
#include <utility>

#include "pxm_rand.h"
#include "pxm_linklist_class.h"

using namespace pxm;

extern "C" {

// Reorders a list in place while holding the global region, answering 0, or -1 for a null list.
// Swapping moves elements between nodes, while the other operations relink the nodes themselves.
PXM_API long pxm_linklist_swap(t_pxm_linklist *x, long a, long b) {
    if (!x) return -1;
    GlobalRegion region;
    t_pxm_linklist_node *na = node_at(x, a);
    t_pxm_linklist_node *nb = node_at(x, b);
    if (!na || !nb) return -1;
    std::swap(na->obj, nb->obj);
    return 0;
}

PXM_API long pxm_linklist_reverse(t_pxm_linklist *x) {
    if (!x) return -1;
    GlobalRegion region;
    // Once a node's links are exchanged, prev holds the old next, so following prev still walks
    // towards the old tail.
    for (t_pxm_linklist_node *n = x->head; n; n = n->prev) std::swap(n->next, n->prev);
    std::swap(x->head, x->tail);
    return 0;
}

PXM_API long pxm_linklist_rotate(t_pxm_linklist *x, long n) {
    if (!x) return -1;
    GlobalRegion region;
    // Also keeps the remainder below from dividing by zero on an empty list.
    if (x->count < 2) return 0;
    // Whole turns change nothing.
    n %= x->count;
    // With five elements, n = 7 becomes 2 and a b c d e turns into d e a b c; n = -7 becomes -2
    // and the second loop gives c d e a b.
    for (; n > 0; --n) {
        t_pxm_linklist_node *t = x->tail;
        unlink(x, t);
        link_after(x, t, nullptr);
    }
    for (; n < 0; ++n) {
        t_pxm_linklist_node *h = x->head;
        unlink(x, h);
        link_after(x, h, x->tail);
    }
    return 0;
}

PXM_API long pxm_linklist_shuffle(t_pxm_linklist *x) {
    if (!x) return -1;
    GlobalRegion region;
    const long n = x->count;
    for (long i = 0; i < n; ++i) {
        t_pxm_linklist_node *node = node_at(x, pxm_rand() % n);
        pxm_linklist_chuckptr(x, node);
        pxm_linklist_insertnodeindex(x, node, pxm_rand() % n);
    }
    return 0;
}

PXM_API long pxm_linklist_sort(t_pxm_linklist *x, t_cmpfn cmp) {
    if (!x || !cmp) return -1;
    GlobalRegion region;
    // Insertion into a sorted chain: each element goes before the first sorted element that
    // cmp does not keep ahead of it.
    t_pxm_linklist sorted{};
    // cmp runs with the region held and the list partly emptied, so it must not use the list. With
    // a "less than" cmp, 3 1 2 grows as 3, then 1 3, then 1 2 3.
    for (t_pxm_linklist_node *n = x->head; n;) {
        t_pxm_linklist_node *next = n->next;
        unlink(x, n);
        t_pxm_linklist_node *at = sorted.head;
        while (at && cmp(at->obj, n->obj)) at = at->next;
        link_before(&sorted, n, at);
        n = next;
    }
    x->head = sorted.head;
    x->tail = sorted.tail;
    __atomic_store_n(&x->count, sorted.count, __ATOMIC_RELAXED);
    return 0;
}

}  // extern "C"
