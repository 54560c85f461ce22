// Sticky values, cloning, object references, method objects and small helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rux.h"
#include "kernel/objects/object_internal.h"
#include "tools/console.h"

namespace {

// Checks values stored on objects, clones, references, method objects, console posts and an
// attribute whose setter calls a method object. Most objects come from thing_class, whose
// instances keep their stored values in the obex member. The tests free the objects they hold
// themselves, while sticky values are freed by the table that took them.
struct t_thing {
    t_object ob;
    t_hashtab *obex;
    long value;
};

// The number travels in the pointer itself, so the tests compare the result with a cast number and
// never dereference it.
void *thing_value(t_thing *x) { return reinterpret_cast<void *>(x->value); }

t_class *thing_class() {
    // The initialiser runs once, so the tests share one class and its name is registered a single
    // time.
    static t_class *c = [] {
        t_class *k = class_new("obex_extras_thing", nullptr, nullptr, sizeof(t_thing), nullptr, 0);
        // Tells the class which member holds an instance's table; the clone test compares that
        // same field.
        class_obexoffset_set(k, offsetof(t_thing, obex));
        class_addmethod(k, reinterpret_cast<t_method>(thing_value), "value", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(object_clone_generic), "object_clone", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST(ObexExtras, StickyValuesByCategory) {
    auto *x = static_cast<t_thing *>(object_alloc(thing_class()));
    auto *a = static_cast<t_object *>(object_alloc(thing_class()));
    auto *b = static_cast<t_object *>(object_alloc(thing_class()));
    EXPECT_EQ(object_sticky(&x->ob, gensym("cat"), gensym("a"), a), 0);
    EXPECT_EQ(object_sticky(&x->ob, gensym("cat"), gensym("b"), b), 0);
    // Without a category the call is refused, and b stays stored under "cat" from the call before.
    EXPECT_EQ(object_sticky(&x->ob, nullptr, gensym("b"), b), RUX_ERR_INVALID_PTR);
    EXPECT_EQ(object_sticky_clear(&x->ob, gensym("cat"), gensym("a")), 0);
    EXPECT_FALSE(rux::object_isalive(a));
    // "all" empties the category and removes its table from the object, while the key "a" above
    // took out just that value.
    EXPECT_EQ(object_sticky_clear(&x->ob, gensym("cat"), gensym("all")), 0);
    EXPECT_FALSE(rux::object_isalive(b));
    t_object *table = nullptr;
    object_obex_lookup(x, gensym("cat"), &table);
    EXPECT_EQ(table, nullptr);
    freeobject(x);
}

TEST(ObexExtras, GenericClonesHaveTheirOwnStorage) {
    auto *x = static_cast<t_thing *>(object_alloc(thing_class()));
    x->value = 1234;
    // Gives x a table with something in it before cloning, so that a clone sharing the storage
    // would show.
    object_obex_store(x, gensym("k"), reinterpret_cast<t_object *>(object_alloc(thing_class())));
    EXPECT_EQ(object_clonable(&x->ob), 1);
    auto *y = reinterpret_cast<t_thing *>(object_clone(&x->ob));
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->value, 1234);
    // The value is carried over but the table must not be: with equal pointers both objects would
    // own one table, and the second free would hit storage already released.
    EXPECT_NE(y->obex, x->obex);
    EXPECT_EQ(object_method(y, gensym("value")), reinterpret_cast<void *>(1234));
    freeobject(x);
    freeobject(y);  // no double free of one storage
    EXPECT_EQ(object_clone_generic(nullptr), nullptr);
}

TEST(ObexExtras, ReferencesForwardMessages) {
    auto *x = static_cast<t_thing *>(object_alloc(thing_class()));
    x->value = 77;
    auto *ref = static_cast<t_object *>(object_new(gensym("nobox"), gensym("object_reference"), x));
    ASSERT_NE(ref, nullptr);
    // The message goes to the reference, but 77 is the value held by x.
    EXPECT_EQ(object_method(ref, gensym("value")), reinterpret_cast<void *>(77));
    freeobject(ref);
    // The reference does not own its target, so x outlives it and is freed separately.
    EXPECT_TRUE(rux::object_isalive(x));
    freeobject(x);
}

void *some_method(void *) { return nullptr; }

TEST(ObexExtras, MethodObjects) {
    // The zero ends the variable list of argument types and shows up as the terminator in
    // types[2].
    t_object *mo = method_object_new(reinterpret_cast<t_method>(some_method), "doit", A_LONG, A_FLOAT, 0);
    ASSERT_NE(mo, nullptr);
    EXPECT_EQ(method_object_getname(mo), gensym("doit"));
    EXPECT_EQ(method_object_getmethod(mo), reinterpret_cast<t_method>(some_method));
    t_messlist *m = method_object_getmesslist(mo);
    EXPECT_EQ(m->types[0], A_LONG);
    EXPECT_EQ(m->types[1], A_FLOAT);
    EXPECT_EQ(m->types[2], 0);
    method_object_setname(mo, gensym("other"));
    EXPECT_EQ(method_object_getname(mo), gensym("other"));
    t_object *empty = method_object_new(nullptr, nullptr);
    EXPECT_EQ(method_object_getname(empty), nullptr);
    // m was fetched before the rename, yet the copy made from it is called "other". The entry
    // therefore belongs to mo and follows its changes, so mo must stay alive while m is used.
    t_object *copy = method_object_new_messlist(m);
    EXPECT_EQ(method_object_getname(copy), gensym("other"));
    t_object *clone = object_clone(copy);
    EXPECT_EQ(method_object_getname(clone), gensym("other"));
    for (t_object *o : {mo, empty, copy, clone}) freeobject(o);
}

TEST(ObexExtras, SymbolArraysSortByteByByte) {
    std::vector<t_symbol *> v = {gensym("b"), gensym("ab"), gensym("a"), gensym("\xe9"), gensym("B"), gensym("")};
    EXPECT_EQ(symbolarray_sort(static_cast<long>(v.size()), v.data()), 0);
    std::vector<std::string> names;
    for (t_symbol *s : v) names.push_back(s->name);
    // Bytes compare as unsigned: "B" (66) comes before "a" (97), and "\xe9" (233) comes last. As a
    // signed char it would be -23 and sort before the letters.
    EXPECT_EQ(names, (std::vector<std::string>{"", "B", "a", "ab", "b", "\xe9"}));
}

TEST(ObexExtras, SmallTests) {
    t_atom a;
    a.a_type = A_OBJ;
    a.a_w.w_obj = static_cast<t_object *>(object_alloc(thing_class()));
    // The atom does hold an object, but not a dictionary, so the answer is null, just as it is for
    // a count of zero.
    EXPECT_EQ(object_dictionaryarg(1, &a), nullptr);
    EXPECT_EQ(object_dictionaryarg(0, &a), nullptr);
    freeobject(a.a_w.w_obj);
    EXPECT_EQ(class_is_box(thing_class()), 0);
    EXPECT_EQ(class_is_box(nullptr), 0);
    EXPECT_EQ(class_is_ui(thing_class()), 0);
}

}  // namespace

namespace {

TEST(ObexExtras, SymbolPostsReachTheConsoleFromTheMainThread) {
    // The pending lines are shared with other code, so they are emptied first; the exact count of
    // two depends on it.
    rux::console_pending_clear();
    error_sym(nullptr, gensym("an error by symbol"));
    post_sym(nullptr, gensym("a message by symbol"));
    auto lines = rux::console_pending();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "an error by symbol");
    // Kind 1 marks an error and kind 0 an ordinary message.
    EXPECT_EQ(lines[0].kind, 1);
    EXPECT_EQ(lines[1].text, "a message by symbol");
    EXPECT_EQ(lines[1].kind, 0);
}

}  // namespace

namespace {

long g_level = 0;
void *set_level(t_thing *, long n) {
    g_level = n;
    return nullptr;
}

TEST(ObexExtras, TypedFunctionSetter) {
    t_class *c = class_new("obex_extras_typedfun", nullptr, nullptr, sizeof(t_thing), nullptr, 0);
    class_obexoffset_set(c, offsetof(t_thing, obex));
    // Setting "level" runs attr_typedfun_set, which takes the method object from the attribute's
    // own "typedfun" and calls its function with the value, so 5 arrives in set_level as n.
    t_object *attr = attribute_new("level", gensym("long"), 0, nullptr, reinterpret_cast<t_method>(attr_typedfun_set));
    object_addattr(attr, attribute_new("typedfun", gensym("object"), 0, nullptr, nullptr));
    t_object *mo = method_object_new(reinterpret_cast<t_method>(set_level), "setlevel", A_LONG, 0);
    // The method object has to be in place before "level" is set, since the setter looks for it at
    // that moment.
    object_attr_setobj(attr, gensym("typedfun"), mo);
    class_addattr(c, attr);
    class_register(gensym("nobox"), c);
    auto *x = static_cast<t_thing *>(object_alloc(c));
    object_attr_setlong(x, gensym("level"), 5);
    EXPECT_EQ(g_level, 5);

    rux::console_pending_clear();
    EXPECT_EQ(attr_typedfun_set(x, nullptr, 0, nullptr), RUX_ERR_INVALID_PTR);
    t_object *bare = attribute_new("bare", gensym("long"), 0, nullptr, nullptr);
    t_atom a;
    atom_setlong(&a, 1);
    // An attribute without a method object answers 0, as success does; only the console line tells
    // that nothing was called. A null attribute does give an error code.
    EXPECT_EQ(attr_typedfun_set(x, bare, 1, &a), 0);
    EXPECT_EQ(rux::console_pending().back().text, "attr_typedfun_set: no method object");
    freeobject(bare);
    freeobject(x);
}

}  // namespace
