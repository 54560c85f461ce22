// Dictionaries: stores and fetches with their conversions, key order, removal and ownership,
// nesting, copies, text dumps, prototypes, and the dictionary reached through its class.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kernel/containers/dictionary.h"
#include "kernel/containers/hashtab.h"
#include "kernel/kernel_test_util.h"
#include "kernel/objects/object_internal.h"
#include "rux_atom.h"
#include "rux_class.h"
#include "rux_oldclass.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"

using namespace ruxtest;

namespace {

t_symbol *S(const char *s) { return gensym(s); }

// An object of a class without "object_clone", and one that counts its frees.
std::atomic<int> g_plain_frees{0};
// The object header comes first, so a pointer to a Plain can also be used as a t_object pointer.
struct Plain {
    t_object ob;
    long value;
};
// Runs as the class's free method. It just counts the call, which lets tests tell one free from
// two; object_isalive alone cannot.
void *plain_free(Plain *) {
    ++g_plain_frees;
    return nullptr;
}
// The static initializer registers the class once, at the first call. No "object_clone" method is
// added, and the test of cloning an object without one depends on that.
t_class *plain_class() {
    static t_class *c = [] {
        t_class *k = class_new("dicttest_plain", nullptr, reinterpret_cast<t_method>(plain_free), sizeof(Plain), nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}
// The caller owns the new object until an owning store such as dictionary_appendobject hands it to
// a dictionary; tests that store it as a reference, or chuck it, must free it themselves.
t_object *plain_new() { return static_cast<t_object *>(object_alloc(plain_class())); }


// The keys of a dictionary in key order.
std::vector<std::string> order_of(t_dictionary *d) {
    std::vector<std::string> keys;
    dictionary_funall(d, reinterpret_cast<t_method>(+[](t_dictionary_entry *e, std::vector<std::string> *out) {
                          // Copies the text, so the result stays good after the dictionary is
                          // freed and can be compared with plain strings.
                          out->push_back(dictionary_entry_getkey(e)->name);
                          return static_cast<void *>(nullptr);
                      }),
                      &keys);
    return keys;
}

// Owns one dictionary for the length of a test and frees it at scope end, even when an ASSERT
// returns early. A test that frees the dictionary sooner must set d to null, or the destructor
// would free it a second time. The conversion lets a Dict be passed where a t_dictionary pointer
// is wanted.
struct Dict {
    t_dictionary *d = dictionary_new();
    ~Dict() {
        if (d) object_free(d);
    }
    operator t_dictionary *() const { return d; }
};

TEST(Dictionary, NewDictionaryIsAnEmptyObjectOfItsClass) {
    Dict d;
    ASSERT_NE(d.d, nullptr);
    EXPECT_EQ(object_classname(d.d), S("dictionary"));
    EXPECT_EQ(dictionary_getentrycount(d), 0);
    EXPECT_EQ(dictionary_hasentry(d, S("a")), 0);
}

TEST(Dictionary, SingleAtomsComeBackWithTheirConversions) {
    Dict d;
    ASSERT_EQ(dictionary_appendlong(d, S("l"), 42), 0);
    ASSERT_EQ(dictionary_appendfloat(d, S("f"), 2.75), 0);
    ASSERT_EQ(dictionary_appendsym(d, S("s"), S("12abc")), 0);
    // The atom is built by hand, type and value both set, because the typed append calls above
    // cover only longs, floats and symbols.
    t_atom semi;
    semi.a_type = A_SEMI;
    semi.a_w.w_long = 0;
    ASSERT_EQ(dictionary_appendatom(d, S("semi"), &semi), 0);

    t_atom a;
    ASSERT_EQ(dictionary_getatom(d, S("f"), &a), 0);
    EXPECT_EQ(a.a_type, A_FLOAT);
    EXPECT_FLOAT_EQ(a.a_w.w_float, 2.75f);

    t_atom_long l = 0;
    double f = 0;
    EXPECT_EQ(dictionary_getlong(d, S("f"), &l), 0);
    EXPECT_EQ(l, 2);  // truncated
    EXPECT_EQ(dictionary_getfloat(d, S("l"), &f), 0);
    EXPECT_EQ(f, 42.0);
    EXPECT_EQ(dictionary_getlong(d, S("s"), &l), 0);
    EXPECT_EQ(l, 12);  // a symbol's leading number

    t_symbol *s = nullptr;
    EXPECT_EQ(dictionary_getsym(d, S("s"), &s), 0);
    EXPECT_EQ(s, S("12abc"));
    // A known symbol goes in first, so the check below proves that the failing fetch wrote to s
    // and did not leave it alone.
    s = S("untouched");
    EXPECT_EQ(dictionary_getsym(d, S("l"), &s), -1);
    EXPECT_EQ(s, S(""));  // the empty symbol for a long
    EXPECT_EQ(dictionary_getlong(d, S("missing"), &l), -1);
    // A null output is refused with -1 even though the key exists.
    EXPECT_EQ(dictionary_getatom(d, S("l"), nullptr), -1);
}

TEST(Dictionary, GetstringGivesTheTextOfEveryKind) {
    Dict d;
    // Writes type and value directly to reach kinds such as A_SEMI and A_DOLLAR; for A_DOLLAR the
    // long is the number after the dollar sign.
    auto put = [&](const char *key, short type, t_atom_long value) {
        t_atom a;
        a.a_type = type;
        a.a_w.w_long = value;
        dictionary_appendatom(d, S(key), &a);
    };
    put("semi", A_SEMI, 0);
    put("comma", A_COMMA, 0);
    put("dollar3", A_DOLLAR, 3);
    put("dollar12", A_DOLLAR, 12);
    dictionary_appendlong(d, S("long"), 5);
    dictionary_appendfloat(d, S("float"), 1.5);
    dictionary_appendsym(d, S("sym"), S("hello world"));
    t_atom ds;
    atom_setsym(&ds, S("1x"));
    // The type is changed after atom_setsym, which sets it to A_SYM; the other way round the atom
    // would end up an ordinary symbol.
    ds.a_type = A_DOLLSYM;
    dictionary_appendatom(d, S("dollsym"), &ds);
    dictionary_appendobject_flags(d, S("object"), plain_new(), 0);

    // Longs, floats and objects have no text of their own here, yet the fetch succeeds with 0 and
    // an empty string. A dollar number of 3 gives "$3", while 12 gives "$0".
    struct Case {
        const char *key, *text;
    } const cases[] = {{"semi", ";"},   {"comma", ","},        {"dollar3", "$3"}, {"dollar12", "$0"}, {"long", ""},
                       {"float", ""},   {"sym", "hello world"}, {"dollsym", "$1x"}, {"object", ""}};
    for (const Case &c : cases) {
        const char *text = nullptr;
        EXPECT_EQ(dictionary_getstring(d, S(c.key), &text), 0) << c.key;
        EXPECT_STREQ(text, c.text) << c.key;
    }
    // Only a missing key makes getstring fail in this test, and then it leaves the caller's
    // pointer as it was.
    const char *text = "untouched";
    EXPECT_EQ(dictionary_getstring(d, S("missing"), &text), -1);
    EXPECT_STREQ(text, "untouched");
}

TEST(Dictionary, StoringAKeyAgainMovesItLast) {
    Dict d;
    for (const char *k : {"a", "b", "c"}) dictionary_appendlong(d, S(k), 1);
    EXPECT_EQ(order_of(d), (std::vector<std::string>{"a", "b", "c"}));
    // A replacement moves the key behind c but adds no entry, so the count below stays 3.
    dictionary_appendlong(d, S("a"), 2);
    EXPECT_EQ(order_of(d), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(dictionary_getentrycount(d), 3);
    t_atom_long l = 0;
    dictionary_getlong(d, S("a"), &l);
    EXPECT_EQ(l, 2);
}

TEST(Dictionary, ManyKeysKeepTheirOrderAndValues) {
    Dict d;
    std::vector<std::string> expected;
    for (int i = 0; i < 500; ++i) {
        // 7919 leaves 919 modulo 1000, which shares no factor with 1000, so the 500 keys are all
        // different: k0, k919, k838 and so on. Key order therefore follows neither the names nor
        // their numbers.
        std::string k = "k" + std::to_string((i * 7919) % 1000);
        dictionary_appendlong(d, S(k.c_str()), i);
        // Follows the rule for a key stored again: it leaves its old place and goes last.
        expected.erase(std::remove(expected.begin(), expected.end(), k), expected.end());
        expected.push_back(k);
    }
    EXPECT_EQ(order_of(d), expected);
    EXPECT_EQ(dictionary_getentrycount(d), static_cast<t_atom_long>(expected.size()));
}

TEST(Dictionary, KeysComeAsANewArrayOrNullWhenEmpty) {
    Dict d;
    // Count and pointer both start out wrong on purpose. An empty dictionary must write 0 and null
    // over them, not just return success.
    long n = 5;
    t_symbol **keys = reinterpret_cast<t_symbol **>(&n);
    EXPECT_EQ(dictionary_getkeys(d, &n, &keys), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(keys, nullptr);
    EXPECT_EQ(dictionary_getkeys(d, nullptr, &keys), -1);
    EXPECT_EQ(dictionary_getkeys(d, &n, nullptr), -1);

    for (const char *k : {"x", "y", "z"}) dictionary_appendlong(d, S(k), 0);
    ASSERT_EQ(dictionary_getkeys(d, &n, &keys), 0);
    ASSERT_EQ(n, 3);
    // Compared as a set because the listing order depends on the symbols' addresses, not on the
    // order of storing.
    std::set<t_symbol *> got(keys, keys + n);
    EXPECT_EQ(got, (std::set<t_symbol *>{S("x"), S("y"), S("z")}));
    // The array belongs to the caller and goes back through dictionary_freekeys; the symbols in it
    // do not.
    dictionary_freekeys(d, n, keys);
}

// Both calls remove the entry and answer 0, or -1 when the key is gone already. They differ in the
// value: delete frees an owned object, chuck hands it back to the caller.
TEST(Dictionary, DeleteFreesTheOwnedValueAndChuckLeavesItAlive) {
    Dict d;
    t_object *deleted = plain_new();
    t_object *chucked = plain_new();
    dictionary_appendobject(d, S("del"), deleted);
    dictionary_appendobject(d, S("chuck"), chucked);
    EXPECT_EQ(dictionary_deleteentry(d, S("del")), 0);
    EXPECT_FALSE(rux::object_isalive(deleted));
    EXPECT_EQ(dictionary_chuckentry(d, S("chuck")), 0);
    EXPECT_TRUE(rux::object_isalive(chucked));
    EXPECT_EQ(dictionary_getentrycount(d), 0);
    EXPECT_EQ(order_of(d), std::vector<std::string>{});
    EXPECT_EQ(dictionary_deleteentry(d, S("del")), -1);
    EXPECT_EQ(dictionary_chuckentry(d, S("chuck")), -1);
    // After the chuck nothing else owns this object, so the test has to free it.
    object_free(chucked);
}

// How the old value was stored decides its fate: an owned object is freed by the replacement,
// while one stored as DICTIONARY_ENTRY_REFERENCE stays with its owner.
TEST(Dictionary, ReplacingFreesTheOldOwnedValueOnly) {
    Dict d;
    t_object *owned = plain_new();
    t_object *held = plain_new();
    dictionary_appendobject(d, S("owned"), owned);
    dictionary_appendobject_flags(d, S("held"), held, DICTIONARY_ENTRY_REFERENCE);
    dictionary_appendlong(d, S("owned"), 1);
    dictionary_appendlong(d, S("held"), 1);
    EXPECT_FALSE(rux::object_isalive(owned));
    EXPECT_TRUE(rux::object_isalive(held));
    object_free(held);
}

// Here the value being replaced is also the new one. Freeing the old value without comparing the
// two would leave the entry pointing at a dead object.
TEST(Dictionary, StoringTheOwnedObjectAgainUnderItsKeyKeepsIt) {
    Dict d;
    t_object *o = plain_new();
    dictionary_appendobject(d, S("k"), o);
    // The extra key makes the move visible: "k" must end up behind "other", as with any other
    // replacement.
    dictionary_appendlong(d, S("other"), 0);
    ASSERT_EQ(dictionary_appendobject(d, S("k"), o), 0);
    ASSERT_TRUE(rux::object_isalive(o));
    t_object *got = nullptr;
    EXPECT_EQ(dictionary_getobject(d, S("k"), &got), 0);
    EXPECT_EQ(got, o);
    EXPECT_EQ(order_of(d), (std::vector<std::string>{"other", "k"}));
    int before = g_plain_frees;
    // The comma runs object_free first and then sets the pointer to null, so the Dict destructor
    // has nothing left to free and the count can be checked at once.
    d.d = (object_free(d.d), nullptr);
    EXPECT_EQ(g_plain_frees, before + 1);  // freed once, with the dictionary
}

// Storing the same object as a reference takes ownership away from the entry without freeing the
// object. From then on the test is the owner, which is why it frees o at the end.
TEST(Dictionary, HoldingTheOwnedObjectAgainLeavesItAliveForItsOwner) {
    Dict d;
    t_object *o = plain_new();
    dictionary_appendobject(d, S("k"), o);
    ASSERT_EQ(dictionary_appendobject_flags(d, S("k"), o, DICTIONARY_ENTRY_REFERENCE), 0);
    ASSERT_TRUE(rux::object_isalive(o));
    d.d = (object_free(d.d), nullptr);
    EXPECT_TRUE(rux::object_isalive(o));  // held, no longer owned
    object_free(o);
}

// A bad argument must be noticed before the old entry is touched. A store that removed the old
// value first would fail here with the object already freed.
TEST(Dictionary, AFailedStoreKeepsTheOldEntry) {
    Dict d;
    t_object *o = plain_new();
    dictionary_appendobject(d, S("k"), o);
    EXPECT_EQ(dictionary_appendatom(d, S("k"), nullptr), -1);
    EXPECT_EQ(dictionary_appendlong(d, nullptr, 1), -1);
    EXPECT_EQ(dictionary_appendlong(nullptr, S("k"), 1), -1);
    t_object *got = nullptr;
    EXPECT_EQ(dictionary_getobject(d, S("k"), &got), 0);
    EXPECT_EQ(got, o);
    EXPECT_TRUE(rux::object_isalive(o));
}

TEST(Dictionary, ObjectFetchesCheckTheKindButWriteTheValueAnyway) {
    Dict d;
    t_dictionary *inner = dictionary_new();
    t_object *plain = plain_new();
    ASSERT_EQ(dictionary_appenddictionary(d, S("inner"), reinterpret_cast<t_object *>(inner)), 0);
    // A plain object is not a dictionary, so the store is refused and the object stays with the
    // test; it can then be given to d under "plain" below.
    EXPECT_EQ(dictionary_appenddictionary(d, S("bad"), plain), -1);
    EXPECT_EQ(dictionary_appenddictionary(d, S("bad"), nullptr), -1);
    EXPECT_EQ(dictionary_appendatomarray(d, S("bad"), plain), -1);
    // The three refused stores must not leave an empty "bad" entry behind.
    EXPECT_EQ(dictionary_hasentry(d, S("bad")), 0);
    dictionary_appendobject(d, S("plain"), plain);
    dictionary_appendlong(d, S("long"), 7);

    t_object *o = nullptr;
    EXPECT_EQ(dictionary_getdictionary(d, S("inner"), &o), 0);
    EXPECT_EQ(o, reinterpret_cast<t_object *>(inner));
    // A wrong kind gives -1, but the object found is still written. Callers must go by the result
    // and not by whether the pointer was filled.
    EXPECT_EQ(dictionary_getdictionary(d, S("plain"), &o), -1);
    EXPECT_EQ(o, plain);
    EXPECT_EQ(dictionary_getatomarray(d, S("inner"), &o), -1);
    EXPECT_EQ(dictionary_getobject(d, S("long"), &o), -1);
    // The long's bits arrive as if they were a pointer, so o must not be followed. The mask limits
    // the comparison to the low 32 bits.
    EXPECT_EQ(reinterpret_cast<intptr_t>(o) & 0xffffffff, 7);
    EXPECT_EQ(dictionary_entryisdictionary(d, S("inner")), 1);
    EXPECT_EQ(dictionary_entryisdictionary(d, S("plain")), 0);
    EXPECT_EQ(dictionary_entryisatomarray(d, S("inner")), 0);
    EXPECT_EQ(dictionary_entryisstring(d, S("long")), 0);
    // A missing key answers 0, the same as a value of another kind, so these calls cannot tell the
    // two apart.
    EXPECT_EQ(dictionary_entryisdictionary(d, S("missing")), 0);
}

// One free runs down the levels: outer frees inner, and inner frees deep. The object stored with
// DICTIONARY_ENTRY_DATA is not owned, so it outlives them and the test frees it.
TEST(Dictionary, FreeingFreesNestedDictionariesAndOwnedObjects) {
    t_dictionary *outer = dictionary_new();
    t_dictionary *inner = dictionary_new();
    t_object *deep = plain_new();
    t_object *held = plain_new();
    dictionary_appendobject(inner, S("deep"), deep);
    dictionary_appenddictionary(outer, S("inner"), reinterpret_cast<t_object *>(inner));
    dictionary_appendobject_flags(outer, S("held"), held, DICTIONARY_ENTRY_DATA);
    object_free(outer);
    EXPECT_FALSE(rux::object_isalive(inner));
    EXPECT_FALSE(rux::object_isalive(deep));
    EXPECT_TRUE(rux::object_isalive(held));
    object_free(held);
}

TEST(Dictionary, ClearEmptiesAndTheDictionaryStaysUsable) {
    Dict d;
    t_object *o = plain_new();
    dictionary_appendobject(d, S("o"), o);
    dictionary_appendlong(d, S("l"), 1);
    // Clearing frees owned values just as deleting each entry would, and the store that follows
    // shows the dictionary can be filled again.
    EXPECT_EQ(dictionary_clear(d), 0);
    EXPECT_FALSE(rux::object_isalive(o));
    EXPECT_EQ(dictionary_getentrycount(d), 0);
    dictionary_appendlong(d, S("n"), 2);
    EXPECT_EQ(order_of(d), std::vector<std::string>{"n"});
}

// A default is written on failure, but the result stays -1, so a caller can still tell a stored
// value from a default.
TEST(Dictionary, DefaultsAreTakenWhenTheFetchFails) {
    Dict d;
    dictionary_appendlong(d, S("l"), 3);
    t_atom_long l = 0;
    double f = 0;
    t_symbol *s = nullptr;
    const char *text = nullptr;
    t_atom a, def;
    atom_setsym(&def, S("dflt"));
    EXPECT_EQ(dictionary_getdeflong(d, S("l"), &l, 9), 0);
    EXPECT_EQ(l, 3);
    EXPECT_EQ(dictionary_getdeflong(d, S("x"), &l, 9), -1);
    EXPECT_EQ(l, 9);
    EXPECT_EQ(dictionary_getdeffloat(d, S("x"), &f, 0.5), -1);
    EXPECT_EQ(f, 0.5);
    EXPECT_EQ(dictionary_getdefsym(d, S("l"), &s, S("dflt")), -1);  // present but no symbol
    EXPECT_EQ(s, S("dflt"));
    EXPECT_EQ(dictionary_getdefatom(d, S("x"), &a, &def), -1);
    EXPECT_EQ(a.a_w.w_sym, S("dflt"));
    EXPECT_EQ(dictionary_getdefstring(d, S("x"), &text, "fallback"), -1);
    EXPECT_STREQ(text, "fallback");

    // An unlikely count, so that a write to it would be noticed.
    long ac = 77;
    t_atom *av = nullptr;
    EXPECT_EQ(dictionary_getdefatoms(d, S("x"), &ac, &av, &def), -1);
    // The result is the caller's own default atom, not a copy of it, so it must not be freed
    // through av. Since the count is not set either, a caller has to give it a value beforehand.
    EXPECT_EQ(av, &def);
    EXPECT_EQ(ac, 77);  // the count is left alone
    EXPECT_EQ(dictionary_copydefatoms(d, S("l"), &ac, &av, &def), 0);
    EXPECT_EQ(ac, 1);
    EXPECT_EQ(atom_getlong(av), 3);
}

// The lookup points into the entry, while the copy is memory of its own: both hold the symbol v,
// but at different addresses.
TEST(Dictionary, LookupAndCopyOfASingleAtom) {
    Dict d;
    dictionary_appendsym(d, S("s"), S("v"));
    long ac = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(dictionary_lookupatoms(d, S("s"), &ac, &av), 0);
    EXPECT_EQ(ac, 1);
    EXPECT_EQ(av->a_w.w_sym, S("v"));
    EXPECT_EQ(dictionary_lookupatoms(d, S("s"), nullptr, &av), -1);
    EXPECT_EQ(dictionary_getatoms(d, S("missing"), &ac, &av), -1);

    long n = 0;
    // A null pointer asks dictionary_copyatoms to allocate the array, which the caller then
    // releases with sysmem_freeptr.
    t_atom *copy = nullptr;
    ASSERT_EQ(dictionary_copyatoms(d, S("s"), &n, &copy), 0);
    ASSERT_EQ(n, 1);
    EXPECT_NE(copy, av);
    EXPECT_EQ(copy->a_w.w_sym, S("v"));
    sysmem_freeptr(copy);
}

// An owned value such as the nested dictionary is copied, so each side can free its own. A value
// held by reference is shared, since neither side may free it.
TEST(Dictionary, CloneCopiesDeeplyAndSharesHeldObjects) {
    Dict d;
    t_dictionary *inner = dictionary_new();
    dictionary_appendlong(inner, S("n"), 5);
    t_object *held = plain_new();
    dictionary_appendsym(d, S("s"), S("v"));
    dictionary_appenddictionary(d, S("inner"), reinterpret_cast<t_object *>(inner));
    dictionary_appendobject_flags(d, S("held"), held, DICTIONARY_ENTRY_REFERENCE);

    t_dictionary *copy = dictionary_clone(d);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(order_of(copy), (std::vector<std::string>{"s", "inner", "held"}));
    t_object *copied_inner = nullptr;
    ASSERT_EQ(dictionary_getdictionary(copy, S("inner"), &copied_inner), 0);
    EXPECT_NE(copied_inner, reinterpret_cast<t_object *>(inner));
    t_atom_long n = 0;
    EXPECT_EQ(dictionary_getlong(reinterpret_cast<t_dictionary *>(copied_inner), S("n"), &n), 0);
    EXPECT_EQ(n, 5);
    t_object *shared = nullptr;
    dictionary_getobject(copy, S("held"), &shared);
    EXPECT_EQ(shared, held);
    // Freeing the copy first proves the separation: had the clone shared the nested dictionary,
    // inner would be dead now.
    object_free(copy);
    EXPECT_TRUE(rux::object_isalive(held));  // the copy held it too, without owning it
    EXPECT_TRUE(rux::object_isalive(inner));
    object_free(held);
}

// The entry is kept with a null object instead of being dropped, so the copy has the same key but
// its value must be checked before use.
TEST(Dictionary, CloneOfAnObjectWithoutCloneHoldsNullAndSaysSo) {
    Dict d;
    dictionary_appendobject(d, S("plain"), plain_new());
    // The capture has to begin before the clone, because the message is written to stderr during
    // that call.
    testing::internal::CaptureStderr();
    t_dictionary *copy = static_cast<t_dictionary *>(object_method(d.d, gensym("object_clone")));
    std::string said = testing::internal::GetCapturedStderr();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(said, "dictionary_clone_cb: non-clonable entity for key plain; class is dicttest_plain");
    t_atom a;
    ASSERT_EQ(dictionary_getatom(copy, S("plain"), &a), 0);
    EXPECT_EQ(a.a_type, A_OBJ);
    EXPECT_EQ(a.a_w.w_obj, nullptr);
    object_free(copy);
}

// "b" is already in dst, so it keeps both its place and its 20; "a" and "c" follow in source
// order. The nested dictionary is cloned, otherwise src and dst would both free it.
TEST(Dictionary, CopyuniqueAddsOnlyMissingKeys) {
    Dict src, dst;
    dictionary_appendlong(src, S("a"), 1);
    dictionary_appendlong(src, S("b"), 2);
    t_dictionary *inner = dictionary_new();
    dictionary_appenddictionary(src, S("c"), reinterpret_cast<t_object *>(inner));
    dictionary_appendlong(dst, S("b"), 20);
    EXPECT_EQ(dictionary_copyunique(dst, src), 0);
    EXPECT_EQ(order_of(dst), (std::vector<std::string>{"b", "a", "c"}));
    t_atom_long v = 0;
    dictionary_getlong(dst, S("b"), &v);
    EXPECT_EQ(v, 20);
    t_object *c = nullptr;
    dictionary_getdictionary(dst, S("c"), &c);
    EXPECT_NE(c, reinterpret_cast<t_object *>(inner));
}

TEST(Dictionary, CopyentriesCopiesTheListedKeys) {
    Dict src, dst;
    for (const char *k : {"a", "b", "c", "d"}) dictionary_appendsym(src, S(k), S(k));
    // The null marks the end of the list. "zz" is not in the source and is skipped without an
    // error, and the keys arrive as b, d although the list names d first.
    t_symbol *keys[] = {S("d"), S("b"), S("zz"), nullptr};
    EXPECT_EQ(dictionary_copyentries(src, dst, keys), 0);
    EXPECT_EQ(order_of(dst), (std::vector<std::string>{"b", "d"}));
}

TEST(Dictionary, DumpPostsEachEntryAndNestedDictionaries) {
    Dict d;
    t_dictionary *inner = dictionary_new();
    dictionary_appendlong(inner, S("n"), 5);
    dictionary_appendsym(d, S("name"), S("foo"));
    dictionary_appenddictionary(d, S("inner"), reinterpret_cast<t_object *>(inner));
    ConsoleCapture console;
    // With the second argument at 1 the dump goes down into nested dictionaries: two lines for the
    // outer entries, then the inner one between its begin and end lines, five in all.
    EXPECT_EQ(dictionary_dump(d, 1, 0), 0);
    std::vector<std::string> lines = console.lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "key: name, type 3, value foo");
    // Only the start of the line is compared; what is printed for an object's value is not fixed
    // by this test.
    EXPECT_EQ(lines[1].rfind("key: inner, type 4, value ", 0), 0u);
    EXPECT_EQ(lines[2], "--begin--");
    EXPECT_EQ(lines[3], "key: n, type 1, value 5");
    EXPECT_EQ(lines[4], "--end--");

    console.clear();
    // Without going down, just the two outer entries are posted.
    dictionary_dump(d, 0, 0);
    EXPECT_EQ(console.lines().size(), 2u);

    console.clear();
    testing::internal::CaptureStderr();
    // The third argument sends the dump to stderr, with a newline after each entry, and leaves the
    // console empty.
    dictionary_dump(inner, 0, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "key: n, type 1, value 5\n");
    EXPECT_TRUE(console.lines().empty());
}

// The flag does not forbid changes: new keys, replacements and the move to the end all work as
// usual. Code must not count on it to protect a dictionary.
TEST(Dictionary, ReadonlyDictionariesStoreAndFetchAsBefore) {
    Dict d;
    EXPECT_EQ(dictionary_readonly(d, 1), 0);
    dictionary_appendlong(d, S("a"), 1);
    dictionary_appendlong(d, S("b"), 2);
    dictionary_appendlong(d, S("a"), 3);
    EXPECT_EQ(order_of(d), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(dictionary_readonly(d, 0), 0);
    EXPECT_EQ(dictionary_readonly(nullptr, 1), -1);
}

TEST(Dictionary, MethodsAreReachedThroughTheClass) {
    Dict d;
    object_method(d.d, gensym("appendlong"), S("a"), 4L);
    // object_method gives its result as a pointer, so the count has to be cast back to an integer.
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(d.d, gensym("getentrycount"))), 1);
    t_atom_long v = 0;
    object_method(d.d, gensym("getlong"), S("a"), &v);
    EXPECT_EQ(v, 4);
    long n = 0;
    t_symbol **keys = nullptr;
    object_method(d.d, gensym("getkeys"), &n, &keys);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(keys[0], S("a"));
    // The array came from "getkeys" through the class, and it is handed back the same way.
    object_method(d.d, gensym("freekeys"), n, keys);
    object_method(d.d, gensym("deleteentry"), S("a"));
    EXPECT_EQ(dictionary_getentrycount(d), 0);

    // A dictionary made by class name is an ordinary dictionary.
    auto *byname = static_cast<t_dictionary *>(object_new(gensym("nobox"), gensym("dictionary")));
    ASSERT_NE(byname, nullptr);
    EXPECT_EQ(dictionary_appendlong(byname, S("x"), 1), 0);
    object_free(byname);
}

TEST(Dictionary, EntriesAnswerTheirKeyAndValue) {
    Dict d;
    dictionary_appendlong(d, S("k"), 11);
    t_dictionary_entry *e = nullptr;
    // The callback keeps the entry pointer for use after the visit. That works because the object
    // lives as long as its entry, and d is not changed in the rest of the test.
    dictionary_funall(d, reinterpret_cast<t_method>(+[](t_dictionary_entry *got, t_dictionary_entry **out) { *out = got; }), &e);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(object_method(e, gensym("getkey")), S("k"));
    t_atom a;
    object_method(e, gensym("getvalue"), &a);
    EXPECT_EQ(atom_getlong(&a), 11);
    // A null entry is answered with a null key.
    EXPECT_EQ(dictionary_entry_getkey(nullptr), nullptr);
}

// The prototype is made at the first request and the same pointer comes back after that, so what
// is stored in it is seen by later users of the class. The test frees the clones but not the
// prototype.
TEST(Dictionary, PrototypeOfAClassIsMadeOnceAndReadonly) {
    EXPECT_EQ(dictionary_prototypefromclass(nullptr), nullptr);
    t_class *c = class_new("dicttest_protoclass", nullptr, nullptr, sizeof(t_object), nullptr, 0);
    class_register(gensym("nobox"), c);
    t_dictionary *p = dictionary_prototypefromclass(c);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(dictionary_prototypefromclass(c), p);
    EXPECT_NE(p->store.readonly, 0);
    // Storing into the prototype works although its readonly flag is set; the clone below has to
    // carry this value.
    dictionary_appendlong(p, S("size"), 10);

    auto *clone = reinterpret_cast<t_dictionary *>(class_cloneprototype(c));
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, p);
    // The clone takes over the readonly flag along with the entries.
    EXPECT_NE(clone->store.readonly, 0);
    t_atom_long v = 0;
    EXPECT_EQ(dictionary_getlong(clone, S("size"), &v), 0);
    EXPECT_EQ(v, 10);
    object_free(clone);

    // This class has never had a prototype asked for, yet cloning gives an empty dictionary and
    // not null; the caller frees it like any other.
    t_class *bare = class_new("dicttest_bareclass", nullptr, nullptr, sizeof(t_object), nullptr, 0);
    auto *empty = reinterpret_cast<t_dictionary *>(class_cloneprototype(bare));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(dictionary_getentrycount(empty), 0);
    object_free(empty);
}

TEST(Dictionary, CopyclassdefaultsFillsMissingKeysFromThePrototype) {
    t_class *c = class_new("dicttest_defaultsclass", nullptr, nullptr, sizeof(t_object), nullptr, 0);
    class_register(gensym("nobox"), c);
    t_dictionary *p = dictionary_prototypefromclass(c);
    dictionary_appendlong(p, S("a"), 1);
    dictionary_appendlong(p, S("b"), 2);
    t_dictionary *inner = dictionary_new();
    dictionary_appenddictionary(p, S("c"), reinterpret_cast<t_object *>(inner));
    Dict d;
    dictionary_appendlong(d, S("b"), 20);
    EXPECT_EQ(dictionary_copyclassdefaults(c, d), 0);
    // The order also shows that "b" was left alone: had the default been stored over it, "b" would
    // have moved behind "a".
    EXPECT_EQ(order_of(d), (std::vector<std::string>{"b", "a", "c"}));
    t_object *copied = nullptr;
    dictionary_getdictionary(d, S("c"), &copied);
    // The nested default is cloned, so freeing d cannot take the prototype's own value with it.
    EXPECT_NE(copied, reinterpret_cast<t_object *>(inner));
}

// Strings and atom arrays.

TEST(DictionaryValues, AStringFetchedAsAnAtomBecomesASymbolForGood) {
    Dict d;
    ASSERT_EQ(dictionary_appendstring(d, S("t"), "two words"), 0);
    // The kind and the text are checked before dictionary_getatom, because that call changes the
    // entry and a string could no longer be found afterwards.
    EXPECT_EQ(dictionary_entryisstring(d, S("t")), 1);
    const char *text = nullptr;
    EXPECT_EQ(dictionary_getstring(d, S("t"), &text), 0);
    EXPECT_STREQ(text, "two words");
    EXPECT_EQ(dictionary_entryisstring(d, S("t")), 1);  // getstring does not convert

    t_atom a;
    ASSERT_EQ(dictionary_getatom(d, S("t"), &a), 0);
    EXPECT_EQ(a.a_type, A_SYM);
    EXPECT_EQ(a.a_w.w_sym, S("two words"));
    // The entry itself now holds the symbol. The text is fetched anew below, since a pointer into
    // the former string must not be relied on after the change.
    EXPECT_EQ(dictionary_entryisstring(d, S("t")), 0);
    EXPECT_EQ(dictionary_getstring(d, S("t"), &text), 0);
    EXPECT_STREQ(text, "two words");
}

// Fetching a held string as a symbol may read its text but not free it, as the string belongs to
// the test. An owned string and a held one therefore need different treatment in the same fetch.
TEST(DictionaryValues, AHeldStringIsReadButNotFreedByAFetch) {
    Dict d;
    t_object *s = rux::string_make("mine");
    dictionary_appendobject_flags(d, S("t"), s, DICTIONARY_ENTRY_REFERENCE);
    t_symbol *sym = nullptr;
    EXPECT_EQ(dictionary_getsym(d, S("t"), &sym), 0);
    EXPECT_EQ(sym, S("mine"));
    ASSERT_TRUE(rux::object_isalive(s));
    object_free(s);
}

TEST(DictionaryValues, ReadersSharingADictionaryConvertEachStringOnce) {
    Dict d;
    // The flag is set and all strings are stored before the first thread starts, so the only
    // changes the readers can run into are the conversions they cause themselves.
    dictionary_readonly(d, 1);
    const int keys = 200;
    for (int i = 0; i < keys; ++i) dictionary_appendstring(d, S(("k" + std::to_string(i)).c_str()), ("v" + std::to_string(i)).c_str());
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            // All four readers take the keys in the same order, which makes it likely that several
            // ask for the same unconverted string at once.
            for (int i = 0; i < keys; ++i) {
                t_symbol *sym = nullptr;
                t_symbol *key = gensym(("k" + std::to_string(i)).c_str());
                // A failed fetch and a wrong symbol both count. The threads only add to the
                // counter, and the check comes after the joins.
                if (dictionary_getsym(d, key, &sym) != 0 || sym != gensym(("v" + std::to_string(i)).c_str())) ++wrong;
            }
        });
    for (auto &r : readers) r.join();
    EXPECT_EQ(wrong, 0);
}

