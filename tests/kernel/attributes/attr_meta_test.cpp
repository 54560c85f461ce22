// Attributes of attributes, local attributes, disabling and freezing, class commands and the
// replacement of placeholder arguments by a patcher's arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rux.h"
#include "kernel/attributes/attr_meta.h"
#include "kernel/kernel_test_util.h"
#include "kernel/attributes/attr_test_util.h"

using namespace attrtest;

namespace {

// A class of its own for each test that changes class attributes.
struct t_meta {
    // Must stay first, because instances are passed as t_object pointers.
    t_object ob;
    // The object's own storage, which holds its local attributes and entries such as "#P". Its
    // offset is given to the class in meta_class.
    t_hashtab *obex;
    // The field behind the "size" attribute, found by its offset.
    int32_t size;
};

// The name must be different in each test: the class stays registered, and metadata added to it
// would show up in a later test that used the same name.
t_class *meta_class(const char *name) {
    t_class *c = class_new(name, nullptr, nullptr, sizeof(t_meta), nullptr, 0);
    class_obexoffset_set(c, offsetof(t_meta, obex));
    class_addattr(c, attr_offset_new("size", gensym("long"), 0, nullptr, nullptr, offsetof(t_meta, size)));
    class_register(gensym("nobox"), c);
    return c;
}

// Looks in the object's own attribute table and not in its class. Null therefore means that no
// local copy exists, even when the class has an attribute of that name.
t_object *local_of(void *x, const char *name) {
    t_object *table = nullptr;
    object_obex_lookup(x, gensym("attributes"), &table);
    t_object *attr = nullptr;
    if (table) hashtab_lookup(reinterpret_cast<t_hashtab *>(table), gensym(name), &attr);
    return attr;
}

// Takes over the array and frees it, so callers must clear their pointer before passing it to a
// getter again.
std::vector<long> longs(long ac, t_atom *av) {
    std::vector<long> out;
    for (long i = 0; i < ac; ++i) out.push_back(atom_getlong(av + i));
    sysmem_freeptr(av);
    return out;
}

TEST(AttrMeta, ObjectMetadataStaysWithTheObject) {
    t_class *c = meta_class("attrmeta_local");
    auto *x = static_cast<t_meta *>(object_alloc(c));
    auto *y = static_cast<t_meta *>(object_alloc(c));
    // The inner quotes keep the three words together as one symbol. Adding the label gives x its
    // own copy of "size", which is why y and the class find no label afterwards.
    EXPECT_EQ(object_attr_addattr_parse(x, "size", "label", gensym("symbol"), 0, "\"Size of it\""), 0);
    t_object *label = object_attr_attr_get(x, gensym("size"), gensym("label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(object_attr_getsym(object_attr_get(x, gensym("size")), gensym("label")), gensym("Size of it"));
    EXPECT_EQ(object_attr_attr_get(y, gensym("size"), gensym("label")), nullptr);
    EXPECT_EQ(class_attr_attr_get(c, gensym("size"), gensym("label")), nullptr);
    // The local copy still reads and writes the field.
    object_attr_setlong(x, gensym("size"), 12);
    EXPECT_EQ(x->size, 12);
    freeobject(x);
    freeobject(y);
}

TEST(AttrMeta, ClassMetadataHoldsForEveryInstance) {
    t_class *c = meta_class("attrmeta_class");
    EXPECT_EQ(class_attr_addattr_format(c, "size", "category", gensym("symbol"), 0, "s", gensym("Layout")), 0);
    // With no atoms given, the metadata attribute still comes into being, and its value is set
    // further down.
    EXPECT_EQ(class_attr_addattr_atoms(c, "size", "order", gensym("long"), 0, 0, nullptr), 0);
    auto *x = static_cast<t_meta *>(object_alloc(c));
    long ac = 0;
    t_atom *av = nullptr;
    EXPECT_EQ(object_attr_attr_getvalueof(x, gensym("size"), gensym("category"), &ac, &av), 0);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(av[0].a_w.w_sym, gensym("Layout"));
    sysmem_freeptr(av);
    t_atom two;
    atom_setlong(&two, 2);
    EXPECT_EQ(class_attr_attr_setvalueof(c, gensym("size"), gensym("order"), 1, &two), 0);
    EXPECT_EQ(rux::object_attr_attr_getlong(x, gensym("size"), gensym("order")), 2);
    // The old array has just been freed. Zero and null make the next getter allocate a new one
    // instead of writing through the stale pointer.
    ac = 0;
    av = nullptr;
    EXPECT_EQ(class_attr_attr_getvalueof(c, gensym("size"), gensym("order"), &ac, &av), 0);
    EXPECT_EQ(longs(ac, av), (std::vector<long>{2}));
    // An unknown attribute name and a null class both give -1.
    EXPECT_EQ(class_attr_addattr_parse(c, "nosuch", "label", gensym("symbol"), 0, "x"), -1);
    EXPECT_EQ(class_attr_addattr(nullptr, gensym("size"), nullptr), -1);
    EXPECT_EQ(class_attr_attr_getvalueof(c, gensym("nosuch"), gensym("order"), &ac, &av), -1);
    freeobject(x);
}

TEST(AttrMeta, EnforceLocalCopiesOnce) {
    t_class *c = meta_class("attrmeta_enforce");
    auto *x = static_cast<t_meta *>(object_alloc(c));
    EXPECT_EQ(local_of(x, "size"), nullptr);
    EXPECT_EQ(object_attr_enforcelocal(x, gensym("size")), 0);
    t_object *copy = local_of(x, "size");
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, class_attr_get(c, gensym("size")));
    // A second call succeeds without copying again. Comparing the pointers shows this, where
    // comparing values could not.
    EXPECT_EQ(object_attr_enforcelocal(x, gensym("size")), 0);
    EXPECT_EQ(local_of(x, "size"), copy);

    // Unlike the successful calls, enforcing an unknown name posts a message that gives both the
    // attribute and the class.
    ruxtest::ConsoleCapture console;
    EXPECT_EQ(object_attr_enforcelocal(x, gensym("nosuch")), -1);
    EXPECT_TRUE(console.contains("object_attr_enforcelocal: could not enforce nosuch in attrmeta_enforce"));
    EXPECT_EQ(object_attr_addattr_parse(x, "nosuch", "label", gensym("symbol"), 0, "x"), -1);
    freeobject(x);
}

TEST(AttrMeta, DisablingCreatesThenChangesTheMetadata) {
    t_class *c = meta_class("attrmeta_disable");
    auto *x = static_cast<t_meta *>(object_alloc(c));
    std::vector<std::pair<std::string, void *>> heard;
    t_listener *l = listen(x, &heard);
    // Taken from the class before anything is disabled, because the notification is expected to
    // carry this pointer and not that of a copy made for x.
    t_object *attr = class_attr_get(c, gensym("size"));
    EXPECT_EQ(object_attr_setdisabled(x, gensym("size"), 1), 0);
    EXPECT_EQ(rux::object_attr_attr_getlong(x, gensym("size"), gensym("disabled")), 1);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back().first, "attr_setdisabled");
    EXPECT_EQ(heard.back().second, attr) << "the attribute found at the start";
    // Enabling again sets the metadata to 0 and leaves it in place, so the presence of "disabled"
    // doesn't mean that the attribute is disabled. Its value has to be read.
    EXPECT_EQ(object_attr_setdisabled(x, gensym("size"), 0), 0);
    EXPECT_EQ(rux::object_attr_attr_getlong(x, gensym("size"), gensym("disabled")), 0);
    EXPECT_EQ(object_attr_attr_get(x, gensym("size"), gensym("disabled")) != nullptr, true);
    EXPECT_EQ(object_attr_setdisabled(x, gensym("nosuch"), 1), -1);
    // The listener is detached while both objects still exist, and only then are they freed.
    object_detach_byptr(l, x);
    freeobject(l);
    freeobject(x);
}

// Freezing stores a copy of the value beside the live one, and setting the attribute later changes
// only the live one. The last argument freezes with 1 and releases with 0, and releasing what
// isn't frozen gives -1.
TEST(AttrMeta, FreezingKeepsTheValueOfTheMoment) {
    t_thing *x = thing();
    t_atom_long v[2] = {3, 4};
    object_attr_setlong_array(x, gensym("varr"), 2, v);
    EXPECT_EQ(rux::object_attr_freeze(x, gensym("varr"), 0), -1) << "never frozen";
    EXPECT_EQ(rux::object_attr_freeze(x, gensym("varr"), 1), 0);
    // A single value replaces the whole list, so the live value is now {5} while the frozen one is
    // still {3, 4}.
    object_attr_setlong(x, gensym("varr"), 5);
    long ac = 0;
    t_atom *av = nullptr;
    EXPECT_EQ(rux::object_attr_getfrozenvalue(x, gensym("varr"), 1, &ac, &av), 0);
    EXPECT_EQ(longs(ac, av), (std::vector<long>{3, 4}));
    EXPECT_EQ(rux::object_attr_freeze(x, gensym("varr"), 0), 0);
    ac = 0;
    av = nullptr;
    // With 0 as the third argument the call falls back to the live value when nothing is frozen.
    // With 1, as in the call after it, only a frozen value will do and the result is -1.
    EXPECT_EQ(rux::object_attr_getfrozenvalue(x, gensym("varr"), 0, &ac, &av), 0);
    EXPECT_EQ(longs(ac, av), (std::vector<long>{5}));
    EXPECT_EQ(rux::object_attr_getfrozenvalue(x, gensym("varr"), 1, &ac, &av), -1);
    // Freezing again keeps the new value.
    EXPECT_EQ(rux::object_attr_freeze(x, gensym("varr"), 1), 0);
    // The earlier array was freed by longs, so the count and pointer start afresh.
    ac = 0;
    av = nullptr;
    EXPECT_EQ(rux::object_attr_getfrozenvalue(x, gensym("varr"), 1, &ac, &av), 0);
    EXPECT_EQ(longs(ac, av), (std::vector<long>{5}));
    EXPECT_EQ(rux::object_attr_freeze(x, gensym("nosuch"), 1), -1);
    freeobject(x);
}

// These attributes have no field in t_meta and carry their own values. Those added to the class
// are read through an instance, and those added to x can then take metadata of their own, as "n"
// does.
TEST(AttrMeta, OrdinaryAttributesWithInitialValues) {
    t_class *c = meta_class("attrmeta_builders");
    EXPECT_EQ(class_addattr_parse(c, "label", gensym("symbol"), 0, "hello"), 0);
    EXPECT_EQ(class_addattr_format(c, "pair", gensym("long"), 0, "ll", 1L, 2L), 0);
    auto *x = static_cast<t_meta *>(object_alloc(c));
    EXPECT_EQ(object_attr_getsym(x, gensym("label")), gensym("hello"));
    t_atom_long pair[2] = {0, 0};
    EXPECT_EQ(object_attr_getlong_array(x, gensym("pair"), 2, pair), 2);
    EXPECT_EQ(pair[1], 2);
    EXPECT_EQ(object_addattr_atoms(x, "mine", gensym("long"), 0, 0, nullptr), 0);
    // The z format takes a C string and makes the symbol from it, while s takes a symbol that
    // already exists.
    EXPECT_EQ(object_addattr_format(x, "text", gensym("symbol"), 0, "z", "abc"), 0);
    EXPECT_EQ(object_attr_getsym(x, gensym("text")), gensym("abc"));
    EXPECT_EQ(object_addattr_parse(x, "n", gensym("float32"), 0, "1.5"), 0);
    EXPECT_FLOAT_EQ(object_attr_getfloat(x, gensym("n")), 1.5f);
    EXPECT_EQ(object_attr_addattr_atoms(x, "n", "style", gensym("symbol"), 0, 0, nullptr), 0);
    EXPECT_EQ(object_attr_addattr_format(x, "n", "order", gensym("long"), 0, "l", 3L), 0);
    EXPECT_EQ(rux::object_attr_attr_getlong(x, gensym("n"), gensym("order")), 3);
    freeobject(x);
}

// Counts the handler's calls, because a null result alone would not prove that an unknown command
// called nothing.
long g_command_calls = 0;

// The result shows which arguments arrived: the sum of the three, plus 1000 when both the object
// and the command name were passed. With 1, 2 and 3 that makes 1006.
void *do_command(void *x, t_symbol *s, void *a, void *b, void *c) {
    ++g_command_calls;
    return reinterpret_cast<void *>(reinterpret_cast<intptr_t>(a) + reinterpret_cast<intptr_t>(b) +
                                    reinterpret_cast<intptr_t>(c) + (x && s ? 1000 : 0));
}

// The answer is a number carried in the pointer result. A size of 10 still counts as disabled, and
// 11 is the first that is enabled.
void *enabled_when_big(t_meta *x, t_symbol *) { return reinterpret_cast<void *>(static_cast<intptr_t>(x->size > 10)); }

TEST(AttrMeta, CommandsWithEnablers) {
    t_class *c = meta_class("attrmeta_commands");
    EXPECT_EQ(class_addcommand(c, reinterpret_cast<t_method>(do_command),
                               reinterpret_cast<t_method>(enabled_when_big), nullptr, "grow"),
              0);
    EXPECT_EQ(class_addcommand(c, reinterpret_cast<t_method>(do_command), nullptr, nullptr, "shrink"), 0);
    auto *x = static_cast<t_meta *>(object_alloc(c));
    t_method f = nullptr;
    EXPECT_EQ(object_getcommand(x, gensym("grow"), &f), 0);
    EXPECT_EQ(f, reinterpret_cast<t_method>(do_command));
    EXPECT_EQ(object_getenabler(x, gensym("shrink"), &f), -1);
    EXPECT_EQ(object_commandenabled(x, gensym("grow")), 0);
    x->size = 11;
    EXPECT_EQ(object_commandenabled(x, gensym("grow")), 1);
    // A command without an enabler reports 0, the same as one whose enabler says no. A caller that
    // needs to tell them apart asks object_getenabler, which gives -1 for it.
    EXPECT_EQ(object_commandenabled(x, gensym("shrink")), 0);
    EXPECT_EQ(object_handlecommand(x, gensym("grow"), reinterpret_cast<void *>(1), reinterpret_cast<void *>(2),
                                   reinterpret_cast<void *>(3)),
              reinterpret_cast<void *>(1006));
    // Cleared because the "grow" call above already went through the handler.
    g_command_calls = 0;
    EXPECT_EQ(object_handlecommand(x, gensym("never"), nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(g_command_calls, 0);
    // The command is also a method taking the whole list with a result atom.
    t_messlist *m = class_mess(c, gensym("grow"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->types[0], A_GIMMEBACK);
    // An instance of a class that never had a command added: the lookup fails with -1, as it does
    // for a null object.
    t_meta *plain = static_cast<t_meta *>(object_alloc(meta_class("attrmeta_nocommands")));
    EXPECT_EQ(object_getcommand(plain, gensym("grow"), &f), -1);
    EXPECT_EQ(object_getcommand(nullptr, gensym("grow"), &f), -1);
    freeobject(plain);
    freeobject(x);
}

TEST(AttrMeta, ReplaceArgsFromTheHoldingPatcher) {
    t_class *c = meta_class("attrmeta_replace");
    auto *x = static_cast<t_meta *>(object_alloc(c));
    t_atom av[2];
    atom_setsym(av, gensym("#1"));
    atom_setsym(av + 1, gensym("#2x"));
    // With no patcher stored in x yet, the call fails and leaves the atoms as they were, so the
    // same array can be used again below.
    EXPECT_EQ(object_replaceargs(x, 2, av, '#', 0), -1);
    EXPECT_EQ(av[0].a_w.w_sym, gensym("#1"));

    // A stand-in patcher: any object with an "arguments" attribute.
    auto *patcher = static_cast<t_meta *>(object_alloc(c));
    // Numbers count from zero in this list: "#1" picks foo and "#2" picks 7. The second argument
    // is only partly a placeholder, so the 7 is joined to the rest of the word and gives the
    // symbol "7x".
    object_addattr_parse(patcher, "arguments", gensym("atom"), 0, "0 foo 7");
    // Stored as a reference, so x doesn't own the patcher and freeing x leaves it alone. The test
    // frees it separately, after x, so that x never holds a pointer to a freed object.
    object_obex_storeflags(x, gensym("#P"), reinterpret_cast<t_object *>(patcher), ITEM_FLAG_REFERENCE);
    EXPECT_EQ(object_replaceargs(x, 2, av, '#', 0), 0);
    EXPECT_EQ(av[0].a_type, A_SYM);
    EXPECT_EQ(av[0].a_w.w_sym, gensym("foo"));
    EXPECT_EQ(av[1].a_w.w_sym, gensym("7x"));
    freeobject(x);
    freeobject(patcher);
}

}  // namespace
