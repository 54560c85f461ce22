// Atoms: setters and getters with their conversions, argument fetchers, type tests, equality
// and the allocation conventions of lists handed to a callee.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "rux.h"
#include "kernel/text/atom_internal.h"
#include "kernel/kernel_test_util.h"

namespace {

// Checks the basic atom calls one group at a time: setters, converting getters, argument fetchers,
// class tests, equality and list allocation. Small builders make the input atoms, and tables pair
// them with expected results. Conversions that should warn run under a console capture, so that
// both the value and the posted lines are compared. The allocation tests follow the alloc flag and
// the returned pointer to decide which blocks must be freed.
t_atom L(t_atom_long v) { t_atom a; atom_setlong(&a, v); return a; }
t_atom F(double v) { t_atom a; atom_setfloat(&a, v); return a; }
t_atom S(const char *v) { t_atom a; atom_setsym(&a, gensym(v)); return a; }
t_atom O(void *v) { t_atom a; atom_setobj(&a, v); return a; }
// The payload is 2 rather than 0, so a getter that wrongly read it for such a type would not
// return the expected 0.
t_atom T(short type) { t_atom a; a.a_type = type; a.a_w.w_long = 2; return a; }

// An object of a class that is only named (never registered), so tests can make objects that
// look like those of the container classes.
t_object *named_object(const char *classname) {
    t_class *c = class_new(classname, nullptr, nullptr, sizeof(t_object), nullptr, 0);
    return static_cast<t_object *>(object_alloc(c));
}

TEST(Atom, SettersStoreTypeAndValueAndRefuseNull) {
    t_atom a;
    EXPECT_EQ(atom_setlong(&a, -7), 0);
    EXPECT_EQ(a.a_type, A_LONG);
    EXPECT_EQ(a.a_w.w_long, -7);
    EXPECT_EQ(atom_setfloat(&a, 0.1), 0);
    EXPECT_EQ(a.a_type, A_FLOAT);
    // The literal needs its f suffix: the double 0.1 differs from the stored 32-bit value and the
    // comparison would fail.
    EXPECT_EQ(a.a_w.w_float, 0.1f);  // narrowed to 32 bits
    EXPECT_EQ(atom_setsym(&a, gensym("x")), 0);
    EXPECT_EQ(a.a_type, A_SYM);
    EXPECT_EQ(a.a_w.w_sym, gensym("x"));
    // Any address is accepted as an object pointer without being examined; here it is the atom's
    // own.
    EXPECT_EQ(atom_setobj(&a, &a), 0);
    EXPECT_EQ(a.a_type, A_OBJ);
    EXPECT_EQ(a.a_w.w_obj, reinterpret_cast<t_object *>(&a));
    EXPECT_EQ(atom_setlong(nullptr, 1), -2);
    EXPECT_EQ(atom_setfloat(nullptr, 1), -2);
    EXPECT_EQ(atom_setsym(nullptr, nullptr), -2);
    EXPECT_EQ(atom_setobj(nullptr, nullptr), -2);
}

TEST(Atom, GetLongConvertsAndWarnsOnSymbolsWithoutNumber) {
    struct Case {
        t_atom a;
        t_atom_long expect;
        const char *warning;
    };
    // Floats are cut toward zero, so -2.7 gives -2. Values beyond 32 bits stop at the nearest
    // limit, both for floats and for symbols such as "5000000000". A symbol is read as far as its
    // leading number goes, so "12abc" gives 12 without a warning.
    const Case cases[] = {
        {L(12), 12, nullptr},
        {F(-2.7), -2, nullptr},
        {F(2.7), 2, nullptr},
        {F(1e20), INT32_MAX, nullptr},
        {F(-1e20), INT32_MIN, nullptr},
        {S("12abc"), 12, nullptr},
        {S("-40"), -40, nullptr},
        {S("5000000000"), INT32_MAX, nullptr},
        {S("abc"), 0, "abc: bad number"},
        {O(nullptr), 0, nullptr},
        {T(A_DOLLAR), 0, nullptr},
    };
    ruxtest::ConsoleCapture console;
    for (const Case &c : cases) {
        // Cleared for each case, so that the exact line count below belongs to this one call.
        console.clear();
        EXPECT_EQ(atom_getlong(&c.a), c.expect) << atom_string(&c.a);
        auto lines = console.lines();
        if (c.warning) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0], c.warning);
        } else {
            // The streamed lines[0] is evaluated only when the expectation fails, and then there
            // is at least one line.
            EXPECT_TRUE(lines.empty()) << lines[0];
        }
    }
}

TEST(Atom, GetFloatConvertsAndWarnsOnSymbolsWithoutNumber) {
    ruxtest::ConsoleCapture console;
    t_atom a = L(3);
    EXPECT_EQ(atom_getfloat(&a), 3.0f);
    a = F(1.25);
    EXPECT_EQ(atom_getfloat(&a), 1.25f);
    a = S("2.5x");
    EXPECT_EQ(atom_getfloat(&a), 2.5f);
    // Trailing characters after a number are no reason to warn; this has to be checked before the
    // "x2" case posts its line.
    EXPECT_TRUE(console.lines().empty());
    a = S("x2");
    EXPECT_EQ(atom_getfloat(&a), 0.0f);
    EXPECT_TRUE(console.contains("x2: bad number"));
    a = T(A_SEMI);
    EXPECT_EQ(atom_getfloat(&a), 0.0f);
}

