// Registration by name, attachment of clients, notification; unique names; random numbers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "rux.h"
#include "kernel/kernel_test_util.h"
#include "kernel/objects/object_internal.h"

namespace {

// One line for each notification heard, in order of arrival. Tests clear it between steps so that
// each check sees only its own step.
std::vector<std::string> g_heard;
int g_freed = 0;

struct t_named {
    t_object ob;
    t_hashtab *obex;
    // Tells the objects apart in g_heard, where pointers would be unreadable.
    int id;
};

void *named_free(t_named *) {
    ++g_freed;
    return nullptr;
}

// Records a line such as "7 registry_x6 modified", with " self" added when the sender is the
// object itself. The name may be null and is then written as "(null)".
void *named_notify(t_named *x, t_symbol *name, t_symbol *msg, void *sender, void *) {
    g_heard.push_back(std::to_string(x->id) + " " + (name ? name->name : "(null)") + " " + msg->name +
                      (sender == x ? " self" : ""));
    return nullptr;
}

// The class gets no constructor because make allocates its objects directly. The notify method is
// what lets an object hear notices as a client.
t_class *make_named_class(const char *name) {
    t_class *c = class_new(name, nullptr, reinterpret_cast<t_method>(named_free), sizeof(t_named), nullptr, 0);
    class_obexoffset_set(c, offsetof(t_named, obex));
    class_addmethod(c, reinterpret_cast<t_method>(named_notify), "notify", A_CANT, 0);
    class_register(gensym("nobox"), c);
    return c;
}

t_class *named_class() {
    static t_class *c = make_named_class("registry_test_named");
    return c;
}

// Differs from named_class only by name, which is enough to test how the registry treats objects
// of unlike classes.
t_class *other_class() {
    static t_class *c = make_named_class("registry_test_other");
    return c;
}

t_named *make(t_class *c, int id) {
    auto *x = static_cast<t_named *>(object_alloc(c));
    x->id = id;
    return x;
}

class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        g_heard.clear();
        g_freed = 0;
    }
};

TEST_F(Registry, SameNameSharesTheFirstObject) {
    t_named *a = make(named_class(), 1), *b = make(named_class(), 2);
    t_symbol *x = gensym("registry_x1");
    EXPECT_EQ(object_register(gensym("nobox"), x, a), a);
    // The name is taken by an object of the same class, so b is freed and a is returned with a
    // second registration. A caller has to go on with the returned pointer, since its own may be
    // dangling.
    EXPECT_EQ(object_register(gensym("nobox"), x, b), a);
    EXPECT_EQ(g_freed, 1) << "b was freed";
    EXPECT_EQ(object_findregistered(gensym("nobox"), x), a);
    object_attach(gensym("nobox"), x, a);  // a hears its own notifications
    // Two registrations are open, so the first call returns -1 and nobody hears anything. The
    // second ends the last one, returns 0 and sends "free".
    EXPECT_EQ(object_unregister(a), -1);
    EXPECT_TRUE(g_heard.empty());
    EXPECT_EQ(object_unregister(a), 0);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"1 registry_x1 free self"}));
    EXPECT_EQ(object_findregistered(gensym("nobox"), x), nullptr);
    t_symbol *ns = nullptr, *name = nullptr;
    EXPECT_EQ(object_findregisteredbyptr(&ns, &name, a), -1);
    // Unregistering did not free a; its owner still has to. With b that makes two runs of
    // named_free.
    freeobject(a);
    EXPECT_EQ(g_freed, 2);
}

TEST_F(Registry, ANameTakenByAnotherClassRefuses) {
    t_named *a = make(named_class(), 1), *b = make(other_class(), 2);
    t_symbol *x = gensym("registry_x2");
    object_register(gensym("nobox"), x, a);
    // A name held by an object of another class yields null instead of the holder. The newcomer is
    // freed all the same, so b may be compared but not used below.
    EXPECT_EQ(object_register(gensym("nobox"), x, b), nullptr);
    EXPECT_EQ(g_freed, 1);
    EXPECT_FALSE(rux::object_isalive(b));
    object_unregister(a);
    freeobject(a);
}

