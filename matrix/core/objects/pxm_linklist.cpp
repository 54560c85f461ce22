// The list's element and node operations.
#include <cstdarg>

#include "pxm_memory.h"
#include "pxm_linklist_class.h"
#include "pxm_words.h"

namespace pxm {

// Returns null when memory runs out, and callers test this before they touch the list, so a failed
// insert leaves it unchanged. The new node belongs to no list until one of the link functions
// takes it.
t_pxm_linklist_node *node_new(void *o) {
    auto *n = static_cast<t_pxm_linklist_node *>(pxm_getbytes(sizeof(t_pxm_linklist_node)));
    if (n) *n = {o, nullptr, nullptr};
    return n;
}

// Releases the node only; its element must be freed or handed on separately. The size must equal
// the one node_new asked for.
void node_free(t_pxm_linklist_node *n) { pxm_freebytes(n, sizeof(t_pxm_linklist_node)); }

t_pxm_linklist_node *node_at(t_pxm_linklist *x, long index) {
    // Valid indexes run from 0 to count - 1: with three nodes, 2 walks two links and returns the
    // tail, while 3 and -1 give null. The function takes no lock itself, so callers enter the
    // GlobalRegion first.
    if (index < 0 || index >= x->count) return nullptr;
    t_pxm_linklist_node *n = x->head;
    while (n && index-- > 0) n = n->next;
    return n;
}

// Links the node between two neighbours (null: the list's end on that side).
void link_between(t_pxm_linklist *x, t_pxm_linklist_node *n, t_pxm_linklist_node *prev, t_pxm_linklist_node *next) {
    // The neighbours must be adjacent in x, or both null for an empty list, in which case the node
    // becomes head and tail at once.
    n->prev = prev;
    n->next = next;
    if (prev) prev->next = n;
    else x->head = n;
    if (next) next->prev = n;
    else x->tail = n;
    // The count moves together with the links, because node_at checks its range against it.
    count_add(x, 1);
}

// `before` null links at the end.
void link_before(t_pxm_linklist *x, t_pxm_linklist_node *n, t_pxm_linklist_node *before) {
    // With no node to go before, the old tail becomes the left neighbour.
    link_between(x, n, before ? before->prev : x->tail, before);
}

// `after` null links at the head.
void link_after(t_pxm_linklist *x, t_pxm_linklist_node *n, t_pxm_linklist_node *after) {
    // With no node to go after, the old head becomes the right neighbour.
    link_between(x, n, after, after ? after->next : x->head);
}

void unlink(t_pxm_linklist *x, t_pxm_linklist_node *n) {
    // A missing neighbour means the node was at that end, so the head or tail moves instead.
    // Removing the only node sets both to null.
    if (n->prev) n->prev->next = n->next;
    else x->head = n->next;
    if (n->next) n->next->prev = n->prev;
    else x->tail = n->prev;
    // Clears the links so that the node can go into another list. A loop that may unlink its
    // current node must therefore save the next one beforehand.
    n->next = n->prev = nullptr;
    count_add(x, -1);
}

namespace {

// Unlinks the node at the index, freeing its element when asked; the index or -1.
long remove_index(t_pxm_linklist *x, long index, bool free_element) {
    if (!x) return -1;
    // One region covers both the search and the removal, so no other holder of the region can
    // shift the indexes in between.
    GlobalRegion region;
    t_pxm_linklist_node *n = node_at(x, index);
    if (!n) return -1;
    // The node leaves the list before its element is freed, so code run by that free no longer
    // finds the element here.
    unlink(x, n);
    if (free_element && n->obj) pxm_object_free(n->obj);
    node_free(n);
    return index;
}

// Unlinks the node; deleting also frees the node and its element, chucking leaves both to the
// caller. The new count, or -1.
long remove_node(t_pxm_linklist *x, t_pxm_linklist_node *n, bool delete_it) {
    if (!x) return -1;
    GlobalRegion region;
    // The node must be linked in x. That isn't checked, and unlink would otherwise change the ends
    // and count of the wrong list.
    if (x->count == 0 || !n) return -1;
    unlink(x, n);
    if (delete_it) {
        if (n->obj) pxm_object_free(n->obj);
        node_free(n);
    }
    // Removing the last node returns 0, which is distinct from the -1 for a refused call.
    return x->count;
}

}  // namespace

}  // namespace pxm

using namespace pxm;