TEST(Atom, NeutralValuesForNullAtomsAndOtherTypes) {
    t_atom l = L(1), s = S("name"), o = O(&l);
    EXPECT_EQ(atom_getsym(&s), gensym("name"));
    // A wrong type or a null atom gives the empty symbol, not a null pointer, so a caller can read
    // its name without a test.
    EXPECT_EQ(atom_getsym(&l), gensym(""));
    EXPECT_EQ(atom_getsym(nullptr), gensym(""));
    EXPECT_EQ(atom_getobj(&o), static_cast<void *>(&l));
    EXPECT_EQ(atom_getobj(&s), nullptr);
    EXPECT_EQ(atom_getobj(nullptr), nullptr);
    EXPECT_EQ(atom_gettype(&s), A_SYM);
    EXPECT_EQ(atom_gettype(nullptr), 0);
}

TEST(Atom, CharFixClampsToAColourComponent) {
    struct Case {
        t_atom a;
        long expect;
    };
    // Floats are scaled by 255 and cut, so 0.5 gives 127.5 and then 127, while integers are taken
    // as they are and only clamped: 300 becomes 255. Symbols are not converted, so "9" gives 0.
    // The 1e30 case needs the clamp before any conversion to an integer, which could not hold the
    // product.
    const Case cases[] = {{F(0.5), 127}, {F(1.2), 255}, {F(-0.5), 0},  {F(1.0), 255}, {L(-3), 0},
                          {L(300), 255}, {L(128), 128}, {S("9"), 0},   {F(1e30), 255}};
    for (const Case &c : cases) EXPECT_EQ(atom_getcharfix(&c.a), c.expect) << atom_string(&c.a);
    EXPECT_EQ(atom_getcharfix(nullptr), 0);
}

TEST(Atom, ArgumentFetchersStoreOnlyInRange) {
    t_atom list[] = {L(4), F(2.5), S("sym")};
    t_atom_long l = -1;
    float f = -1;
    double d = -1;
    t_symbol *s = nullptr;
    // The arguments are the destination, the zero-based index, the count and the list. Index 1 is
    // the float 2.5, which arrives as 2.
    EXPECT_EQ(atom_arg_getlong(&l, 1, 3, list), 0);
    EXPECT_EQ(l, 2);
    EXPECT_EQ(atom_arg_getfloat(&f, 0, 3, list), 0);
    EXPECT_EQ(f, 4.0f);
    EXPECT_EQ(atom_arg_getdouble(&d, 1, 3, list), 0);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(atom_arg_getsym(&s, 2, 3, list), 0);
    EXPECT_EQ(s, gensym("sym"));
    // A wrong type is not an error here: the fetch succeeds and stores the empty symbol over the
    // earlier one.
    EXPECT_EQ(atom_arg_getsym(&s, 0, 3, list), 0);
    EXPECT_EQ(s, gensym(""));

    // A fresh value shows that the four failing calls below leave the destination alone.
    l = 99;
    EXPECT_EQ(atom_arg_getlong(&l, 3, 3, list), -1);
    EXPECT_EQ(atom_arg_getlong(&l, -1, 3, list), -1);
    EXPECT_EQ(atom_arg_getlong(&l, 0, 0, list), -1);
    EXPECT_EQ(atom_arg_getlong(&l, 0, 3, nullptr), -1);
    EXPECT_EQ(l, 99);
    EXPECT_EQ(atom_arg_getlong(nullptr, 0, 3, list), -1);
}

TEST(Atom, TypeTestsNameTheContainerClasses) {
    t_object *string = named_object("string");
    t_object *atomarray = named_object("atomarray");
    t_object *dictionary = named_object("dictionary");
    // The last atom is a symbol spelled "string"; it must not pass for an object of that class.
    t_atom s = O(string), aa = O(atomarray), d = O(dictionary), null_obj = O(nullptr), sym = S("string");
    EXPECT_TRUE(atomisstring(&s));
    EXPECT_FALSE(atomisstring(&aa));
    EXPECT_TRUE(atomisatomarray(&aa));
    EXPECT_FALSE(atomisatomarray(&d));
    EXPECT_TRUE(atomisdictionary(&d));
    EXPECT_FALSE(atomisdictionary(&s));
    for (const t_atom *a : {&null_obj, &sym}) {
        EXPECT_FALSE(atomisstring(a));
        EXPECT_FALSE(atomisatomarray(a));
        EXPECT_FALSE(atomisdictionary(a));
    }
    EXPECT_FALSE(atomisstring(nullptr));
    // A pointer that is no object is answered without reading it.
    char small = 0;
    t_atom p = O(&small);
    EXPECT_FALSE(atomisstring(&p));
    EXPECT_FALSE(atomisdictionary(&p));
    object_free(string);
    object_free(atomarray);
    object_free(dictionary);
}

