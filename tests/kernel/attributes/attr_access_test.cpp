// Attribute arguments of creation lists, typed access by name, setting from other sources,
// attributes and objects made with initial values, and the filter installers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rux.h"
#include "kernel/kernel_test_util.h"
#include "kernel/attributes/attr_test_util.h"

using namespace attrtest;

namespace {

// Parses text into atoms the way a creation list is written. The vector takes a copy, so the array
// that atom_setparse allocates is freed here and no test has to release it.
std::vector<t_atom> atoms(const char *text) {
    long ac = 0;
    t_atom *av = nullptr;
    atom_setparse(&ac, &av, text);
    std::vector<t_atom> out(av, av + ac);
    sysmem_freeptr(av);
    return out;
}

// Reads an attribute through its getter, converting each atom to a long. Starting from a zero
// count and a null pointer makes the getter allocate the array, which is freed here. A failed read
// also gives an empty vector, so a test that expects no values checks the field's count instead.
std::vector<long> longs(void *x, const char *name) {
    long ac = 0;
    t_atom *av = nullptr;
    std::vector<long> out;
    if (object_attr_getvalueof(x, gensym(name), &ac, &av) != 0) return out;
    for (long i = 0; i < ac; ++i) out.push_back(atom_getlong(av + i));
    sysmem_freeptr(av);
    return out;
}

// The offset is the number of atoms before the first word that begins with @. In "1 2 @size 3 4"
// that is 2, and a list without such a word gives its whole length. In "a@b 1" the @ stands inside
// the word, so both atoms count as ordinary arguments.
TEST(AttrArgs, OffsetOfTheFirstAttributeWord) {
    struct Case {
        const char *text;
        long expect;
    } cases[] = {{"1 2 @size 3 4", 2}, {"1 2", 2}, {"", 0}, {"@a", 0}, {"a@b 1", 2}};
    for (const Case &c : cases) {
        std::vector<t_atom> av = atoms(c.text);
        EXPECT_EQ(attr_args_offset(static_cast<short>(av.size()), av.data()), c.expect) << c.text;
    }
    // Without an array there is nothing to search, so the count comes back as it was passed.
    EXPECT_EQ(attr_args_offset(3, nullptr), 3);
}

TEST(AttrArgs, GroupsSetTheirAttributes) {
    t_thing *x = thing();
    // A marker value: the leading 5 belongs to no attribute word, and if it were taken for a value
    // of this field the 99 would be lost.
    x->l = 99;
    std::vector<t_atom> av = atoms("5 @varr 10 20 @f32 0.5");
    attr_args_process(x, static_cast<short>(av.size()), av.data());
    EXPECT_EQ(longs(x, "varr"), (std::vector<long>{10, 20}));
    EXPECT_FLOAT_EQ(x->f32, 0.5f);
    EXPECT_EQ(x->l, 99);
    freeobject(x);
}

TEST(AttrArgs, EmptyAndTrailingGroups) {
    t_thing *x = thing();
    // Both fields start away from the values expected later, so that an attribute that was never
    // applied can't pass for one that was cleared or set.
    x->varcount = 3;
    x->l = 7;
    std::vector<t_atom> av = atoms("@varr @l 3");
    attr_args_process(x, static_cast<short>(av.size()), av.data());
    EXPECT_EQ(x->varcount, 0) << "a word followed by another is applied with no values";
    EXPECT_EQ(x->l, 3);

    // Here the word without values comes last. Its field keeps 2, whereas in the list above the
    // empty @varr group cleared its count, so position decides what an empty group does.
    av = atoms("@l 1 @f32");
    x->f32 = 2.0f;
    attr_args_process(x, static_cast<short>(av.size()), av.data());
    EXPECT_EQ(x->l, 1);
    EXPECT_FLOAT_EQ(x->f32, 2.0f) << "a trailing word is not applied";
    freeobject(x);
}

TEST(AttrArgs, UnknownAndUserReadOnlyAttributesAreReported) {
    // The capture has to exist before the arguments are processed, since the messages are posted
    // during that call.
    ruxtest::ConsoleCapture console;
    t_thing *x = thing();
    // One name that doesn't exist and one that does but can't be set this way: both get the same
    // message. The valid group comes last, to show that processing goes on after a rejected one.
    std::vector<t_atom> av = atoms("@nosuch 1 @hidden 2 @l 4");
    attr_args_process(x, static_cast<short>(av.size()), av.data());
    EXPECT_TRUE(console.contains("attrtest_thing: \"nosuch\" is not a valid attribute argument"));
    EXPECT_TRUE(console.contains("attrtest_thing: \"hidden\" is not a valid attribute argument"));
    EXPECT_EQ(x->hidden, 0);
    EXPECT_EQ(x->l, 4) << "the other groups still apply";
    freeobject(x);
}

// The cast turns 200 into 200 - 256 = -56, and the long attribute keeps that sign. The char
// attribute stores the same bits in one byte and reads them as unsigned, so it gives 200 again.
TEST(AttrTyped, CharIsWidenedWithItsSign) {
    t_thing *x = thing();
    EXPECT_EQ(object_attr_setchar(x, gensym("l"), static_cast<char>(200)), 0);
    EXPECT_EQ(object_attr_getlong(x, gensym("l")), -56);
    object_attr_setchar(x, gensym("c"), static_cast<char>(200));
    EXPECT_EQ(object_attr_getlong(x, gensym("c")), 200);
    EXPECT_EQ(static_cast<unsigned char>(object_attr_getchar(x, gensym("c"))), 200);
    freeobject(x);
}

// Getters return 0 or null on failure, which a caller can't tell from a stored zero. Setters
// return -1. The cases cover a null object, a null name, an unknown name and an array setter given
// a count but no values.
TEST(AttrTyped, FailuresGiveNeutralValues) {
    t_thing *x = thing();
    EXPECT_EQ(object_attr_getlong(x, gensym("nosuch")), 0);
    EXPECT_EQ(object_attr_getfloat(nullptr, gensym("l")), 0.0f);
    EXPECT_EQ(object_attr_getsym(x, nullptr), nullptr);
    EXPECT_EQ(object_attr_getobj(x, gensym("nosuch")), nullptr);
    EXPECT_EQ(object_attr_setlong(nullptr, gensym("l"), 1), -1);
    EXPECT_EQ(object_attr_setsym(x, nullptr, gensym("a")), -1);
    EXPECT_EQ(object_attr_setfloat(x, gensym("nosuch"), 1), -1);
    EXPECT_EQ(object_attr_setlong_array(x, gensym("varr"), 2, nullptr), -1);
    EXPECT_EQ(object_attr_getlong_array(x, gensym("nosuch"), 4, nullptr), 0);
    freeobject(x);
}

TEST(AttrTyped, ArraysReportTheWholeCount) {
    t_thing *x = thing();
    const t_atom_long in[4] = {1, 2, 3, 4};
    EXPECT_EQ(object_attr_setlong_array(x, gensym("varr"), 4, in), 0);
    t_atom_long out[2] = {0, 0};
    // The buffer holds two values, but the result is the attribute's count of 4. A caller finds
    // out that values were left out by comparing the result with the capacity it passed.
    EXPECT_EQ(object_attr_getlong_array(x, gensym("varr"), 2, out), 4);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 2);

