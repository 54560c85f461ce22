// Method records: entering methods makes no object per method, method objects are made once on
// request with the sticky attributes in force when their method was entered, and look-up stays
// right while methods are entered from another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "rux.h"
#include "rux_method_object.h"
#include "kernel/objects/class_method_records.h"
#include "kernel/objects/object_internal.h"

namespace {

struct t_thing {
    t_object ob;
    long value;
};

void *m_one(t_thing *) { return nullptr; }
void *m_two(t_thing *) { return nullptr; }

std::string unique_name(const char *base) {
    static std::atomic<int> serial{0};
    return std::string("records_") + base + "_" + std::to_string(++serial);
}

std::string selector(int i) { return "sel" + std::to_string(i); }

t_class *make_class(const std::string &name, int methods) {
    t_class *c = class_new(name.c_str(), nullptr, nullptr, sizeof(t_thing), nullptr, 0);
    for (int i = 0; i < methods; ++i) class_addmethod(c, reinterpret_cast<t_method>(m_one), selector(i).c_str(), A_LONG, 0);
    return c;
}

// Live objects a registered class of `methods` methods adds.
long objects_for(int methods) {
    const long before = rux::objects_live_count();
    t_class *c = make_class(unique_name("count"), methods);
    class_register(gensym("nobox"), c);
    return rux::objects_live_count() - before;
}

TEST(ClassMethodRecords, EnteringMethodsMakesNoObjectPerMethod) {
    const long few = objects_for(10);
    const long many = objects_for(400);
    // Each method once made a method object and a table entry; now 390 more methods cost none.
    EXPECT_LT(many - few, 10) << few << " objects for 10 methods, " << many << " for 400";
}

// A class that only its maker holds frees the method lists and indexes it grows out of; once an
// object of it is made (or it is filed under its name) they are kept, since that object reads
// the list it was made with. 64 methods move the list 8 -> 18 -> 38 -> 78 slots and the index
// 16 -> 32 -> 64 -> 128 slots after the first method.
TEST(ClassMethodRecords, AClassNoOneElseHoldsKeepsNoBlockItGrewOutOf) {
    struct Case {
        const char *shared_by;  // what shares the class after its first method, or null
        long kept;
    } cases[] = {{nullptr, 0}, {"object", 6}, {"register", 6}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.shared_by ? k.shared_by : "none");
        t_class *c = make_class(unique_name("kept"), 1);
        t_object *x = nullptr;
        if (k.shared_by && std::string(k.shared_by) == "object") x = static_cast<t_object *>(object_alloc(c));
        if (k.shared_by && std::string(k.shared_by) == "register") {
            ASSERT_EQ(class_register(gensym("nobox"), c), 0);
        }
        for (int i = 1; i < 64; ++i)
            class_addmethod(c, reinterpret_cast<t_method>(m_one), selector(i).c_str(), A_LONG, 0);
        EXPECT_EQ(rux::method_records_kept_blocks(c), k.kept);
        EXPECT_EQ(class_method(c, gensym("sel63")), reinterpret_cast<t_method>(m_one));
        if (x) {
            // The object still reads the list it was made with.
            bool found = false;
            for (t_messlist *m = x->messlist; m->sym; ++m) found = found || m->sym == gensym("sel0");
            EXPECT_TRUE(found);
            object_free(x);
        }
        if (!k.shared_by || std::string(k.shared_by) != "register") class_free(c);
    }
}

TEST(ClassMethodRecords, AMethodObjectIsMadeOnceOnRequest) {
    t_class *c = make_class(unique_name("once"), 30);
    ASSERT_EQ(class_register(gensym("nobox"), c), 0);
    const long made = rux::method_records_objects_made();
    t_object *mo = class_getmethod_object(c, gensym("sel7"));
    ASSERT_NE(mo, nullptr);
    EXPECT_EQ(class_getmethod_object(c, gensym("sel7")), mo);
    EXPECT_EQ(rux::method_records_objects_made() - made, 1);
    EXPECT_EQ(method_object_getname(mo), gensym("sel7"));
    EXPECT_EQ(method_object_getmethod(mo), reinterpret_cast<t_method>(m_one));
    EXPECT_EQ(method_object_getmesslist(mo)->types[0], A_LONG);
    EXPECT_EQ(class_getmethod_object(c, gensym("never_entered")), nullptr);
    // The object is the one the class's table of method objects holds.
    t_object *filed = nullptr;
    ASSERT_NE(c->methods, nullptr);
    hashtab_lookup(c->methods, gensym("sel7"), &filed);
    EXPECT_EQ(filed, mo);
}