// dictionary_appendatoms wraps its atoms in an atom array whatever their number, whereas a value
// stored by dictionary_appendatom or dictionary_appendlong stays a bare atom.
TEST(DictionaryValues, AtomListsAreAtomArraysEvenOfOneAtom) {
    Dict d;
    t_atom one;
    atom_setlong(&one, 5);
    ASSERT_EQ(dictionary_appendatoms(d, S("one"), 1, &one), 0);
    EXPECT_EQ(dictionary_entryisatomarray(d, S("one")), 1);
    t_atom three[3];
    atom_setlong(three, 1);
    atom_setfloat(three + 1, 2.5);
    atom_setsym(three + 2, S("x"));
    dictionary_appendatoms(d, S("three"), 3, three);
    long ac = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, S("three"), &ac, &av), 0);
    ASSERT_EQ(ac, 3);
    EXPECT_EQ(atom_getsym(av + 2), S("x"));
    t_object *aa = nullptr;
    EXPECT_EQ(dictionary_getatomarray(d, S("three"), &aa), 0);
    // n goes in as the room at list and comes out as the number copied: three atoms are stored,
    // two fit, two are written. With a non-null list nothing is allocated, so there is nothing to
    // free here.
    long n = 2;
    t_atom room[2];
    t_atom *list = room;
    ASSERT_EQ(dictionary_copyatoms(d, S("three"), &n, &list), 0);
    EXPECT_EQ(n, 2);  // cut to the caller's room
    EXPECT_EQ(list, room);
    EXPECT_FLOAT_EQ(atom_getfloat(room + 1), 2.5f);
}

