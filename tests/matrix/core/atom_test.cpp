// Atom helpers: neutral values for missing and mistyped atoms, colour components, and argument
// fetchers.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "pxm_atom.h"
#include "rux_symbol.h"

namespace {

// Pins down how the pxm_atom readers, setters and argument fetchers treat mistyped atoms,
// out-of-range numbers, bad indexes and null pointers. Small builders make long, float and symbol
// atoms with the setters under test, so a broken setter also shows up in the reading and fetching
// tests. The tests share no state and can run in any order.
t_atom along(t_atom_long v) {
    t_atom a;
    pxm_atom_setlong(&a, v);
    return a;
}

t_atom afloat(float v) {
    t_atom a;
    pxm_atom_setfloat(&a, v);
    return a;
}

// A null name goes to the setter as a null symbol, without a call to gensym; the reading test uses
// this for a symbol atom that has no symbol.
t_atom asym(const char *s) {
    t_atom a;
    pxm_atom_setsym(&a, s ? gensym(s) : nullptr);
    return a;
}

TEST(Atoms, CharfixClampsColourComponents) {
    // Floats are scaled by 255, cut to a whole number and clamped: 0.5 gives 127.5, so 127. Longs
    // are clamped but not scaled, so 17 stays 17.
    const struct {
        t_atom in;
        t_atom_long out;
    } cases[] = {
        {afloat(0.5f), 127}, {afloat(2.0f), 255}, {afloat(-1.0f), 0},  {along(-1), 0},
        {along(300), 255},   {along(17), 17},     {afloat(1e30f), 255}, {afloat(std::nanf("")), 0},
        {asym("x"), 0},
    };
    for (const auto &c : cases) EXPECT_EQ(pxm_atom_getcharfix(&c.in), c.out) << c.in.a_type;
    EXPECT_EQ(pxm_atom_getcharfix(nullptr), 0);
}

TEST(Atoms, ReadingTruncatesAndGivesNeutralValues) {
    const t_atom f = afloat(-2.7f), l = along(5), s = asym("five"), nosym = asym(nullptr);
    EXPECT_EQ(pxm_atom_getlong(&f), -2);
    EXPECT_EQ(pxm_atom_getlong(&s), 0);
    EXPECT_EQ(pxm_atom_getlong(nullptr), 0);
    const t_atom huge = afloat(1e20f);
    EXPECT_EQ(pxm_atom_getlong(&huge), INT32_MIN) << "beyond the range: the integer-indefinite value";
    EXPECT_EQ(pxm_atom_getfloat(&l), 5.0f);
    EXPECT_EQ(pxm_atom_getfloat(&s), 0.0f);
    EXPECT_EQ(pxm_atom_getsym(&s), gensym("five"));
    for (const t_atom *a : {&l, &nosym, static_cast<const t_atom *>(nullptr)})
        EXPECT_EQ(pxm_atom_getsym(a), gensym("")) << "never null";
    EXPECT_EQ(pxm_atom_getobj(&l), nullptr);
    t_atom o;
    pxm_atom_setobj(&o, &o);
    EXPECT_EQ(pxm_atom_getobj(&o), &o);
}

TEST(Atoms, SettersRefuseANullAtom) {
    EXPECT_EQ(pxm_atom_setlong(nullptr, 1), PXM_ERR_INVALID_PTR);
    EXPECT_EQ(pxm_atom_setfloat(nullptr, 1), PXM_ERR_INVALID_PTR);
    EXPECT_EQ(pxm_atom_setsym(nullptr, nullptr), PXM_ERR_INVALID_PTR);
    EXPECT_EQ(pxm_atom_setobj(nullptr, nullptr), PXM_ERR_INVALID_PTR);
    t_atom a;
    EXPECT_EQ(pxm_atom_setfloat(&a, 0.1), PXM_ERR_NONE);
    EXPECT_EQ(a.a_type, A_FLOAT);
    EXPECT_EQ(a.a_w.w_float, 0.1f) << "rounded to 32 bits";
}

TEST(Atoms, ArgumentsOutsideTheListLeaveTheOutputAlone) {
    const t_atom list[] = {along(4), afloat(2.5f), asym("s")};
    // The 99 is a marker: it must survive an index equal to the count, a negative index, an empty
    // list and a null list.
    t_atom_long l = 99;
    EXPECT_EQ(pxm_atom_arg_getlong(&l, 3, 3, list), PXM_ERR_GENERIC);
    EXPECT_EQ(pxm_atom_arg_getlong(&l, -1, 3, list), PXM_ERR_GENERIC);
    EXPECT_EQ(pxm_atom_arg_getlong(&l, 0, 0, list), PXM_ERR_GENERIC);
    EXPECT_EQ(pxm_atom_arg_getlong(&l, 0, 3, nullptr), PXM_ERR_GENERIC);
    EXPECT_EQ(l, 99);
    EXPECT_EQ(pxm_atom_arg_getlong(&l, 1, 3, list), PXM_ERR_NONE);
    EXPECT_EQ(l, 2);
    float f = 0;
    double d = 0;
    t_symbol *s = nullptr;
    EXPECT_EQ(pxm_atom_arg_getfloat(&f, 0, 3, list), PXM_ERR_NONE);
    EXPECT_EQ(f, 4.0f);
    EXPECT_EQ(pxm_atom_arg_getdouble(&d, 1, 3, list), PXM_ERR_NONE);
    EXPECT_EQ(d, 2.5);
    // A wrong type is no error for a fetcher: the long at index 0 reads as the empty symbol and
    // the call succeeds.
    EXPECT_EQ(pxm_atom_arg_getsym(&s, 0, 3, list), PXM_ERR_NONE);
    EXPECT_EQ(s, gensym(""));
    EXPECT_EQ(pxm_atom_arg_getsym(nullptr, 2, 3, list), PXM_ERR_GENERIC);
}

}  // namespace
