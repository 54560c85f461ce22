// The list record and the list class, as the library's own parts see them.
#pragma once

#include <cstdint>

#include "pxm_linklist.h"
#include "rux_critical.h"

struct t_pxm_linklist {
    t_object ob;
    int32_t count;
    t_pxm_linklist_node *head;
    t_pxm_linklist_node *tail;
};

namespace pxm {

// Makes the class "pxm_linklist" (once); posts and answers null when it cannot.
t_class *linklist_initclass();
t_class *linklist_class();

// Holds the runtime's global critical region for its lifetime.
class GlobalRegion {
public:
    GlobalRegion() { critical_enter(nullptr); }
    ~GlobalRegion() { critical_exit(nullptr); }
    GlobalRegion(const GlobalRegion &) = delete;
    GlobalRegion &operator=(const GlobalRegion &) = delete;
};

// The count changes under the region but is read without it (pxm_linklist_getsize), so it is
// written as a relaxed atomic word.
inline void count_add(t_pxm_linklist *x, int32_t n) { __atomic_store_n(&x->count, x->count + n, __ATOMIC_RELAXED); }

// Node helpers shared by the list's files; the caller holds the region.
t_pxm_linklist_node *node_new(void *o);
void node_free(t_pxm_linklist_node *n);
t_pxm_linklist_node *node_at(t_pxm_linklist *x, long index);
void link_before(t_pxm_linklist *x, t_pxm_linklist_node *n, t_pxm_linklist_node *before);
void link_after(t_pxm_linklist *x, t_pxm_linklist_node *n, t_pxm_linklist_node *after);
void unlink(t_pxm_linklist *x, t_pxm_linklist_node *n);

}  // namespace pxm
