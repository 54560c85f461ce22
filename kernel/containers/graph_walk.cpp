// Walks over multigraph nodes: the general walk, the descendant test and the dependency order.
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "rux_linklist.h"
#include "graph.h"

namespace rux {

namespace {

// The edges of every list of one direction, in index order and list order, as they are now.
std::vector<t_multiedge *> edges_of(t_multinode *node, bool inputs) {
    std::vector<t_multiedge *> out;
    const int32_t n = inputs ? node->numinputs : node->numoutputs;
    t_linklist **lists = inputs ? node->inputs : node->outputs;
    for (int32_t i = 0; i < n && lists; ++i) {
        long size = linklist_getsize(lists[i]);
        if (size <= 0) continue;
        size_t at = out.size();
        out.resize(at + static_cast<size_t>(size));
        long got = linklist_makearray(lists[i], reinterpret_cast<void **>(out.data() + at), size);
        out.resize(at + static_cast<size_t>(got < 0 ? 0 : got));
    }
    return out;
}

long call(t_method fn, void *item, void *data) {
    return reinterpret_cast<long>(reinterpret_cast<void *(*)(void *, void *)>(fn)(item, data));
}

// The dependency order: visit numbers, the order found so far, and where a cycle closed.
class DependencyOrder {
public:
    std::unordered_map<t_multinode *, long> number;
    std::vector<t_multinode *> result;
    t_multinode *cycle = nullptr;

    // False when a cycle was found.
    bool visit(t_multinode *x) {
        if (!number.count(x)) give_number(x);
        std::vector<t_multinode *> pending;
        for (t_multiedge *e : edges_of(x, true)) {
            t_multinode *s = e->source;
            if (!s) continue;
            auto found = number.find(s);
            if (found == number.end()) {
                give_number(s);
                pending.push_back(s);
            } else if (found->second < number[x]) {
                std::unordered_set<t_multinode *> path;
                if (!recheck(s, x, path)) return false;
            }
        }
        for (t_multinode *s : pending)
            if (!visit(s)) return false;
        return true;
    }

private:
    long counter_ = 1;

    void give_number(t_multinode *x) {
        number[x] = counter_++;
        result.push_back(x);
    }

    // S was numbered before X although X depends on it: S moves behind X, and so does every
    // source of S numbered before S's new place. Reaching X again, or a node already being
    // rechecked on this path, is a cycle.
    bool recheck(t_multinode *s, t_multinode *x, std::unordered_set<t_multinode *> &path) {
        if (!path.insert(s).second) {
            cycle = s;
            return false;
        }
        for (auto it = result.begin(); it != result.end(); ++it)
            if (*it == s) {
                result.erase(it);
                break;
            }
        result.push_back(s);
        number[s] = counter_++;
        std::vector<t_multiedge *> inputs = edges_of(s, true);
        for (t_multiedge *e : inputs)
            if (e->source == x) {
                cycle = x;
                return false;
            }
        for (t_multiedge *e : inputs) {
            t_multinode *t = e->source;
            if (!t) continue;
            auto found = number.find(t);
            if (found != number.end() && found->second < number[s] && !recheck(t, x, path)) return false;
        }
        path.erase(s);
        return true;
    }
};

// The finished order as a list of references, each node after the nodes it depends on.
t_linklist *order_list(DependencyOrder &order, t_multinode **outnode) {
    if (order.cycle) {
        if (outnode) *outnode = order.cycle;
        return nullptr;
    }
    t_linklist *list = linklist_new();
    if (!list) return nullptr;
    linklist_flags(list, ITEM_FLAG_REFERENCE);
    for (auto it = order.result.rbegin(); it != order.result.rend(); ++it) linklist_append(list, *it);
    return list;
}

}  // namespace

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API long multinode_iterfun(t_multinode *node, long flags, t_method fn, void *data) {
    if (!node || !fn) return 0;
    const bool inputs = flags & MULTINODE_ITER_INPUTS;
    const bool edges = flags & MULTINODE_ITER_EDGES;
    const bool payloads = flags & MULTINODE_ITER_PAYLOADS;
    const bool once = flags & MULTINODE_ITER_ONCE;
    const bool stop = flags & MULTINODE_ITER_BREAK;
    const bool shallow = flags & MULTINODE_ITER_NEIGHBOURS;
    const bool self = (flags & MULTINODE_ITER_SELF) && !edges;

    void *start_item = payloads ? node->payload : node;
    if (self && call(fn, start_item, data) && stop) return 0;
    if ((inputs ? node->numconnectedinputs : node->numconnectedoutputs) <= 0) return 0;
    std::unordered_set<void *> visited;
    if (once && self) visited.insert(start_item);

    // Depth first, as the recursive description reads: each frame is a node being visited.
    struct Frame {
        std::vector<t_multiedge *> edges;
        size_t next;
    };
    std::vector<Frame> stack;
    stack.push_back(Frame{edges_of(node, inputs), 0});
    while (!stack.empty()) {
        Frame &top = stack.back();
        if (top.next >= top.edges.size()) {
            stack.pop_back();
            continue;
        }
        t_multiedge *e = top.edges[top.next++];
        t_multinode *neighbour = inputs ? e->source : e->destination;
        if (!neighbour) continue;
        void *item = edges ? static_cast<void *>(e) : payloads ? neighbour->payload : static_cast<void *>(neighbour);
        if (once && !visited.insert(item).second) continue;
        if (call(fn, item, data) && stop) {
            stack.pop_back();  // the rest of this node's items are not looked at
            continue;
        }
        if (!shallow) stack.push_back(Frame{edges_of(neighbour, inputs), 0});
    }
    return 0;
}

RUX_API long multinode_hasdescendant(t_multinode *node, t_multinode *other) {
    struct Search {
        t_multinode *other;
        bool found;
    } search{other, false};
    multinode_iterfun(node, MULTINODE_ITER_ONCE | MULTINODE_ITER_BREAK,
                      reinterpret_cast<t_method>(+[](void *item, void *arg) -> void * {
                          auto *s = static_cast<Search *>(arg);
                          if (item == s->other) s->found = true;
                          return reinterpret_cast<void *>(static_cast<intptr_t>(s->found));
                      }),
                      &search);
    return search.found ? 1 : 0;
}

RUX_API t_linklist *multinode_dependency_chain(t_multinode *node, t_multinode **outnode) {
    if (!node) return nullptr;
    DependencyOrder order;
    order.visit(node);
    return order_list(order, outnode);
}

RUX_API t_linklist *multigraph_dependency_chain(t_multigraph *graph, t_multinode **outnode) {
    if (!graph) return nullptr;
    DependencyOrder order;
    long n = linklist_getsize(graph->sinks);
    std::vector<t_multinode *> sinks(static_cast<size_t>(n > 0 ? n : 0));
    if (n > 0) sinks.resize(static_cast<size_t>(linklist_makearray(graph->sinks, reinterpret_cast<void **>(sinks.data()), n)));
    for (t_multinode *sink : sinks)
        if (!order.visit(sink)) break;
    return order_list(order, outnode);
}

}  // extern "C"
