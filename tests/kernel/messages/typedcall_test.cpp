// Typed calls built from plain values and other sources, and the conversions between atom lists
// and plain values, formats and text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rux.h"
#include "kernel/kernel_test_util.h"
#include "kernel/attributes/attr_test_util.h"

using namespace attrtest;

namespace {

// Records the last typed message it received.
struct t_rec {
    t_object ob;
    t_symbol *sel;
    std::vector<t_atom> *atoms;
};

// Holds a copy of the atoms, because av belongs to the caller and need not outlive the call. Tests
// read it right after each call, and the next recorded call overwrites it.
std::vector<t_atom> g_received;
t_symbol *g_sel = nullptr;

// Answers null, which the callers see as 0. With ac at 0 the assign leaves g_received empty, so an
// empty call is told apart from a stale record by its size.
void *rec_gimme(t_rec *, t_symbol *s, long ac, t_atom *av) {
    g_sel = s;
    g_received.assign(av, av + ac);
    return nullptr;
}

// Returns 5 so that a passed-through method result can't be mistaken for the 0, -1 or -2 that the
// call functions give themselves. The value goes out through rv: the square of the first atom
// only, or -1 for an empty list.
long rec_square(t_rec *, t_symbol *s, long ac, t_atom *av, t_atom *rv) {
    g_sel = s;
    g_received.assign(av, av + ac);
    atom_setlong(rv, ac ? atom_getlong(av) * atom_getlong(av) : -1);
    return 5;
}

// Registered without argument types, so it gets neither selector nor atoms. It records the
// selector itself and empties g_received, or atoms from an earlier call would pass for its
// arguments.
void *rec_bang(t_rec *) {
    g_sel = gensym("bang");
    g_received.clear();
    return nullptr;
}

// The function-local static builds and registers the class on the first call, and later calls
// reuse it. Each type list ends with 0, and A_GIMMEBACK is what gives rec_square its extra rv
// parameter.
t_class *rec_class() {
    static t_class *c = [] {
        t_class *k = class_new("typedcall_rec", nullptr, nullptr, sizeof(t_rec), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(rec_gimme), "list", A_GIMME, 0);
        class_addmethod(k, reinterpret_cast<t_method>(rec_gimme), "foo", A_GIMME, 0);
        class_addmethod(k, reinterpret_cast<t_method>(rec_square), "square", A_GIMMEBACK, 0);
        class_addmethod(k, reinterpret_cast<t_method>(rec_bang), "bang", 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Clears the shared record first, so a test can't pass on what an earlier test received. The
// caller frees the object.
t_object *rec() {
    g_received.clear();
    g_sel = nullptr;
    return static_cast<t_object *>(object_alloc(rec_class()));
}

TEST(TypedCall, SingleValues) {
    t_object *x = rec();
    // A null selector with a number falls back to "list", which is why rec_class registers that
    // name.
    EXPECT_EQ(object_method_long(x, nullptr, 7, nullptr), 0);
    EXPECT_EQ(g_sel, gensym("list"));
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].a_w.w_long, 7);

    // 200 has to arrive as an unsigned byte; read as a signed char it would be -56.
    object_method_char(x, gensym("foo"), 200, nullptr);
    EXPECT_EQ(g_received[0].a_w.w_long, 200);
    object_method_double(x, gensym("foo"), 0.1, nullptr);
    EXPECT_EQ(g_received[0].a_type, A_FLOAT);
    // The double 0.1 is rounded to single precision on its way into the atom, so it has to be
    // compared with 0.1f; a plain 0.1 would not match.
    EXPECT_EQ(g_received[0].a_w.w_float, 0.1f);
    object_method_obj(x, gensym("foo"), x, nullptr);
    EXPECT_EQ(g_received[0].a_w.w_obj, x);
    object_method_float(x, gensym("foo"), 2.5f, nullptr);
    EXPECT_EQ(g_received[0].a_w.w_float, 2.5f);

    object_method_sym(x, gensym("foo"), gensym("bar"), nullptr);
    EXPECT_EQ(g_received[0].a_w.w_sym, gensym("bar"));
    // Three dummy atoms go in first, so the empty record below proves that rec_bang ran. With a
    // null selector the symbol itself becomes the message and no argument is left.
    g_received.assign(3, along(0));
    EXPECT_EQ(object_method_sym(x, nullptr, gensym("bang"), nullptr), 0);
    EXPECT_EQ(g_sel, gensym("bang"));
    EXPECT_TRUE(g_received.empty());

    t_atom rv;
    // Two results come back: the method's own 5 as the return value and 9 * 9 = 81 through rv.
    EXPECT_EQ(object_method_long(x, gensym("square"), 9, &rv), 5);
    EXPECT_EQ(rv.a_w.w_long, 81);
    freeobject(x);
}

TEST(TypedCall, ArraysOnTheStackAndBeyond) {
    t_object *x = rec();
    // The same check runs from an empty list up to 3000 atoms, so a list cut to some fixed size
    // would show in the count.
    for (long n : {0L, 3L, 2048L, 3000L}) {
        std::vector<t_atom_long> vals(static_cast<size_t>(n));
        // Every value is its own index, so the last atom must be n - 1, for example 2999 for 3000
        // atoms. A shifted or repeated block would break that.
        for (long i = 0; i < n; ++i) vals[static_cast<size_t>(i)] = static_cast<t_atom_long>(i);
        object_method_long_array(x, gensym("foo"), n, vals.data(), nullptr);
        ASSERT_EQ(static_cast<long>(g_received.size()), n);
        // back() on an empty vector is undefined, so the zero-length round checks only the size.
        if (n) {
            EXPECT_EQ(g_received.back().a_w.w_long, n - 1);
        }
    }
    const double d[2] = {1.5, 2.5};
    object_method_double_array(x, gensym("foo"), 2, d, nullptr);
    EXPECT_EQ(g_received[1].a_w.w_float, 2.5f);
    // The calls above left "foo" here, the very selector expected next, so without this reset the
    // check could pass on the old value.
    g_sel = nullptr;
    t_symbol *syms[2] = {gensym("foo"), gensym("b")};
    object_method_sym_array(x, nullptr, 2, syms, nullptr);
    EXPECT_EQ(g_sel, gensym("foo")) << "a leading symbol becomes the selector";
    EXPECT_EQ(g_received.size(), 1u);
    freeobject(x);
}

TEST(TypedCall, OtherSources) {
    t_object *x = rec();
    t_atom rv;
    // The text is parsed into the atoms 4 and 5, and rec_square uses just the first, hence 16.
    EXPECT_EQ(object_method_parse(x, gensym("square"), "4 5", &rv), 5);
    EXPECT_EQ(rv.a_w.w_long, 16);
    // Each format letter tells which type to read from the variable arguments, so values and
    // letters must agree in order and type: long for l, symbol for s, double for f.
    EXPECT_EQ(object_method_format(x, gensym("foo"), nullptr, "lsf", 1L, gensym("q"), 0.5), 0);
    ASSERT_EQ(g_received.size(), 3u);
    EXPECT_EQ(g_received[1].a_w.w_sym, gensym("q"));
    t_thing *t = thing();
    // With varcount at 2 the attribute delivers two atoms, and the value set at index 1 must come
    // through as the second.
    t->varcount = 2;
    t->varr[1] = 33;
    object_method_attrval(x, gensym("foo"), gensym("varr"), &t->ob, nullptr);
    ASSERT_EQ(g_received.size(), 2u);
    EXPECT_EQ(g_received[1].a_w.w_long, 33);
    // The array is filled from g_received before the next call, because that call makes rec_gimme
    // overwrite the vector.
    t_atomarray *arr = atomarray_new(1, &g_received[1]);
    object_method_objval(x, gensym("foo"), reinterpret_cast<t_object *>(arr), nullptr);
    ASSERT_EQ(g_received.size(), 1u);
    t_binbuf *b = binbuf_new();
    t_atom two[2] = {along(8), asym("z")};
    binbuf_append(b, nullptr, 2, two);
    object_method_binbuf(x, gensym("foo"), b, nullptr);
    ASSERT_EQ(g_received.size(), 2u);
    EXPECT_EQ(g_received[1].a_w.w_sym, gensym("z"));
    // A selector the class doesn't know gives -1, unlike the 5 or 0 of the calls that reached a
    // method.
    EXPECT_EQ(object_method_parse(x, gensym("nosuch"), "1", nullptr), -1);
    freeobject(b);
    freeobject(arr);
    freeobject(t);
    freeobject(x);
}

TEST(TypedCall, CallingAGivenMethod) {
    t_object *x = rec();
    // The method is called through its pointer with no lookup by name, so the selector "s" works
    // although rec_class never registers it.
    auto m = reinterpret_cast<t_method>(rec_square);
    t_atom rv;
    // A null method is answered with -2 before anything is called; the parsing variant below keeps
    // the same rule.
    EXPECT_EQ(call_method_typed(nullptr, x, gensym("s"), 0, nullptr, &rv), -2);
    EXPECT_EQ(call_method_long(m, x, gensym("s"), 6, &rv), 5);
    EXPECT_EQ(rv.a_w.w_long, 36);
    // Unlike object_method_sym with a null selector, the symbol stays an argument here and the
    // selector reaches the method as null.
    EXPECT_EQ(call_method_sym(m, x, nullptr, gensym("w"), &rv), 5);
    EXPECT_EQ(g_sel, nullptr) << "no default selector";
    EXPECT_EQ(g_received[0].a_w.w_sym, gensym("w"));
    EXPECT_EQ(call_method_parse(nullptr, x, gensym("s"), "1 2", &rv), -2);
    EXPECT_EQ(call_method_format(m, x, gensym("s"), &rv, "ll", 3L, 4L), 5);
    EXPECT_EQ(rv.a_w.w_long, 9);
    const float f[3] = {1, 2, 3};
    EXPECT_EQ(call_method_float_array(m, x, gensym("s"), 3, f, &rv), 5);
    EXPECT_EQ(g_received.size(), 3u);
    // 250 * 250 is 62500; taken as a signed char, the byte would be -6 and the square 36.
    const unsigned char c[1] = {250};
    call_method_char_array(m, x, gensym("s"), 1, c, &rv);
    EXPECT_EQ(rv.a_w.w_long, 62500);
    freeobject(x);
}

TEST(AtomConv, FillingListsReportsShortCapacity) {
    t_atom out[5];
    const t_atom_long five[5] = {1, 2, 3, 4, 5};
    // The marker symbol makes slots that were not written recognisable. With room for 2 of 5
    // values, out[0] and out[1] are filled, out[2] keeps the marker and the result is -1.
    for (t_atom &a : out) a = asym("untouched");
    EXPECT_EQ(atom_setlong_array(2, out, 5, five), -1);
    EXPECT_EQ(out[1].a_w.w_long, 2);
    EXPECT_EQ(out[2].a_w.w_sym, gensym("untouched"));
    EXPECT_EQ(atom_setlong_array(5, out, 5, five), 0);
    EXPECT_EQ(atom_setlong_array(0, out, 0, five), 0);
    const unsigned char bytes[2] = {255, 1};
    atom_setchar_array(5, out, 2, bytes);
    EXPECT_EQ(out[0].a_w.w_long, 255);
    t_symbol *syms[1] = {gensym("s")};
    atom_setsym_array(5, out, 1, syms);
    EXPECT_EQ(out[0].a_w.w_sym, gensym("s"));

    // The byte conversion keeps the low eight bits, so 300 becomes 300 - 256 = 44, and it drops
    // the fraction, so 2.75 becomes 2.
    t_atom in[3] = {along(300), afloat(2.75f), asym("x")};
    unsigned char c[3];
    EXPECT_EQ(atom_getchar_array(3, in, 3, c), 0);
    EXPECT_EQ(c[0], 44);
    EXPECT_EQ(c[1], 2);
    t_symbol *s[2];
    EXPECT_EQ(atom_getsym_array(3, in, 2, s), -1) << "atoms were left over";
    EXPECT_EQ(s[0], gensym("")) << "a number gives the empty symbol";
    t_object *o[3];
    // The array starts uninitialised, so the null in o[2] must have been written for the symbol
    // atom.
    atom_getobj_array(3, in, 3, o);
    EXPECT_EQ(o[2], nullptr);
    double d[3];
    // Only two atoms feed three slots, so just the first two are sure to hold converted values.
    // 2.75 is exact in single precision, so it compares equal as a double.
    atom_getdouble_array(2, in, 3, d);
    EXPECT_EQ(d[1], 2.75);
}

TEST(AtomConv, SetFormat) {
    // A zero count with a null pointer asks for the list to be allocated; the test then owns it
    // and releases it with sysmem_freeptr.
    long ac = 0;
    t_atom *av = nullptr;
    EXPECT_EQ(atom_setformat(&ac, &av, "ls", 3L, gensym("foo")), 0);
    ASSERT_EQ(ac, 2);
    EXPECT_EQ(av[0].a_w.w_long, 3);
    EXPECT_EQ(av[1].a_w.w_sym, gensym("foo"));
    sysmem_freeptr(av);

    // Both must be reset after the free, since a count and pointer left from before would be taken
    // as room supplied by the caller.
    ac = 0;
    av = nullptr;
    atom_setformat(&ac, &av, "lxl", 1, 2);
    ASSERT_EQ(ac, 2) << "x takes no argument";
    EXPECT_EQ(av[1].a_w.w_long, 2);
    sysmem_freeptr(av);

    ac = 0;
    av = nullptr;
    // The letters below yield 1 + 2 + 3 + 1 + 2 = 9 atoms: z at 0, Z at 1 and 2, L at 3 to 5, a at
    // 6, and p, which parses its text, at 7 and 8. Capital letters read a long count before their
    // array. Null strings turn into the symbol <NULL>.
    const char *texts[2] = {"one", nullptr};
    const t_atom_long longs[3] = {7, 8, 9};
    t_atom single = asym("atom");
    atom_setformat(&ac, &av, "zZLap", static_cast<const char *>(nullptr), 2L, texts, 3L, longs, &single, "p q");
    ASSERT_EQ(ac, 9);
    EXPECT_EQ(av[0].a_w.w_sym, gensym("<NULL>"));
    EXPECT_EQ(av[2].a_w.w_sym, gensym("<NULL>"));
    EXPECT_EQ(av[5].a_w.w_long, 9);
    EXPECT_EQ(av[6].a_w.w_sym, gensym("atom"));
    EXPECT_EQ(av[8].a_w.w_sym, gensym("q"));
    sysmem_freeptr(av);

    // The caller's room limits the output.
    t_atom room[3];
    // On entry ac is the room in atoms, on return the number written. The l takes one slot, so L
    // can place only 7 and 8 and the 9 is dropped. Nothing is freed, as room is on the stack.
    ac = 3;
    av = room;
    atom_setformat(&ac, &av, "lL", 1L, 3L, longs);
    EXPECT_EQ(ac, 3);
    EXPECT_EQ(room[2].a_w.w_long, 8);

    // An empty format reads none of the arguments and allocates nothing, so there is no list to
    // free.
    ac = 0;
    av = nullptr;
    EXPECT_EQ(atom_setformat(&ac, &av, "", 1L), 0);
    EXPECT_EQ(ac, 0);
    EXPECT_EQ(av, nullptr);
}

TEST(AtomConv, GetFormat) {
    t_atom in[5] = {along(1), afloat(2.5f), asym("foo"), along(4), along(5)};
    t_atom_long l = 0;
    float f = 0;
    t_symbol *s = nullptr;
    EXPECT_EQ(atom_getformat(3, in, "lfs", &l, &f, &s), 0);
    EXPECT_EQ(l, 1);
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(s, gensym("foo"));

    const char *text = nullptr;
    // The zeros show which slots stay unwritten. In the call below the two d letters use up 1 and
    // 2.5, z takes foo, and L has room for 4 but finds only 4 and 5.
    t_atom_long rest[4] = {0, 0, 0, 0};
    // Null destinations take their atoms and write nothing; '?' takes nothing.
    atom_getformat(5, in, "?ddzL", static_cast<double *>(nullptr), static_cast<double *>(nullptr), &text, 4L, rest);
    EXPECT_STREQ(text, "foo");
    EXPECT_EQ(rest[0], 4);
    EXPECT_EQ(rest[1], 5);
    EXPECT_EQ(rest[2], 0) << "cut to the atoms left";
}

TEST(AtomConv, ParseAndBinbuf) {
    long ac = 0;
    t_atom *av = nullptr;
    // The semicolon becomes an atom of its own at index 3, with the type A_SEMI, so the text gives
    // five atoms.
    EXPECT_EQ(atom_setparse(&ac, &av, "a 1 2.5 ; b"), 0);
    ASSERT_EQ(ac, 5);
    EXPECT_EQ(av[3].a_type, A_SEMI);
    sysmem_freeptr(av);

    t_atom room[2];
    ac = 2;
    av = room;
    atom_setparse(&ac, &av, "1 2 3 4");
    EXPECT_EQ(ac, 2);
    EXPECT_EQ(room[1].a_w.w_long, 2);

    ac = 0;
    av = nullptr;
    EXPECT_EQ(atom_setparse(&ac, &av, nullptr), 0);
    EXPECT_EQ(ac, 0);

    // An empty binbuf succeeds with no atoms. The second atom_setbinbuf reuses ac and av without a
    // reset, relying on the count still being zero.
    t_binbuf *b = binbuf_new();
    ac = 0;
    av = nullptr;
    EXPECT_EQ(atom_setbinbuf(&ac, &av, b), 0);
    EXPECT_EQ(ac, 0);
    t_atom three[3] = {along(1), afloat(0.5f), asym("s")};
    binbuf_append(b, nullptr, 3, three);
    EXPECT_EQ(atom_setbinbuf(&ac, &av, b), 0);
    ASSERT_EQ(ac, 3);
    EXPECT_EQ(av[1].a_w.w_float, 0.5f);
    sysmem_freeptr(av);
    ac = 2;
    av = room;
    atom_setbinbuf(&ac, &av, b);
    EXPECT_EQ(ac, 2) << "never past the caller's room";
    freeobject(b);

    EXPECT_EQ(atom_setobjval(nullptr, &av, nullptr), -2);
}

}  // namespace

namespace {

// Takes the atoms by value because atom_gettext needs a pointer it may write through. The text is
// allocated by the call, copied into a string and freed here; a null text becomes "<null>", so the
// comparison fails instead of crashing.
std::string text_of(std::vector<t_atom> av, long flags) {
    long size = 0;
    char *text = nullptr;
    EXPECT_EQ(atom_gettext(static_cast<long>(av.size()), av.data(), &size, &text, flags), 0);
    std::string s = text ? text : "<null>";
    sysmem_freeptr(text);
    return s;
}

TEST(AtomConv, GetText) {
    t_atom comma;
    comma.a_type = A_COMMA;
    comma.a_w.w_long = 0;
    // The rows fix the quoting rules: a symbol with a space is quoted, a comma inside a symbol
    // gets a backslash unless ATOM_TEXT_UNQUOTED is set, and a comma atom joins the item before
    // it. A whole float prints as "3." unless full floats are asked for.
    struct Case {
        std::vector<t_atom> atoms;
        long flags;
        const char *text;
    } cases[] = {
        {{along(1), afloat(2.5f), asym("hello")}, 0, "1 2.5 hello"},
        {{asym("a b")}, 0, "\"a b\""},
        {{asym("a,b")}, 0, "a\\,b"},
        {{asym("a,b")}, ATOM_TEXT_UNQUOTED, "a,b"},
        {{along(1), comma, along(2)}, 0, "1, 2"},
        {{afloat(3.0f)}, 0, "3."},
        {{afloat(3.0f)}, ATOM_TEXT_FULLFLOAT, "3.000000"},
        {{along(1), along(2)}, ATOM_TEXT_COMMASEP, "1, 2"},
        {{}, 0, ""},
    };
    for (const Case &c : cases) EXPECT_EQ(text_of(c.atoms, c.flags), c.text) << c.text;

    char room[4];
    // The size counts the terminating zero, so four bytes hold "abc" of "abcde". text points at
    // room on the stack and must not be freed.
    long size = sizeof(room);
    char *text = room;
    t_atom five = asym("abcde");
    atom_gettext(1, &five, &size, &text, 0);
    EXPECT_STREQ(room, "abc");
}

}  // namespace