TEST(Atom, EqualityComparesSymbolsAndNumbersOnly) {
    // Both atoms hold the same address on purpose, so the expected inequality comes from the type
    // and not from different pointers.
    t_atom obj1 = O(&obj1), obj2 = O(&obj1);
    struct Case {
        t_atom a, b;
        bool equal;
    };
    // 16777217 is 2^24 + 1, which a 32-bit float can't hold; the float atom stores 16777216, so
    // the pair must differ. Converting the integer to float first would make them equal. The two
    // A_DOLLAR atoms carry the same payload and are still unequal.
    const Case cases[] = {
        {L(2), F(2.0), true},      {F(2.0), L(2), true},       {L(2), L(2), true},
        {F(0.5), F(0.5), true},    {S("a"), S("a"), true},     {L(2), F(2.5), false},
        {S("a"), S("b"), false},   {L(1), S("1"), false},      {obj1, obj2, false},
        {T(A_DOLLAR), T(A_DOLLAR), false},                     {L(16777217), F(16777217.0), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rux::atom_equal(&c.a, &c.b), c.equal) << atom_string(&c.a) << " / " << atom_string(&c.b);
}

TEST(AtomAlloc, OneAtomWhenTheCallerGivesNone) {
    long ac = 0;
    t_atom *av = nullptr;
    // Starts at -1 so that both answers, 1 for a new block and 0 for the caller's own, show that
    // the flag was written.
    char alloc = -1;
    EXPECT_EQ(atom_alloc(&ac, &av, &alloc), 0);
    EXPECT_EQ(ac, 1);
    EXPECT_EQ(alloc, 1);
    ASSERT_NE(av, nullptr);
    atom_setlong(av, 5);  // the block holds a whole atom
    // With alloc at 1 the block belongs to the caller, who releases it with sysmem_freeptr.
    sysmem_freeptr(av);

    t_atom mine[2];
    ac = 2;
    av = mine;
    EXPECT_EQ(atom_alloc(&ac, &av, &alloc), 0);
    EXPECT_EQ(alloc, 0);
    EXPECT_EQ(av, mine);
    EXPECT_EQ(ac, 2);
}

TEST(AtomAlloc, ArrayChecksTheCallersRoom) {
    t_atom mine[10];
    long ac = 10;
    t_atom *av = mine;
    char alloc = -1;
    EXPECT_EQ(atom_alloc_array(4, &ac, &av, &alloc), 0);
    // On entry ac is the room available, on return the number of atoms asked for: 10 becomes 4.
    EXPECT_EQ(ac, 4);
    EXPECT_EQ(alloc, 0);
    // Room for two can't take four, and the call fails instead of allocating a larger block.
    ac = 2;
    EXPECT_EQ(atom_alloc_array(4, &ac, &av, &alloc), -1);

    ac = 0;
    av = nullptr;
    EXPECT_EQ(atom_alloc_array(4, &ac, &av, &alloc), 0);
    EXPECT_EQ(ac, 4);
    EXPECT_EQ(alloc, 1);
    for (int i = 0; i < 4; ++i) atom_setlong(av + i, i);
    sysmem_freeptr(av);
}

TEST(AtomAlloc, CopyOutIntoCallersRoomOrANewBlock) {
    t_atom src[] = {L(1), L(2), L(3)};
    t_atom mine[2];
    long ac = 2;
    t_atom *av = mine;
    // Three atoms into room for two is still a success; the caller learns of the cut from ac,
    // which stays 2.
    EXPECT_EQ(atoms_copyout(&ac, &av, 3, src), 0);
    EXPECT_EQ(ac, 2);
    EXPECT_EQ(mine[1].a_w.w_long, 2);

    // A zero count with a null list asks for a new block, which then holds all three atoms.
    ac = 0;
    av = nullptr;
    EXPECT_EQ(atoms_copyout(&ac, &av, 3, src), 0);
    ASSERT_EQ(ac, 3);
    EXPECT_EQ(av[2].a_w.w_long, 3);
    sysmem_freeptr(av);

    EXPECT_EQ(atoms_copyout(nullptr, &av, 3, src), -1);
    EXPECT_EQ(atoms_copyout(&ac, nullptr, 3, src), -1);
}

TEST(AtomAlloc, DynamicListsStayLocalWhenTheyFit) {
    t_atom local[4] = {};
    EXPECT_EQ(atom_dynamic_start(local, 4, 4), local);
    // A request for no atoms also returns the local array, not null.
    EXPECT_EQ(atom_dynamic_start(local, 4, 0), local);
    t_atom *big = atom_dynamic_start(local, 4, 100);
    ASSERT_NE(big, local);
    ASSERT_NE(big, nullptr);
    for (int i = 0; i < 100; ++i) atom_setlong(big + i, i);
    // The end call is given both pointers because it frees the second one only when it differs
    // from the local array.
    atom_dynamic_end(local, big);   // freed (a leak would fail under the sanitizer)
    atom_dynamic_end(local, local); // nothing to free
    atom_dynamic_end(local, nullptr);
}

}  // namespace