    // Three values go into an attribute of four slots that holds longs, so 0.25, 1.5 and 3 are
    // stored as 0, 1 and 3, and reading still reports 4.
    const double d[3] = {0.25, 1.5, 3};
    object_attr_setdouble_array(x, gensym("fixed"), 3, d);
    float f[4];
    EXPECT_EQ(object_attr_getfloat_array(x, gensym("fixed"), 4, f), 4);
    EXPECT_EQ(f[1], 1.0f) << "a long array truncates";
    unsigned char bytes[4];
    // 255 checks that bytes are widened without a sign: taken as a signed char it would be stored
    // as -1.
    const unsigned char cin[2] = {255, 7};
    object_attr_setchar_array(x, gensym("fixed"), 2, cin);
    EXPECT_EQ(object_attr_getchar_array(x, gensym("fixed"), 4, bytes), 4);
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[1], 7);

    // Two symbols are set but three slots are reported. The slot that was not set reads as null,
    // not as the empty symbol.
    t_symbol *syms[2] = {gensym("p"), gensym("q")};
    object_attr_setsym_array(x, gensym("syms"), 2, syms);
    t_symbol *sout[3] = {};
    EXPECT_EQ(object_attr_getsym_array(x, gensym("syms"), 3, sout), 3);
    EXPECT_EQ(sout[1], gensym("q"));
    EXPECT_EQ(sout[2], nullptr);
    freeobject(x);
}