TEST(DictionaryValues, StringsInsideAnArrayTurnIntoSymbolsWhenFetched) {
    Dict d;
    t_atom av[2];
    // The string goes to the array and the array to the dictionary, so the test frees neither.
    atom_setobj(av, rux::string_make("a b"));
    atom_setlong(av + 1, 3);
    dictionary_appendatomarray(d, S("list"), rux::atomarray_make(2, av));
    long ac = 0;
    t_atom *got = nullptr;
    // The fetch gives back atoms with the string object already replaced by its symbol, so a
    // caller can read them as plain values and need not look out for string objects.
    ASSERT_EQ(dictionary_getatoms(d, S("list"), &ac, &got), 0);
    EXPECT_EQ(got[0].a_type, A_SYM);
    EXPECT_EQ(got[0].a_w.w_sym, S("a b"));
}

// Freeing passes from the dictionary to its array and on to the objects listed there. Because
// plain appears twice, the array must not simply free each atom's object: the second free would
// hit a dead one.
TEST(DictionaryValues, FreeingAnArrayFreesTheObjectsItHolds) {
    t_dictionary *d = dictionary_new();
    t_dictionary *inner = dictionary_new();
    t_object *plain = plain_new();
    t_atom av[3];
    atom_setobj(av, inner);
    atom_setobj(av + 1, plain);
    atom_setobj(av + 2, plain);  // listed twice, freed once
    dictionary_appendatoms(d, S("list"), 3, av);
    int before = g_plain_frees;
    object_free(d);
    EXPECT_FALSE(rux::object_isalive(inner));
    EXPECT_FALSE(rux::object_isalive(plain));
    EXPECT_EQ(g_plain_frees, before + 1);
}

