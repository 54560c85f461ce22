// The classes "multinode", "multiedge" and "graph", registered in "nobox" at start-up.
#include <atomic>
#include <mutex>

#include "rux_class.h"
#include "rux_symbol.h"
#include "graph.h"

namespace rux {

// Creates the three graph classes once and hands them out through accessors that also work before
// the start-up call has run. Each constructor and destructor is cast to the generic method type,
// and each finished class is published through an atomic pointer.
void multinode_free(t_multinode *x);
void multiedge_free(t_multiedge *x);
void multigraph_free(t_multigraph *x);

namespace {

std::atomic<t_class *> g_node{nullptr};
std::atomic<t_class *> g_edge{nullptr};
std::atomic<t_class *> g_graph{nullptr};
std::once_flag g_once;

template <class F>
t_method m(F f) {
    return reinterpret_cast<t_method>(f);
}

t_class *make(const char *name, t_method mnew, t_method mfree, long size) {
    t_class *c = class_new(name, mnew, mfree, size, nullptr, A_CANT, 0);
    if (c) class_register(gensym("nobox"), c);
    return c;
}

// The acquire load pairs with the release stores, so a thread that sees the pointer also sees the
// finished class.
t_class *get(std::atomic<t_class *> &slot) {
    if (t_class *c = slot.load(std::memory_order_acquire)) return c;
    graph_initclasses();
    // Still null when class_new failed, because call_once does not run the set-up again.
    return slot.load(std::memory_order_acquire);
}

}  // namespace

void graph_initclasses() {
    std::call_once(g_once, [] {
        g_node.store(make("multinode", m(multinode_new), m(multinode_free), sizeof(t_multinode)),
                     std::memory_order_release);
        g_edge.store(make("multiedge", m(multiedge_new), m(multiedge_free), sizeof(t_multiedge)),
                     std::memory_order_release);
        g_graph.store(make("graph", m(multigraph_new), m(multigraph_free), sizeof(t_multigraph)),
                      std::memory_order_release);
    });
}

t_class *multinode_class() { return get(g_node); }
t_class *multiedge_class() { return get(g_edge); }
t_class *multigraph_class() { return get(g_graph); }

}  // namespace rux