// An attribute is itself an object and can hold another one, so no class is needed here. Each
// value equals its index, so finding 999 in the last place shows that the list was neither cut
// short nor shifted.
TEST(AttrTyped, ArraySettersTakeMoreThan256Values) {
    t_object *holder = attribute_new("holder", nullptr, 0, nullptr, nullptr);
    object_addattr(holder, attribute_new("many", gensym("long"), 0, nullptr, nullptr));
    std::vector<t_atom_long> in(1000);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<t_atom_long>(i);
    EXPECT_EQ(object_attr_setlong_array(holder, gensym("many"), 1000, in.data()), 0);
    std::vector<double> out(1000);
    EXPECT_EQ(object_attr_getdouble_array(holder, gensym("many"), 1000, out.data()), 1000);
    EXPECT_EQ(out[999], 999.0);
    freeobject(holder);
}

TEST(AttrTyped, SettingFromOtherSources) {
    t_thing *x = thing();
    t_thing *src = thing();
    src->varcount = 2;
    src->varr[0] = 8;
    src->varr[1] = 9;
    EXPECT_EQ(object_attr_setparse(x, gensym("varr"), "1 2 3"), 0);
    EXPECT_EQ(longs(x, "varr"), (std::vector<long>{1, 2, 3}));
    // The target comes first and the source last: the two values of src's "varr" go to x's
    // "fixed". That attribute has four slots, and the two without a source value become 0.
    EXPECT_EQ(object_attr_setattrval(x, gensym("fixed"), gensym("varr"), src), 0);
    EXPECT_EQ(longs(x, "fixed"), (std::vector<long>{8, 9, 0, 0}));
    // The format takes the numbers as longs, hence the L suffixes on the variadic arguments. The
    // symbol "6" is converted to the number 6 by the long attribute.
    EXPECT_EQ(object_attr_setformat(x, gensym("varr"), "lls", 4L, 5L, gensym("6")), 0);
    EXPECT_EQ(longs(x, "varr"), (std::vector<long>{4, 5, 6}));
    t_binbuf *b = binbuf_new();
    std::vector<t_atom> two = atoms("30 40");
    binbuf_append(b, nullptr, 2, two.data());
    EXPECT_EQ(object_attr_setbinbuf(x, gensym("varr"), b), 0);
    EXPECT_EQ(longs(x, "varr"), (std::vector<long>{30, 40}));
    freeobject(b);
    // The array takes only the first of the two atoms, so the 30 expected below can't be left over
    // from the binbuf, which had set 30 and 40.
    t_atomarray *arr = atomarray_new(1, two.data());
    EXPECT_EQ(object_attr_setobjval(x, gensym("varr"), arr), 0);
    EXPECT_EQ(longs(x, "varr"), (std::vector<long>{30}));
    EXPECT_EQ(object_attr_setparse(x, gensym("varr"), ""), 0);
    EXPECT_EQ(x->varcount, 0) << "a source without atoms sets an empty value";
    freeobject(arr);
    freeobject(src);
    freeobject(x);
}

// These attributes keep their own values instead of pointing into an object's field, which is why
// "get" is called with a null object. "getsize" returns its count in the pointer itself.
TEST(AttrTyped, AttributesWithInitialValues) {
    t_object *s = attribute_new_atoms("s", gensym("symbol"), 0, 0, nullptr);
    EXPECT_EQ(object_method(s, gensym("getsize")), reinterpret_cast<void *>(1));
    t_atom out;
    // A count of 1 and a pointer to a local atom offer the getter the caller's own storage, so
    // there is nothing to free afterwards. Both are passed by address and are set again before the
    // next read.
    long ac = 1;
    t_atom *av = &out;
    object_method(s, gensym("get"), nullptr, &ac, &av);
    EXPECT_EQ(out.a_w.w_sym, gensym("")) << "a symbol attribute starts as the empty symbol";
    freeobject(s);

    t_object *f = attribute_new_format("f", gensym("float64"), 0, "fl", 1.5, 2L);
    EXPECT_EQ(object_method(f, gensym("getsize")), reinterpret_cast<void *>(2));
    freeobject(f);

    t_object *p = attribute_new_parse("p", gensym("long"), 0, "4 5 6");
    t_thing *x = thing();
    x->l = 77;
    // The starting value is read from x's "l" attribute, so 77 has to be in the field before this
    // call.
    t_object *v = attribute_new_attrval("v", gensym("long"), 0, gensym("l"), x);
    ac = 1;
    av = &out;
    object_method(v, gensym("get"), nullptr, &ac, &av);
    EXPECT_EQ(out.a_w.w_long, 77);
    t_atomarray *arr = atomarray_new(0, nullptr);
    t_atom three[3] = {along(1), along(2), along(3)};
    atomarray_setatoms(arr, 3, three);
    t_object *o = attribute_new_objval("o", gensym("long"), 0, arr);
    EXPECT_EQ(object_method(o, gensym("getsize")), reinterpret_cast<void *>(3));
    freeobject(arr);
    freeobject(o);
    freeobject(v);
    freeobject(p);
    freeobject(x);
}

