// Classes whose registration waits for their first look-up: they are found by name exactly as
// registered ones are, made once, and a class registered under such a name first takes it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "rux.h"
#include "kernel/objects/class_internal.h"
#include "kernel/kernel_test_util.h"

namespace {

// Checks that class_defer holds a registration function back until a look-up needs it, and that
// the function then runs once. Each test defers names with a function that bumps a global counter,
// looks the names up, and compares both the class pointers and the counter. Registered classes and
// counters outlast a test, so each test has names and a counter of its own, and a new test needs
// the same.
struct t_thing {
    t_object ob;
    long value;
};

// A registration counts its runs and files a plain class under each name it is given.
void register_counted(std::atomic<int> &runs, const char *name_space, std::initializer_list<const char *> names) {
    // Counts once per call and not per name, so a family of two classes still adds 1.
    runs.fetch_add(1);
    for (const char *name : names)
        class_register(gensym(name_space), class_new(name, nullptr, nullptr, sizeof(t_thing), nullptr, 0));
}

// One registration files two classes, as the built-in families do.
std::atomic<int> g_pair_runs{0};
// The second class is filed directly because the helper takes a single namespace; going through
// the helper again would count this one registration twice.
void make_pair() {
    register_counted(g_pair_runs, "nobox", {"deferred_pair_a"});
    class_register(gensym("box"), class_new("deferred_pair_b", nullptr, nullptr, sizeof(t_thing), nullptr, 0));
}

// The mixed-case name lets a test look it up in lower case and still see the registered spelling
// on the class.
std::atomic<int> g_named_runs{0};
void make_named() { register_counted(g_named_runs, "nobox", {"Deferred_Named"}); }

std::atomic<int> g_other_runs{0};
void make_other() { register_counted(g_other_runs, "nobox", {"deferred_other"}); }

std::atomic<int> g_clash_runs{0};
void make_clash() { register_counted(g_clash_runs, "nobox", {"deferred_clash"}); }

std::atomic<int> g_own_runs{0};
void make_own() { register_counted(g_own_runs, "nobox", {"deferred_own_a", "deferred_own_b"}); }

std::atomic<int> g_busy_runs{0};
void make_busy() {
    // Long enough for the other threads to ask meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    register_counted(g_busy_runs, "nobox", {"deferred_busy"});
}

TEST(ClassDefer, EachNameFindsItsClassAndTheRegistrationRunsOnce) {
    // Both names carry the same function, so running it for either one has to settle both.
    rux::class_defer(gensym("nobox"), gensym("deferred_pair_a"), make_pair);
    rux::class_defer(gensym("box"), gensym("deferred_pair_b"), make_pair);
    EXPECT_EQ(g_pair_runs.load(), 0) << "nothing is made before a look-up";

    // Asking for the second name runs make_pair, which files the first name too. The look-up of
    // that one below must therefore find it with the counter still at 1.
    t_class *b = class_findbyname(gensym("box"), gensym("deferred_pair_b"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->name, gensym("deferred_pair_b"));
    EXPECT_NE(b->flags & CLASS_FLAG_BOX, 0) << "filed in the box namespace as registered";
    t_class *a = class_findbyname(gensym("nobox"), gensym("deferred_pair_a"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(class_findbyname(nullptr, gensym("deferred_pair_a")), a) << "no namespace is nobox";
    EXPECT_EQ(class_findbyname(gensym("nobox"), gensym("deferred_pair_b")), nullptr) << "only where it was filed";
    EXPECT_EQ(g_pair_runs.load(), 1);

    EXPECT_EQ(class_lookupmatch(gensym("box"), gensym("DEFERRED_PAIR_B")), b);
    EXPECT_EQ(g_pair_runs.load(), 1) << "a registration that ran is not run again";
}

TEST(ClassDefer, AClassRegisteredUnderADeferredNameTakesIt) {
    rux::class_defer(gensym("nobox"), gensym("deferred_clash"), make_clash);
    t_class *first = class_new("deferred_clash", nullptr, nullptr, sizeof(t_thing), nullptr, 0);
    EXPECT_EQ(class_register(gensym("nobox"), first), RUX_ERR_NONE);
    EXPECT_EQ(class_findbyname(gensym("nobox"), gensym("deferred_clash")), first);
    EXPECT_EQ(class_lookupmatch(gensym("nobox"), gensym("Deferred_Clash")), first);
    EXPECT_EQ(g_clash_runs.load(), 0) << "the deferred registration of the name went";
    // Asked again after the look-up that ignores case, to show that it did not put another class
    // under the name.
    EXPECT_EQ(class_findbyname(gensym("nobox"), gensym("deferred_clash")), first);
}

// A family whose own code registers it before any look-up (as an accessor that makes its class
// on first use does) leaves the list, and is not registered again.
TEST(ClassDefer, AFamilyRegisteredByItsOwnCallersIsNotMadeAgain) {
    rux::class_defer(gensym("nobox"), gensym("deferred_own_a"), make_own);
    rux::class_defer(gensym("nobox"), gensym("deferred_own_b"), make_own);
    // This direct call is the one run the counter may show; the look-up below has to find the
    // class it filed.
    make_own();
    EXPECT_NE(class_lookupmatch(gensym("nobox"), gensym("DEFERRED_OWN_A")), nullptr);
    EXPECT_EQ(g_own_runs.load(), 1);
    EXPECT_NE(class_findbyname(gensym("nobox"), gensym("deferred_own_b")), nullptr);
}

TEST(ClassDefer, ALookUpIgnoringCaseMakesOnlyTheMatchingClass) {
    rux::class_defer(gensym("nobox"), gensym("Deferred_Named"), make_named);
    rux::class_defer(gensym("nobox"), gensym("deferred_other"), make_other);
    t_class *c = class_lookupmatch(gensym("nobox"), gensym("deferred_named"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->name, gensym("Deferred_Named"));
    EXPECT_EQ(g_named_runs.load(), 1);
    // At this point deferred_other is still waiting, so a look-up that ran whatever was deferred
    // would show in its counter.
    EXPECT_EQ(class_lookupmatch(gensym("nobox"), gensym("deferred_nowhere")), nullptr);
    EXPECT_EQ(g_other_runs.load(), 0) << "a name matching nothing deferred makes nothing";
    EXPECT_NE(class_lookupmatch(gensym("nobox"), gensym("DEFERRED_OTHER")), nullptr);
    EXPECT_EQ(g_other_runs.load(), 1);
}

// The first thread to run make_busy spends 20 ms there before the class is filed. Threads asking
// meanwhile must end up with that same class, not with null and not with a second one.
TEST(ClassDefer, ThreadsAskingAtOnceAllGetTheOneClass) {
    rux::class_defer(gensym("nobox"), gensym("deferred_busy"), make_busy);
    constexpr int kThreads = 6;
    // Sized before the threads start, so each thread writes only its own slot and no lock is
    // needed. The slots are read after the joins.
    std::vector<t_class *> found(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&found, i] { found[i] = class_findbyname(gensym("nobox"), gensym("deferred_busy")); });
    for (std::thread &t : threads) t.join();
    // Needed before the comparison below, since six null results would also be equal to each
    // other.
    ASSERT_NE(found[0], nullptr);
    for (t_class *c : found) EXPECT_EQ(c, found[0]);
    EXPECT_EQ(g_busy_runs.load(), 1);
}

// The built-in classes start-up leaves for later are found and made like the others.
TEST(ClassDefer, BuiltInDeferredClassesMakeObjects) {
    const struct {
        const char *name_space;
        const char *name;
    } cases[] = {{"nobox", "xmltree_document"}, {"nobox", "xmltree_cdata"}, {"nobox", "obex_tester"},
                 {"nobox", "sketch_image"},     {"nobox", "sketch_stroke_line"}, {"nobox", "param_hub"},
                 {"box", "param_tester"},       {"box", "preset"},            {"box", "bpatcher"},
                 {"nobox", "bpatcher_holder"},  {"box", "inlet"},             {"box", "outlet"},
                 {"box", "juibogus"},           {"box", "ruxviewer"},         {"nobox", "jruxwindow"}};
    for (const auto &c : cases) {
        t_class *k = class_findbyname(gensym(c.name_space), gensym(c.name));
        // Stops at the first class not found, because the next line reads its name.
        ASSERT_NE(k, nullptr) << c.name;
        EXPECT_EQ(k->name, gensym(c.name));
    }
    // Goes one step past look-up: a class that was deferred must also make an object that reports
    // the right class name.
    t_object *doc = static_cast<t_object *>(object_new(gensym("nobox"), gensym("xmltree_document")));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(object_classname(doc), gensym("xmltree_document"));
    object_free(doc);
}

}  // namespace