TEST(ClassMethodRecords, StickyAttributesFollowTheMethodsEnteredWhileTheyHold) {
    t_class *c = class_new(unique_name("sticky").c_str(), nullptr, nullptr, sizeof(t_thing), nullptr, 0);
    class_addmethod(c, reinterpret_cast<t_method>(m_one), "before", 0);
    class_sticky(c, gensym("sticky_method"), gensym("undocumented"),
                 attribute_new_format("undocumented", gensym("long"), 0, "l", 1L));
    class_addmethod(c, reinterpret_cast<t_method>(m_one), "during", 0);
    class_sticky(c, gensym("sticky_method"), gensym("hidden"), attribute_new_format("hidden", gensym("long"), 0, "l", 1L));
    class_addmethod(c, reinterpret_cast<t_method>(m_one), "both", 0);
    // Clearing frees the sticky attributes; methods entered while they held still get copies.
    class_sticky_clear(c, gensym("sticky_method"), gensym("all"));
    class_addmethod(c, reinterpret_cast<t_method>(m_one), "after", 0);
    ASSERT_EQ(class_register(gensym("nobox"), c), 0);

    struct Case {
        const char *method;
        bool undocumented;
        bool hidden;
    } cases[] = {{"before", false, false}, {"during", true, false}, {"both", true, true}, {"after", false, false}};
    for (const Case &k : cases) {
        t_object *mo = class_getmethod_object(c, gensym(k.method));
        ASSERT_NE(mo, nullptr) << k.method;
        EXPECT_EQ(object_attr_get(mo, gensym("undocumented")) != nullptr, k.undocumented) << k.method;
        EXPECT_EQ(object_attr_get(mo, gensym("hidden")) != nullptr, k.hidden) << k.method;
        if (k.undocumented) {
            EXPECT_EQ(object_attr_getlong(mo, gensym("undocumented")), 1) << k.method;
        }
    }
}

TEST(ClassMethodRecords, AttributesGivenBeforeTheObjectComeAfterTheStickyOnes) {
    t_class *c = class_new(unique_name("given").c_str(), nullptr, nullptr, sizeof(t_thing), nullptr, 0);
    class_sticky(c, gensym("sticky_method"), gensym("undocumented"),
                 attribute_new_format("undocumented", gensym("long"), 0, "l", 1L));
    for (const char *name : {"marked", "plain", "again", "late"}) class_addmethod(c, reinterpret_cast<t_method>(m_one), name, 0);
    ASSERT_EQ(class_register(gensym("nobox"), c), 0);
    const long made = rux::method_records_objects_made();
    auto give = [&](const char *method, long value) {
        t_object *attr = attribute_new_format("undocumented", gensym("long"), 0, "l", value);
        const bool taken = rux::method_records_addattr(c, gensym(method), attr);
        if (!taken) freeobject(attr);
        return taken;
    };
    EXPECT_TRUE(give("marked", 0));
    EXPECT_TRUE(give("again", 0));
    EXPECT_FALSE(give("nosuchmethod", 0));
    EXPECT_EQ(rux::method_records_objects_made(), made) << "giving an attribute makes no method object";
    // Entered again: what was given went with the old method.
    class_addmethod(c, reinterpret_cast<t_method>(m_two), "again", 0);
    struct Case {
        const char *method;
        long undocumented;
    } cases[] = {{"marked", 0}, {"plain", 1}, {"again", 1}};
    for (const Case &k : cases) {
        t_object *mo = class_getmethod_object(c, gensym(k.method));
        ASSERT_NE(mo, nullptr) << k.method;
        EXPECT_EQ(object_attr_getlong(mo, gensym("undocumented")), k.undocumented) << k.method;
    }
    // Once the object exists the attribute goes straight to it.
    ASSERT_NE(class_getmethod_object(c, gensym("late")), nullptr);
    EXPECT_TRUE(give("late", 0));
    EXPECT_EQ(object_attr_getlong(class_getmethod_object(c, gensym("late")), gensym("undocumented")), 0);
    // An attribute given to a method whose object is never made is freed with the class.
    t_class *d = make_class(unique_name("given_free"), 3);
    t_object *attr = attribute_new_format("undocumented", gensym("long"), 0, "l", 0L);
    EXPECT_TRUE(rux::method_records_addattr(d, gensym("sel1"), attr));
    class_free(d);
}

