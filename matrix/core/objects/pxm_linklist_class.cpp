// The list class "pxm_linklist": its lifetime and its messages, each bound to the function of
// the same meaning.
#include "pxm_linklist_class.h"

#include "rux_class.h"
#include "rux_post.h"
#include "pxm_words.h"

namespace pxm {

namespace {

// Registers the list class with the runtime and makes and frees its objects. linklist_initclass
// fills g_class, and pxm_linklist_new answers null until that is done, so the class must be set up
// before the first list is made. pxm_linklist_free and pxm_linklist_chuck both hand the object to
// pxm_object_free, and the class's destructor m_free then empties the list. The message table lets
// code that holds just an object pointer reach the exported list functions by name.
t_class *g_class = nullptr;

template <typename F> t_method as_method(F f) { return reinterpret_cast<t_method>(f); }

// The message forms of the forwarding calls: the words a message carries come in fixed places
// (the first is the selector to send), so no variadic function is called through a fixed type.
void *m_methodall(t_pxm_linklist *x, t_symbol *s, intptr_t w1, intptr_t w2, intptr_t w3, intptr_t w4, intptr_t w5,
                  intptr_t w6, intptr_t w7, intptr_t w8, intptr_t w9, intptr_t w10, intptr_t w11, intptr_t w12,
                  intptr_t w13, intptr_t w14, intptr_t w15, double d0, double d1, double d2, double d3, double d4,
                  double d5, double d6, double d7) {
    return reinterpret_cast<void *>(pxm_linklist_methodall(x, s, w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11, w12,
                                                           w13, w14, w15, d0, d1, d2, d3, d4, d5, d6, d7));
}

// Here the index comes before the selector, so the selector takes the place of the first word and
// the forwarded words start at w2.
void *m_methodindex(t_pxm_linklist *x, long index, t_symbol *s, intptr_t w2, intptr_t w3, intptr_t w4, intptr_t w5,
                    intptr_t w6, intptr_t w7, intptr_t w8, intptr_t w9, intptr_t w10, intptr_t w11, intptr_t w12,
                    intptr_t w13, intptr_t w14, intptr_t w15, double d0, double d1, double d2, double d3, double d4,
                    double d5, double d6, double d7) {
    return pxm_linklist_methodindex(x, index, s, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11, w12, w13, w14, w15, d0,
                                    d1, d2, d3, d4, d5, d6, d7);
}

// The class's destructor empties the list; the object's memory is the runtime's to free.
void *m_free(t_pxm_linklist *x) {
    pxm_linklist_clear(x);
    return nullptr;
}

}  // namespace

t_class *linklist_class() { return g_class; }

t_class *linklist_initclass() {
    if (g_class) return g_class;
    t_class *c = pxm_class_new("pxm_linklist", as_method(pxm_linklist_new), as_method(m_free),
                               sizeof(t_pxm_linklist), A_CANT, 0);
    if (!c) {
        post("couldn't allocate memory for class pxm_linklist");
        return nullptr;
    }
    struct Message {
        const char *name;
        t_method fun;
    };
    const Message messages[] = {
        {"chuck", as_method(pxm_linklist_chuck)},
        {"getsize", as_method(pxm_linklist_getsize)},
        {"getindex", as_method(pxm_linklist_getindex)},
        {"objptr2index", as_method(pxm_linklist_objptr2index)},
        {"append", as_method(pxm_linklist_append)},
        {"insert", as_method(pxm_linklist_insertindex)},
        {"insertptr", as_method(pxm_linklist_insertptr)},
        {"delete", as_method(pxm_linklist_deleteindex)},
        {"deleteindex", as_method(pxm_linklist_deleteindex)},
        {"chuckindex", as_method(pxm_linklist_chuckindex)},
        {"clear", as_method(pxm_linklist_clear)},
        {"makearray", as_method(pxm_linklist_makearray)},
        {"reverse", as_method(pxm_linklist_reverse)},
        {"rotate", as_method(pxm_linklist_rotate)},
        {"shuffle", as_method(pxm_linklist_shuffle)},
        {"swap", as_method(pxm_linklist_swap)},
        {"findfirst", as_method(pxm_linklist_findfirst)},
        {"findall", as_method(pxm_linklist_findall)},
        {"findcount", as_method(pxm_linklist_findcount)},
        {"methodall", as_method(m_methodall)},
        {"methodindex", as_method(m_methodindex)},
        {"sort", as_method(pxm_linklist_sort)},
    };
    // A_CANT keeps these messages from being typed by a user: their arguments are raw words and
    // pointers, not checked atoms.
    for (const Message &m : messages) class_addmethod(c, m.fun, m.name, A_CANT, 0);
    // Set last, so that linklist_class and pxm_linklist_new do not see the class before its
    // messages are bound.
    g_class = c;
    return c;
}

}  // namespace pxm

using namespace pxm;

extern "C" {

// The new list is empty: count 0 and both ends null. head and tail are either both null or both
// set, which the walks over the list rely on.
PXM_API t_pxm_linklist *pxm_linklist_new(void) {
    auto *x = g_class ? static_cast<t_pxm_linklist *>(object_alloc(g_class)) : nullptr;
    if (!x) return nullptr;
    x->count = 0;
    x->head = x->tail = nullptr;
    return x;
}

PXM_API void pxm_linklist_free(t_pxm_linklist *x) {
    if (x) pxm_object_free(x);
}

// Frees the list but not its elements. The nodes stay linked with null element pointers, so when
// m_free calls pxm_linklist_clear it finds nodes to release but no elements behind them. A null
// list counts as success.
PXM_API t_pxm_result pxm_linklist_chuck(t_pxm_linklist *x) {
    if (!x) return PXM_ERR_NONE;
    {
        // The inner block ends the region before pxm_object_free runs, so the object is not freed
        // with the region held.
        GlobalRegion region;
        for (t_pxm_linklist_node *n = x->head; n; n = n->next) n->obj = nullptr;
    }
    return pxm_object_free(x);
}

}  // extern "C"
