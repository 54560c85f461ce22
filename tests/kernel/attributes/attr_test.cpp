// Attribute objects: values kept in the attribute or in the owner's fields, getters and setters
// with the caller's or their own room, filters, text, templates, flags and cloning.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "rux.h"
#include "kernel/kernel_test_util.h"
#include "kernel/attributes/attr_test_util.h"

using namespace attrtest;

namespace {

// Checks attribute objects mainly by sending them messages by name, such as "set", "get" and
// "getmethod", and partly through the object_attr functions on a t_thing. Attributes made with
// attribute_new hold their own value, so the tests pass a null owner; offset attributes read and
// write a field of the owner that is passed. Getters take a count and an atom pointer: zero and
// null ask for allocated atoms, which the test then frees, while a preset count and pointer name
// the caller's room. Filters belong to the attribute and are freed or cloned with it.
t_object *class_attr(const char *name) { return class_attr_get(thing_class(), gensym(name)); }

// object_method returns a pointer-sized result, so it passes through intptr_t before it is
// narrowed to long.
long call_long(void *x, const char *sel) {
    return static_cast<long>(reinterpret_cast<intptr_t>(object_method(x, gensym(sel))));
}

long call_long1(void *x, const char *sel, const char *arg) {
    return static_cast<long>(reinterpret_cast<intptr_t>(object_method(x, gensym(sel), gensym(arg))));
}

// A null type falls back to "atom" with a size of one, so the getter delivers one atom of type
// A_NOTHING rather than an empty list.
TEST(Attr, NewAttributeWithoutTypeHoldsOneEmptyAtom) {
    t_object *a = attribute_new("x", nullptr, 0, nullptr, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(object_method(a, gensym("gettype")), gensym("atom"));
    EXPECT_EQ(object_method(a, gensym("getname")), gensym("x"));
    EXPECT_EQ(call_long(a, "getsize"), 1);
    long ac = 0;
    t_atom *av = nullptr;
    object_method(a, gensym("get"), nullptr, &ac, &av);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(av[0].a_type, A_NOTHING);
    sysmem_freeptr(av);
    EXPECT_EQ(object_method(a, gensym("class_attribute")), reinterpret_cast<void *>(1));
    freeobject(a);
}

// The byte is read as unsigned, so 200 does not come back negative. Storing 300 keeps the low
// eight bits: 300 - 256 = 44.
TEST(Attr, OffsetCharIsOneUnsignedByte) {
    t_thing *x = thing();
    x->c = 200;
    EXPECT_EQ(object_attr_getlong(x, gensym("c")), 200);
    EXPECT_EQ(object_attr_setlong(x, gensym("c"), 300), 0);
    EXPECT_EQ(x->c, 44);
    EXPECT_EQ(object_attr_getlong(x, gensym("c")), 44);
    freeobject(x);
}

TEST(Attr, OffsetFieldsOfEveryTypeKeepTheirSizes) {
    t_thing *x = thing();
    // A known bit pattern in the field just before f32 shows whether a setter writes wider than
    // its own field.
    x->l = 0x11111111;
    x->f32 = 0;
    x->f64 = 0;
    // Setting "f32" must not touch the neighbouring fields.
    t_atom v = afloat(2.5);
    object_attr_setvalueof(x, gensym("f32"), 1, &v);
    EXPECT_FLOAT_EQ(x->f32, 2.5f);
    EXPECT_EQ(x->l, 0x11111111);
    v = along(-7);
    object_attr_setvalueof(x, gensym("l"), 1, &v);
    EXPECT_EQ(x->l, -7);
    v = afloat(0.1);
    object_attr_setvalueof(x, gensym("f64"), 1, &v);
    // The atom holds a 32-bit float, so 0.1 is already rounded to 0.1f before it is widened into
    // the double field.
    EXPECT_EQ(x->f64, static_cast<double>(0.1f)) << "through the 32-bit atom";
    v = asym("hello");
    object_attr_setvalueof(x, gensym("s"), 1, &v);
    EXPECT_EQ(x->s, gensym("hello"));
    // The object points at itself here, which saves a second object; the attribute stores the
    // plain pointer.
    atom_setobj(&v, x);
    object_attr_setvalueof(x, gensym("o"), 1, &v);
    EXPECT_EQ(x->o, &x->ob);

    struct Case {
        const char *name;
        short type;
    } cases[] = {{"c", A_LONG}, {"l", A_LONG}, {"f32", A_FLOAT}, {"f64", A_FLOAT}, {"s", A_SYM}, {"o", A_OBJ}};
    for (const Case &c : cases) {
        t_atom one;
        long ac = 1;
        // A count of 1 with a non-null pointer tells the getter to write into this atom, so there
        // is nothing to free afterwards.
        t_atom *av = &one;
        EXPECT_EQ(object_attr_getvalueof(x, gensym(c.name), &ac, &av), 0) << c.name;
        EXPECT_EQ(av, &one) << c.name << ": the caller's room is used";
        EXPECT_EQ(ac, 1);
        EXPECT_EQ(one.a_type, c.type) << c.name;
    }
    EXPECT_EQ(object_attr_getsym(x, gensym("s")), gensym("hello"));
    EXPECT_EQ(object_attr_getobj(x, gensym("o")), &x->ob);
    freeobject(x);
}

TEST(Attr, FixedArrayClearsTheElementsNotSet) {
    t_thing *x = thing();
    // Filling with 9 first makes the zeros below proof that the setter cleared those elements, not
    // that they started out as zero.
    for (int32_t &e : x->fixed) e = 9;
    t_atom two[2] = {along(1), along(2)};
    object_attr_setvalueof(x, gensym("fixed"), 2, two);
    long ac = 0;
    t_atom *av = nullptr;
    object_attr_getvalueof(x, gensym("fixed"), &ac, &av);
    ASSERT_EQ(ac, 4);
    EXPECT_EQ(av[0].a_w.w_long, 1);
    EXPECT_EQ(av[1].a_w.w_long, 2);
    EXPECT_EQ(av[2].a_w.w_long, 0);
    EXPECT_EQ(av[3].a_w.w_long, 0);
    sysmem_freeptr(av);
    freeobject(x);
}

TEST(Attr, CountedArrayStoresAtMostItsSizeAndTheCount) {
    t_thing *x = thing();
    t_atom six[6];
    for (int i = 0; i < 6; ++i) six[i] = along(i + 10);
    // Six atoms meet room for four: 10 to 13 are stored, 14 and 15 are dropped, and varcount
    // becomes 4.
    object_attr_setvalueof(x, gensym("varr"), 6, six);
    EXPECT_EQ(x->varcount, 4);
    EXPECT_EQ(x->varr[3], 13);
    object_attr_setvalueof(x, gensym("varr"), 2, six);
    EXPECT_EQ(x->varcount, 2);
    EXPECT_EQ(x->varr[3], 13) << "a counted array keeps the elements past the count";
    long ac = 0;
    t_atom *av = nullptr;
    object_attr_getvalueof(x, gensym("varr"), &ac, &av);
    EXPECT_EQ(ac, 2);
    sysmem_freeptr(av);
    // A count field beyond the array never reads past it.
    x->varcount = 1000;
    // The getter limits the count to the declared size, so a varcount of 1000 still yields four
    // atoms.
    ac = 0;
    av = nullptr;
    object_attr_getvalueof(x, gensym("varr"), &ac, &av);
    EXPECT_EQ(ac, 4);
    sysmem_freeptr(av);
    freeobject(x);
}

TEST(Attr, SymbolAndAtomArrays) {
    t_thing *x = thing();
    t_atom in[2] = {asym("a"), along(5)};
    // Two atoms for three slots: the slot without an atom becomes null, while the slot given a
    // number gets a symbol.
    object_attr_setvalueof(x, gensym("syms"), 2, in);
    EXPECT_EQ(x->syms[0], gensym("a"));
    EXPECT_EQ(x->syms[1], gensym("")) << "a non-symbol atom stores the empty symbol";
    EXPECT_EQ(x->syms[2], nullptr);

    x->atoms[1] = asym("kept");
    t_atom one = along(3);
    object_attr_setvalueof(x, gensym("atoms"), 1, &one);
    EXPECT_EQ(x->atoms[0].a_w.w_long, 3);
    EXPECT_EQ(x->atoms[1].a_w.w_sym, gensym("kept")) << "atom elements keep their old contents";
    freeobject(x);
}

TEST(Attr, GettersFillTheCallersRoomOrAllocate) {
    t_object *a = attribute_new("v", gensym("long"), 0, nullptr, nullptr);
    t_atom four[4] = {along(1), along(2), along(3), along(4)};
    // An attribute that holds its own value takes its size from the number of atoms set, so it
    // grows here from one to four.
    object_method(a, gensym("set"), nullptr, 4L, four);
    EXPECT_EQ(call_long(a, "getsize"), 4);

    t_atom room[2];
    // On entry ac is the capacity of the room. The four values are cut to the first two and av
    // still points at room.
    long ac = 2;
    t_atom *av = room;
    object_method(a, gensym("get"), nullptr, &ac, &av);
    EXPECT_EQ(ac, 2);
    EXPECT_EQ(av, room);
    EXPECT_EQ(room[1].a_w.w_long, 2);

    ac = 0;
    av = nullptr;
    object_method(a, gensym("get"), nullptr, &ac, &av);
    ASSERT_EQ(ac, 4);
    EXPECT_EQ(av[3].a_w.w_long, 4);
    sysmem_freeptr(av);

    // Setting zero atoms empties the value. A getter asked to allocate then leaves the count at 0
    // and the pointer null, so there is nothing to free.
    object_method(a, gensym("set"), nullptr, 0L, nullptr);
    EXPECT_EQ(call_long(a, "getsize"), 0);
    ac = 0;
    av = nullptr;
    object_method(a, gensym("get"), nullptr, &ac, &av);
    EXPECT_EQ(ac, 0);
    EXPECT_EQ(av, nullptr);
    freeobject(a);
}

// Each row stores one atom and reads it back in the attribute's own type. As char, 300 wraps to
// 44; as long, 2.9 loses its fraction and becomes 2; as float32, the integer 3 returns as the
// float 3.0.
TEST(Attr, StoredElementsConvertByType) {
    struct Case {
        const char *type;
        t_atom in;
        short outtype;
        double out;
    } cases[] = {
        {"char", along(300), A_LONG, 44},      {"long", afloat(2.9), A_LONG, 2},
        {"float32", along(3), A_FLOAT, 3.0},   {"float64", afloat(0.5), A_FLOAT, 0.5},
    };
    for (Case &c : cases) {
        t_object *a = attribute_new("v", gensym(c.type), 0, nullptr, nullptr);
        object_method(a, gensym("set"), nullptr, 1L, &c.in);
        t_atom out;
        long ac = 1;
        t_atom *av = &out;
        object_method(a, gensym("get"), nullptr, &ac, &av);
        EXPECT_EQ(out.a_type, c.outtype) << c.type;
        // The atom's value is a union, so the member to read must be picked by a_type.
        EXPECT_DOUBLE_EQ(out.a_type == A_LONG ? out.a_w.w_long : out.a_w.w_float, c.out) << c.type;
        freeobject(a);
    }
}

TEST(Attr, UnknownTypesAreReportedAndReadAsZero) {
    // The capture has to exist before the attributes are created, because the message is looked
    // for in what it has recorded.
    ruxtest::ConsoleCapture console;
    t_object *a = attr_offset_new("u", gensym("quaternion"), 0, nullptr, nullptr, offsetof(t_thing, l));
    t_thing *x = thing();
    // A nonzero field shows that the 0 read below comes from the unknown type and not from the
    // field's content.
    x->l = 5;
    t_atom out;
    long ac = 1;
    t_atom *av = &out;
    object_method(a, gensym("get"), x, &ac, &av);
    EXPECT_EQ(out.a_type, A_LONG);
    EXPECT_EQ(out.a_w.w_long, 0);
    t_object *b = attribute_new("u", gensym("quaternion"), 0, nullptr, nullptr);
    EXPECT_TRUE(console.contains("attribute: unknown type 'quaternion'"));
    freeobject(a);
    freeobject(b);
    freeobject(x);
}

TEST(Attr, ClipFilterOnTheSetPath) {
    t_object *a = attribute_new("v", gensym("long"), 0, nullptr, nullptr);
    // The arguments are the lower bound, the upper bound and a switch for each of them, so both
    // ends of 0 to 1 are active.
    ASSERT_EQ(attr_addfilterset_clip(a, 0, 1, 1, 1), 0);
    struct Case {
        double in;
        // Clipping and conversion to long both apply: 0.7 lies inside the range but is stored as
        // 0, 5 is cut to 1, and -3 is raised to 0.
        long out;
    } cases[] = {{0.7, 0}, {5, 1}, {-3, 0}, {1, 1}};
    for (const Case &c : cases) {
        t_atom in = afloat(c.in);
        object_method(a, gensym("set"), nullptr, 1L, &in);
        t_atom out;
        long ac = 1;
        t_atom *av = &out;
        object_method(a, gensym("get"), nullptr, &ac, &av);
        EXPECT_EQ(out.a_w.w_long, c.out) << c.in;
    }
    freeobject(a);

    // Without the lower bound the value passes below it.
    t_object *b = attribute_new("v", gensym("long"), 0, nullptr, nullptr);
    ASSERT_EQ(attr_addfilterset_clip(b, 0, 1, 0, 1), 0);
    t_atom in = along(-3);
    object_method(b, gensym("set"), nullptr, 1L, &in);
    t_atom out;
    long ac = 1;
    t_atom *av = &out;
    object_method(b, gensym("get"), nullptr, &ac, &av);
    EXPECT_EQ(out.a_w.w_long, -3);
    freeobject(b);
}

// Starts at -1, a count no call can deliver, so a filter that did not run is told apart from one
// that saw zero atoms.
long g_filtered_count = -1;

// Records the count and leaves the atoms alone; returning 0 reports success.
t_rux_err count_filter(void *, void *, long ac, t_atom *) {
    g_filtered_count = ac;
    return 0;
}

// Of the 300 atoms, 256 reach the filter, and the same 256 become the stored value, so the rest
// are dropped and not stored unfiltered.
TEST(Attr, SetFilterSeesAtMost256Atoms) {
    t_object *a = attribute_new("v", gensym("long"), 0, nullptr, nullptr);
    ASSERT_EQ(attr_addfilterset_proc(a, reinterpret_cast<t_method>(count_filter)), 0);
    std::vector<t_atom> many(300, along(1));
    t_thing *owner = thing();  // a procedure filter needs an owner
    object_method(a, gensym("set"), owner, 300L, many.data());
    EXPECT_EQ(g_filtered_count, 256);
    EXPECT_EQ(call_long(a, "getsize"), 256);
    freeobject(a);
    freeobject(owner);
}

// Filters edit the atoms in place, so the caller of the filter sees the doubled values in the same
// array.
t_rux_err double_it(void *, void *, long ac, t_atom *av) {
    for (long i = 0; i < ac; ++i) atom_setlong(av + i, atom_getlong(av + i) * 2);
    return 0;
}

// "getmethod" returns a function to call directly. Once a get filter is present it must be a
// different function from the plain getter, otherwise a direct call would bypass the filter.
TEST(Attr, GetMethodHandsOutTheFilteredPath) {
    t_thing *x = thing();
    x->l = 21;
    t_object *a = class_attr("l");
    auto plain = reinterpret_cast<t_method>(object_method(a, gensym("getmethod"), gensym("get")));
    ASSERT_NE(plain, nullptr);
    t_object *b = attr_offset_new("l2", gensym("long"), 0, nullptr, nullptr, offsetof(t_thing, l));
    ASSERT_EQ(attr_addfilterget_proc(b, reinterpret_cast<t_method>(double_it)), 0);
    auto filtered = reinterpret_cast<t_method>(object_method(b, gensym("getmethod"), gensym("get")));
    EXPECT_NE(filtered, plain);
    t_atom out;
    long ac = 1;
    t_atom *av = &out;
    // An accessor takes the owner first, then the attribute, then the count and atom pointers. The
    // field holds 21 and the filter doubles it to 42.
    filtered(x, b, &ac, &av);
    EXPECT_EQ(out.a_w.w_long, 42);
    EXPECT_EQ(object_method(b, gensym("getmethod"), gensym("other")), nullptr);
    freeobject(b);
    freeobject(x);
}

// A clip filter is accepted with 0 and an ordinary attribute is refused with -1. The refusal must
// happen before the old filter is dropped, which the set and get further down confirm.
TEST(Attr, FilterWithoutFilterMethodIsRefused) {
    t_object *a = attribute_new("v", gensym("long"), 0, nullptr, nullptr);
    t_object *clip = attr_filter_clip_new();
    EXPECT_EQ(object_method(a, gensym("filterset"), nullptr), nullptr);
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(a, gensym("filterset"), clip)), 0);
    t_object *not_a_filter = attribute_new("w", nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(a, gensym("filterset"), not_a_filter)), -1);
    // The clip filter is still in place: 5 is clipped to 1.
    t_atom in = along(5);
    // The new clip filter was not configured, so its default upper limit of 1 applies.
    object_method(a, gensym("set"), nullptr, 1L, &in);
    t_atom out;
    long ac = 1;
    t_atom *av = &out;
    object_method(a, gensym("get"), nullptr, &ac, &av);
    EXPECT_EQ(out.a_w.w_long, 1);
    freeobject(not_a_filter);
    freeobject(a);  // frees the clip filter too
}

