// Message-stack tracing through real outlet sends: nodes per send, receivers, nesting, breaks at
// breakpoints and in step mode, abandoning an event, clients, timing trees and the switches.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "rux.h"
#include "kernel/messages/dll.h"
#include "kernel/kernel_test_util.h"
#include "kernel/messages/msgstack.h"
#include "kernel/objects/object_internal.h"
#include "kernel/messages/outlet.h"
#include "tools/watchpoints/wiretap.h"

namespace {

using rux::msgstack_abandon;
using rux::msgstack_enabled;
using rux::msgstack_endpending;
using rux::msgstack_hold;
using rux::msgstack_quitrequested;
using rux::msgstack_quitwatch;
using rux::msgstack_step;
using rux::msgstack_timing;

// One class for every role the tests need: patcher boxes that send on, the control object, the
// application object, a patcher, a patch cord and a stack client.
struct t_probe {
    // The object header has to stay the first member, because the tests and the kernel calls pass
    // a t_probe pointer wherever a t_object pointer is expected.
    t_object ob;
    // The fixture makes out1 before out0, so out0 is the left outlet with index 0 and out1 has
    // index 1. The tests compare these indices with outletindex in the nodes.
    t_outlet *out0;
    t_outlet *out1;
    // This is a pointer because the probe comes from object_alloc and is cast, so no C++
    // constructor runs for a std::function member. It points at a local of the test, which must
    // outlive the sends that reach this probe.
    std::function<void(t_probe *, long)> *on_int;
    // The fixture points this at its shared log, so the entries of several probes interleave in
    // call order. Null silences the probe.
    std::vector<std::string> *log;
    t_object *cord;  // what "linefromobjects" answers
    t_object *wiretap;  // attribute "wiretap" of a patch cord
    t_atom_long id;     // attribute "id" of a watchpoint
    t_symbol *name;     // attribute "name" of a patcher
};

// A null log is allowed, since the overflow test turns logging off for probes that are called a
// great many times.
void note(t_probe *x, const std::string &s) {
    if (x->log) x->log->push_back(s);
}

// The entry is written before the hook runs, so when the hook sends on, the outer message stands
// before the nested one in the log, such as "int 1" before "int 2".
void *probe_int(t_probe *x, long n) {
    note(x, "int " + std::to_string(n));
    if (x->on_int) (*x->on_int)(x, n);
    return nullptr;
}
// The hook gets -1 here, as a bang has no number to pass on.
void *probe_bang(t_probe *x) {
    note(x, "bang");
    if (x->on_int) (*x->on_int)(x, -1);
    return nullptr;
}
// This catches selectors for which the class has no method. The log keeps the selector and the
// number of atoms, so a message six with six atoms reads "six 6"; the atoms themselves are
// ignored.
void *probe_anything(t_probe *x, t_symbol *s, long ac, t_atom *) {
    note(x, std::string(s->name) + " " + std::to_string(ac));
    return nullptr;
}
// A break calls this on the application object and goes on when it returns, so the hook is the
// place where a test acts or looks around in the middle of a break.
void *probe_run(t_probe *x) {
    note(x, "run");
    if (x->on_int) (*x->on_int)(x, 0);
    return nullptr;
}
void *probe_quit(t_probe *x) {
    note(x, "quit");
    return nullptr;
}
void *probe_showdebugger(t_probe *x, long a, long b) {
    note(x, "showdebugger " + std::to_string(a) + " " + std::to_string(b));
    return nullptr;
}
// The patcher probe answers with the cord the test gave it. The log records both indices and
// whether both objects were passed, so "linefromobjects 1 0 objects" means the second outlet into
// the first inlet.
void *probe_linefromobjects(t_probe *x, t_object *src, long outlet, t_object *dst, long inlet) {
    note(x, "linefromobjects " + std::to_string(outlet) + " " + std::to_string(inlet) +
                (src && dst ? " objects" : " null"));
    return x->cord;
}
void *probe_pulsate(t_probe *x, long on) {
    note(x, "pulsate " + std::to_string(on));
    return nullptr;
}
// The name of the notification goes to the log, which is how the client test collects its
// "modified" entries.
void *probe_notify(t_probe *x, t_symbol *, t_symbol *msg, void *, void *) {
    note(x, msg->name);
    return nullptr;
}

// The class is built and registered on the first call and kept in a function static, so later
// calls return the same class and its name is registered once.
t_class *probe_class() {
    static t_class *c = [] {
        t_class *k = class_new("msgstack_probe", nullptr, nullptr, sizeof(t_probe), nullptr, 0);
        auto m = [](auto f) { return reinterpret_cast<t_method>(f); };
        class_addmethod(k, m(probe_int), "int", A_LONG, 0);
        class_addmethod(k, m(probe_bang), "bang", 0);
        class_addmethod(k, m(probe_anything), "anything", A_GIMME, 0);
        class_addmethod(k, m(probe_run), "run", A_CANT, 0);
        class_addmethod(k, m(probe_quit), "quit", A_CANT, 0);
        class_addmethod(k, m(probe_showdebugger), "showdebugger", A_LONG, A_LONG, 0);
        class_addmethod(k, m(probe_linefromobjects), "linefromobjects", A_CANT, 0);
        class_addmethod(k, m(probe_pulsate), "pulsate", A_CANT, 0);
        class_addmethod(k, m(probe_notify), "notify", A_CANT, 0);
        // The three attributes read straight from the struct at their offsets. A test sets the
        // plain field, and the code under test finds the value by attribute name.
        class_addattr(k, attr_offset_new("wiretap", gensym("object"), 0, nullptr, nullptr, offsetof(t_probe, wiretap)));
        class_addattr(k, attr_offset_new("id", gensym("long"), 0, nullptr, nullptr, offsetof(t_probe, id)));
        class_addattr(k, attr_offset_new("name", gensym("symbol"), 0, nullptr, nullptr, offsetof(t_probe, name)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// The tracing switches and the things bound to the two global symbols outlive a test, so the
// fixture resets or restores them. It also owns the probes: a test gets them from probe() and does
// not free them itself.
class MsgStackTest : public ::testing::Test {
protected:
    std::vector<t_probe *> probes;
    std::vector<std::string> log;
    // Both pointers are taken when the fixture is constructed, before a test body can bind its own
    // probes to these symbols.
    void *saved_rux = gensym("rux")->thing;
    void *saved_app = gensym("ruxapplication")->thing;

    // A later outlet is placed to the left of the earlier ones, so the order of the two outlet_new
    // calls decides the indices. Swapping them would turn the expected outletindex values around.
    t_probe *probe() {
        auto *p = static_cast<t_probe *>(object_alloc(probe_class()));
        p->out1 = outlet_new(p, nullptr);  // made first: the right outlet
        p->out0 = outlet_new(p, nullptr);
        p->log = &log;
        probes.push_back(p);
        return p;
    }
    // Tracing is switched on for the tests by default. Clearing the stack makes top and base null,
    // so a test can count nodes from zero.
    void SetUp() override {
        msgstack_enabled = 1;
        msg_stack_clear();
    }
    void TearDown() override {
        // A failed ASSERT leaves a test early, so the switches are put back here and not at the
        // end of the test bodies. A leftover hold, for one, would make the sends of the next test
        // do nothing.
        for (auto *a : {&msgstack_enabled, &msgstack_abandon, &msgstack_hold, &msgstack_step, &msgstack_endpending,
                        &msgstack_quitwatch, &msgstack_quitrequested})
            a->store(0);
        msgstack_timing = 0;
        // The nodes point at their source and destination objects, so the stack is emptied before
        // the probes are freed.
        msg_stack_clear();
        for (t_probe *p : probes) object_free(p);
        // A test may have bound one of the probes just freed to these symbols, so the earlier
        // bindings come back before anything else looks them up.
        gensym("rux")->thing = saved_rux;
        gensym("ruxapplication")->thing = saved_app;
    }
    t_msg_stack *stack() { return msg_stack_current(); }
};

// One send to two receivers makes a single node whose destination moves from receiver to receiver.
// The node is gone when outlet_bang returns, and msg_stack_contains then no longer finds the
// sender.
TEST_F(MsgStackTest, OneNodePerSendWithItsReceiverAndAnEmptyStackAfterwards) {
    t_probe *a = probe(), *b = probe(), *c = probe(), *stranger = probe();
    outlet_add(a->out0, b);
    outlet_add(a->out0, c);  // newest: called first
    std::vector<t_object *> destinations;
    std::function<void(t_probe *, long)> inspect = [&](t_probe *self, long) {
        t_msg_stack *x = stack();
        ASSERT_NE(x->top, nullptr);
        // With top equal to base there is exactly one node, also during the call to the second
        // receiver. A node per receiver or a node left behind would show here.
        EXPECT_EQ(x->top, x->base);
        EXPECT_EQ(x->top->selector, gensym("bang"));
        EXPECT_EQ(x->top->source, &a->ob);
        EXPECT_EQ(x->top->outletindex, 0);
        EXPECT_EQ(x->top->argcount, 0);
        destinations.push_back(x->top->destination);
        EXPECT_EQ(x->top->destination, &self->ob);
        EXPECT_EQ(msg_stack_isactive(), 1);
        EXPECT_EQ(msg_stack_contains(&a->ob), 1);
        EXPECT_EQ(msg_stack_contains(&self->ob), 1);
        EXPECT_EQ(msg_stack_contains(&stranger->ob), 0);
    };
    b->on_int = c->on_int = &inspect;
    EXPECT_EQ(outlet_bang(a->out0), reinterpret_cast<void *>(1));
    // The newest connection is served first, so the destination is c during the first call and b
    // during the second.
    EXPECT_EQ(destinations, (std::vector<t_object *>{&c->ob, &b->ob}));
    EXPECT_EQ(stack()->top, nullptr);
    EXPECT_EQ(stack()->base, nullptr);
    EXPECT_EQ(msg_stack_isactive(), 0);
    EXPECT_EQ(msg_stack_contains(&a->ob), 0);
}

// a sends 5 to b, and b sends 6 to c while the first send is still under way. The check runs
// inside c, where the stack holds the outer node as base and the inner one as top.
TEST_F(MsgStackTest, NestedSendsStackUpWithArgumentsAndOutletPositions) {
    t_probe *a = probe(), *b = probe(), *c = probe();
    outlet_add(a->out0, b);
    outlet_add(b->out1, c);
    // The relay uses the right outlet on purpose: the inner node must show index 1, which cannot
    // be confused with the 0 of the outer node.
    std::function<void(t_probe *, long)> relay = [&](t_probe *self, long n) { outlet_int(self->out1, n + 1); };
    // An ASSERT that fails in the lambda returns from the lambda alone, so this flag proves that
    // the checks ran to their end.
    bool checked = false;
    std::function<void(t_probe *, long)> inspect = [&](t_probe *, long) {
        t_msg_stack *x = stack();
        t_msg_stack_node *base = x->base, *top = x->top;
        ASSERT_NE(base, top);
        EXPECT_EQ(base->newer, top);
        EXPECT_EQ(top->older, base);
        EXPECT_EQ(base->source, &a->ob);
        EXPECT_EQ(base->destination, &b->ob);
        EXPECT_EQ(base->outletindex, 0);
        ASSERT_EQ(base->argcount, 1);
        EXPECT_EQ(base->args[0].a_w.w_long, 5);
        EXPECT_EQ(top->source, &b->ob);
        EXPECT_EQ(top->destination, &c->ob);
        EXPECT_EQ(top->outletindex, 1);
        EXPECT_EQ(top->args[0].a_w.w_long, 6);
        // The size counts from the node asked up to the newest one, so base answers 2 and top
        // answers 1. The index counts the same way: 1 from base is top, and 2 lies past the end
        // and gives null.
        EXPECT_EQ(object_method(base, gensym("getsize")), reinterpret_cast<void *>(2));
        EXPECT_EQ(object_method(top, gensym("getsize")), reinterpret_cast<void *>(1));
        EXPECT_EQ(object_method(base, gensym("getindex"), 1L), top);
        EXPECT_EQ(object_method(base, gensym("getindex"), 2L), nullptr);
        EXPECT_EQ(object_method(top, gensym("getsrc")), b);
        EXPECT_EQ(object_method(top, gensym("getdst")), c);
        EXPECT_EQ(object_method(x, gensym("getstackbase")), base);
        EXPECT_EQ(object_method(x, gensym("getstacktop")), top);
        checked = true;
    };
    b->on_int = &relay;
    c->on_int = &inspect;
    outlet_int(a->out0, 5);
    EXPECT_TRUE(checked);
    EXPECT_EQ(stack()->top, nullptr);
}

TEST_F(MsgStackTest, TracingOffMakesNoNodes) {
    msgstack_enabled = 0;
    t_probe *a = probe(), *b = probe();
    outlet_add(a->out0, b);
    // It starts as true, so the test also fails when the receiver was not called at all.
    bool active = true;
    std::function<void(t_probe *, long)> inspect = [&](t_probe *, long) { active = msg_stack_isactive(); };
    b->on_int = &inspect;
    outlet_int(a->out0, 1);
    EXPECT_FALSE(active);
    // The find call may return null when this thread has no stack, and the test accepts that as
    // well as a stack without nodes.
    if (t_msg_stack *x = rux::msg_stack_find()) {
        EXPECT_EQ(x->top, nullptr);
    }
}

// The control object and the application object of a break.
struct Debugger {
    // A test that binds this probe to the symbol "rux" sees the showdebugger message of a break in
    // the log. The tests that leave it unbound see their break without that entry.
    t_probe *control;
    t_probe *app;
    // The hook is kept beside the probes because app->on_int holds its address. The Debugger must
    // therefore live until the last send that can break.
    std::function<void(t_probe *, long)> run;
};

// Three events run in turn: a break at a monitored connection, the same connection with an end
// pending, and step mode with a second connection that has no monitor.
TEST_F(MsgStackTest, BreakpointsBreakUnlessAnEndIsPendingAndStepModeBreaksEverywhere) {
    t_probe *a = probe(), *b = probe(), *c = probe(), *watch = probe();
    Debugger d{probe(), probe(), {}};
    gensym("rux")->thing = d.control;
    gensym("ruxapplication")->thing = d.app;
    // The start value differs from both possible results, so the 0 expected later proves that the
    // send was tried during the break and refused.
    long held_sends = -1;
    d.run = [&](t_probe *, long) {
        // A break raises both switches while the application object runs. The hold is gone when
        // the send returns, and the step switch falls when the outermost event ends.
        EXPECT_EQ(msgstack_hold.load(), 1);
        EXPECT_EQ(msgstack_step.load(), 1);
        // While held, sends do nothing.
        held_sends = reinterpret_cast<long>(outlet_int(c->out0, 9));
    };
    d.app->on_int = &d.run;
    d.control->log = d.app->log = &log;
    outlet_add(a->out0, b);
    outlet_add(c->out0, b);
    // The monitor turns the connection from a to b into a breakpoint, so the first event breaks
    // although step mode is off. The watch probe shares the log and yet leaves no entry in it.
    outlet_addmonitor(a->out0, &watch->ob, b, gensym("monitor"), 2);

    log.clear();
    outlet_int(a->out0, 1);
    // The break comes before the delivery: the receiver logs "int 1" after the application object
    // has returned from run.
    EXPECT_EQ(log, (std::vector<std::string>{"showdebugger 0 1", "run", "int 1"}));
    EXPECT_EQ(held_sends, 0);
    EXPECT_EQ(msgstack_hold.load(), 0);
    EXPECT_EQ(msgstack_step.load(), 0);  // the event is over

    log.clear();
    // With an end pending, the message passes the same breakpoint without a stop and still reaches
    // b. The switch takes effect when the event is over.
    msgstack_endpending = 1;
    outlet_int(a->out0, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"int 2"}));
    EXPECT_EQ(msgstack_enabled.load(), 0);  // switched off at the end of the event

    log.clear();
    // The previous event switched tracing off, so it has to be enabled again before step mode can
    // have an effect.
    msgstack_enabled = 1;
    msgstack_step = 1;
    outlet_add(b->out0, c);
    // The relay adds one: b gets 1 and sends 2 to c, which has no hook and ends the chain. That
    // makes two sends and thus two breaks, the second on a connection without a monitor.
    std::function<void(t_probe *, long)> relay = [&](t_probe *self, long n) {
        if (n < 3) outlet_int(self->out0, n + 1);
    };
    b->on_int = &relay;
    c->on_int = nullptr;
    outlet_int(a->out0, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"showdebugger 0 1", "run", "int 1", "showdebugger 0 1", "run", "int 2"}));
    EXPECT_EQ(msgstack_step.load(), 0);
}

TEST_F(MsgStackTest, AQuitDuringABreakAbandonsTheEvent) {
    t_probe *a = probe(), *b = probe(), *c = probe();
    Debugger d{probe(), probe(), {}};
    gensym("ruxapplication")->thing = d.app;
    // The quit is requested from inside the break. When run returns, the send is abandoned before
    // its first receiver, and the switches and the stack must be back at rest afterwards.
    d.run = [&](t_probe *, long) { msgstack_quitrequested = 1; };
    d.app->on_int = &d.run;
    outlet_add(a->out0, b);
    outlet_add(a->out0, c);
    msgstack_step = 1;
    log.clear();
    // The sender still sees the result 1, the same as for a delivered message, so it cannot tell
    // from the result that the event was abandoned.
    EXPECT_EQ(outlet_int(a->out0, 1), reinterpret_cast<void *>(1));
    EXPECT_EQ(log, (std::vector<std::string>{"run"}));  // neither receiver was called
    EXPECT_EQ(stack()->top, nullptr);
    EXPECT_EQ(msgstack_abandon.load(), 0);
    EXPECT_EQ(msgstack_hold.load(), 0);
    EXPECT_EQ(msgstack_step.load(), 0);
}

// The lookup goes from the receiver to its patcher under "#P", from there to the cord through
// linefromobjects, then to the "wiretap" attribute of the cord and the "id" of that object. With
// id 3 the node has watchpoint 3.
TEST_F(MsgStackTest, TheBreakHighlightsThePatchCordAndNodesDescribeTheirSend) {
    t_probe *a = probe(), *b = probe(), *patcher = probe(), *cord = probe(), *watchpoint = probe();
    Debugger d{probe(), probe(), {}};
    gensym("ruxapplication")->thing = d.app;
    patcher->cord = &cord->ob;
    patcher->name = gensym("main.ruxpat");
    cord->wiretap = &watchpoint->ob;
    watchpoint->id = 3;
    object_obex_store(b, gensym("#P"), &patcher->ob);
    // The right outlet is used so that the outlet index 1 and the inlet index 0 in the log can be
    // told apart.
    outlet_add(a->out1, b);
    msgstack_step = 1;
    std::vector<std::string> seen;
    // The node exists just while its send is under way, so its attributes are read during the
    // break and compared later.
    d.run = [&](t_probe *, long) {
        t_msg_stack_node *n = stack()->top;
        EXPECT_EQ(n->watchpoint, 3);
        seen.push_back(object_attr_getsym(n, gensym("classsym"))->name);
        seen.push_back(object_attr_getsym(n, gensym("messagesym"))->name);
        seen.push_back(object_attr_getsym(n, gensym("patchersym"))->name);
        seen.push_back(object_attr_getsym(n, gensym("senderclasssym"))->name);
        seen.push_back(std::to_string(object_attr_getlong(n, gensym("breakpoint"))));
        t_atom_long args[4] = {};
        // The call returns how many values it wrote into the four places, so the entry "1:4"
        // stands for one argument with the value 4.
        const long nargs = object_attr_getlong_array(n, gensym("arguments"), 4, args);
        seen.push_back(std::to_string(nargs) + ":" + std::to_string(args[0]));
        EXPECT_NE(object_attr_setlong(n, gensym("breakpoint"), 9), 0);  // read-only
        long ac = 0;
        t_atom *av = nullptr;
        // This asks for an attribute of the attribute, here its label. The call allocates the
        // atoms, so the test frees them after reading.
        ASSERT_EQ(object_attr_attr_getvalueof(n, gensym("patchersym"), gensym("label"), &ac, &av), 0);
        ASSERT_EQ(ac, 1);
        seen.push_back(atom_getsym(av)->name);
        sysmem_freeptr(av);
    };
    d.app->on_int = &d.run;
    log.clear();
    outlet_int(a->out1, 4);
    // The cord starts to pulsate before the application object runs and stops after it, and the
    // message is delivered last.
    EXPECT_EQ(log, (std::vector<std::string>{"linefromobjects 1 0 objects", "pulsate 1", "run", "pulsate 0", "int 4"}));
    EXPECT_EQ(seen, (std::vector<std::string>{"msgstack_probe", "int", "main.ruxpat", "msgstack_probe", "3", "1:4",
                                              "Patcher Name"}));
    // The entry is taken out so that b does not carry a pointer to the patcher into TearDown,
    // where the probes are freed one after the other.
    object_obex_store(b, gensym("#P"), nullptr);

    // Without a receiver, a patcher, a sender or a watchpoint.
    msg_stack_beginsend(gensym("x"), 0, nullptr, nullptr);
    t_msg_stack_node *n = stack()->top;
    EXPECT_STREQ(object_attr_getsym(n, gensym("classsym"))->name, "<none>");
    EXPECT_STREQ(object_attr_getsym(n, gensym("patchersym"))->name, "<none>");
    EXPECT_STREQ(object_attr_getsym(n, gensym("senderclasssym"))->name, "");
    EXPECT_STREQ(object_attr_getsym(n, gensym("breakpoint"))->name, "");
    // No end of the send follows, so the node is popped here.
    msg_stack_clear();
}

TEST_F(MsgStackTest, EndingDebuggingRemovesTheWatchpoints) {
    t_probe *a = probe(), *b = probe();
    outlet_add(a->out0, b);
    // The count may already stand above zero from other tests, so the checks are relative: the
    // first event leaves it as it was, and the event with a pending end adds one.
    const long before = rux::wiretap_removeall_count();
    outlet_int(a->out0, 1);
    EXPECT_EQ(rux::wiretap_removeall_count(), before);
    msgstack_endpending = 1;
    outlet_int(a->out0, 1);
    EXPECT_EQ(rux::wiretap_removeall_count(), before + 1);
    EXPECT_EQ(msgstack_enabled.load(), 0);
    EXPECT_EQ(msgstack_endpending.load(), 0);
}

TEST_F(MsgStackTest, ClientsHearModificationsAndSeeRegisteredNodes) {
    t_probe *a = probe(), *b = probe();
    std::vector<std::string> heard;
    t_probe *client = probe();
    // The client writes to a list of its own, so the "int" entries of the other probes do not mix
    // with the notifications.
    client->log = &heard;
    t_msg_stack *x = stack();
    t_symbol *ns = nullptr, *name = nullptr;
    ASSERT_EQ(object_findregisteredbyptr(&ns, &name, x), 0);
    EXPECT_EQ(ns, gensym("stack"));
    // Attaching needs the stack to be registered, which the lookup above has checked. The
    // addclient message is a separate step that raises the client count.
    ASSERT_EQ(object_attach_byptr(client, x), 0);
    object_method(x, gensym("addclient"));
    EXPECT_EQ(x->clients, 1);
    outlet_add(a->out0, b);
    bool registered = false;
    std::function<void(t_probe *, long)> inspect = [&](t_probe *, long) {
        t_symbol *nns = nullptr, *nname = nullptr;
        // The node is looked up during the send, since it no longer exists after outlet_int
        // returns.
        registered = object_findregisteredbyptr(&nns, &nname, x->top) == 0 && nns == gensym("stack");
    };
    b->on_int = &inspect;
    outlet_int(a->out0, 1);
    EXPECT_TRUE(registered);
    EXPECT_EQ(heard, (std::vector<std::string>{"modified", "modified", "modified"}));
    object_method(x, gensym("removeclient"));
    // The second call finds no client left and must leave the count at 0, not take it to -1.
    object_method(x, gensym("removeclient"));
    EXPECT_EQ(x->clients, 0);
    // The client lives until TearDown, but its log is a local of this test. Without the detach, a
    // notification from the clearing there would write to a destroyed list.
    object_detach_byptr(client, x);
}

TEST_F(MsgStackTest, TimingTreesArePostedWhenTheEventEnds) {
    t_probe *a = probe(), *b = probe(), *c = probe();
    outlet_add(a->out0, b);
    outlet_add(b->out0, c);
    // b answers the 5 with two sends, so the tree has two branches below it: a message with six
    // atoms and then the number 6.
    std::function<void(t_probe *, long)> relay = [&](t_probe *self, long n) {
        t_atom six[6];
        for (int i = 0; i < 6; ++i) atom_setlong(six + i, i);
        outlet_anything(self->out0, gensym("six"), 6, six);
        outlet_int(self->out0, n + 1);
    };
    b->on_int = &relay;
    msgstack_timing = 2;
    ruxtest::ConsoleCapture console;
    outlet_int(a->out0, 5);
    std::vector<std::string> lines = console.lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "think we're back at top for msgstack_probe");
    // The lines end in a measured time that differs from run to run, so just the part up to
    // "time=" is compared.
    auto starts = [](const std::string &s, const std::string &p) { return s.compare(0, p.size(), p) == 0; };
    EXPECT_TRUE(starts(lines[1], "$msgstack_probe::outlet_root() - sender=msgstack_probe, time=")) << lines[1];
    EXPECT_TRUE(starts(lines[2], "+$msgstack_probe::int(5) - sender=msgstack_probe, time=")) << lines[2];
    // The plus signs give the depth: none for the root, one for the send to b and two for the
    // sends to c. Of the six arguments four are printed, and the dots stand for the rest.
    EXPECT_TRUE(starts(lines[3], "++$msgstack_probe::six(0 1 2 3, ...) - sender=msgstack_probe, time=")) << lines[3];
    EXPECT_TRUE(starts(lines[4], "++$msgstack_probe::int(6) - sender=msgstack_probe, time=")) << lines[4];
    t_msg_stack *x = stack();
    EXPECT_EQ(x->statsroot, nullptr);
    EXPECT_EQ(x->statscurrent, nullptr);
    ASSERT_NE(x->statsdone, nullptr);
    // The finished trees collect in this list, and earlier events may have left some there. The
    // tree of this event is the last one.
    auto *tree = static_cast<t_msg_stack_stats *>(linklist_getindex(x->statsdone, linklist_getsize(x->statsdone) - 1));
    EXPECT_EQ(tree->outletroot, 1);
    EXPECT_LE(tree->start, tree->end);
    // The root has the message int(5) as its one child; the two sends made by b hang below that
    // child.
    EXPECT_EQ(linklist_getsize(tree->children), 1);
}

