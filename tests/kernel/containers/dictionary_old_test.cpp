// The older key/value store: appended entries found first-come, its typed getters, and its
// growable arrays.
#include <gtest/gtest.h>

#include "kernel/containers/dictionary.h"
#include "kernel/objects/object_internal.h"
#include "rux_atom.h"
#include "rux_symbol.h"

namespace {

// Symbols are interned, so EXPECT_EQ on two of them compares names by address.
t_symbol *S(const char *s) { return gensym(s); }

TEST(OldDict, EntriesAreAppendedAndTheFirstOfAKeyIsFound) {
    t_atom holder;
    // The new store is both returned and written into the atom, so a caller can keep either one.
    t_dict *x = dict_new(&holder);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(holder.a_type, A_OBJ);
    EXPECT_EQ(holder.a_w.w_obj, reinterpret_cast<t_object *>(x));
    dict_appendlong(x, "k", 1);
    // A second "k" does not replace the first: the count below reaches 3, and lookups keep
    // answering 1.
    dict_appendlong(x, "k", 2);
    dict_appendsym(x, "s", S("v"));
    EXPECT_EQ(dict_getentrycount(x), 3);
    t_atom_long l = 0;
    EXPECT_EQ(dict_getlong(x, "k", &l), 0);
    EXPECT_EQ(l, 1);
    t_atom a;
    // dict_getatom2 takes the key as a symbol, dict_getatom as a C string.
    EXPECT_EQ(dict_getatom2(x, S("s"), &a), 0);
    EXPECT_EQ(a.a_w.w_sym, S("v"));
    EXPECT_EQ(dict_getatom(x, "missing", &a), -1);
    EXPECT_EQ(dict_getentrycount(nullptr), 0);
    object_free(x);
}

TEST(OldDict, TypedGettersConvertNumbersAndRefuseOtherKinds) {
    t_dict *x = dict_new(nullptr);
    // The negative fraction tells truncation from rounding down, which would give -3.
    dict_appendfloat(x, "f", -2.75);
    dict_appendlong(x, "l", 7);
    dict_appendsym(x, "s", S("v"));
    t_atom_long l = 0;
    double f = 0;
    t_symbol *s = nullptr;
    EXPECT_EQ(dict_getlong(x, "f", &l), 0);
    EXPECT_EQ(l, -2);  // toward zero
    EXPECT_EQ(dict_getfloat(x, "l", &f), 0);
    EXPECT_EQ(f, 7.0);
    EXPECT_EQ(dict_getfloat(x, "f", &f), 0);
    EXPECT_EQ(f, -2.75);
    // The result codes differ: -2 means the key exists with a kind that cannot be converted, -1
    // that there is no such key.
    EXPECT_EQ(dict_getlong(x, "s", &l), -2);
    EXPECT_EQ(dict_getfloat(x, "s", &f), -2);
    // Conversion works between numbers; a long is not turned into a symbol.
    EXPECT_EQ(dict_getsym(x, "l", &s), -2);
    EXPECT_EQ(dict_getsym(x, "s", &s), 0);
    EXPECT_EQ(s, S("v"));
    EXPECT_EQ(dict_getlong(x, "missing", &l), -1);
    object_free(x);
}

TEST(OldDict, EntriesTellArraysAndNestedStores) {
    t_dict *x = dict_new(nullptr);
    t_atom arr, nested;
    dictarray_new(2, nullptr, &arr);
    dict_new(&nested);
    // Appending the atom hands the object in it to x, so neither arr nor nested is freed by the
    // test.
    dict_appendatom(x, "arr", &arr);
    dict_appendatom(x, "nested", &nested);
    dict_appendlong(x, "l", 1);
    EXPECT_EQ(dict_entryisarray(x, S("arr")), 1);
    EXPECT_EQ(dict_entryisarray(x, S("nested")), 0);
    EXPECT_EQ(dict_entryisdict(x, S("nested")), 1);
    EXPECT_EQ(dict_entryisdict(x, S("l")), 0);
    EXPECT_EQ(dict_entryisdict(x, S("missing")), 0);
    object_free(x);  // frees the array and the nested store with their entries
    // The atoms still hold the old addresses, which are passed to object_isalive and must not be
    // used otherwise.
    EXPECT_FALSE(rux::object_isalive(arr.a_w.w_obj));
    EXPECT_FALSE(rux::object_isalive(nested.a_w.w_obj));
}

TEST(OldDictArray, SettersGrowTheArrayAndGettersCheckRangeAndKind) {
    t_atom src[2], a;
    atom_setlong(src, 10);
    atom_setfloat(src + 1, 3.5);
    ASSERT_NE(dictarray_new(2, src, &a), nullptr);
    long len = 0;
    EXPECT_EQ(dictarray_getlength(&a, &len), 0);
    EXPECT_EQ(len, 2);
    t_atom_long l = 0;
    EXPECT_EQ(dictarray_getlong(&a, 1, &l), 0);
    // 3.5 is read as a long and loses its fraction.
    EXPECT_EQ(l, 3);

    // Setting index 4 of a two-element array grows it to length 5 and leaves indexes 2 and 3 as
    // gaps.
    dictarray_setsym(&a, 4, S("far"));
    dictarray_getlength(&a, &len);
    EXPECT_EQ(len, 5);
    EXPECT_EQ(dictarray_gettype(&a, 4), A_SYM);
    EXPECT_EQ(dictarray_gettype(&a, 3), A_NOTHING);  // left for the caller to fill
    EXPECT_EQ(dictarray_gettype(&a, 5), 0);
    t_symbol *s = nullptr;
    EXPECT_EQ(dictarray_getsym(&a, 4, &s), 0);
    EXPECT_EQ(s, S("far"));
    // Index 0 holds the long 10, so this is a mismatch of kind (-2), whereas an index outside 0 to
    // 4 gives -1.
    EXPECT_EQ(dictarray_getsym(&a, 0, &s), -2);
    EXPECT_EQ(dictarray_getlong(&a, 4, &l), -2);
    EXPECT_EQ(dictarray_getlong(&a, 5, &l), -1);
    EXPECT_EQ(dictarray_getlong(&a, -1, &l), -1);
    dictarray_setlong(&a, -1, 3);  // ignored
    dictarray_getlength(&a, &len);
    EXPECT_EQ(len, 5);

    t_atom value;
    EXPECT_EQ(dictarray_getatom(&a, 0, &value), 0);
    EXPECT_EQ(atom_getlong(&value), 10);

    // An atom that holds no array makes the getters return -1, and the setter leaves the atom as
    // it was.
    t_atom notarray;
    atom_setlong(&notarray, 1);
    EXPECT_EQ(dictarray_getlength(&notarray, &len), -1);
    EXPECT_EQ(dictarray_getatom(&notarray, 0, &value), -1);
    dictarray_setlong(&notarray, 0, 5);
    EXPECT_EQ(atom_getlong(&notarray), 1);
    object_free(a.a_w.w_obj);
}

TEST(OldDictArray, EmptyArrayHasNoBlockAndGrowsOnFirstSet) {
    t_atom a;
    dictarray_new(0, nullptr, &a);
    // Starting at -1 shows that the 0 was really written by the call.
    long len = -1;
    dictarray_getlength(&a, &len);
    EXPECT_EQ(len, 0);
    // Index 0 is already past the end of an empty array, so this set has to make room first.
    dictarray_setlong(&a, 0, 8);
    t_atom_long l = 0;
    EXPECT_EQ(dictarray_getlong(&a, 0, &l), 0);
    EXPECT_EQ(l, 8);
    object_free(a.a_w.w_obj);
}

}  // namespace