// The template holds one dollar atom per element, numbered from $1. The count is kept between 1
// and 9: size 12 gives nine atoms and size 0 still gives one.
TEST(Attr, FormatTemplateOfDollarArguments) {
    struct Case {
        long size;
        long expect;
    } cases[] = {{12, 9}, {1, 1}, {3, 3}, {0, 1}};
    for (const Case &c : cases) {
        t_object *a = attribute_new("v", gensym("long"), 0, nullptr, nullptr);
        // "size" changes the declared size directly, without any value being set.
        object_method(a, gensym("size"), c.size);
        long ac = 0;
        t_atom *av = nullptr;
        long n = reinterpret_cast<intptr_t>(object_method(a, gensym("getformat"), nullptr, &ac, &av));
        EXPECT_EQ(n, c.expect) << c.size;
        ASSERT_EQ(ac, c.expect);
        for (long i = 0; i < n; ++i) {
            EXPECT_EQ(av[i].a_type, A_DOLLAR);
            EXPECT_EQ(av[i].a_w.w_long, i + 1);
        }
        sysmem_freeptr(av);
        freeobject(a);
    }
}

// A size of 0 and a null text pointer ask for an allocated string. It is copied into a std::string
// before being freed, and a pointer left null is reported as "<null>" so that it differs from
// empty text.
std::string gettext(t_object *a, long atomlimit, long charlimit, long flags, long *size = nullptr) {
    long textsize = 0;
    char *text = nullptr;
    object_method(a, gensym("gettext"), nullptr, &textsize, &text, atomlimit, charlimit, flags);
    if (size) *size = textsize;
    std::string s = text ? text : "<null>";
    sysmem_freeptr(text);
    return s;
}