TEST(ClassMethodRecords, EnteringAMethodAgainReplacesItsEntryAndItsObject) {
    t_class *c = make_class(unique_name("again"), 25);
    ASSERT_EQ(class_register(gensym("nobox"), c), 0);
    t_object *old = class_getmethod_object(c, gensym("sel3"));
    ASSERT_NE(old, nullptr);
    class_addmethod(c, reinterpret_cast<t_method>(m_two), "sel3", 0);
    EXPECT_EQ(class_method(c, gensym("sel3")), reinterpret_cast<t_method>(m_two));
    t_object *fresh = class_getmethod_object(c, gensym("sel3"));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(method_object_getmethod(fresh), reinterpret_cast<t_method>(m_two));
    EXPECT_EQ(c->messcount, 25 + 2 + 1) << "one list entry per selector (sendbox is not added to nobox classes)";
}

TEST(ClassMethodRecords, LookUpStaysRightWhileMethodsAreEnteredFromAnotherThread) {
    constexpr int kFirst = 30, kLater = 600;
    t_class *c = make_class(unique_name("threads"), kFirst);
    ASSERT_EQ(class_register(gensym("nobox"), c), 0);
    std::vector<t_symbol *> first;
    for (int i = 0; i < kFirst; ++i) first.push_back(gensym(selector(i).c_str()));
    std::vector<t_symbol *> later;
    for (int i = kFirst; i < kFirst + kLater; ++i) later.push_back(gensym(selector(i).c_str()));

    std::atomic<bool> done{false};
    std::atomic<long> misses{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&] {
            while (!done.load()) {
                for (t_symbol *s : first)
                    if (class_method(c, s) != reinterpret_cast<t_method>(m_one)) misses.fetch_add(1);
                // Method objects asked for from several threads at once.
                for (t_symbol *s : first)
                    if (!class_getmethod_object(c, s)) misses.fetch_add(1);
            }
        });
    for (t_symbol *s : later) class_addmethod(c, reinterpret_cast<t_method>(m_two), s->name, 0);
    done.store(true);
    for (std::thread &t : readers) t.join();
    EXPECT_EQ(misses.load(), 0);
    for (t_symbol *s : later) EXPECT_EQ(class_method(c, s), reinterpret_cast<t_method>(m_two)) << s->name;
    for (t_symbol *s : first) EXPECT_EQ(class_getmethod_object(c, s), class_getmethod_object(c, s));
}

// The class's tables of method objects and of sticky method attributes are extra values: one
// stored there with class_extra_store, before or after the first method, is the one that the
// methods entered from then on use.
TEST(ClassMethodRecords, TablesStoredAsExtraValuesServeTheMethodsEnteredAfter) {
    for (const bool after_first_method : {false, true}) {
        SCOPED_TRACE(after_first_method ? "stored after the first method" : "stored before any method");
        t_class *c = class_new(unique_name("extra").c_str(), nullptr, nullptr, sizeof(t_thing), nullptr, 0);
        if (after_first_method) class_addmethod(c, reinterpret_cast<t_method>(m_one), "first", 0);
        t_hashtab *methods = hashtab_new(3);
        ASSERT_EQ(class_extra_store(c, gensym("methods"), reinterpret_cast<t_object *>(methods)), 0);
        t_hashtab *sticky = hashtab_new(0);
        hashtab_store(sticky, gensym("undocumented"), attribute_new_format("undocumented", gensym("long"), 0, "l", 1L));
        ASSERT_EQ(class_extra_store(c, gensym("sticky_method"), reinterpret_cast<t_object *>(sticky)), 0);
        class_addmethod(c, reinterpret_cast<t_method>(m_one), "later", 0);
        ASSERT_EQ(class_register(gensym("nobox"), c), 0);

        EXPECT_EQ(c->methods, methods);
        t_object *mo = class_getmethod_object(c, gensym("later"));
        ASSERT_NE(mo, nullptr);
        t_object *filed = nullptr;
        hashtab_lookup(methods, gensym("later"), &filed);
        EXPECT_EQ(filed, mo) << "the method object goes into the table stored last";
        EXPECT_EQ(object_attr_getlong(mo, gensym("undocumented")), 1);
        if (after_first_method) {
            t_object *first = class_getmethod_object(c, gensym("first"));
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(object_attr_get(first, gensym("undocumented")), nullptr) << "entered before the sticky table";
        }
    }
}

}  // namespace