// An empty binbuf is refused and leaves no array behind. Inserting foo and 2 makes three atoms, as
// binbuf_insert closes the message with a semicolon, and that atom is stored as well.
TEST(DictionaryValues, BinbufAtomsAreStoredAsOneArray) {
    Dict d;
    t_binbuf *b = binbuf_new();
    EXPECT_EQ(dictionary_appendbinbuf(d, S("b"), b), -1);  // no atoms
    t_atom av[2];
    atom_setsym(av, S("foo"));
    atom_setlong(av + 1, 2);
    binbuf_insert(b, nullptr, 2, av);
    ASSERT_EQ(dictionary_appendbinbuf(d, S("b"), b), 0);
    long ac = 0;
    t_atom *got = nullptr;
    dictionary_getatoms(d, S("b"), &ac, &got);
    ASSERT_EQ(ac, 3);  // foo 2 and the semicolon
    EXPECT_EQ(atom_getsym(got), S("foo"));
    EXPECT_EQ(got[2].a_type, A_SEMI);
    // The dictionary has not taken over the binbuf, so the test frees it.
    freeobject(b);
}

TEST(DictionaryValues, DumpListsArrayItemsAndTheirDictionaries) {
    Dict d;
    t_dictionary *inner = dictionary_new();
    dictionary_appendlong(inner, S("n"), 1);
    t_atom av[2];
    atom_setsym(av, S("x"));
    atom_setobj(av + 1, inner);
    dictionary_appendatoms(d, S("list"), 2, av);
    ConsoleCapture console;
    dictionary_dump(d, 1, 0);
    std::vector<std::string> lines = console.lines();
    // The seven lines are the entry itself, the item count, the two items, and the nested
    // dictionary's begin, entry and end. Items are numbered from 0.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[1], "-> atomarray (2 items)");
    EXPECT_EQ(lines[2], "0: x");
    EXPECT_EQ(lines[3].rfind("1: ", 0), 0u);
    EXPECT_EQ(lines[4], "--begin--");
    EXPECT_EQ(lines[5], "key: n, type 1, value 1");
    EXPECT_EQ(lines[6], "--end--");
}