TEST(Attr, ValueAsText) {
    t_object *f = attribute_new_parse("f", gensym("float32"), 0, "0.5");
    EXPECT_EQ(gettext(f, 0, 0, 0), "0.5");
    freeobject(f);

    t_object *s = attribute_new_parse("s", gensym("symbol"), 0, "abcdef");
    long size = 0;
    // The limit of 3 keeps "abc" and appends " ...", which makes seven characters. The reported
    // size of 8 includes the terminating zero.
    EXPECT_EQ(gettext(s, 0, 3, 0, &size), "abc ...");
    EXPECT_EQ(size, 8);
    // A caller's room cuts the text and keeps the terminating zero.
    char room[6];
    // Here the size is the capacity of the room. Six bytes hold five characters of "abc ..." and
    // the zero, which leaves "abc .".
    long textsize = sizeof(room);
    char *text = room;
    object_method(s, gensym("gettext"), nullptr, &textsize, &text, 0L, 3L, 0L);
    EXPECT_STREQ(room, "abc .");
    freeobject(s);

    t_object *l = attribute_new_parse("l", gensym("long"), 0, "1 2 3 4");
    EXPECT_EQ(gettext(l, 2, 0, 0), "1 2 ...") << "the atom limit cuts numbers";
    // An atom limit of 0 means no limit, as all four numbers appear.
    EXPECT_EQ(gettext(l, 0, 0, ATOM_TEXT_COMMASEP), "1, 2, 3, 4");
    freeobject(l);

    t_object *o = attribute_new("o", gensym("object"), 0, nullptr, nullptr);
    EXPECT_EQ(gettext(o, 0, 0, 0), "<null>") << "objects produce no text";
    freeobject(o);
}

