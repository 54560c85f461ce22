// Outlets, inlets and connections: delivery order, type checks, conversions, list spreading, the
// stack check, and receivers that change the graph while a send is under way.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "rux.h"
#include "app/ouchstring.h"
#include "app/control/sched_control.h"
#include "kernel/kernel_test_util.h"
#include "kernel/objects/object_internal.h"
#include "kernel/objects/oldclass_context.h"
#include "kernel/messages/outlet.h"
#include "platform/threads/plat_thread.h"
#include "system/scheduling/sched.h"

namespace {

// The message handlers are plain functions without access to the fixture, so the log is global.
// Its order is the order of delivery, which is what most of the expectations compare.
std::vector<std::string> g_log;

void set_long(t_atom *a, t_atom_long v) { a->a_type = A_LONG; a->a_w.w_long = v; }
void set_float(t_atom *a, float v) { a->a_type = A_FLOAT; a->a_w.w_float = v; }
void set_sym(t_atom *a, t_symbol *v) { a->a_type = A_SYM; a->a_w.w_sym = v; }

// This is the sender and receiver of nearly all tests. The object header comes first so that the
// pointer serves as a t_object pointer, and the id starts its log entries, so "2:int 5" means node
// 2 got the number 5.
struct t_node {
    t_object ob;
    t_outlet *out;
    t_inlet *in2;
    int id;
    std::function<void(t_node *, long)> *on_int;  // extra behaviour, or null
};

// The entry is written before the hook runs, so in a chain the log follows the message from the
// first receiver to the last.
void *node_int(t_node *x, long n) {
    g_log.push_back(std::to_string(x->id) + ":int " + std::to_string(n));
    if (x->on_int) (*x->on_int)(x, n);
    return nullptr;
}
// Numbers that arrive at inlet 1 come here and not to node_int, which lets the log show which
// inlet was used.
void *node_in1(t_node *x, long n) {
    g_log.push_back(std::to_string(x->id) + ":in1 " + std::to_string(n));
    return nullptr;
}
// std::to_string writes six decimals, so 2.5 would read "float 2.500000" in the log.
void *node_float(t_node *x, double f) {
    g_log.push_back(std::to_string(x->id) + ":float " + std::to_string(f));
    return nullptr;
}
void *node_anything(t_node *x, t_symbol *s, long ac, t_atom *) {
    g_log.push_back(std::to_string(x->id) + ":anything " + s->name + " " + std::to_string(ac));
    return nullptr;
}
// The value of the first atom is logged if it is an integer, and a dash stands for no atom or
// another type. A monitored 42 reads "7:monitor int 1 42": selector, count, value.
void *node_monitor(t_node *x, t_symbol *s, long ac, t_atom *av) {
    g_log.push_back(std::to_string(x->id) + ":monitor " + s->name + " " + std::to_string(ac) + " " +
                    (ac && av[0].a_type == A_LONG ? std::to_string(av[0].a_w.w_long) : std::string("-")));
    return nullptr;
}

// The class answers in1 but has no in2 or in3, and it has no list method. The list tests depend on
// these gaps, so adding such a method changes what they see.
t_class *node_class() {
    static t_class *c = [] {
        t_class *k = class_new("outlet_test_node", nullptr, nullptr, sizeof(t_node), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(node_int), "int", A_LONG, 0);
        class_addmethod(k, reinterpret_cast<t_method>(node_in1), "in1", A_LONG, 0);
        class_addmethod(k, reinterpret_cast<t_method>(node_float), "float", A_FLOAT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(node_anything), "anything", A_GIMME, 0);
        class_addmethod(k, reinterpret_cast<t_method>(node_monitor), "monitor", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// A class with only a float method, and one with neither int nor float.
t_class *float_only_class() {
    // It shares the layout of t_node but leaves out the int method, so a node of this class can be
    // connected to an int outlet and still have nothing to call.
    static t_class *c = [] {
        t_class *k = class_new("outlet_test_floatonly", nullptr, nullptr, sizeof(t_node), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(node_float), "float", A_FLOAT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// The node gets one int outlet and, on request, an int inlet numbered 1. The caller owns it and
// frees it with freeobject.
t_node *make_node(int id, bool with_inlet = false) {
    auto *x = static_cast<t_node *>(object_alloc(node_class()));
    x->id = id;
    x->out = intout(x);
    if (with_inlet) x->in2 = intin(x, 1);
    return x;
}

class Outlets : public ::testing::Test {
protected:
    // The log is global and still holds the entries of the previous test, so it is emptied before
    // each one.
    void SetUp() override {
        g_log.clear();
        console.clear();
    }
    ruxtest::ConsoleCapture console;
};

TEST_F(Outlets, NewestConnectionHearsFirst) {
    t_node *src = make_node(0), *a = make_node(1), *b = make_node(2);
    EXPECT_EQ(outlet_add(src->out, a), 0);
    EXPECT_EQ(outlet_add(src->out, b), 0);
    EXPECT_EQ(outlet_int(src->out, 5), reinterpret_cast<void *>(1));
    EXPECT_EQ(g_log, (std::vector<std::string>{"2:int 5", "1:int 5"}));
    // The two calls answer in opposite senses: outlet_add gives 0 for success and 1 for a refusal,
    // while outlet_canadd gives 0 when the connection cannot be made. The second also stays silent
    // on the console.
    EXPECT_EQ(outlet_add(src->out, a), 1);
    EXPECT_TRUE(console.contains("outlet_add: already in table"));
    console.clear();
    EXPECT_EQ(outlet_canadd(src->out, a), 0);
    EXPECT_TRUE(console.lines().empty());
    outlet_rm(src->out, b);
    g_log.clear();
    outlet_int(src->out, 6);
    EXPECT_EQ(g_log, (std::vector<std::string>{"1:int 6"}));
    freeobject(src);
    freeobject(a);
    freeobject(b);
}

TEST_F(Outlets, FanOutOfAHundredDeliversNewestFirst) {
    t_node *src = make_node(0);
    std::vector<t_node *> sinks;
    for (int i = 1; i <= 100; ++i) {
        sinks.push_back(make_node(i));
        outlet_add(src->out, sinks.back());
    }
    outlet_int(src->out, 1);
    ASSERT_EQ(g_log.size(), 100u);
    // The nodes were connected in the order 1 to 100, so entry 0 comes from node 100 and entry 99
    // from node 1.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(g_log[i], std::to_string(100 - i) + ":int 1");
    freeobject(src);
    for (t_node *s : sinks) freeobject(s);
}

TEST_F(Outlets, AChainOfAThousandPassesEndToEnd) {
    std::vector<t_node *> chain;
    std::function<void(t_node *, long)> forward = [](t_node *x, long n) { outlet_int(x->out, n + 1); };
    for (int i = 0; i < 1000; ++i) {
        chain.push_back(make_node(i));
        chain.back()->on_int = &forward;
        if (i) outlet_add(chain[i - 1]->out, chain[i]);
    }
    // The send starts at the outlet of node 0, so that node itself hears nothing and 999 entries
    // remain. Node 1 gets 0 and every hop adds one, which brings 998 to node 999. The stack check
    // must let this depth pass.
    outlet_int(chain[0]->out, 0);
    ASSERT_EQ(g_log.size(), 999u);
    EXPECT_EQ(g_log.back(), "999:int 998");
    for (t_node *n : chain) freeobject(n);
}

TEST_F(Outlets, IntOutletToFloatOnlyReceiverIsAcceptedButDeliversNothing) {
    t_node *src = make_node(0);
    auto *f = static_cast<t_node *>(object_alloc(float_only_class()));
    f->id = 9;
    // The connection is accepted although the receiver has no int method. The mismatch shows at
    // the send, which drops the number without a console message.
    EXPECT_EQ(outlet_add(src->out, f), 0);
    outlet_int(src->out, 3);
    EXPECT_TRUE(g_log.empty());
    EXPECT_TRUE(console.lines().empty());
    freeobject(src);
    freeobject(f);
}

TEST_F(Outlets, InletsConvertAndCheckTypes) {
    t_node *dst = make_node(1, true);
    // These outlets have no owner, so no object frees them and the test has to do it.
    t_outlet *fo = floatout(nullptr);
    t_outlet *so = outlet_new(nullptr, nullptr);
    EXPECT_EQ(outlet_add(fo, dst->in2), 0);
    EXPECT_EQ(outlet_add(so, dst->in2), 0);
    outlet_float(fo, 2.9);
    EXPECT_EQ(g_log, (std::vector<std::string>{"1:in1 2"}));
    t_atom one;
    set_long(&one, 1);
    // An outlet without a type may be connected to an int inlet, so this message is checked on
    // arrival and not when connecting. The bang outlet below has a type that does not fit and is
    // refused at once.
    outlet_anything(so, gensym("set"), 1, &one);
    EXPECT_TRUE(console.contains("inlet: wrong message or type"));
    t_outlet *bo = bangout(nullptr);
    EXPECT_EQ(outlet_add(bo, dst->in2), 1) << "a bang outlet does not fit an int inlet";
    freeobject(fo);
    freeobject(so);
    freeobject(bo);
    freeobject(dst);
}

TEST_F(Outlets, ListsSpreadOverInlets) {
    auto *x = static_cast<t_node *>(object_alloc(node_class()));
    x->id = 4;
    // Three inlets made right to left: in3, in2, in1.
    intin(x, 3);
    intin(x, 2);
    intin(x, 1);
    // The count is one more than the inlets made here, because the object itself counts as the
    // leftmost inlet.
    EXPECT_EQ(inlet_count(x), 4);
    t_atom av[4];
    set_long(av, 1);
    set_float(av + 1, 2.5);
    set_sym(av + 2, gensym("foo"));
    set_long(av + 3, 4);
    // The list is 1, 2.5, foo, 4. The first atom is for the object and the others go to inlets 1
    // to 3; the object hears its part last, after the inlets.
    stdlist(&x->ob, gensym("list"), 4, av);
    // in1 has the float 2.5 converted, in2 nothing (foo), in3 the 4, then the object gets 1.
    EXPECT_EQ(g_log, (std::vector<std::string>{"4:in1 2", "4:int 1"}));
    EXPECT_TRUE(console.contains("doesn't understand \"in3\"")) << "in3 was made without a method";
    freeobject(x);
}

TEST_F(Outlets, MonitorsHearTheMessageFirst) {
    t_node *src = make_node(0), *dst = make_node(1), *mon = make_node(7);
    outlet_add(src->out, dst);
    outlet_addmonitor(src->out, &mon->ob, dst, gensym("monitor"), 1);
    outlet_int(src->out, 42);
    EXPECT_EQ(g_log, (std::vector<std::string>{"7:monitor int 1 42", "1:int 42"}));
    // The monitor is removed by the same receiver, message name and number it was added with. The
    // connection stays, so 43 still arrives.
    outlet_removemonitor(src->out, dst, gensym("monitor"), 1);
    g_log.clear();
    outlet_int(src->out, 43);
    EXPECT_EQ(g_log, (std::vector<std::string>{"1:int 43"}));
    EXPECT_TRUE(rux::object_isalive(mon)) << "the monitor is not the connection's to free";
    freeobject(src);
    freeobject(dst);
    freeobject(mon);
}

TEST_F(Outlets, ALoopIsStoppedByTheStackCheck) {
    // The history is emptied first, so the last alert read below must come from this loop.
    rux::ouchstring_clearhistory();
    t_node *a = make_node(1), *b = make_node(2);
    std::function<void(t_node *, long)> forward = [](t_node *x, long n) { outlet_int(x->out, n + 1); };
    a->on_int = b->on_int = &forward;
    outlet_add(a->out, b);
    outlet_add(b->out, a);
    // Every hop adds an entry, so the space is reserved in advance and the log does not have to
    // grow again and again deep inside the loop.
    g_log.reserve(200000);
    outlet_int(a->out, 0);
    auto alerts = rux::ouchstring_history();
    ASSERT_FALSE(alerts.empty());
    // A search backwards from position 0 can match at the start alone, so this tests that the
    // alert begins with these words.
    EXPECT_EQ(alerts.back().rfind("Stack overflow.", 0), 0u);
    EXPECT_TRUE(console.contains("this object was involved in a stack overflow"));
    outlet_rm(b->out, a);
    // The depth was reset: a fresh chain still works from the start.
    g_log.clear();
    // With b no longer connected to a, node 2 gets 100, forwards 101 into an outlet without
    // connections, and the chain ends after one entry.
    outlet_int(a->out, 100);
    EXPECT_EQ(g_log, (std::vector<std::string>{"2:int 100"}));
    freeobject(a);
    freeobject(b);
}

// An object whose "int" sends the next number out of its own outlet: connected to itself, it
// loops until the stack check stops it.
struct t_looper {
    t_object ob;
    t_outlet *out;
    // This holds the last number received, not a maximum. The numbers climb by one per level from
    // 0, so it equals the depth as long as no call follows on the way back up.
    long deepest;
    // Counting the calls apart from the depth shows whether anything was delivered while the cut
    // loop unwound.
    long calls;
};

t_class *looper_class() {
    static t_class *c = [] {
        t_class *k = class_new("outlet_test_looper", nullptr, nullptr, sizeof(t_looper), nullptr, 0);
        // The plus sign turns the lambda into a plain function pointer, which is what the cast to
        // t_method needs.
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_looper *x, long n) -> void * {
                            x->deepest = n;
                            ++x->calls;
                            outlet_int(x->out, n + 1);
                            return nullptr;
                        }),
                        "int", A_LONG, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST_F(Outlets, ALoopOnASmallThreadStackIsStoppedByTheStackCheck) {
    // The check keeps a margin scaled to the thread's own stack: a loop runs well past the
    // first check and is stopped before the stack runs out, however small the stack.
    for (uint32_t size : {256u * 1024u, 300u * 1024u}) {
        console.clear();
        auto *x = static_cast<t_looper *>(object_alloc(looper_class()));
        x->out = intout(x);
        ASSERT_EQ(outlet_add(x->out, x), 0);
        t_systhread th = 0;
        ASSERT_EQ(systhread_create(
                      [](void *arg) -> void * {
                          outlet_int(static_cast<t_looper *>(arg)->out, 0);
                          return nullptr;
                      },
                      x, size, 0, 0, &th),
                  0);
        // The join makes sure the loop has ended before its depth and the console lines are read.
        ASSERT_EQ(systhread_join(th, nullptr), 0);
        EXPECT_TRUE(console.contains("this object was involved in a stack overflow")) << size;
        EXPECT_GT(x->deepest, 28) << size << ": the loop was cut at the first check";
        // The object is its own receiver, so the connection is taken away before the object is
        // freed.
        outlet_rm(x->out, x);
        freeobject(x);
        // The alert the other thread left for the scheduler's queue is shown here, not in
        // whichever test runs the queue next.
        rux::sched_runqueue();
        rux::schedctl_resume();
    }
}

TEST_F(Outlets, ALoopThatFansOutSendsNothingMoreOnceTheStackCheckCutsIt) {
    // Two loopers each connected to itself and to the other: every level of the chain has a
    // second connection still to call when the cut chain unwinds through it. Those calls must
    // not start the loop again from there, or the stack grows a little further at every cut
    // until it runs out.
    rux::ouchstring_clearhistory();
    auto *a = static_cast<t_looper *>(object_alloc(looper_class()));
    auto *b = static_cast<t_looper *>(object_alloc(looper_class()));
    a->out = intout(a);
    b->out = intout(b);
    // The newest connection is called first, so a calls b first and b calls a first. The chain
    // thus alternates between the two, and the connection of each to itself is the one still
    // waiting when the chain is cut.
    for (auto [from, to] : {std::pair{a, a}, {a, b}, {b, b}, {b, a}}) ASSERT_EQ(outlet_add(from->out, to), 0);
    t_systhread th = 0;
    ASSERT_EQ(systhread_create(
                  [](void *arg) -> void * {
                      outlet_int(static_cast<t_looper *>(arg)->out, 0);
                      return nullptr;
                  },
                  a, 256u * 1024u, 0, 0, &th),
              0);
    ASSERT_EQ(systhread_join(th, nullptr), 0);
    // The numbers alternate between the two objects, so either may hold the last one and the
    // larger is the depth.
    const long deepest = std::max(a->deepest, b->deepest);
    EXPECT_GT(deepest, 28) << "the loop was cut at the first check";
    // One call per level on the way down and none on the way back up.
    EXPECT_EQ(a->calls + b->calls, deepest + 1);
    const auto lines = console.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "this object was involved in a stack overflow"), 1);
    rux::sched_runqueue();
    rux::schedctl_resume();
    // The cut ended with the chain: the next send on this thread is delivered.
    for (auto [from, to] : {std::pair{a, a}, {b, b}, {b, a}}) outlet_rm(from->out, to);
    b->calls = 0;
    outlet_int(a->out, 7);
    EXPECT_EQ(b->calls, 1);
    EXPECT_EQ(b->deepest, 7);
    freeobject(a);
    freeobject(b);
}

TEST_F(Outlets, ReceiversMayChangeTheGraphDuringASend) {
    // Each case gives the change made by the first receiver and the log expected for the same
    // send. A connection removed or freed before its turn is not called, and one added during the
    // send does not hear it.
    struct Case {
        const char *what;
        std::function<void(t_node *src, std::vector<t_node *> &dst)> act;  // run by the first receiver
        std::vector<std::string> heard;
    };
    // dst[2] is connected last, so it hears first; then dst[1], then dst[0].
    std::vector<Case> cases = {
        {"removes itself", [](t_node *src, std::vector<t_node *> &d) { outlet_rm(src->out, d[2]); },
         {"3:int 1", "2:int 1", "1:int 1"}},
        {"removes the next connection", [](t_node *src, std::vector<t_node *> &d) { outlet_rm(src->out, d[1]); },
         {"3:int 1", "1:int 1"}},
        {"removes every connection", [](t_node *src, std::vector<t_node *> &d) {
             // The sender stays alive here, but no connection is left when the first receiver
             // returns, so nodes 2 and 1 hear nothing.
             for (t_node *n : d) outlet_rm(src->out, n);
         }, {"3:int 1"}},
        {"frees the sending object", [](t_node *src, std::vector<t_node *> &) { freeobject(src); }, {"3:int 1"}},
        {"adds a connection", [](t_node *src, std::vector<t_node *> &) { outlet_add(src->out, make_node(4)); },
         {"3:int 1", "2:int 1", "1:int 1"}},
    };
    for (Case &c : cases) {
        g_log.clear();
        t_node *src = make_node(0);
        std::vector<t_node *> dst = {make_node(1), make_node(2), make_node(3)};
        for (t_node *n : dst) outlet_add(src->out, n);
        // The flag is found by comparing the name of the case, so the text must match the table.
        // If one of them changes alone, the sender is freed twice.
        bool freed_src = std::string(c.what) == "frees the sending object";
        std::function<void(t_node *, long)> act = [&](t_node *, long) {
            // The hook is taken off before the change is made, so a further message to this node
            // would be logged without repeating the change.
            dst[2]->on_int = nullptr;  // once
            c.act(src, dst);
        };
        dst[2]->on_int = &act;
        outlet_int(src->out, 1);
        EXPECT_EQ(g_log, c.heard) << c.what;
        if (!freed_src) freeobject(src);
        for (t_node *n : dst) freeobject(n);
    }
}

TEST_F(Outlets, CountsAndPositions) {
    auto *x = static_cast<t_node *>(object_alloc(node_class()));
    EXPECT_EQ(outlet_count(x), 0);
    t_outlet *right = intout(x);
    t_outlet *left = bangout(x);
    // Outlets made with intout or bangout are put to the left of the existing ones, while this one
    // goes to the right end. From left to right the order is bangout, intout, appended.
    t_outlet *appended = outlet_append(x, nullptr, gensym("float"));
    EXPECT_EQ(outlet_count(x), 3);
    EXPECT_EQ(outlet_nth(x, 0), left);
    EXPECT_EQ(outlet_nth(x, 1), right);
    EXPECT_EQ(outlet_nth(x, 2), appended);
    EXPECT_EQ(outlet_nth(x, 3), nullptr);
    freeobject(x);
}

// One symbol becomes a message without arguments, and a symbol with more atoms becomes a selector
// with the rest as arguments. The atoms 1 and 2 form a list; the node has no list method and no
// further inlet, so the 1 arrives as an int.
TEST_F(Outlets, OutletAtomsPicksTheForm) {
    t_node *src = make_node(0);
    t_outlet *any = outlet_new(src, nullptr);
    t_node *dst = make_node(1);
    outlet_add(any, dst);
    t_atom av[3];
    set_sym(av, gensym("foo"));
    outlet_atoms(any, 1, av);
    set_long(av, 1);
    set_long(av + 1, 2);
    outlet_atoms(any, 2, av);
    set_sym(av, gensym("foo"));
    set_long(av + 1, 1);
    set_long(av + 2, 2);
    outlet_atoms(any, 3, av);
    EXPECT_EQ(g_log, (std::vector<std::string>{"1:anything foo 0", "1:int 1", "1:anything foo 2"}));
    freeobject(src);
    freeobject(dst);
}

TEST_F(Outlets, NumberedInletsOutOfRange) {
    auto *x = static_cast<t_node *>(object_alloc(node_class()));
    for (short n : {0, 10}) {
        console.clear();
        // Both numbers are refused with a null result. Two console lines appear, and the second
        // names the number.
        EXPECT_EQ(intin(x, n), nullptr);
        ASSERT_EQ(console.lines().size(), 2u);
        EXPECT_EQ(console.lines()[1], "inlet " + std::to_string(n) + " out of range");
    }
    t_inlet *in2 = intin(x, 2);
    t_inlet *in1 = intin(x, 1);
    // Position 0 is the object itself. The inlets follow by their number, although inlet 2 was
    // made before inlet 1.
    EXPECT_EQ(inlet_nth(x, 0), x);
    EXPECT_EQ(inlet_nth(x, 1), in1);
    EXPECT_EQ(inlet_nth(x, 2), in2);
    EXPECT_EQ(inlet_nth(x, 3), nullptr);
    freeobject(x);
}

t_classhandle g_noinlet = nullptr;

// This is the setup function for an old-style class. It fills in the class under construction, and
// the size must be that of t_node because the result is cast to it.
void noinlet_setup(void *) {
    t_class *c = rux::oldclass_context_class();
    c->name = gensym("outlet_test_noinlet");
    c->size = sizeof(t_node);
}

TEST_F(Outlets, InletCounts) {
    auto *x = static_cast<t_node *>(object_alloc(node_class()));
    intin(x, 2);
    intin(x, 1);
    EXPECT_EQ(inlet_count(x), 3);
    freeobject(x);

    auto *y = static_cast<t_node *>(oldclass_newobject(&g_noinlet, reinterpret_cast<t_method>(noinlet_setup)));
    // The object already exists when its class is marked, yet its count changes from three to two.
    // The count therefore depends on the class at the time of asking and not on the state when the
    // object was made.
    class_noinlet(&g_noinlet);
    intin(y, 2);
    intin(y, 1);
    EXPECT_EQ(inlet_count(y), 2);
    freeobject(y);

    // An object without inlets whose obex lives in an obex container has no inlet list.
    auto *z = static_cast<t_node *>(object_alloc(node_class()));
    object_obex_store(z, gensym("k"), reinterpret_cast<t_object *>(gensym("v")));
    // The inlet field is not null although the object has no inlet, so code that walks the inlets
    // must not take this field for a list without checking.
    ASSERT_NE(z->ob.inlets, nullptr);
    EXPECT_EQ(inlet_count(z), 0);
    EXPECT_EQ(inlet_nth(z, 0), nullptr);
    t_inlet *first = intin(z, 1);
    // After the first inlet is made, the object itself counts again, which gives two: the object
    // and that inlet.
    EXPECT_EQ(inlet_count(z), 2) << "the container gave its place to the inlet";
    t_object *v = nullptr;
    EXPECT_EQ(object_obex_lookup(z, gensym("k"), &v), 0) << "and the obex moved with it";
    (void)first;
    freeobject(z);
}

TEST_F(Outlets, InletInfo) {
    char hot = 0, cold = 0;
    stdinletinfo(nullptr, nullptr, 0, &hot);
    // The variable starts at 0, so the 1 must have been written by the call. The leftmost inlet is
    // reported as hot with 0.
    stdinletinfo(nullptr, nullptr, 2, &cold);
    EXPECT_EQ(hot, 0);
    EXPECT_EQ(cold, 1);
}

TEST_F(Outlets, ProxyThreadStackPop) {
    long me = static_cast<long>(plat::thread_currentid());
    // The second element counts the entries that follow it, here three. The pop returns the last
    // one, lowers the count to 2 and leaves the two entries below as they were.
    long stack[10] = {8, 3, me, 12345, me};
    EXPECT_EQ(proxy_popthread(stack), me);
    EXPECT_EQ(stack[1], 2);
    EXPECT_EQ(stack[2], me);
    EXPECT_EQ(stack[3], 12345);
    long empty[10] = {8, 0};
    // With a count of 0 there is nothing to pop, and the result is 0.
    EXPECT_EQ(proxy_popthread(empty), 0);
}

}  // namespace

namespace {

TEST_F(Outlets, GrabRedirectsTheTargetsOutput) {
    // The target doubles what it gets and sends it out of its outlet; the grabbing object's
    // first outlet leads to a sink, its second to the target.
    std::function<void(t_node *, long)> doubler = [](t_node *x, long n) { outlet_int(x->out, 2 * n); };
    t_node *target = make_node(1), *own_sink = make_node(2), *grab_sink = make_node(3);
    target->on_int = &doubler;
    outlet_add(target->out, own_sink);
    auto *grabber = static_cast<t_node *>(object_alloc(node_class()));
    grabber->id = 9;
    t_outlet *to_target = outlet_new(grabber, nullptr);  // right
    t_outlet *result = intout(grabber);                   // left
    outlet_add(result, grab_sink);
    outlet_add(to_target, target);
    t_atom a;
    set_long(&a, 21);
    // The target gets 21 and sends 42 out of its own outlet. During the grab this goes to the sink
    // of the grabber, so node 3 hears it and node 2 does not.
    rux::outlet_grab(to_target, result, gensym("int"), 1, &a);
    EXPECT_EQ(g_log, (std::vector<std::string>{"1:int 21", "3:int 42"}));
    g_log.clear();
    // This sends from the outlet of the target and not through its int method, so the 5 is not
    // doubled.
    outlet_int(target->out, 5);
    EXPECT_EQ(g_log, (std::vector<std::string>{"2:int 5"})) << "the target's own connections are back";
    for (t_node *n : {target, own_sink, grab_sink, grabber}) freeobject(n);
}

}  // namespace

namespace {

// The sign matters here: rounding down would give -3, while dropping the fraction gives -2.
TEST_F(Outlets, FloatAsIntTruncatesTowardZero) {
    t_node *x = make_node(6);
    rux::float_as_int(&x->ob, -2.9);
    EXPECT_EQ(g_log, (std::vector<std::string>{"6:int -2"}));
    freeobject(x);
}

long g_called_with = 0;
// User data and kind are packed into one number so that a single check covers both. User data 3
// and kind 4 give 3 * 10 + 4 = 34.
void callback_probe(void *userdata, rux::t_callback_record *, long kind) {
    g_called_with = reinterpret_cast<long>(userdata) * 10 + kind;
}

TEST_F(Outlets, RecordCallbacks) {
    rux::t_callback_record r{reinterpret_cast<t_method>(callback_probe), reinterpret_cast<void *>(3)};
    rux::record_callback(&r);
    EXPECT_EQ(g_called_with, 34);
    rux::t_callback_record empty{nullptr, nullptr};
    // A record without a function and a null record both have to be skipped; a call through either
    // would end the test program.
    rux::record_callback(&empty);
    rux::record_callback(nullptr);
}

}  // namespace