// The instance records what its constructor received. The t_object comes first, so that a pointer
// to the instance also serves as a pointer to the object.
struct t_made {
    t_object ob;
    long count;
    t_symbol *first;
};

void *made_new(t_symbol *, long ac, t_atom *av) {
    // Looked up on the first call and then kept, so the class must be registered before an
    // instance is made.
    static t_class *c = class_findbyname(gensym("nobox"), gensym("attrtest_made"));
    auto *x = static_cast<t_made *>(object_alloc(c));
    x->count = ac;
    x->first = ac > 0 ? atom_getsym(av) : nullptr;
    return x;
}

TEST(AttrTyped, ObjectsMadeFromOtherSources) {
    // The static initialiser registers the class once per process, even when the test is run
    // repeatedly.
    static t_class *c = [] {
        t_class *k = class_new("attrtest_made", reinterpret_cast<t_method>(made_new), nullptr, sizeof(t_made),
                               nullptr, A_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    ASSERT_NE(c, nullptr);
    auto *a = static_cast<t_made *>(object_new_parse(gensym("nobox"), gensym("attrtest_made"), "hello 1 2"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->count, 3);
    EXPECT_EQ(a->first, gensym("hello"));
    // Each z takes a C string and becomes one atom, so the constructor counts 2.
    auto *b = static_cast<t_made *>(object_new_format(gensym("nobox"), gensym("attrtest_made"), "zz", "a", "b"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->count, 2);
    EXPECT_EQ(object_new_parse(gensym("nobox"), gensym("attrtest_nosuchclass"), "1"), nullptr);
    freeobject(a);
    freeobject(b);
}

// The scale is applied before the clip on setting and undone on getting. 3 is stored as 6 and
// reads as 3. 8 becomes 16, is clipped to 10 and reads as 5, so a clipped value doesn't read back
// as it was set.
TEST(AttrFilters, ScaledClipReadsBackTheUnscaledValue) {
    t_thing *x = thing();
    t_object *a = attr_offset_new("scaled", gensym("long"), 0, nullptr, nullptr, offsetof(t_thing, l));
    object_addattr(x, a);
    ASSERT_EQ(attr_addfilter_clip_scale(a, 2, 0, 10, 1, 1), 0);
    object_attr_setlong(x, gensym("scaled"), 3);
    EXPECT_EQ(x->l, 6);
    EXPECT_EQ(object_attr_getlong(x, gensym("scaled")), 3);
    object_attr_setlong(x, gensym("scaled"), 8);
    EXPECT_EQ(x->l, 10) << "clipped after scaling";
    EXPECT_EQ(object_attr_getlong(x, gensym("scaled")), 5);
    freeobject(x);
}

// With a filter on the get path only, the field may hold a value outside the range: 4.5 stays in
// memory and readers get 1. Installing on a null attribute returns -1.
TEST(AttrFilters, GetPathClipAndInstallerFailures) {
    t_thing *x = thing();
    t_object *a = attr_offset_new("clipped", gensym("float32"), 0, nullptr, nullptr, offsetof(t_thing, f32));
    object_addattr(x, a);
    ASSERT_EQ(attr_addfilterget_clip(a, -1, 1, 1, 1), 0);
    x->f32 = 4.5f;
    EXPECT_FLOAT_EQ(object_attr_getfloat(x, gensym("clipped")), 1.0f);
    EXPECT_FLOAT_EQ(x->f32, 4.5f) << "the field itself is untouched";
    EXPECT_EQ(attr_addfilterset_clip(nullptr, 0, 1, 1, 1), -1);
    EXPECT_EQ(attr_addfilterget_proc(nullptr, nullptr), -1);
    freeobject(x);
}

}  // namespace