// Each \xC3\xA9 pair is one character in UTF-8, so a limit of 2 keeps four bytes. Counting bytes
// would keep just the first character.
TEST(Attr, UnicodeCharacterLimitCountsCharacters) {
    t_object *s = attribute_new_parse("s", gensym("symbol"), 0, "\xC3\xA9\xC3\xA9\xC3\xA9x");
    EXPECT_EQ(gettext(s, 0, 2, 0), "\xC3\xA9\xC3\xA9 ...");
    freeobject(s);
}

TEST(Attr, NamesTypesFlagsAndMethods) {
    t_object *a = attribute_new("v", gensym("long"), 0, nullptr, nullptr);
    object_method(a, gensym("settype"), gensym(""));
    EXPECT_EQ(object_method(a, gensym("gettype")), gensym("atom"));
    object_method(a, gensym("setname"), nullptr);
    EXPECT_EQ(object_method(a, gensym("getname")), gensym(""));

    struct Case {
        long flags;
        // The four answers depend on separate flags. ATTRFLAG_NOGET turns off canget but leaves
        // usercanget at 1, and ATTRFLAG_USER_NOGET does the reverse.
        long canget, canset, usercanget, usercanset;
    } cases[] = {
        {0, 1, 1, 1, 1},
        {ATTRFLAG_NOGET, 0, 1, 1, 1},
        {ATTRFLAG_NOSET | ATTRFLAG_USER_NOGET, 1, 0, 0, 1},
        {ATTRFLAG_USER_NOSET, 1, 1, 1, 0},
    };
    for (const Case &c : cases) {
        object_method(a, gensym("setflags"), c.flags);
        EXPECT_EQ(call_long(a, "getflags"), c.flags);
        EXPECT_EQ(call_long(a, "canget"), c.canget);
        EXPECT_EQ(call_long(a, "canset"), c.canset);
        EXPECT_EQ(call_long(a, "usercanget"), c.usercanget);
        EXPECT_EQ(call_long(a, "usercanset"), c.usercanset);
    }

    // When flags are combined one wins, and the rows fix the order: DEFER_LOW beats DEFER (67),
    // USURP beats DEFER_LOW (66), and USURP_LOW beats USURP (68). Get and set flags do not affect
    // each other, so the other side stays at 8.
    struct Style {
        long flags;
        long get, set;
    } styles[] = {
        {0, 8, 8},
        {ATTRFLAG_GET_DEFER, 65, 8},
        {ATTRFLAG_GET_DEFER | ATTRFLAG_GET_DEFER_LOW, 67, 8},
        {ATTRFLAG_GET_DEFER_LOW | ATTRFLAG_GET_USURP, 66, 8},
        {ATTRFLAG_GET_USURP | ATTRFLAG_GET_USURP_LOW, 68, 8},
        {ATTRFLAG_SET_DEFER | ATTRFLAG_SET_USURP, 8, 66},
        {ATTRFLAG_SET_DEFER_LOW, 8, 67},
    };
    for (const Style &s : styles) {
        object_method(a, gensym("setflags"), s.flags);
        EXPECT_EQ(call_long1(a, "getmethodtype", "get"), s.get) << s.flags;
        EXPECT_EQ(call_long1(a, "getmethodtype", "set"), s.set) << s.flags;
    }

    auto old = reinterpret_cast<t_method>(object_method(a, gensym("getmethod"), gensym("set")));
    // A null method leaves the current setter in place, so "setmethod" cannot be used to remove
    // one.
    object_method(a, gensym("setmethod"), gensym("set"), nullptr);
    EXPECT_EQ(reinterpret_cast<t_method>(object_method(a, gensym("getmethod"), gensym("set"))), old);
    // The function is not called here. It serves as a recognisable pointer that "getmethod" must
    // hand back.
    object_method(a, gensym("setmethod"), gensym("set"), reinterpret_cast<t_method>(double_it));
    EXPECT_EQ(reinterpret_cast<t_method>(object_method(a, gensym("getmethod"), gensym("set"))),
              reinterpret_cast<t_method>(double_it));
    freeobject(a);
}