extern "C" {

// Reads the count without entering the region, so the answer may be out of date once another
// thread changes the list.
PXM_API long pxm_linklist_getsize(t_pxm_linklist *x) { return x ? __atomic_load_n(&x->count, __ATOMIC_RELAXED) : 0; }

PXM_API long pxm_linklist_append(t_pxm_linklist *x, void *o) {
    if (!x) return -1;
    GlobalRegion region;
    t_pxm_linklist_node *n = node_new(o);
    if (!n) return -1;
    // In an empty list the tail is null, and link_after then links at the head, which is the same
    // place.
    link_after(x, n, x->tail);
    return x->count;
}

PXM_API long pxm_linklist_insertindex(t_pxm_linklist *x, void *o, long index) {
    if (!x) return -1;
    GlobalRegion region;
    t_pxm_linklist_node *n = node_new(o);
    if (!n) return -1;
    if (!x->head) {
        link_after(x, n, nullptr);
        return -1;
    }
    long steps = 0;
    t_pxm_linklist_node *at = x->head;
    // In a list A, B, C, index 1 stops on B after one step and the node goes before it. Index 3
    // stops on C after two steps, still short of the index, so the node goes behind C. A negative
    // index takes no step and inserts before A.
    while (at->next && steps < index) {
        at = at->next;
        ++steps;
    }
    if (steps < index) link_after(x, n, at);  // past the last node: a new tail
    else link_before(x, n, at);
    return steps;
}

PXM_API t_pxm_linklist_node *pxm_linklist_insertptr(t_pxm_linklist *x, void *o, t_pxm_linklist_node *before) {
    // A null position is refused here, although link_before itself would take it as the end of the
    // list.
    if (!x || !before) return nullptr;
    GlobalRegion region;
    t_pxm_linklist_node *n = node_new(o);
    if (!n) return nullptr;
    link_before(x, n, before);
    return n;
}

PXM_API void *pxm_linklist_getindex(t_pxm_linklist *x, long index) {
    if (!x) return nullptr;
    GlobalRegion region;
    t_pxm_linklist_node *n = node_at(x, index);
    // Null can mean an index out of range or a node that holds a null element.
    return n ? n->obj : nullptr;
}

PXM_API long pxm_linklist_objptr2index(t_pxm_linklist *x, void *o) {
    if (!x || !o) return -1;
    GlobalRegion region;
    long i = 0;
    // Compares pointers from the head, so an element stored twice reports its lowest index.
    for (t_pxm_linklist_node *n = x->head; n; n = n->next, ++i)
        if (n->obj == o) return i;
    return -1;
}

PXM_API long pxm_linklist_deleteindex(t_pxm_linklist *x, long index) { return remove_index(x, index, true); }

PXM_API long pxm_linklist_chuckindex(t_pxm_linklist *x, long index) { return remove_index(x, index, false); }

PXM_API long pxm_linklist_clear(t_pxm_linklist *x) {
    if (!x) return -1;
    GlobalRegion region;
    t_pxm_linklist_node *n = x->head;
    // The chain is detached and the count zeroed before any element is freed. Code run by those
    // frees sees an empty list, and what it appends starts a new chain that this loop doesn't
    // walk.
    x->head = x->tail = nullptr;
    __atomic_store_n(&x->count, 0, __ATOMIC_RELAXED);
    while (n) {
        // Read before node_free releases the node that holds it.
        t_pxm_linklist_node *next = n->next;
        if (n->obj) object_free(n->obj);
        node_free(n);
        n = next;
    }
    return 0;
}

PXM_API long pxm_linklist_makearray(t_pxm_linklist *x, t_pxm_linklist_node **array, long max) {
    if (!x || !array) return -1;
    GlobalRegion region;
    // An empty list returns -1, not 0.
    if (x->count == 0) return -1;
    long written = 0;
    // Writes node pointers, not elements, and stops at max: five nodes with a max of 3 write the
    // first three and return 3.
    for (t_pxm_linklist_node *n = x->head; n && written < max; n = n->next) array[written++] = n;
    return written;
}

PXM_API long pxm_linklist_funall(t_pxm_linklist *x, t_pxm_linklist_fun fun, void *data) {
    if (!x || !fun) return -1;
    GlobalRegion region;
    // The callback must not delete the node after its own, since that address is already saved.
    // Null elements are passed on too, and the callback's results are ignored.
    for (t_pxm_linklist_node *n = x->head; n;) {
        t_pxm_linklist_node *next = n->next;  // the call may remove n
        fun(n->obj, data);
        n = next;
    }
    return 0;
}

PXM_API long pxm_linklist_funallsafe(t_pxm_linklist *x, t_pxm_linklist_fun fun, void *data) {
    return pxm_linklist_funall(x, fun, data);
}

PXM_API void *pxm_linklist_funindex(t_pxm_linklist *x, long index, t_pxm_linklist_fun fun, void *data) {
    if (!x || !fun) return nullptr;
    GlobalRegion region;
    t_pxm_linklist_node *n = node_at(x, index);
    return n ? fun(n->obj, data) : nullptr;
}

PXM_API long pxm_linklist_methodall(t_pxm_linklist *x, t_symbol *s, ...) {
    if (!x) return -1;
    // The variable arguments can be read only once, so they are copied into words that each
    // element's call then reuses.
    Words a;
    va_list ap;
    va_start(ap, s);
    words_read(ap, a);
    va_end(ap);
    GlobalRegion region;
    for (t_pxm_linklist_node *n = x->head; n;) {
        t_pxm_linklist_node *next = n->next;
        // Nodes with a null element are passed over, since there is no object to receive the
        // message.
        if (n->obj) words_method(n->obj, s, a);
        n = next;
    }
    return 0;
}

PXM_API void *pxm_linklist_methodindex(t_pxm_linklist *x, long index, t_symbol *s, ...) {
    if (!x) return nullptr;
    Words a;
    va_list ap;
    va_start(ap, s);
    words_read(ap, a);
    va_end(ap);
    GlobalRegion region;
    t_pxm_linklist_node *n = node_at(x, index);
    return n && n->obj ? words_method(n->obj, s, a) : nullptr;
}

PXM_API long pxm_linklist_findfirst(t_pxm_linklist *x, void **found, t_cmpfn cmp, void *data) {
    // The output is cleared ahead of the other checks, so a caller that passes one reads null
    // whenever nothing is found.
    if (!found) return 0;
    *found = nullptr;
    if (!x || !cmp) return 0;
    GlobalRegion region;
    for (t_pxm_linklist_node *n = x->head; n; n = n->next)
        if (cmp(n->obj, data)) {
            *found = n->obj;
            return 1;
        }
    return 0;
}

PXM_API long pxm_linklist_findall(t_pxm_linklist *x, t_pxm_linklist **found, t_cmpfn cmp, void *data) {
    if (!found) return 0;
    *found = nullptr;
    if (!x || !cmp) return 0;
    GlobalRegion region;
    for (t_pxm_linklist_node *n = x->head; n; n = n->next) {
        if (!cmp(n->obj, data)) continue;
        // The result list is made at the first match, so a search without matches leaves null and
        // needs no clean-up.
        if (!*found && !(*found = pxm_linklist_new())) return 0;
        // Both lists now hold the same element pointer, so clearing the result or deleting from it
        // would free elements that x still holds. The append enters the region again while this
        // function is inside it, so the region must allow nested entry by one thread.
        pxm_linklist_append(*found, n->obj);
    }
    return *found ? (*found)->count : 0;
}

PXM_API long pxm_linklist_findcount(t_pxm_linklist *x, t_cmpfn cmp, void *data) {
    if (!x || !cmp) return 0;
    GlobalRegion region;
    long count = 0;
    for (t_pxm_linklist_node *n = x->head; n; n = n->next)
        if (cmp(n->obj, data)) ++count;
    return count;
}

PXM_API t_pxm_linklist_node *pxm_linklist_index2ptr(t_pxm_linklist *x, long index) {
    if (!x) return nullptr;
    GlobalRegion region;
    // The region ends on return, so the caller may use the node only as long as nobody deletes it.
    return node_at(x, index);
}

PXM_API long pxm_linklist_ptr2index(t_pxm_linklist *x, t_pxm_linklist_node *node) {
    if (!x || !node) return -1;
    GlobalRegion region;
    long i = 0;
    // Matches the node's own address, not its element, so duplicate elements are told apart.
    for (t_pxm_linklist_node *n = x->head; n; n = n->next, ++i)
        if (n == node) return i;
    return -1;
}

PXM_API long pxm_linklist_appendnode(t_pxm_linklist *x, t_pxm_linklist_node *node) {
    if (!x || !node) return -1;
    GlobalRegion region;
    // The node must not be linked anywhere, as its old links are overwritten. The list takes it
    // over and may later release it with node_free, so it has to come from the library's allocator
    // at the same size.
    link_after(x, node, x->tail);
    return x->count;
}

PXM_API t_pxm_linklist_node *pxm_linklist_insertnodeptr(t_pxm_linklist *x, t_pxm_linklist_node *node,
                                                       t_pxm_linklist_node *before) {
    if (!x || !node || !before) return nullptr;
    GlobalRegion region;
    // The position must be a node of x, because its left neighbour is relinked and the count of x
    // goes up.
    link_before(x, node, before);
    return node;
}

PXM_API long pxm_linklist_insertnodeindex(t_pxm_linklist *x, t_pxm_linklist_node *node, long index) {
    if (!x || !node) return -1;
    GlobalRegion region;
    if (!x->head) {
        link_after(x, node, nullptr);
        return -1;
    }
    long steps = -1;
    t_pxm_linklist_node *at = x->head;
    while (at->next && steps < index) {
        at = at->next;
        ++steps;
    }
    link_before(x, node, at);
    return steps;
}

PXM_API long pxm_linklist_chuckptr(t_pxm_linklist *x, t_pxm_linklist_node *node) {
    // The caller gets the node back with its links cleared and its element untouched, ready for
    // pxm_linklist_appendnode on this or another list.
    return remove_node(x, node, false);
}

PXM_API long pxm_linklist_deleteptr(t_pxm_linklist *x, t_pxm_linklist_node *node) {
    return remove_node(x, node, true);
}

// Each enter needs a matching exit, on early returns as well.
PXM_API void pxm_global_critical_enter(void) { critical_enter(nullptr); }

PXM_API void pxm_global_critical_exit(void) { critical_exit(nullptr); }

}  // extern "C"
