// Building, registering and finding classes; method look-up.
#include <gtest/gtest.h>

#include <string>

#include "rux.h"
#include "kernel/kernel_test_util.h"
#include "kernel/objects/object_internal.h"

namespace {

// Builds class records, registers them, looks them up and, where a test kept them unregistered,
// often frees them again. make_class supplies most of the classes, with as many methods m0, m1 and
// so on as asked for, all running m_numbered. unique_name gives each of them a fresh name, because
// no test takes a registration back and a repeated name would be refused as a duplicate.
struct t_thing {
    t_object ob;
    long value;
};

// Each function leaves its own mark in value, 1, 2 or 100 plus the argument, so the field tells
// which one ran.
void *m_first(t_thing *x) { x->value = 1; return nullptr; }
void *m_second(t_thing *x) { x->value = 2; return nullptr; }
void *m_numbered(t_thing *x, long n) { x->value = 100 + n; return nullptr; }

// The serial is shared by all bases: if the first call gives "twice_1", a next call with "long"
// gives "long_2".
std::string unique_name(const char *base) {
    static int serial = 0;
    return std::string(base) + "_" + std::to_string(++serial);
}

t_class *make_class(const std::string &name, int own_methods) {
    t_class *c = class_new(name.c_str(), nullptr, nullptr, sizeof(t_thing), nullptr, 0);
    for (int i = 0; i < own_methods; ++i)
        class_addmethod(c, reinterpret_cast<t_method>(m_numbered), ("m" + std::to_string(i)).c_str(), A_LONG, 0);
    return c;
}

TEST(Class, NewClassHasItsRecordAndMethodList) {
    t_class *c = class_new("class_record_probe", reinterpret_cast<t_method>(m_first), nullptr, sizeof(t_thing), nullptr,
                           A_LONG, A_SYM, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->name, gensym("class_record_probe"));
    EXPECT_EQ(c->filename, c->name);
    EXPECT_EQ(c->size, static_cast<int32_t>(sizeof(t_thing)));
    // A class without methods of its own already counts three slots: the header, classname and the
    // terminator. Each added method raises the count by one.
    EXPECT_EQ(c->messcount, 3);
    EXPECT_EQ(c->ctor->sym, c->name);
    EXPECT_EQ(c->ctor->types[0], A_LONG);
    EXPECT_EQ(c->ctor->types[1], A_SYM);
    EXPECT_EQ(c->ctor->types[2], 0);
    // Slot 0 holds no method. It is read as a header that points back to the class and carries the
    // tag, so a walk over the methods has to start at index 1.
    auto *header = reinterpret_cast<t_messlist_header *>(c->messlist);
    EXPECT_EQ(header->cls, c);
    EXPECT_EQ(header->tag, static_cast<uint32_t>(CLASS_TAG_OBEX));
    EXPECT_EQ(c->messlist[1].sym, gensym("classname"));
    EXPECT_EQ(c->messlist[1].types[0], A_CANT);
    EXPECT_EQ(c->messlist[2].sym, nullptr);
    class_free(c);
}

TEST(Class, AddingAMethodTwiceKeepsOneEntryWithTheSecondFunction) {
    t_class *c = make_class(unique_name("twice"), 0);
    class_addmethod(c, reinterpret_cast<t_method>(m_first), "go", 0);
    class_addmethod(c, reinterpret_cast<t_method>(m_second), "go", 0);
    // The three slots of a new class and one for "go" make 4; a second entry for the same name
    // would make 5.
    EXPECT_EQ(c->messcount, 4);
    EXPECT_EQ(class_method(c, gensym("go")), reinterpret_cast<t_method>(m_second));
    class_free(c);
}

TEST(Class, LongMethodListsAreSearchedThroughTheMethodTable) {
    // The two cases lie on either side of the length at which class_method turns from the list to
    // the table: 17 methods and three fixed slots make 20, 18 methods make 21.
    struct Case {
        int own;
        int slots;
        bool through_table;
    } cases[] = {{17, 20, false}, {18, 21, true}};
    for (const Case &k : cases) {
        t_class *c = make_class(unique_name("long"), k.own);
        ASSERT_EQ(c->messcount, k.slots);
        ASSERT_EQ(class_register(gensym("nobox"), c), 0);
        // The table is there for both lengths, so its presence alone does not decide which way
        // class_method searches.
        EXPECT_NE(c->methods, nullptr);
        // Break the list entry: only the table can still find the method.
        t_messlist *slot = nullptr;
        // Begins behind the header slot and ends at the terminator, whose symbol is null.
        for (t_messlist *m = c->messlist + 1; m->sym; ++m)
            if (m->sym == gensym("m3")) slot = m;
        ASSERT_NE(slot, nullptr);
        slot->fun = nullptr;
        t_method found = class_method(c, gensym("m3"));
        // With 20 slots the search meets the entry whose function was nulled and cannot give
        // m_numbered; with 21 the table still gives it.
        EXPECT_EQ(found == reinterpret_cast<t_method>(m_numbered), k.through_table) << k.own;
    }
}

TEST(Class, FreeAndMissingMethods) {
    t_class *c = make_class(unique_name("free"), 1);
    // make_class passes no free function and adds no "free" method, yet the name resolves to
    // object_free.
    EXPECT_EQ(class_method(c, gensym("free")), reinterpret_cast<t_method>(object_free));
    // class_method answers an unknown name with nullfn, while class_mess answers null. A null
    // check therefore finds a missing method only with class_mess.
    EXPECT_EQ(class_method(c, gensym("absent")), reinterpret_cast<t_method>(nullfn));
    EXPECT_EQ(class_mess(c, gensym("absent")), nullptr);
    EXPECT_EQ(class_mess(c, gensym("free"))->fun, reinterpret_cast<t_method>(object_free));
    // A null class still yields an entry, recognisable by the symbol nonmethod, so this result
    // differs from the null given for an unknown name.
    EXPECT_EQ(class_mess(nullptr, gensym("x"))->sym, gensym("nonmethod"));
    EXPECT_NE(class_getmethod_object(c, gensym("m0")), nullptr);
    class_free(c);
}

TEST(Class, RegistrationAndLookup) {
    std::string name = unique_name("registered");
    t_class *a = make_class(name, 0);
    t_class *b = make_class(name, 0);
    EXPECT_EQ(class_register(gensym("nobox"), a), 0);
    EXPECT_EQ(class_register(gensym("nobox"), b), RUX_ERR_DUPLICATE);
    EXPECT_EQ(class_findbyname(gensym("nobox"), gensym(name.c_str())), a);
    EXPECT_EQ(class_findbyname(nullptr, gensym(name.c_str())), a) << "a null namespace is nobox";
    EXPECT_EQ(class_namespace(a), gensym("nobox"));
    EXPECT_EQ(class_register(nullptr, nullptr), RUX_ERR_INVALID_PTR);
    // The refused class was not taken into the namespace, so it still belongs to the test; the
    // class that holds the name stays.
    class_free(b);
}

TEST(Class, RegisteringInASecondNamespaceWarns) {
    ruxtest::ConsoleCapture console;
    std::string name = unique_name("twospaces");
    t_class *c = make_class(name, 0);
    class_register(gensym("nobox"), c);
    // Drops whatever the first registration printed, so that the warning can only come from the
    // second.
    console.clear();
    class_register(gensym("elsewhere"), c);
    EXPECT_TRUE(console.contains("warning duplicate class registration for " + name + " (was nobox, registering elsewhere)"));
    // The warning does not stop the second registration: the class now reports the later
    // namespace.
    EXPECT_EQ(class_namespace(c), gensym("elsewhere"));
}

TEST(Class, BoxClassesGetSendboxAndTheBoxFlag) {
    std::string name = unique_name("boxed");
    t_class *c = make_class(name, 0);
    ASSERT_EQ(class_register(gensym("box"), c), 0);
    EXPECT_TRUE(c->flags & CLASS_FLAG_BOX);
    // The test adds no "sendbox" method itself; registering in the box namespace brings both the
    // method and the flag.
    EXPECT_NE(class_mess(c, gensym("sendbox")), nullptr);
    EXPECT_EQ(class_findbyname(gensym("box"), gensym(name.c_str())), c);
}

TEST(Class, PatcherNamesAreNeverLoaded) {
    EXPECT_EQ(class_findbyname(gensym("box"), gensym("p")), nullptr);
    EXPECT_EQ(class_findbyname(gensym("box"), gensym("patcher")), nullptr);
    // An ordinary unknown name also ends in null, so the result does not tell a name that is kept
    // from loading from one that was not found.
    EXPECT_EQ(class_findbyname(gensym("box"), gensym("no_class_has_this_name")), nullptr);
}

TEST(Class, ExternalSuffixIsIgnoredWhenLooking) {
    std::string name = unique_name("suffixed");
    t_class *c = make_class(name, 0);
    class_register(gensym("nobox"), c);
    EXPECT_EQ(class_namespace_lookup(gensym("nobox"), gensym((name + ".vqe").c_str())), c);
    std::string upper = name;
    // Only the first letter changes, as from "suffixed_9" to "Suffixed_9". class_namespace_lookup
    // minds the case and finds nothing, while class_lookupmatch disregards it and finds the class.
    upper[0] = 'S';
    EXPECT_EQ(class_namespace_lookup(gensym("nobox"), gensym(upper.c_str())), nullptr);
    EXPECT_EQ(class_lookupmatch(gensym("nobox"), gensym(upper.c_str())), c);
}

TEST(Class, AliasesShareTheClass) {
    std::string name = unique_name("aliased");
    t_class *c = make_class(name, 1);
    class_register(gensym("nobox"), c);
    std::string alias_name = name + "_alias";
    EXPECT_EQ(class_registeralias(c, gensym(alias_name.c_str())), 0);
    t_class *alias = class_findbyname(gensym("nobox"), gensym(alias_name.c_str()));
    ASSERT_NE(alias, nullptr);
    EXPECT_NE(alias, c);
    EXPECT_TRUE(alias->flags & CLASS_FLAG_ALIAS);
    // The alias is a record of its own but points at the same method list, so a change to an entry
    // shows through both.
    EXPECT_EQ(alias->messlist, c->messlist);
}

TEST(Class, ExtraValuesStickyTablesAndPath) {
    t_class *c = make_class(unique_name("extra"), 0);
    // The look-up only has to give back the same address, so a symbol cast to an object pointer
    // serves as the value.
    auto *value = reinterpret_cast<t_object *>(gensym("some value"));
    EXPECT_EQ(class_extra_storeflags(c, gensym("k"), value, ITEM_FLAG_DATA), 0);
    EXPECT_EQ(class_extra_lookup(c, gensym("k")), value);
    EXPECT_EQ(class_extra_store(nullptr, gensym("k"), value), RUX_ERR_INVALID_PTR);

    EXPECT_EQ(class_setpath(c, -7), 0);
    EXPECT_EQ(class_getpath(c), -7);

    t_class *holder = make_class(unique_name("stickyvalues"), 0);
    auto *o1 = static_cast<t_object *>(object_alloc(holder));
    auto *o2 = static_cast<t_object *>(object_alloc(holder));
    EXPECT_EQ(class_sticky(c, gensym("sticky_attr"), gensym("a"), o1), 0);
    EXPECT_EQ(class_sticky(c, gensym("sticky_attr"), gensym("b"), o2), 0);
    // The key "all" frees both stored objects and also takes the table out of the class, which is
    // why the look-up that follows finds nothing.
    EXPECT_EQ(class_sticky_clear(c, gensym("sticky_attr"), gensym("all")), 0);
    EXPECT_EQ(class_extra_lookup(c, gensym("sticky_attr")), nullptr);
    EXPECT_FALSE(rux::object_isalive(o1)) << "the table owned its values";
    EXPECT_EQ(class_sticky_clear(c, gensym("sticky_attr"), nullptr), RUX_ERR_GENERIC);
}

TEST(Class, TypedWrappersReplaceUncallableMethods) {
    t_class *c = make_class(unique_name("wrapped"), 0);
    class_addmethod(c, reinterpret_cast<t_method>(m_first), "go", A_CANT, 0);
    // The first "go" is marked A_CANT, so typed messages cannot call it. The wrapper under the
    // same name takes one long and is what typedmess reaches.
    class_addtypedwrapper(c, reinterpret_cast<t_method>(m_numbered), "go", A_LONG, 0);
    class_register(gensym("nobox"), c);
    auto *x = static_cast<t_thing *>(object_alloc(c));
    t_atom a;
    a.a_type = A_LONG;
    a.a_w.w_long = 5;
    typedmess(&x->ob, gensym("go"), 1, &a);
    // m_numbered stores 100 plus its argument, so 5 gives 105; m_first would have left 1.
    EXPECT_EQ(x->value, 105);
    object_free(x);
}

}  // namespace
