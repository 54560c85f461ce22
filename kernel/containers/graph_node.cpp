// Multigraph nodes and edges: making, connecting and disconnecting them.
#include <algorithm>

#include "rux_linklist.h"
#include "rux_oldclass.h"
#include "rux_sysmem.h"
#include "graph.h"
#include "kernel/objects/object_internal.h"

namespace rux {

namespace {

// The node's edge lists hold references: edges belong to whoever connected them.
t_linklist **new_lists(long n) {
    // The array starts zeroed, and each slot is filled in index order, so a failure at slot i
    // leaves exactly slots 0 to i-1 to undo.
    auto **lists = reinterpret_cast<t_linklist **>(sysmem_newptrclear(sizeof(t_linklist *) * n));
    if (!lists) return nullptr;
    for (long i = 0; i < n; ++i) {
        lists[i] = linklist_new();
        if (!lists[i]) {
            for (long j = 0; j < i; ++j) object_free(lists[j]);
            sysmem_freeptr(lists);
            return nullptr;
        }
        // With this flag, freeing a list leaves its edges alive.
        linklist_flags(lists[i], ITEM_FLAG_REFERENCE);
    }
    return lists;
}

// Null is accepted because multinode_free also runs on a node for which one or both arrays could
// not be made.
void free_lists(t_linklist **lists, long n) {
    if (!lists) return;
    for (long i = 0; i < n; ++i) object_free(lists[i]);
    sysmem_freeptr(lists);
}

// The index is tested as a long, before callers narrow it to int32_t; a count of 2 admits 0 and 1.
bool in_range(long index, int32_t count) { return index >= 0 && index < count; }

}  // namespace

void graph_freepayload(void *payload, long flags) {
    // Reference and data flags win over the memory flag: a payload marked both memory and
    // reference is left alone.
    if (!payload || (flags & (ITEM_FLAG_REFERENCE | ITEM_FLAG_DATA))) return;
    if (flags & ITEM_FLAG_MEMORY) sysmem_freeptr(payload);
    else if (object_isalive_valid(payload)) freeobject(payload);
}

// The free method of "multinode". Edges still attached stay in the lists of the nodes at their
// other ends: callers detach them first.
void multinode_free(t_multinode *x) {
    free_lists(x->inputs, x->numinputs);
    free_lists(x->outputs, x->numoutputs);
    x->inputs = x->outputs = nullptr;
    graph_freepayload(x->payload, x->flags);
    x->payload = nullptr;
}

// Only the payload is dealt with here. The edge must already be out of the lists at both ends, or
// they would keep a pointer to freed memory.
void multiedge_free(t_multiedge *x) {
    graph_freepayload(x->payload, x->flags);
    x->payload = nullptr;
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API t_multinode *multinode_new(long numinputs, long numoutputs, void *payload, long flags) {
    auto *x = static_cast<t_multinode *>(object_alloc(multinode_class()));
    if (!x) return nullptr;
    x->flags = static_cast<int32_t>(flags);
    // Counts are clamped to 1..INT32_MAX, so a request for 0 or -3 inputs gives one, and list 0
    // exists on every finished node.
    x->numinputs = static_cast<int32_t>(std::max(1L, std::min(numinputs, long(INT32_MAX))));
    x->numoutputs = static_cast<int32_t>(std::max(1L, std::min(numoutputs, long(INT32_MAX))));
    x->inputs = new_lists(x->numinputs);
    x->outputs = new_lists(x->numoutputs);
    if (!x->inputs || !x->outputs) {
        // Not made: the payload stays the caller's.
        x->flags = ITEM_FLAG_REFERENCE;
        // The reference flag makes multinode_free pass over the payload field, which has not been
        // assigned yet, while it still frees whichever list array was made.
        object_free(x);
        return nullptr;
    }
    x->payload = payload;
    return x;
}

// Enters the edge in both end lists but leaves the connected counts alone; multinode_connect adds
// those. The counts matter to multinode_iterfun, which goes no further from a start node whose
// count is 0.
RUX_API t_multiedge *multiedge_new(t_multinode *source, long outletindex, t_multinode *destination,
                                   long inletindex, void *payload, long flags) {
    // Everything is checked before the allocation, so a refused call changes neither node and the
    // payload stays with the caller.
    if (!source || !destination || !in_range(outletindex, source->numoutputs) ||
        !in_range(inletindex, destination->numinputs))
        return nullptr;
    auto *e = static_cast<t_multiedge *>(object_alloc(multiedge_class()));
    if (!e) return nullptr;
    e->flags = static_cast<int32_t>(flags);
    e->payload = payload;
    e->source = source;
    e->outletindex = static_cast<int32_t>(outletindex);
    e->destination = destination;
    e->inletindex = static_cast<int32_t>(inletindex);
    linklist_append(source->outputs[outletindex], e);
    linklist_append(destination->inputs[inletindex], e);
    return e;
}

RUX_API t_multiedge *multinode_connect(t_multinode *source, long outletindex, t_multinode *destination,
                                       long inletindex, void *payload, long flags) {
    t_multiedge *e = multiedge_new(source, outletindex, destination, inletindex, payload, flags);
    if (!e) return nullptr;
    // These count edges, not used outlets or inlets: two edges from outlet 0 make
    // numconnectedoutputs 2.
    ++source->numconnectedoutputs;
    ++destination->numconnectedinputs;
    return e;
}

// Takes out one edge per call, the first match in list order, so parallel edges need repeated
// calls. The edge is returned unfreed, and null means nothing matched.
RUX_API t_multiedge *multinode_disconnect(t_multinode *source, long outletindex, t_multinode *destination,
                                          long inletindex) {
    if (!source || !destination || !in_range(outletindex, source->numoutputs)) return nullptr;
    struct Match {
        t_multinode *destination;
        long inletindex;
    } match{destination, inletindex};
    void *found = nullptr;
    linklist_findfirst(
        source->outputs[outletindex], &found,
        [](void *item, void *arg) -> long {
            // Source and outlet need no comparison, since the searched list belongs to that outlet
            // alone.
            auto *e = static_cast<t_multiedge *>(item);
            auto *m = static_cast<Match *>(arg);
            return e->destination == m->destination && e->inletindex == m->inletindex;
        },
        &match);
    auto *e = static_cast<t_multiedge *>(found);
    if (!e) return nullptr;
    --source->numconnectedoutputs;
    --destination->numconnectedinputs;
    linklist_chuckobject(source->outputs[outletindex], e);
    if (in_range(inletindex, destination->numinputs)) linklist_chuckobject(destination->inputs[inletindex], e);
    return e;
}

// Node names the end whose list is left untouched, which suits a node about to drop its own lists;
// null takes the edge out at both ends. The connected counts and the edge's own end pointers stay
// as they are.
RUX_API void multiedge_disconnect(t_multiedge *edge, t_multinode *node) {
    if (!edge) return;
    t_multinode *src = edge->source;
    t_multinode *dst = edge->destination;
    if (src && src != node && in_range(edge->outletindex, src->numoutputs))
        linklist_chuckobject(src->outputs[edge->outletindex], edge);
    if (dst && dst != node && in_range(edge->inletindex, dst->numinputs))
        linklist_chuckobject(dst->inputs[edge->inletindex], edge);
}

}  // extern "C"