// Array and string are both copied in kind: the copy has an array object of its own, and its
// string is still a string, not turned into a symbol by the cloning.
TEST(DictionaryValues, CloneCopiesArraysAndStrings) {
    Dict d;
    dictionary_appendstring(d, S("s"), "text");
    t_atom av[2];
    atom_setlong(av, 1);
    atom_setlong(av + 1, 2);
    dictionary_appendatoms(d, S("l"), 2, av);
    t_dictionary *copy = dictionary_clone(d);
    t_object *a1 = nullptr, *a2 = nullptr;
    dictionary_getatomarray(d, S("l"), &a1);
    dictionary_getatomarray(copy, S("l"), &a2);
    EXPECT_NE(a1, a2);
    EXPECT_EQ(dictionary_entryisstring(copy, S("s")), 1);
    const char *text = nullptr;
    dictionary_getstring(copy, S("s"), &text);
    EXPECT_STREQ(text, "text");
    object_free(copy);
}

// Each word beginning with "@" opens an entry named without that sign, and the atoms up to the
// next such word are its values. So 10 and 20 become an atom array under "size", and "name" can be
// fetched directly as the symbol foo.
TEST(DictionaryValues, AttributeArgumentsGoIntoTheDictionary) {
    Dict d;
    t_atom av[7];
    atom_setlong(av, 99);  // an ordinary argument: ignored
    atom_setsym(av + 1, S("@size"));
    atom_setlong(av + 2, 10);
    atom_setlong(av + 3, 20);
    atom_setsym(av + 4, S("@name"));
    atom_setsym(av + 5, S("foo"));
    atom_setsym(av + 6, S("@last"));  // no values: nothing stored
    EXPECT_EQ(attr_args_dictionary(d, 7, av), 0);
    EXPECT_EQ(order_of(d), (std::vector<std::string>{"size", "name"}));
    EXPECT_EQ(dictionary_entryisatomarray(d, S("size")), 1);
    t_symbol *name = nullptr;
    dictionary_getsym(d, S("name"), &name);
    EXPECT_EQ(name, S("foo"));
}

}  // namespace