TEST(Attr, CloneCopiesValueAndFilters) {
    t_object *a = attribute_new_parse("v", gensym("long"), 0, "1 2 3");
    ASSERT_EQ(attr_addfilterset_clip(a, 0, 10, 1, 1), 0);
    auto *b = static_cast<t_object *>(object_method(a, gensym("object_clone")));
    ASSERT_NE(b, nullptr);
    freeobject(a);  // the clone must not share the value or the filter
    long ac = 0;
    t_atom *av = nullptr;
    object_method(b, gensym("get"), nullptr, &ac, &av);
    ASSERT_EQ(ac, 3);
    EXPECT_EQ(av[2].a_w.w_long, 3);
    sysmem_freeptr(av);
    // 50 lies above the copied limit of 10, so reading back 10 shows that the clone has a working
    // filter after the first attribute was freed.
    t_atom in = along(50);
    object_method(b, gensym("set"), nullptr, 1L, &in);
    t_atom out;
    ac = 1;
    av = &out;
    object_method(b, gensym("get"), nullptr, &ac, &av);
    EXPECT_EQ(out.a_w.w_long, 10);
    freeobject(b);
}

TEST(Attr, OffsetAttributeMethods) {
    // No owner is passed in this test, so the offsets are just numbers to store and report, and no
    // memory is read through them.
    t_object *a = attr_offset_new("x", gensym("long"), 0, nullptr, nullptr, 8);
    EXPECT_EQ(call_long(a, "getoffset"), 8);
    object_method(a, gensym("offset"), 16L);
    EXPECT_EQ(call_long(a, "getoffset"), 16);
    EXPECT_EQ(call_long(a, "getsize"), 1);
    freeobject(a);
    // The last two numbers are the offset of the count field, 12, and the offset of the elements,
    // 16.
    t_object *b = attr_offset_array_new("y", gensym("long"), 4, 0, nullptr, nullptr, 12, 16);
    EXPECT_EQ(call_long(b, "getsize"), 4);
    EXPECT_EQ(call_long(b, "getoffsetcount"), 12);
    object_method(b, gensym("size"), 6L);
    EXPECT_EQ(call_long(b, "getsize"), 6);
    freeobject(b);
}