TEST_F(MsgStackTest, AStackOverflowClearsTheStack) {
    t_probe *a = probe(), *b = probe();
    std::function<void(t_probe *, long)> forward = [](t_probe *x, long n) { outlet_int(x->out0, n + 1); };
    a->on_int = b->on_int = &forward;
    // The loop makes a call for every hop until it is cut, so logging is off to keep it from
    // filling the log.
    a->log = b->log = nullptr;
    outlet_add(a->out0, b);
    outlet_add(b->out0, a);
    outlet_int(a->out0, 0);
    // The loop is cut deep inside nested sends. A node left over from any of them would show here
    // as a top or base that is not null.
    EXPECT_EQ(stack()->top, nullptr);
    EXPECT_EQ(stack()->base, nullptr);
    // This opens the loop again, so that the two probes do not go into TearDown connected in a
    // circle.
    outlet_rm(b->out0, a);
}

TEST_F(MsgStackTest, EachThreadHasItsOwnStack) {
    t_msg_stack *mine = msg_stack_current();
    EXPECT_EQ(msg_stack_current(), mine);
    // The function is also reachable through the thing of this symbol, so a caller can get the
    // stack without linking to the function.
    EXPECT_EQ(gensym("__MSG_STACK_CURRENT__")->thing, reinterpret_cast<void *>(msg_stack_current));
    t_msg_stack *theirs = nullptr;
    // The join comes before the pointer is read, so there is no race on it. The last check reads
    // through it after the thread has ended and so relies on the stack outliving its thread.
    std::thread([&] { theirs = msg_stack_current(); }).join();
    ASSERT_NE(theirs, nullptr);
    EXPECT_NE(theirs, mine);
    EXPECT_NE(theirs->threadid, mine->threadid);
}