TEST_F(Registry, TheEmptyNameUnregisters) {
    t_named *a = make(named_class(), 1);
    object_register(gensym("nobox"), gensym("registry_x3"), a);
    // The call hands back a itself and leaves it alive, so it still has to be freed.
    EXPECT_EQ(object_register(gensym("nobox"), gensym(""), a), a);
    EXPECT_EQ(object_findregistered(gensym("nobox"), gensym("registry_x3")), nullptr);
    freeobject(a);
}

TEST_F(Registry, FreeingARegisteredObjectUnregistersIt) {
    t_named *a = make(named_class(), 1), *b = make(named_class(), 2);
    t_symbol *x = gensym("registry_x4");
    object_register(gensym("nobox"), x, a);
    object_register(gensym("nobox"), x, b);  // a is now registered twice
    // Registering b freed it and counted 1, so the count starts again before a is freed.
    g_freed = 0;
    // While a registration remains, freeobject gives up just one of them: the first call takes a
    // from two to one, and the second frees it.
    freeobject(a);
    EXPECT_EQ(g_freed, 0) << "one registration remains";
    EXPECT_TRUE(rux::object_isalive(a));
    freeobject(a);
    EXPECT_EQ(g_freed, 1);
    EXPECT_EQ(object_findregistered(gensym("nobox"), x), nullptr);
}

TEST_F(Registry, ReregisteringElsewhereIsRefused) {
    ruxtest::ConsoleCapture console;
    t_named *a = make(named_class(), 1);
    object_register(gensym("nobox"), gensym("registry_x5"), a);
    // Unlike a clash of names, this refusal leaves the object alive and registered where it was,
    // so the test still unregisters and frees it.
    EXPECT_EQ(object_register(gensym("elsewhere"), gensym("registry_x5"), a), nullptr);
    EXPECT_TRUE(console.contains("object_register: object already registered in nobox, cannot reregister in elsewhere"));
    object_unregister(a);
    freeobject(a);
}

TEST_F(Registry, ClientsHearNotificationsOnce) {
    t_named *a = make(named_class(), 1), *c1 = make(named_class(), 7), *c2 = make(other_class(), 8);
    t_symbol *x = gensym("registry_x6");
    object_register(gensym("nobox"), x, a);
    EXPECT_EQ(object_attach(gensym("nobox"), x, c1), a);
    // Attaching the same client again succeeds but adds nothing: c1 appears once in the list heard
    // below.
    EXPECT_EQ(object_attach(gensym("nobox"), x, c1), a);
    // The client comes first and the object it listens to second.
    EXPECT_EQ(object_attach_byptr(c2, a), 0);
    object_notify(a, gensym("modified"), nullptr);
    // Compared without order, because the test does not fix which client hears first.
    std::multiset<std::string> heard(g_heard.begin(), g_heard.end());
    EXPECT_EQ(heard, (std::multiset<std::string>{"7 registry_x6 modified", "8 registry_x6 modified"}));
    g_heard.clear();
    EXPECT_EQ(object_detach(gensym("nobox"), x, c1), 0);
    object_notify(a, gensym("modified"), nullptr);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"8 registry_x6 modified"}));
    g_heard.clear();
    object_unregister(a);  // the last registration: clients hear "free"
    // The loop below would pass on an empty list, so this check makes sure that something was
    // heard.
    EXPECT_FALSE(g_heard.empty());
    for (auto &h : g_heard) EXPECT_EQ(h, "8 registry_x6 free");
    EXPECT_EQ(object_attach(gensym("nobox"), x, c1), nullptr) << "nothing registered under the name";
    freeobject(a);
    freeobject(c1);
    freeobject(c2);
}

