// Multigraphs: connecting with the cycle check, source and sink lists, walks by flag, the
// dependency order, notifications and payload ownership.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rux.h"
#include "rux_graph.h"
#include "kernel/objects/object_internal.h"

namespace {

// A plain object to serve as payload or as an attached client that records notifications.
struct t_probe {
    t_object ob;
    // Borrowed from the test and may be null, in which case notifications go unrecorded.
    std::vector<std::string> *log;
};

// Records the message name and adds " null" when no data came along. A test that expects bare
// names thus also checks that each notification carried data.
void *probe_notify(t_probe *x, t_symbol *, t_symbol *msg, void *, void *data) {
    if (x->log) x->log->push_back(std::string(msg->name) + (data ? "" : " null"));
    return nullptr;
}

// The static local makes and registers the class on the first call, and later calls return the
// same one.
t_class *probe_class() {
    static t_class *c = [] {
        t_class *k = class_new("graph_test_probe", nullptr, nullptr, sizeof(t_probe), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(probe_notify), "notify", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

t_probe *new_probe(std::vector<std::string> *log = nullptr) {
    auto *p = static_cast<t_probe *>(object_alloc(probe_class()));
    p->log = log;
    return p;
}

// Returns a copy of the list's pointers, so a caller can free the items while looping even if that
// changes the list itself.
std::vector<void *> items(t_linklist *l) {
    std::vector<void *> out;
    for (long i = 0; i < linklist_getsize(l); ++i) out.push_back(linklist_getindex(l, i));
    return out;
}

bool has(t_linklist *l, void *item) { return linklist_objptr2index(l, item) >= 0; }

// Nodes named by letters, each carrying its letter as plain data; freed with the fixture.
class GraphTest : public ::testing::Test {
protected:
    // Every node made through node() is freed in TearDown, so a test must not free one itself.
    std::vector<t_multinode *> nodes;
    std::vector<t_multiedge *> loose;  // edges made outside a graph
    t_multigraph *graph = multigraph_new(1, 2);

    // The payload points into a static array, so it outlives this call, and ITEM_FLAG_DATA marks
    // it as plain data that the node must not free. Only 'A' to 'H' are valid: 'C' gives letters +
    // 2.
    t_multinode *node(char name, long ins = 1, long outs = 1) {
        static const char letters[] = "ABCDEFGH";
        const char *p = letters + (name - 'A');
        nodes.push_back(multinode_new(ins, outs, const_cast<char *>(p), ITEM_FLAG_DATA));
        return nodes.back();
    }
    // Joins the payload letters in list order, so one string comparison checks both membership and
    // order. The list must hold nodes whose payload is a letter.
    std::string names(t_linklist *l) {
        std::string s;
        for (void *n : items(l)) s += *static_cast<const char *>(static_cast<t_multinode *>(n)->payload);
        return s;
    }
    // Edges go first, while the nodes at both their ends still exist. Freeing the graph leaves its
    // nodes alive, so they are freed separately at the end.
    void TearDown() override {
        for (t_multiedge *e : loose) object_free(e);
        t_linklist *edges = graph->edges;
        for (void *e : items(edges)) object_free(e);
        object_free(graph);
        for (t_multinode *n : nodes) object_free(n);
    }
};

TEST_F(GraphTest, NewNodesHaveAtLeastOneListEachWay) {
    // Counts below one are raised to one, so 0 and -3 both give a single list.
    t_multinode *n = node('A', 0, -3);
    EXPECT_EQ(n->numinputs, 1);
    EXPECT_EQ(n->numoutputs, 1);
    EXPECT_EQ(linklist_getsize(n->inputs[0]), 0);
    t_multinode *m = node('B', 3, 2);
    EXPECT_EQ(m->numinputs, 3);
    EXPECT_EQ(m->numoutputs, 2);
    EXPECT_EQ(graph->word1, 1);
    EXPECT_EQ(graph->word2, 2);
    EXPECT_EQ(object_classname(n), gensym("multinode"));
    EXPECT_EQ(object_classname(graph), gensym("graph"));
    EXPECT_NE(class_findbyname(gensym("nobox"), gensym("multiedge")), nullptr);
}

TEST_F(GraphTest, ConnectRefusesACycleAndRelaxedAcceptsIt) {
    t_multinode *a = node('A'), *b = node('B');
    multigraph_add(graph, a);
    EXPECT_EQ(multigraph_add(graph, b), 2);
    EXPECT_EQ(multigraph_connect(graph, a, 0, b, 0, nullptr, 0), 0);
    // A already reaches B, so this edge would close a loop. The refusal must leave A's input count
    // at 0.
    EXPECT_EQ(multigraph_connect(graph, b, 0, a, 0, nullptr, 0), -1);
    EXPECT_EQ(a->numconnectedinputs, 0);
    EXPECT_EQ(multigraph_connect(graph, a, 0, a, 0, nullptr, 0), -1);  // a node reaches itself
    EXPECT_EQ(multigraph_connect(graph, a, 0, nullptr, 0, nullptr, 0), -1);
    EXPECT_EQ(multigraph_connect_relaxed(graph, b, 0, a, 0, nullptr, 0), 0);
    EXPECT_EQ(linklist_getsize(graph->edges), 2);
    // A null end is accepted with result 0 but makes no edge: the count is still 2 at the end of
    // the test.
    EXPECT_EQ(multigraph_connect_relaxed(graph, nullptr, 0, a, 0, nullptr, 0), 0);
    EXPECT_EQ(multigraph_connect_relaxed(graph, a, 5, b, 0, nullptr, 0), -1);  // no output 5
    EXPECT_EQ(linklist_getsize(graph->edges), 2);
}

// A node is a source while it has no connected input and a sink while it has no connected output,
// so an isolated node is in both lists. A node that comes back to a list goes to its end, which is
// why the expected strings are not alphabetical.
TEST_F(GraphTest, SourceAndSinkListsFollowTheConnectedCounts) {
    t_multinode *a = node('A'), *b = node('B'), *c = node('C');
    for (t_multinode *n : {a, b, c}) multigraph_add(graph, n);
    EXPECT_EQ(names(graph->sources), "ABC");
    EXPECT_EQ(names(graph->sinks), "ABC");
    ASSERT_EQ(multigraph_connect(graph, a, 0, b, 0, nullptr, 0), 0);
    EXPECT_EQ(names(graph->sources), "AC");
    EXPECT_EQ(names(graph->sinks), "BC");
    ASSERT_EQ(multigraph_connect(graph, c, 0, b, 0, nullptr, 0), 0);  // a second edge into B
    EXPECT_EQ(b->numconnectedinputs, 2);
    EXPECT_EQ(names(graph->sources), "AC");
    EXPECT_EQ(names(graph->sinks), "B");
    // B still has its edge from C, so its count drops from 2 to 1 and it stays out of the sources.
    // A has lost its only output and joins the sinks after B, giving "BA".
    EXPECT_EQ(multigraph_disconnect(graph, a, 0, b, 0), 0);
    EXPECT_EQ(multigraph_disconnect(graph, a, 0, b, 0), -1);
    EXPECT_EQ(names(graph->sources), "AC");
    EXPECT_EQ(names(graph->sinks), "BA");
    // B's last input goes, so it returns to the sources behind A and C, while C joins the sinks
    // last.
    EXPECT_EQ(multigraph_disconnect(graph, c, 0, b, 0), 0);
    EXPECT_EQ(names(graph->sources), "ACB");
    EXPECT_EQ(names(graph->sinks), "BAC");
    EXPECT_EQ(linklist_getsize(graph->edges), 0);
    // The result equals the number of nodes left. The node itself survives removal and is freed by
    // the fixture.
    EXPECT_EQ(multigraph_remove(graph, b), 2);
    EXPECT_EQ(names(graph->nodes), "AC");
    EXPECT_FALSE(has(graph->sources, b));
    EXPECT_FALSE(has(graph->sinks, b));
}

TEST_F(GraphTest, ConnectingOutsideTheIndexRangeChangesNothing) {
    t_multinode *a = node('A', 1, 2), *b = node('B', 2, 1);
    // A has outputs 0 and 1, so 2 is the first index out of range. The same holds for B's inputs
    // below.
    EXPECT_EQ(multinode_connect(a, 2, b, 0, nullptr, 0), nullptr);
    EXPECT_EQ(multinode_connect(a, 0, b, 2, nullptr, 0), nullptr);
    EXPECT_EQ(multinode_connect(a, -1, b, 0, nullptr, 0), nullptr);
    EXPECT_EQ(multiedge_new(nullptr, 0, b, 0, nullptr, 0), nullptr);
    EXPECT_EQ(a->numconnectedoutputs, 0);
    EXPECT_EQ(b->numconnectedinputs, 0);
    // One edge object sits in both A's output list and B's input list. No graph knows of it, so
    // the test has to free it.
    t_multiedge *e = multinode_connect(a, 1, b, 1, nullptr, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->source, a);
    EXPECT_EQ(e->outletindex, 1);
    EXPECT_EQ(e->destination, b);
    EXPECT_EQ(e->inletindex, 1);
    EXPECT_EQ(items(a->outputs[1]), std::vector<void *>{e});
    EXPECT_EQ(items(b->inputs[1]), std::vector<void *>{e});
    // Only the edge with exactly these ends is disconnected.
    EXPECT_EQ(multinode_disconnect(a, 1, b, 0), nullptr);
    EXPECT_EQ(multinode_disconnect(a, 0, b, 1), nullptr);
    // Disconnecting takes the edge out of both lists and hands it back without freeing it, so it
    // goes into loose for TearDown.
    EXPECT_EQ(multinode_disconnect(a, 1, b, 1), e);
    EXPECT_EQ(a->numconnectedoutputs, 0);
    EXPECT_EQ(b->numconnectedinputs, 0);
    EXPECT_EQ(linklist_getsize(a->outputs[1]), 0);
    EXPECT_EQ(linklist_getsize(b->inputs[1]), 0);
    loose.push_back(e);

    // multiedge_disconnect leaves the given end alone.
    t_multiedge *f = multinode_connect(a, 0, b, 0, nullptr, 0);
    loose.push_back(f);
    // Passing A means only B's side is unhooked: f stays in A's output list and is gone from B's
    // input list.
    multiedge_disconnect(f, a);
    EXPECT_EQ(linklist_getsize(a->outputs[0]), 1);
    EXPECT_EQ(linklist_getsize(b->inputs[0]), 0);
}

TEST_F(GraphTest, DependencyChains) {
    t_multinode *a = node('A'), *b = node('B');
    loose.push_back(multinode_connect(a, 0, b, 0, nullptr, 0));
    t_multinode *out = nullptr;
    // The chain is a new list that belongs to the caller. It ends with the node asked about, after
    // everything that node depends on.
    t_linklist *chain = multinode_dependency_chain(b, &out);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(names(chain), "AB");
    object_free(chain);  // the nodes stay
    EXPECT_TRUE(rux::object_isalive(a));

    // multinode_connect makes no cycle check, so this closes the loop A, B, A. The chain is then
    // null, and the second argument receives a node on the loop.
    loose.push_back(multinode_connect(b, 0, a, 0, nullptr, 0));
    EXPECT_EQ(multinode_dependency_chain(b, &out), nullptr);
    EXPECT_EQ(out, a);
}

TEST_F(GraphTest, DependencyOrderPutsEveryNodeAfterWhatItNeeds) {
    // A feeds B and C; B and C feed D (two inputs); E feeds C.
    t_multinode *a = node('A'), *b = node('B'), *c = node('C'), *d = node('D', 2), *e = node('E');
    for (t_multinode *n : {a, b, c, d, e}) multigraph_add(graph, n);
    ASSERT_EQ(multigraph_connect(graph, a, 0, b, 0, nullptr, 0), 0);
    ASSERT_EQ(multigraph_connect(graph, a, 0, c, 0, nullptr, 0), 0);
    ASSERT_EQ(multigraph_connect(graph, b, 0, d, 0, nullptr, 0), 0);
    ASSERT_EQ(multigraph_connect(graph, c, 0, d, 1, nullptr, 0), 0);
    ASSERT_EQ(multigraph_connect(graph, e, 0, c, 0, nullptr, 0), 0);
    // D depends on all the other nodes directly or indirectly, so its own chain and the whole
    // graph's chain must both hold all five. Passing null for the cycle node is allowed.
    for (t_linklist *chain : {multinode_dependency_chain(d, nullptr), multigraph_dependency_chain(graph, nullptr)}) {
        ASSERT_NE(chain, nullptr);
        std::string order = names(chain);
        EXPECT_EQ(order.size(), 5u) << order;
        EXPECT_EQ(order.back(), 'D') << order;
        auto before = [&](char x, char y) { return order.find(x) < order.find(y); };
        EXPECT_TRUE(before('A', 'B') && before('A', 'C') && before('E', 'C') && before('B', 'D') && before('C', 'D'))
            << order;
        object_free(chain);
    }
    // C needs A and E, which do not depend on each other, so either may come first. B and D are
    // not needed by C and must not appear.
    t_linklist *chain = multinode_dependency_chain(c, nullptr);
    std::string order = names(chain);
    EXPECT_TRUE(order == "AEC" || order == "EAC") << order;
    object_free(chain);
}

TEST_F(GraphTest, HasDescendantFollowsOutputsOnly) {
    t_multinode *a = node('A'), *b = node('B'), *c = node('C'), *d = node('D');
    loose.push_back(multinode_connect(a, 0, b, 0, nullptr, 0));
    loose.push_back(multinode_connect(b, 0, c, 0, nullptr, 0));
    EXPECT_EQ(multinode_hasdescendant(a, c), 1);
    EXPECT_EQ(multinode_hasdescendant(c, a), 0);
    EXPECT_EQ(multinode_hasdescendant(a, d), 0);
    // Without a cycle a node does not count as its own descendant, although multigraph_connect
    // still refuses an edge from a node to itself.
    EXPECT_EQ(multinode_hasdescendant(a, a), 0);
}

// The walk callbacks add to this string, so it has to be cleared before each walk.
std::string g_walk;
// Returns 1 at the letter given in stop_at and 0 elsewhere, and a null stop_at gives 0 for every
// node. The letter is recorded first, so the node that stops the walk still shows in the result.
void *walk_node(t_multinode *n, void *stop_at) {
    char name = *static_cast<const char *>(n->payload);
    g_walk += name;
    return reinterpret_cast<void *>(static_cast<intptr_t>(stop_at && name == *static_cast<char *>(stop_at)));
}
// Used with flag 0x04, where the callback receives the node's payload in place of the node.
void *walk_payload(const char *p, void *) {
    g_walk += *p;
    return nullptr;
}
// Used with flag 0x02, where the callback receives edges. Each one is written as source letter,
// destination letter and a space.
void *walk_edge(t_multiedge *e, void *) {
    g_walk += *static_cast<const char *>(e->source->payload);
    g_walk += *static_cast<const char *>(e->destination->payload);
    g_walk += ' ';
    return nullptr;
}

// With no flags the walk goes depth first along the outputs and leaves out the start. D is reached
// through both B and C, so it and E come twice: "BDECDE". Flag 0x08 visits each node once, giving
// "BDEC", 0x40 puts the start in front, and 0x20 stays with the direct neighbours, giving "BC".
TEST_F(GraphTest, WalksByFlag) {
    // A -> B (output 0), A -> C (output 1); B -> D; C -> D; D -> E.
    t_multinode *a = node('A', 1, 2), *b = node('B'), *c = node('C'), *d = node('D', 2), *e = node('E');
    loose.push_back(multinode_connect(a, 0, b, 0, nullptr, 0));
    loose.push_back(multinode_connect(a, 1, c, 0, nullptr, 0));
    loose.push_back(multinode_connect(b, 0, d, 0, nullptr, 0));
    loose.push_back(multinode_connect(c, 0, d, 1, nullptr, 0));
    loose.push_back(multinode_connect(d, 0, e, 0, nullptr, 0));
    // With flag 0x10 a nonzero result from the callback ends the whole walk, so from A only "B" is
    // seen and C is never reached. From D the letter B does not occur, and the walk runs to its
    // end.
    char stop_b = 'B';
    // Flag 0x01 follows the inputs instead. From E that gives D, then B and A, then C and A again:
    // "DBACA". For edges, 0x08 drops the second visit to DE, which comes back through C without
    // it. A start with nothing beyond it gives an empty string unless 0x40 includes it.
    struct Case {
        t_multinode *start;
        long flags;
        t_method fn;
        void *data;
        const char *expected;
    } cases[] = {
        {a, 0, reinterpret_cast<t_method>(walk_node), nullptr, "BDECDE"},
        {a, 0x08, reinterpret_cast<t_method>(walk_node), nullptr, "BDEC"},
        {a, 0x40 | 0x08, reinterpret_cast<t_method>(walk_node), nullptr, "ABDEC"},
        {a, 0x20, reinterpret_cast<t_method>(walk_node), nullptr, "BC"},
        {a, 0x10, reinterpret_cast<t_method>(walk_node), &stop_b, "B"},
        {a, 0x40 | 0x10, reinterpret_cast<t_method>(walk_node), &stop_b, "AB"},
        {d, 0x10, reinterpret_cast<t_method>(walk_node), &stop_b, "E"},
        {e, 0x01, reinterpret_cast<t_method>(walk_node), nullptr, "DBACA"},
        {e, 0x01 | 0x08, reinterpret_cast<t_method>(walk_node), nullptr, "DBAC"},
        {e, 0x01 | 0x04 | 0x08 | 0x40, reinterpret_cast<t_method>(walk_payload), nullptr, "EDBAC"},
        {a, 0x02 | 0x08, reinterpret_cast<t_method>(walk_edge), nullptr, "AB BD DE AC CD "},
        {a, 0x02 | 0x40, reinterpret_cast<t_method>(walk_edge), nullptr, "AB BD DE AC CD DE "},
        {e, 0, reinterpret_cast<t_method>(walk_node), nullptr, ""},
        {e, 0x40, reinterpret_cast<t_method>(walk_node), nullptr, "E"},
    };
    for (const Case &k : cases) {
        g_walk.clear();
        // The result is 0 even when the callback stopped the walk early, so it cannot be used to
        // detect a stop.
        EXPECT_EQ(multinode_iterfun(k.start, k.flags, k.fn, k.data), 0);
        EXPECT_EQ(g_walk, k.expected) << "flags " << k.flags;
    }
}

TEST_F(GraphTest, ClientsHearEveryChange) {
    std::vector<std::string> log;
    t_probe *client = new_probe(&log);
    ASSERT_EQ(object_attach_byptr_register(client, graph, gensym("nobox")), 0);
    t_multinode *a = node('A'), *b = node('B');
    multigraph_add(graph, a);
    multigraph_add(graph, b);
    multigraph_connect(graph, a, 0, b, 0, nullptr, 0);
    multigraph_connect(graph, b, 0, a, 0, nullptr, 0);  // refused: no notification
    multigraph_disconnect(graph, a, 0, b, 0);
    multigraph_remove(graph, a);
    EXPECT_EQ(log, (std::vector<std::string>{"add", "add", "connect", "disconnect", "remove"}));
    // The log is local to this test, while the graph lives on until TearDown. The client must be
    // detached and freed here, or a later notification could write to a destroyed vector.
    object_detach_byptr(client, graph);
    object_free(client);
}

TEST_F(GraphTest, PayloadsAreFreedAsTheirFlagsSay) {
    t_multinode *a = node('A'), *b = node('B');
    multigraph_add(graph, a);
    multigraph_add(graph, b);
    t_probe *owned = new_probe();
    t_probe *kept = new_probe();
    char *block = sysmem_newptr(16);
    // With flags 0 the edge owns its payload object. Disconnecting through the graph frees the
    // edge and the payload with it.
    ASSERT_EQ(multigraph_connect(graph, a, 0, b, 0, owned, 0), 0);
    ASSERT_EQ(multigraph_disconnect(graph, a, 0, b, 0), 0);
    EXPECT_FALSE(rux::object_isalive(owned));
    // ITEM_FLAG_REFERENCE leaves ownership with the caller, so the probe outlives the edge and is
    // freed by hand below.
    ASSERT_EQ(multigraph_connect(graph, a, 0, b, 0, kept, ITEM_FLAG_REFERENCE), 0);
    ASSERT_EQ(multigraph_disconnect(graph, a, 0, b, 0), 0);
    EXPECT_TRUE(rux::object_isalive(kept));
    // ITEM_FLAG_MEMORY marks a raw block rather than an object, so object_isalive cannot be used
    // to check that it was freed.
    ASSERT_EQ(multigraph_connect(graph, a, 0, b, 0, block, ITEM_FLAG_MEMORY), 0);
    ASSERT_EQ(multigraph_disconnect(graph, a, 0, b, 0), 0);  // the leak check would see the block
    object_free(kept);

    t_probe *payload = new_probe();
    // Nodes treat a payload with flags 0 the same way. This node is made directly and is not in
    // the fixture's list, so freeing it here does not clash with TearDown.
    t_multinode *n = multinode_new(1, 1, payload, 0);
    object_free(n);
    EXPECT_FALSE(rux::object_isalive(payload));
}

}  // namespace
