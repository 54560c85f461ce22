// Argument lists of evaluations: padded arguments and placeholder symbols.
#include <gtest/gtest.h>

#include "rux.h"

namespace {

t_atom L(t_atom_long v) { t_atom a; atom_setlong(&a, v); return a; }
t_atom S(const char *v) { t_atom a; atom_setsym(&a, gensym(v)); return a; }

// The two given atoms land in slots 1 and 2 behind the instance number, and slots 3 to 9 are
// filled with long zeros. The count goes in as 0 and comes back as 10: it reports the padded
// length, not how many atoms were given.
TEST(Argpad, InstanceNumberThenGivenAtomsThenZeros) {
    t_atom given[] = {S("a"), L(2)};
    t_atom out[10];
    short count = 0;
    EXPECT_EQ(argpad(2, given, &count, out), out);
    EXPECT_EQ(count, 10);
    EXPECT_EQ(out[0].a_type, A_LONG);
    EXPECT_EQ(out[1].a_w.w_sym, gensym("a"));
    EXPECT_EQ(out[2].a_w.w_long, 2);
    for (int i = 3; i < 10; ++i) {
        EXPECT_EQ(out[i].a_type, A_LONG);
        EXPECT_EQ(out[i].a_w.w_long, 0);
    }
    t_atom again[10];
    argpad(0, nullptr, &count, again);
    EXPECT_EQ(again[0].a_w.w_long, out[0].a_w.w_long + 1);  // a new instance number every call
}

// Slot 0 goes to the instance number, so value i sits in slot i and the given 10, 11 and 12 are
// dropped. The output array has exactly ten atoms.
TEST(Argpad, AtMostNineGivenAtomsAreKept) {
    t_atom given[12];
    for (int i = 0; i < 12; ++i) given[i] = L(i + 1);
    t_atom out[10];
    short count = 0;
    argpad(12, given, &count, out);
    EXPECT_EQ(count, 10);
    for (int i = 1; i < 10; ++i) EXPECT_EQ(out[i].a_w.w_long, i);
}

TEST(Crosshatch, TenPlaceholderSymbols) {
    t_atom out[10];
    crosshatch(out);
    const char *names[] = {"#0", "#1", "#2", "#3", "#4", "#5", "#6", "#7", "#8", "#9"};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(out[i].a_type, A_SYM);
        EXPECT_EQ(out[i].a_w.w_sym, gensym(names[i]));
    }
}

}  // namespace