// What the object and its client hear at each step of the object's registrations, and whether it
// is still there. An object given a new name while it lives is not freed: neither it nor its
// clients hear "free" then, and both go on hearing its notices under the new name; when the
// object goes, each hears "free" once. A client that frees what it keeps on "free" would
// otherwise free it while the object lives (and once more at its end).
TEST_F(Registry, FreeIsHeardOnceWhenTheObjectGoesAndNeverWhileItLives) {
    t_symbol *nobox = gensym("nobox"), *n1 = gensym("registry_t1"), *n2 = gensym("registry_t2"),
             *held = gensym("registry_t3");
    struct Objects {
        t_named *a, *b;
    };
    // The expected lines cover this step alone, and alive is the state of a after it.
    struct Step {
        const char *what;
        std::function<void(Objects &)> act;
        std::multiset<std::string> heard;
        bool alive;
    };
    const std::function<void(Objects &)> free_a = [](Objects &o) { freeobject(o.a); };
    // In the last case the name belongs to b, which has the same class, so the registration
    // returns b and frees a. Hence a and its client hear "free" under the old name, registry_t1.
    const struct {
        const char *what;
        std::vector<Step> steps;
    } cases[] = {
        {"freed",
         {{"freed", free_a, {"1 registry_t1 free self", "7 registry_t1 free"}, false}}},
        {"given another name, then freed",
         {{"named again", [&](Objects &o) { EXPECT_EQ(object_register(nobox, n2, o.a), o.a); }, {}, true},
          {"notifies",
           [](Objects &o) { object_notify(o.a, gensym("modified"), nullptr); },
           {"1 registry_t2 modified self", "7 registry_t2 modified"},
           true},
          {"freed", free_a, {"1 registry_t2 free self", "7 registry_t2 free"}, false}}},
        {"registered twice under its name",
         {{"registered again", [&](Objects &o) { EXPECT_EQ(object_register(nobox, n1, o.a), o.a); }, {}, true},
          {"unregistered once", [](Objects &o) { EXPECT_EQ(object_unregister(o.a), -1); }, {}, true},
          {"freed", free_a, {"1 registry_t1 free self", "7 registry_t1 free"}, false}}},
        {"its last registration ended",
         {{"unregistered", [](Objects &o) { EXPECT_EQ(object_unregister(o.a), 0); },
           {"1 registry_t1 free self", "7 registry_t1 free"}, true}}},
        {"given a name another object holds",
         {{"named as the other",
           [&](Objects &o) { EXPECT_EQ(object_register(nobox, held, o.a), o.b); },
           {"1 registry_t1 free self", "7 registry_t1 free"},
           false}}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        // Each case gets new objects, since most cases end with a freed. The ids 1 and 7 in the
        // expected lines are a and its client; b only holds the third name.
        Objects o{make(named_class(), 1), make(named_class(), 2)};
        t_named *client = make(named_class(), 7);
        ASSERT_EQ(object_register(nobox, n1, o.a), o.a);
        ASSERT_EQ(object_register(nobox, held, o.b), o.b);
        object_attach(nobox, n1, o.a);  // it hears its own notices
        object_attach_byptr(client, o.a);
        g_heard.clear();
        for (const Step &step : k.steps) {
            SCOPED_TRACE(step.what);
            step.act(o);
            EXPECT_EQ(std::multiset<std::string>(g_heard.begin(), g_heard.end()), step.heard);
            // Asks the registry by address, which also works once a has been freed.
            EXPECT_EQ(rux::object_isalive(o.a), step.alive);
            g_heard.clear();
        }
        // Reached only by cases that leave a alive. By then its last registration may already be
        // gone, so the loop depends on object_unregister returning 0 for an object that is no
        // longer registered.
        if (rux::object_isalive(o.a)) {
            object_detach_byptr(client, o.a);
            object_detach(nobox, n1, o.a);
            while (object_unregister(o.a) != 0) {}
            freeobject(o.a);
        }
        object_unregister(o.b);
        freeobject(o.b);
        freeobject(client);
        // The cases share the three names, so one left registered would change the outcome of the
        // next case.
        EXPECT_EQ(object_findregistered(nobox, n1), nullptr);
        EXPECT_EQ(object_findregistered(nobox, n2), nullptr);
        EXPECT_EQ(object_findregistered(nobox, held), nullptr);
    }
}

TEST_F(Registry, AttachingByPointerNeedsARegistration) {
    ruxtest::ConsoleCapture console;
    t_named *a = make(named_class(), 1), *c = make(named_class(), 2);
    EXPECT_EQ(object_attach_byptr(c, a), -1);
    EXPECT_TRUE(console.contains(
        "object_attach_byptr: registry_test_named is not registered. trying to attach registry_test_named"));
    // Registers a under a generated name in the given namespace and then attaches the client,
    // which is why the lookup by pointer succeeds afterwards.
    EXPECT_EQ(object_attach_byptr_register(c, a, gensym("nobox")), 0);
    t_symbol *ns = nullptr, *name = nullptr;
    EXPECT_EQ(object_findregisteredbyptr(&ns, &name, a), 0);
    EXPECT_EQ(ns, gensym("nobox"));
    // The name is generated, so only its fixed first letter can be checked.
    EXPECT_EQ(name->name[0], 'u');
    EXPECT_EQ(object_detach_byptr(c, a), 0);
    object_unregister(a);
    freeobject(a);
    freeobject(c);
}

TEST_F(Registry, NotifyRefusesNonObjects) {
    // Zeroed memory that was never allocated as an object has to be refused like a null pointer.
    int not_an_object[8] = {};
    EXPECT_EQ(object_notify(nullptr, gensym("x"), nullptr), -1);
    EXPECT_EQ(object_notify(not_an_object, gensym("x"), nullptr), -1);
}

TEST(UniqueNames, HaveTheirFormAndDiffer) {
    std::set<t_symbol *> seen;
    for (int i = 0; i < 100; ++i) {
        t_symbol *s = symbol_unique();
        // Stops on a wrong length, because the loop below reads characters 1 to 9: a name is "u"
        // followed by nine digits.
        ASSERT_EQ(std::strlen(s->name), 10u);
        EXPECT_EQ(s->name[0], 'u');
        for (int k = 1; k < 10; ++k) EXPECT_TRUE(s->name[k] >= '0' && s->name[k] <= '9') << s->name;
        // A symbol has one address per name, so 100 different pointers mean 100 different names.
        seen.insert(s);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(Random, FillsItsTableFromTheMinimalStandardSequence) {
    // The table is left uninitialized, since the first call with last at 0 fills it before reading
    // from it.
    int32_t seed = 1, last = 0, table[32];
    rand_next_state(&seed, table, &last);
    // The table holds the 9th to 40th values of the sequence, the 40th in table[0]; the first
    // value of the sequence is 16807.
    int32_t s = 1;
    std::vector<int32_t> seq;
    for (int i = 0; i < 41; ++i) {
        // The product needs 64 bits: 16807 times a value near 2147483647 is about 3.6e13.
        s = static_cast<int32_t>((16807LL * s) % 2147483647LL);
        seq.push_back(s);
    }
    EXPECT_EQ(seq[0], 16807);
    EXPECT_EQ(seq[1], 282475249);
    EXPECT_EQ(seq[2], 1622650073);
    // After the fill, the draw stepped once more (the 41st value) and swapped it into the table.
    EXPECT_EQ(seed, seq[40]);
    // 67108864 is 2 to the power 26, so dividing a 31-bit value by it gives an index from 0 to 31.
    // Entry j holds seq[39 - j]: j = 0 is the 40th value and j = 31 the 9th.
    int j = seq[39] / 67108864;
    EXPECT_EQ(last, seq[39 - j]);
}

TEST(Random, NegativeAndZeroSeeds) {
    // A seed of -5 has to act as 5, and 0 as 1, since a multiplicative sequence started at 0 would
    // stay there. Each run has its own table and last value, so the two cannot affect each other.
    int32_t s1 = -5, s2 = 5, l1 = 0, l2 = 0, t1[32], t2[32];
    EXPECT_EQ(rand_next_state(&s1, t1, &l1), rand_next_state(&s2, t2, &l2));
    int32_t z = 0, o = 1, lz = 0, lo = 0, tz[32], to[32];
    EXPECT_EQ(rand_next_state(&z, tz, &lz), rand_next_state(&o, to, &lo));
    for (int i = 0; i < 1000; ++i) {
        long r = rerand();
        // The sequence modulo 2147483647 yields neither 0 nor the modulus, hence the bounds 1 and
        // 2147483646.
        ASSERT_GE(r, 1);
        ASSERT_LE(r, 2147483646);
    }
}

}  // namespace
