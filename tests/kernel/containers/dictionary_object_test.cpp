// Objects of classes whose constructor takes one dictionary, and class prototypes built from
// attribute defaults.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "kernel/attributes/attr_meta.h"
#include "kernel/containers/dictionary.h"
#include "kernel/objects/object_internal.h"
#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_symbol.h"

namespace {

// gensym returns one symbol per spelling, so the tests can compare symbols by pointer.
t_symbol *S(const char *s) { return gensym(s); }


// What the constructor and "stdargs" saw.
struct Seen {
    t_dictionary *given = nullptr;
    t_dictionary *copy = nullptr;  // the dictionary's entries at construction
    long stdargs_count = -1;
    std::vector<t_atom_long> stdargs_longs;
} g_seen;

// Frees the clone but not given, which the record merely points at. Once reset, copy is null, so a
// second call in a row frees nothing; the patcher test relies on that when it calls this before
// TearDown does.
void reset_seen() {
    if (g_seen.copy) object_free(g_seen.copy);
    // stdargs_count goes back to -1, which tells "stdargs was not called" from a call with zero
    // atoms.
    g_seen = Seen{};
}

// Accepts exactly one object atom and refuses anything else with a null result. The dictionary is
// cloned during the call because the one passed in may already be freed when the test looks at it.
void *dict_ctor(t_symbol *, long ac, t_atom *av) {
    if (ac != 1 || av[0].a_type != A_OBJ) return nullptr;
    g_seen.given = reinterpret_cast<t_dictionary *>(av[0].a_w.w_obj);
    // Held objects (the patcher) are shared by the copy, owned ones cloned.
    g_seen.copy = dictionary_clone(g_seen.given);
    t_class *c = class_findbyname(gensym("nobox"), gensym("dicttest_fromdict"));
    return object_alloc(c);
}

// Values are appended to the record, so without a reset between tests the longs of an earlier
// object would still be in front.
void *dict_stdargs(t_dictionary *, t_symbol *, long ac, t_atom *av) {
    g_seen.stdargs_count = ac;
    for (long i = 0; i < ac; ++i) g_seen.stdargs_longs.push_back(atom_getlong(av + i));
    return nullptr;
}

// The class is registered once per name and found again by later tests, so extraflags count only
// on the first call for a name. A test wanting other flags has to use another name, as the "_all"
// class does.
t_class *fromdict_class(const char *name, long extraflags) {
    t_class *c = class_findbyname(gensym("nobox"), gensym(name));
    if (c) return c;
    c = class_new(name, reinterpret_cast<t_method>(dict_ctor), nullptr, sizeof(t_object), nullptr, A_GIMME, 0);
    // This flag has the constructor receive a single dictionary in place of the typed arguments,
    // which is the form dict_ctor checks for.
    c->flags |= CLASS_FLAG_NEWDICTIONARY | extraflags;
    class_addmethod(c, reinterpret_cast<t_method>(dict_stdargs), "stdargs", A_CANT, 0);
    class_register(gensym("nobox"), c);
    // The entries go into the class's own prototype, in the order size, color. The tests below
    // depend on both the values and that order.
    t_dictionary *proto = dictionary_prototypefromclass(c);
    dictionary_appendlong(proto, S("size"), 1);
    dictionary_appendsym(proto, S("color"), S("red"));
    return c;
}

// Collects the keys in the order dictionary_funall visits them. The unary plus turns the
// captureless lambda into a plain function pointer, which can then be cast to t_method; the vector
// travels as the pass-through argument.
std::vector<std::string> order_of(t_dictionary *d) {
    std::vector<std::string> keys;
    dictionary_funall(d, reinterpret_cast<t_method>(+[](t_dictionary_entry *e, std::vector<std::string> *out) {
                          out->push_back(dictionary_entry_getkey(e)->name);
                          return static_cast<void *>(nullptr);
                      }),
                      &keys);
    return keys;
}

// Resetting on both sides gives each test an empty record and leaves no clone behind after the
// last one.
class FromDictionary : public ::testing::Test {
protected:
    void SetUp() override {
        reset_seen();
    }
    void TearDown() override { reset_seen(); }
};

TEST_F(FromDictionary, ArgumentsGoToStdargsAndAttributeWordsIntoAPrototypeClone) {
    fromdict_class("dicttest_fromdict", 0);
    t_atom av[4];
    atom_setlong(av, 3);
    atom_setlong(av + 1, 4);
    // The attribute word splits the list: 3 and 4 before it are plain arguments for stdargs, and
    // the 9 after it becomes the value of size.
    atom_setsym(av + 2, S("@size"));
    atom_setlong(av + 3, 9);
    auto *x = static_cast<t_object *>(object_new_typed(gensym("nobox"), S("dicttest_fromdict"), 4, av));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(g_seen.stdargs_count, 2);
    EXPECT_EQ(g_seen.stdargs_longs, (std::vector<t_atom_long>{3, 4}));
    ASSERT_NE(g_seen.copy, nullptr);
    // The prototype has size before color. Storing size again with 9 moves that key to the end,
    // hence color first.
    EXPECT_EQ(order_of(g_seen.copy), (std::vector<std::string>{"color", "size"}));
    t_atom_long size = 0;
    dictionary_getlong(g_seen.copy, S("size"), &size);
    EXPECT_EQ(size, 9);
    EXPECT_FALSE(rux::object_isalive(g_seen.given));  // the clone is freed after the call
    t_atom_long proto_size = 0;
    dictionary_getlong(dictionary_prototypefromclass(object_class(x)), S("size"), &proto_size);
    EXPECT_EQ(proto_size, 1);  // the prototype itself is untouched
    object_free(x);
}

// The dictionary here comes from the caller, so the constructor must get that very object, with
// the missing keys added to it.
TEST_F(FromDictionary, AGivenDictionaryIsCompletedFromThePrototypeAndKept) {
    fromdict_class("dicttest_fromdict", 0);
    t_dictionary *d = dictionary_new();
    dictionary_appendlong(d, S("size"), 5);
    t_atom av[1];
    atom_setobj(av, d);
    auto *x = static_cast<t_object *>(object_new_typed(gensym("nobox"), S("dicttest_fromdict"), 1, av));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(g_seen.given, d);
    EXPECT_EQ(g_seen.stdargs_count, -1);  // nothing left for stdargs
    // size was present and keeps its place and its 5; color alone is taken from the prototype and
    // lands behind it. Overwriting from the prototype would have given size 1.
    EXPECT_EQ(order_of(d), (std::vector<std::string>{"size", "color"}));
    t_atom_long size = 0;
    dictionary_getlong(d, S("size"), &size);
    EXPECT_EQ(size, 5);
    object_free(x);
    // Creating the object did not take over d, unlike the internal clone of the previous test, so
    // the test frees it.
    object_free(d);
}

TEST_F(FromDictionary, ThePatcherBeingBuiltIsHeldNotOwned) {
    fromdict_class("dicttest_fromdict", 0);
    t_dictionary *patcher = dictionary_new();  // any object stands for the patcher
    // The symbol's thing is global state. It is put back right after the creation call and before
    // the first ASSERT, which could leave the test early with the patcher still bound.
    void *before = S("#P")->thing;
    S("#P")->thing = patcher;
    auto *x = static_cast<t_object *>(object_new_typed(gensym("nobox"), S("dicttest_fromdict"), 0, nullptr));
    S("#P")->thing = before;
    ASSERT_NE(x, nullptr);
    t_object *held = nullptr;
    // The copy is asked, since the dictionary the constructor was given does not outlive the call.
    EXPECT_EQ(dictionary_getobject(g_seen.copy, S("#P"), &held), 0);
    EXPECT_EQ(held, reinterpret_cast<t_object *>(patcher));
    // This frees the copy while the patcher is still in it. Had the entry been owned, the patcher
    // would go with it and the next check would fail.
    reset_seen();
    EXPECT_TRUE(rux::object_isalive(patcher));
    object_free(x);
    object_free(patcher);
}

TEST_F(FromDictionary, StdargsGetsEveryAtomWhenTheClassAsks) {
    fromdict_class("dicttest_fromdict_all", CLASS_FLAG_STDARGS_ALL);
    // For "1 @size 2" a class without the flag would pass just the leading 1 to stdargs; here the
    // attribute word and its value are counted too, giving 3.
    t_atom av[3];
    atom_setlong(av, 1);
    atom_setsym(av + 1, S("@size"));
    atom_setlong(av + 2, 2);
    object_free(object_new_typed(gensym("nobox"), S("dicttest_fromdict_all"), 3, av));
    EXPECT_EQ(g_seen.stdargs_count, 3);
}

// An attribute whose own attribute "default" holds the value the prototype takes.
TEST(ClassPrototype, RegisteringAClassStoresItsAttributeDefaults) {
    struct Obj {
        // The object header has to be the first member, because the kernel treats a pointer to the
        // struct as a t_object pointer.
        t_object ob;
        t_atom_long value;
        t_atom_long plain;
    };
    t_class *c = class_new("dicttest_withdefaults", nullptr, nullptr, sizeof(Obj), nullptr, 0);
    class_addattr(c, attr_offset_new("value", S("long"), 0, nullptr, nullptr, static_cast<long>(offsetof(Obj, value))));
    class_addattr(c, attr_offset_new("plain", S("long"), 0, nullptr, nullptr, static_cast<long>(offsetof(Obj, plain))));
    // The text "42" is parsed as a long. It is set before class_register, the step that is
    // expected to carry defaults into the prototype.
    ASSERT_EQ(class_attr_addattr_parse(c, "value", "default", S("long"), 0, "42"), 0);
    class_register(gensym("nobox"), c);
    t_dictionary *proto = dictionary_prototypefromclass(c);
    t_atom_long v = 0;
    EXPECT_EQ(dictionary_getlong(proto, S("value"), &v), 0);
    EXPECT_EQ(v, 42);
    EXPECT_EQ(dictionary_hasentry(proto, S("plain")), 0);  // no default, no entry
}

// An object with a long, an array of two longs, and an attribute not taken from dictionaries.
struct AttrObj {
    t_object ob;
    t_atom_long value;
    t_atom_long pair[2];
    // How many elements of pair are in use, at most 2. The attribute writes it through its offset
    // along with the elements.
    t_atom_long pair_count;
    t_atom_long guarded;
};

// The static local runs the setup once, so the tests below share one registered class and its
// prototype.
t_class *attrobj_class() {
    static t_class *c = [] {
        t_class *k = class_new("dicttest_attrobj", nullptr, nullptr, sizeof(AttrObj), nullptr, 0);
        class_addattr(k, attr_offset_new("value", S("long"), 0, nullptr, nullptr, static_cast<long>(offsetof(AttrObj, value))));
        // After the capacity of 2 come two offsets, first that of the count and then that of the
        // elements. Swapping them would write the count over the data.
        class_addattr(k, attr_offset_array_new("pair", S("long"), 2, 0, nullptr, nullptr,
                                               static_cast<long>(offsetof(AttrObj, pair_count)),
                                               static_cast<long>(offsetof(AttrObj, pair))));
        class_addattr(k, attr_offset_new("guarded", S("long"), ATTRFLAG_NOT_FROM_DICT, nullptr, nullptr,
                                         static_cast<long>(offsetof(AttrObj, guarded))));
        // This default is what GetattributeFallsBackToThePrototype finds when it passes no
        // dictionary.
        class_attr_addattr_parse(k, "value", "default", S("long"), 0, "7");
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST(DictionaryAttributes, AppendattributeStoresOneAtomOrAnArray) {
    auto *x = static_cast<AttrObj *>(object_alloc(attrobj_class()));
    x->value = 5;
    t_atom_long pair[2] = {3, 4};
    // Set through the attribute so that pair_count becomes 2 as well; filling pair directly would
    // leave the count behind.
    object_attr_setlong_array(x, S("pair"), 2, pair);
    t_dictionary *d = dictionary_new();
    // The second argument is the key to store under and the third the attribute to read, so the
    // two names may differ.
    EXPECT_EQ(dictionary_appendattribute(d, S("v"), S("value"), &x->ob), 0);
    EXPECT_EQ(dictionary_appendattribute(d, S("p"), S("pair"), &x->ob), 0);
    EXPECT_EQ(dictionary_appendattribute(d, S("none"), S("nosuch"), &x->ob), -1);
    t_atom a;
    dictionary_getatom(d, S("v"), &a);
    EXPECT_EQ(a.a_type, A_LONG);
    EXPECT_EQ(a.a_w.w_long, 5);
    // Two values are stored as an atom array, while the single value above stays a bare long atom.
    EXPECT_EQ(dictionary_entryisatomarray(d, S("p")), 1);
    long ac = 0;
    t_atom *av = nullptr;
    dictionary_getatoms(d, S("p"), &ac, &av);
    ASSERT_EQ(ac, 2);
    EXPECT_EQ(atom_getlong(av + 1), 4);
    object_free(d);
    object_free(x);
}

TEST(DictionaryAttributes, FrozenAttributesGiveTheirFrozenValue) {
    auto *x = static_cast<AttrObj *>(object_alloc(attrobj_class()));
    object_attr_setlong(x, S("value"), 3);
    // Freezing captures the 3 set just before. The later 5 changes the live value alone, so the
    // two appends below can be told apart.
    ASSERT_EQ(rux::object_attr_freeze(x, S("value"), 1), 0);
    object_attr_setlong(x, S("value"), 5);
    t_dictionary *d = dictionary_new();
    t_atom_long v = 0;
    // The last argument chooses the source: 1 takes the frozen 3, 0 the current 5.
    dictionary_appendattribute_frozen(d, S("frozen"), S("value"), &x->ob, 1);
    dictionary_appendattribute_frozen(d, S("live"), S("value"), &x->ob, 0);
    dictionary_getlong(d, S("frozen"), &v);
    EXPECT_EQ(v, 3);
    dictionary_getlong(d, S("live"), &v);
    EXPECT_EQ(v, 5);
    object_free(d);
    object_free(x);
}

TEST(DictionaryAttributes, GetattributeFallsBackToThePrototype) {
    auto *x = static_cast<AttrObj *>(object_alloc(attrobj_class()));
    t_dictionary *d = dictionary_new();
    dictionary_appendlong(d, S("value"), 11);
    EXPECT_EQ(dictionary_getattribute(d, S("value"), S("value"), &x->ob), 0);
    EXPECT_EQ(x->value, 11);
    // With no dictionary at all the value comes from the class prototype.
    EXPECT_EQ(dictionary_getattribute(nullptr, S("value"), S("value"), &x->ob), 0);
    EXPECT_EQ(x->value, 7);  // the class default
    // A value that is neither 11 nor 7 shows that the failing call below writes nothing. A
    // dictionary that lacks the key is an error and does not fall back to the default.
    x->value = 1;
    EXPECT_EQ(dictionary_getattribute(d, S("absent"), S("value"), &x->ob), -1);
    EXPECT_EQ(x->value, 1);
    EXPECT_EQ(dictionary_getattribute(d, S("value"), S("value"), nullptr), -1);
    object_free(d);
    object_free(x);
}

TEST(DictionaryAttributes, ProcessingADictionarySetsTheAttributesItNames) {
    auto *x = static_cast<AttrObj *>(object_alloc(attrobj_class()));
    // The text covers four cases: a plain attribute, an array, one flagged against dictionaries,
    // and a name the class lacks. The last two do not turn the result into an error.
    t_dictionary *d = dictionary_sprintf("@value 9 @pair 1 2 @guarded 5 @unknown 3");
    EXPECT_EQ(attr_dictionary_process(x, d), 0);
    EXPECT_EQ(x->value, 9);
    EXPECT_EQ(x->pair_count, 2);
    EXPECT_EQ(x->pair[1], 2);
    // guarded keeps what object_alloc left there, which the test expects to be zero.
    EXPECT_EQ(x->guarded, 0);  // not taken from dictionaries
    object_free(d);
    object_free(x);
}

}  // namespace
