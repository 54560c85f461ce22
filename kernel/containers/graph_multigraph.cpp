// Graphs: the lists of nodes, edges, sources and sinks, kept up to date as nodes are connected,
// with notification of every change.
#include <initializer_list>

#include "rux_linklist.h"
#include "rux_notify.h"
#include "rux_symbol.h"
#include "graph.h"

namespace rux {

namespace {

t_linklist *reference_list() {
    t_linklist *l = linklist_new();
    if (l) linklist_flags(l, ITEM_FLAG_REFERENCE);
    return l;
}

bool contains(t_linklist *list, void *item) { return linklist_objptr2index(list, item) >= 0; }

// A node's connected counts before a change.
struct Counts {
    int32_t in, out;
    explicit Counts(const t_multinode *n) : in(n->numconnectedinputs), out(n->numconnectedoutputs) {}
};

// A node joins the sources when its connected inputs fall to 0 and leaves them when they become
// positive; the same for the sinks and its connected outputs. Nodes not in the graph stay out.
void update_membership(t_multigraph *g, t_multinode *n, Counts before) {
    if (!contains(g->nodes, n)) return;
    auto update = [n](t_linklist *list, int32_t was, int32_t now) {
        if (was > 0 && now == 0 && !contains(list, n)) linklist_append(list, n);
        if (was == 0 && now > 0) linklist_chuckobject(list, n);
    };
    update(g->sources, before.in, n->numconnectedinputs);
    update(g->sinks, before.out, n->numconnectedoutputs);
}

}  // namespace

void multigraph_free(t_multigraph *x) {
    for (t_linklist **l : {&x->nodes, &x->edges, &x->sources, &x->sinks}) {
        if (*l) object_free(*l);
        *l = nullptr;
    }
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API t_multigraph *multigraph_new(intptr_t word1, intptr_t word2) {
    auto *g = static_cast<t_multigraph *>(object_alloc(multigraph_class()));
    if (!g) return nullptr;
    g->word1 = word1;
    g->word2 = word2;
    g->nodes = reference_list();
    g->edges = reference_list();
    g->sources = reference_list();
    g->sinks = reference_list();
    if (!g->nodes || !g->edges || !g->sources || !g->sinks) {
        object_free(g);
        return nullptr;
    }
    return g;
}

RUX_API long multigraph_add(t_multigraph *graph, t_multinode *node) {
    if (!graph) return 0;
    if (node) {
        linklist_append(graph->nodes, node);
        if (node->numconnectedinputs == 0) linklist_append(graph->sources, node);
        if (node->numconnectedoutputs == 0) linklist_append(graph->sinks, node);
        object_notify(graph, gensym("add"), node);
    }
    return linklist_getsize(graph->nodes);
}

RUX_API long multigraph_remove(t_multigraph *graph, t_multinode *node) {
    if (!graph) return 0;
    if (node) {
        linklist_chuckobject(graph->nodes, node);
        linklist_chuckobject(graph->sources, node);
        linklist_chuckobject(graph->sinks, node);
        object_notify(graph, gensym("remove"), node);
    }
    return linklist_getsize(graph->nodes);
}

RUX_API long multigraph_connect(t_multigraph *graph, t_multinode *source, long outletindex,
                                t_multinode *destination, long inletindex, void *payload, long flags) {
    if (!graph || !source || !destination) return -1;
    // The edge would close a cycle when the source is reached from the destination, or is it.
    if (source == destination || multinode_hasdescendant(destination, source)) return -1;
    return multigraph_connect_relaxed(graph, source, outletindex, destination, inletindex, payload, flags);
}

RUX_API long multigraph_connect_relaxed(t_multigraph *graph, t_multinode *source, long outletindex,
                                        t_multinode *destination, long inletindex, void *payload, long flags) {
    if (!graph || !source || !destination) return 0;
    const Counts src(source), dst(destination);
    t_multiedge *e = multinode_connect(source, outletindex, destination, inletindex, payload, flags);
    if (!e) return -1;
    linklist_append(graph->edges, e);
    update_membership(graph, source, src);
    if (destination != source) update_membership(graph, destination, dst);
    object_notify(graph, gensym("connect"), e);
    return 0;
}

RUX_API long multigraph_disconnect(t_multigraph *graph, t_multinode *source, long outletindex,
                                   t_multinode *destination, long inletindex) {
    if (!graph || !source || !destination) return 0;
    const Counts src(source), dst(destination);
    t_multiedge *e = multinode_disconnect(source, outletindex, destination, inletindex);
    if (!e) return -1;
    object_notify(graph, gensym("disconnect"), e);
    linklist_chuckobject(graph->edges, e);
    object_free(e);
    update_membership(graph, source, src);
    if (destination != source) update_membership(graph, destination, dst);
    return 0;
}

}  // extern "C"