namespace {

TEST(DictionaryText, SprintfMakesEntriesFromAttributeText) {
    // The formatted text is "@ruxclass toggle @id 7 @rate 2.5"; the numbers in it are then parsed
    // back into values.
    t_dictionary *d = dictionary_sprintf("@ruxclass %s @id %d @rate %.1f", "toggle", 7, 2.5);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(order_of(d), (std::vector<std::string>{"ruxclass", "id", "rate"}));
    t_symbol *cls = nullptr;
    t_atom_long id = 0;
    double rate = 0;
    dictionary_getsym(d, S("ruxclass"), &cls);
    dictionary_getlong(d, S("id"), &id);
    dictionary_getfloat(d, S("rate"), &rate);
    EXPECT_EQ(cls, S("toggle"));
    EXPECT_EQ(id, 7);
    // Exact comparison is fine here, as 2.5 has an exact binary form and "%.1f" prints it without
    // loss.
    EXPECT_EQ(rate, 2.5);
    object_free(d);
}

TEST(DictionaryText, TextWithoutAttributesGivesAnEmptyDictionary) {
    // Three ways to have no attribute: no text, words without an "@", and an "@" with no name
    // after it. Each gives a dictionary the caller must free, not null.
    for (const char *text : {"", "plain words 1 2", "@"}) {
        t_dictionary *d = dictionary_fromstring(text);
        ASSERT_NE(d, nullptr) << text;
        EXPECT_EQ(dictionary_getentrycount(d), 0) << text;
        object_free(d);
    }
}

TEST(DictionaryText, SprintfKeepsTheFirst4095Characters) {
    // The full text would be 5003 characters. The cut leaves 4095, of which "@k " takes three, so
    // 4092 letters of the name remain; the overlong text is shortened without an error.
    std::string name(5000, 'n');
    t_dictionary *d = dictionary_sprintf("@k %s", name.c_str());
    t_symbol *got = nullptr;
    ASSERT_EQ(dictionary_getsym(d, S("k"), &got), 0);
    EXPECT_EQ(std::strlen(got->name), 4095u - 3u);  // "@k " and the rest of the name
    object_free(d);
}

}  // namespace