TEST(Attr, SettingByMessageNotifiesGettingDoesNot) {
    t_thing *x = thing();
    // Declared before the listener because the listener keeps a pointer to it and writes to it on
    // each notification.
    std::vector<std::pair<std::string, void *>> heard;
    t_listener *l = listen(x, &heard);
    object_method(x, gensym("l"), 1L, nullptr);  // no atoms: the setter refuses, the change is still told
    t_atom v = along(4);
    object_method(x, gensym("l"), 1L, &v);
    EXPECT_EQ(x->l, 4);
    // One entry per set message, including the one without atoms. The second entry carries the
    // attribute object itself as its data.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].first, "attr_modified");
    EXPECT_EQ(heard[1].second, class_attr("l"));
    heard.clear();
    long ac = 0;
    t_atom *av = nullptr;
    object_method(x, gensym("getl"), &ac, &av);
    EXPECT_TRUE(heard.empty());
    sysmem_freeptr(av);
    // The listener is detached while both objects still exist, so freeing x afterwards has no
    // registered client to tell.
    object_detach_byptr(l, x);
    freeobject(l);
    freeobject(x);
}

// The filter's settings are attributes themselves, so the ordinary getters and setters work on it.
// Changing max from its default of 1 to 7.5 before cloning shows that the clone takes over current
// settings rather than defaults.
TEST(Attr, ClipFilterAttributesAndClone) {
    t_object *f = attr_filter_clip_new();
    EXPECT_EQ(object_attr_getsym(f, gensym("type")), gensym("float64"));
    EXPECT_FLOAT_EQ(object_attr_getfloat(f, gensym("scale")), 1.0f);
    EXPECT_FLOAT_EQ(object_attr_getfloat(f, gensym("max")), 1.0f);
    EXPECT_EQ(object_attr_getlong(f, gensym("usemin")), 1);
    EXPECT_EQ(object_attr_getlong(f, gensym("usescale")), 0);
    object_attr_setfloat(f, gensym("max"), 7.5f);
    auto *g = static_cast<t_object *>(object_method(f, gensym("object_clone")));
    ASSERT_NE(g, nullptr);
    EXPECT_FLOAT_EQ(object_attr_getfloat(g, gensym("max")), 7.5f);
    freeobject(f);
    freeobject(g);
}

}  // namespace
