// Proxy inlets: delivery to the owner's methods, the inlet number per thread, nesting through
// a shared store, the anything map, and deliveries nested deeper than the thread stack's start.
#include "objects_test_util.h"

#include <atomic>
#include <thread>

#include "kernel/objects/object_internal.h"

namespace objtest {
namespace {

struct t_owner {
    t_object ob;
    long store;
    void *proxies[3];
    int mode;   // what "int" does: 0 re-enter through inlet 1, 1 recurse through inlet 2, 2 meet a thread
    int depth;  // re-entries still to make
};

std::atomic<int> g_inside{0};
std::atomic<long> g_answers[3];

std::vector<std::string> &calls() { return heard(); }

void note(t_owner *x, const std::string &what) {
    calls().push_back(what + " @" + std::to_string(proxy_getinlet(&x->ob)));
}

void deliver_int(t_owner *x, long inlet, long n) {
    t_atom a = num(n);
    typedmess(static_cast<t_object *>(inlet_nth(x, inlet)), gensym("int"), 1, &a);
}

void *owner_int(t_owner *x, long n) {
    switch (x->mode) {
    case 0:
        note(x, "int " + std::to_string(n));
        // Through inlet 2, re-enter through inlet 1 and look again afterwards.
        if (proxy_getinlet(&x->ob) == 2 && x->depth > 0) {
            --x->depth;
            deliver_int(x, 1, n + 1);
            note(x, "after");
        }
        break;
    case 1:
        note(x, std::to_string(n));
        if (n > 0) deliver_int(x, 2, n - 1);
        break;
    case 2:
        ++g_inside;
        while (g_inside.load() < 2) std::this_thread::yield();
        g_answers[n] = proxy_getinlet(&x->ob);
        break;
    }
    return nullptr;
}

void *owner_mapped(t_owner *x, t_symbol *s, long ac, t_atom *av) {
    note(x, std::string("mapped ") + s->name + " " + std::to_string(ac) + ": " + atoms_text(ac, av));
    return nullptr;
}

void *owner_list(t_owner *x, t_symbol *, long ac, t_atom *av) {
    note(x, "list " + atoms_text(ac, av));
    return nullptr;
}

void *owner_anything(t_owner *x, t_symbol *s, long ac, t_atom *av) {
    note(x, std::string("anything ") + s->name + (ac ? " " + atoms_text(ac, av) : ""));
    return nullptr;
}

void *owner_free(t_owner *x) {
    for (void *p : x->proxies)
        if (p) freeobject(p);
    return nullptr;
}

// An owner with "int", "list" and "anything", and proxies for inlets 2 and 1 made right to left.
t_class *owner_class() {
    static t_class *c = [] {
        t_class *k = class_new("proxy_test_owner", nullptr, reinterpret_cast<t_method>(owner_free), sizeof(t_owner),
                               nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(owner_int), "int", A_LONG, 0);
        class_addmethod(k, reinterpret_cast<t_method>(owner_list), "list", A_GIMME, 0);
        class_addmethod(k, reinterpret_cast<t_method>(owner_anything), "anything", A_GIMME, 0);
        class_addmethod(k, reinterpret_cast<t_method>(owner_mapped), "mapped", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// An owner with no methods at all.
t_class *mute_class() {
    static t_class *c = [] {
        t_class *k = class_new("proxy_test_mute", nullptr, reinterpret_cast<t_method>(owner_free), sizeof(t_owner),
                               nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class Proxies : public ObjectsTest {
protected:
    t_owner *owner(t_class *c = owner_class(), bool shared = true) {
        auto *x = static_cast<t_owner *>(object_alloc(c));
        own(&x->ob);
        x->proxies[0] = proxy_new(x, 2, shared ? &x->store : nullptr);
        x->proxies[1] = proxy_new(x, 1, shared ? &x->store : nullptr);
        return x;
    }
};

TEST_F(Proxies, OutsideADeliveryTheInletIsZero) {
    t_owner *x = owner();
    EXPECT_EQ(proxy_getinlet(&x->ob), 0);
    send_int(x, 0, 4);
    send_int(x, 2, 5);
    send(x, 1, "foo", {num(1)});
    send(x, 1, "list", {num(1), num(2)});
    EXPECT_EQ(calls(), (std::vector<std::string>{"int 4 @0", "int 5 @2", "anything foo 1 @1", "list 1 2 @1"}));
    EXPECT_EQ(proxy_getinlet(&x->ob), 0);
    EXPECT_EQ(x->store, 0);
}

TEST_F(Proxies, AMissingMethodIsReportedWithTheOwnersClass) {
    t_owner *x = owner(mute_class());
    send_int(x, 1, 3);
    send(x, 1, "bang");
    EXPECT_TRUE(posted("proxy_test_mute doesn't understand \"int\""));
    EXPECT_TRUE(posted("proxy_test_mute doesn't understand \"bang\""));
}

TEST_F(Proxies, ANestedDeliveryAnswersItsOwnInletThenTheOuterOneAgain) {
    // The proxies share one store: the innermost delivery's number is in it.
    t_owner *x = owner();
    x->depth = 1;
    send_int(x, 2, 10);
    EXPECT_EQ(calls(), (std::vector<std::string>{"int 10 @2", "int 11 @1", "after @2"}));
}

TEST_F(Proxies, DeepNestingThroughOneProxyGrowsItsStack) {
    t_owner *x = owner();
    x->mode = 1;
    send_int(x, 2, 20);
    ASSERT_EQ(calls().size(), 21u);
    for (const std::string &c : calls()) EXPECT_EQ(c.substr(c.find('@')), "@2") << c;
    EXPECT_EQ(proxy_getinlet(&x->ob), 0);
    // The store got its word back at every level.
    EXPECT_EQ(x->store, 0);
}

TEST_F(Proxies, TheAnythingMapPassesTheSelectorAsAnArgument) {
    t_owner *x = owner();
    object_method(x->proxies[1], gensym("anythingmap"), gensym("mapped"));
    send(x, 1, "foo", {num(1), num(2)});
    EXPECT_EQ(calls(), (std::vector<std::string>{"mapped foo 2: 1 2 @1"}));
}

// Deliveries on two threads at once each see their own inlet.
TEST_F(Proxies, EachThreadSeesItsOwnInlet) {
    t_owner *x = owner(owner_class(), false);
    x->mode = 2;
    g_inside = 0;
    std::thread other([&] { deliver_int(x, 2, 2); });
    deliver_int(x, 1, 1);
    other.join();
    EXPECT_EQ(g_answers[1].load(), 1);
    EXPECT_EQ(g_answers[2].load(), 2);
}

}  // namespace
}  // namespace objtest