TEST_F(MsgStackTest, ClearPopsEveryNodeAndSendQuitNeedsAHold) {
    t_probe *a = probe();
    // These sends are opened without their ends, which leaves two nodes for the clear to pop. The
    // outlet passed gives the index: out0 is 0 and out1 is 1.
    msg_stack_beginsend(gensym("x"), 0, nullptr, a->out0);
    std::vector<t_atom> many(300);
    for (auto &at : many) atom_setlong(&at, 7);
    msg_stack_beginsend(gensym("y"), 300, many.data(), a->out1);
    EXPECT_EQ(stack()->top->outletindex, 1);
    EXPECT_EQ(stack()->top->argcount, 256);  // a node keeps at most 256 atoms
    EXPECT_EQ(stack()->top->args[255].a_w.w_long, 7);
    // One call has to remove both nodes, not just the newest.
    msg_stack_clear();
    EXPECT_EQ(stack()->top, nullptr);
    EXPECT_EQ(stack()->base, nullptr);

    Debugger d{probe(), probe(), {}};
    gensym("ruxapplication")->thing = d.app;
    log.clear();
    // Without a hold there is no break to leave, so the application object hears nothing. The same
    // call under a hold sends it one quit.
    application_sendquit();
    EXPECT_TRUE(log.empty());
    msgstack_hold = 1;
    application_sendquit();
    EXPECT_EQ(log, std::vector<std::string>{"quit"});
    rux::msg_stack_idlecheck();  // no break has set a deadline
    EXPECT_EQ(log.size(), 1u);
}

}  // namespace
