// Binbufs: the packed layout, the conversions of insert, set and append, the iterator and the
// building of messages from type letters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rux.h"
#include "kernel/text/binbuf.h"
#include "kernel/kernel_test_util.h"

namespace {

t_atom L(t_atom_long v) { t_atom a; atom_setlong(&a, v); return a; }
t_atom F(double v) { t_atom a; atom_setfloat(&a, v); return a; }
t_atom S(const char *v) { t_atom a; atom_setsym(&a, gensym(v)); return a; }

// The binbuf's atoms through the iterator, as "type:text" words.
std::string contents(t_binbuf *b) {
    // The iterator keeps its place in these two cursors: t counts atoms and v counts bytes in the
    // value area. Both must start at 0 together and be left alone between calls.
    long t = 0, v = 0;
    t_atom a;
    std::string out;
    while (binbuf_getatom(b, &t, &v, &a) == 0) {
        if (!out.empty()) out += ' ';
        // The number is the raw type code, so "1:-5" is a long, 2 a float, 3 a symbol, 10 a
        // semicolon, 11 a comma, 12 a dollar and 13 a dollar symbol.
        out += std::to_string(a.a_type) + ":" + atom_string(&a);
    }
    return out;
}

class Binbuf : public ::testing::Test {
protected:
    void SetUp() override { b = binbuf_new(); }
    void TearDown() override { freeobject(b); }
    t_binbuf *b = nullptr;
    ruxtest::ConsoleCapture console;
};

TEST_F(Binbuf, NewIsEmptyWithTheSmallestLayout) {
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(object_classname(b), gensym("binbuf"));
    EXPECT_EQ(b->b_typesize, 4);
    EXPECT_EQ(b->b_count, 0);
    // An empty binbuf still uses four bytes, because b_used includes the type area.
    EXPECT_EQ(b->b_used, 4);
    EXPECT_EQ((*b->b_data)[0], 0);
    EXPECT_EQ(contents(b), "");
}

TEST_F(Binbuf, PackedLayoutHoldsTypesThenValues) {
    t_atom atoms[] = {L(-5), F(2.5), S("sym")};
    ASSERT_EQ(binbuf_insert(b, nullptr, 3, atoms), 0);
    // four atoms (with the semicolon): type area of at least 5 bytes, in steps of 4
    EXPECT_EQ(b->b_count, 4);
    EXPECT_GE(b->b_typesize, 8);
    EXPECT_EQ(b->b_typesize % 4, 0);
    const char *data = *b->b_data;
    EXPECT_EQ(data[0], A_LONG);
    EXPECT_EQ(data[1], A_FLOAT);
    EXPECT_EQ(data[2], A_SYM);
    EXPECT_EQ(data[3], A_SEMI);
    EXPECT_EQ(data[4], 0);
    const char *values = data + b->b_typesize;
    int32_t l;
    double d;
    t_symbol *s;
    // Values are packed without padding, which puts the double at offset 4 and the pointer at
    // offset 12. Copying the bytes avoids reading through misaligned pointers.
    std::memcpy(&l, values, 4);
    std::memcpy(&d, values + 4, 8);
    std::memcpy(&s, values + 12, sizeof(s));
    EXPECT_EQ(l, -5);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(s, gensym("sym"));
    // The long takes 4 bytes and the float 8, then comes one pointer. The semicolon has a type
    // byte but no value bytes.
    EXPECT_EQ(b->b_used, b->b_typesize + 12 + static_cast<int32_t>(sizeof(void *)));
    EXPECT_EQ(contents(b), "1:-5 2:2.50 3:sym 10:;");
}

TEST_F(Binbuf, GrowingTheTypeAreaMovesTheValues) {
    for (int i = 0; i < 200; ++i) {
        // Appending adds no closing semicolon, unlike inserting, so 200 rounds of two atoms give
        // exactly 400.
        t_atom a[] = {L(i), S("x")};
        ASSERT_EQ(binbuf_append(b, nullptr, 2, a), 0);
    }
    EXPECT_EQ(b->b_count, 400);
    // 400 type bytes and the closing zero need 401 bytes, far more than the initial 4. The values
    // behind them have to move as the area grows, and the loop below reads each one back to prove
    // that they survive.
    EXPECT_GE(b->b_typesize, 401);
    long t = 0, v = 0;
    t_atom a;
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(binbuf_getatom(b, &t, &v, &a), 0);
        ASSERT_EQ(a.a_w.w_long, i);
        ASSERT_EQ(binbuf_getatom(b, &t, &v, &a), 0);
        ASSERT_EQ(a.a_w.w_sym, gensym("x"));
    }
    EXPECT_EQ(binbuf_getatom(b, &t, &v, &a), 1);
    EXPECT_EQ(t, 400);  // the end leaves the cursors
}

TEST_F(Binbuf, InsertReadsPoundPlaceholders) {
    t_atom atoms[] = {S("#1"), S("#1x"), S("#12"), S("#x"), S("#"), S("plain")};
    ASSERT_EQ(binbuf_insert(b, nullptr, 6, atoms), 0);
    // Just one digit counts after the pound sign: "#1" becomes dollar 1 and "#1x" a dollar symbol,
    // while "#12" stays an ordinary symbol.
    EXPECT_EQ(contents(b), "12:$1 13:$1x 3:#12 3:#x 3:# 3:plain 10:;");
    EXPECT_EQ(atoms[0].a_type, A_DOLLAR);  // converted in the caller's list
}

TEST_F(Binbuf, InsertLimitsAMessageTo4096Atoms) {
    std::vector<t_atom> atoms(5000, L(1));
    ASSERT_EQ(binbuf_insert(b, nullptr, 5000, atoms.data()), 0);
    EXPECT_TRUE(console.contains("message too long"));
    // The first 4096 atoms are kept and the semicolon makes 4097. The call still returns 0, so the
    // console message is the sign that atoms were dropped.
    EXPECT_EQ(b->b_count, 4097);
    // Inserting no atoms adds nothing, not even a semicolon.
    EXPECT_EQ(binbuf_insert(b, nullptr, 0, atoms.data()), 0);
    EXPECT_EQ(b->b_count, 4097);
}

TEST_F(Binbuf, SetAndAppendReadSeparatorsDollarsAndBackslashes) {
    t_atom atoms[] = {S(";abc"), S(","), S("$1"), S("$1x"), S("$12"), S("$0"), S("a\\b"), S("$2\\;")};
    ASSERT_EQ(binbuf_set(b, nullptr, 8, atoms), 0);
    // A leading semicolon turns the whole symbol into a separator, so the "abc" is lost. "$0"
    // stays a symbol here, although readatom makes a dollar atom of it.
    EXPECT_EQ(contents(b), "10:; 11:, 12:$1 13:$1x 3:$12 3:$0 3:ab 13:$2;");

    t_atom more[] = {L(7)};
    ASSERT_EQ(binbuf_append(b, nullptr, 1, more), 0);
    EXPECT_EQ(b->b_count, 9);
    t_atom fresh[] = {S("only")};
    ASSERT_EQ(binbuf_set(b, nullptr, 1, fresh), 0);
    EXPECT_EQ(contents(b), "3:only");
    ASSERT_EQ(binbuf_set(b, nullptr, 0, nullptr), 0);
    EXPECT_EQ(contents(b), "");
    EXPECT_EQ(b->b_used, 4);
}

TEST_F(Binbuf, SetAndAppendAreMessagesOfTheBinbuf) {
    t_atom atoms[] = {L(1), L(2)};
    // These calls go through message dispatch by name instead of calling the C functions, so they
    // depend on the class having registered both methods.
    typedmess(reinterpret_cast<t_object *>(b), gensym("set"), 2, atoms);
    t_atom more[] = {S("x")};
    typedmess(reinterpret_cast<t_object *>(b), gensym("append"), 1, more);
    EXPECT_EQ(contents(b), "1:1 1:2 3:x");
}

TEST_F(Binbuf, VinsertBuildsOneMessageFromTypeLetters) {
    int marker = 0;
    ASSERT_EQ(binbuf_vinsert(b, "lfs", 1, 2.5, gensym("sym")), 0);
    EXPECT_EQ(contents(b), "1:1 2:2.50 3:sym 10:;");
    // The unknown letter "?" makes no atom and takes no argument, so the pointer still pairs with
    // "o". Two atoms and a semicolon join the four already there, which gives 7.
    ASSERT_EQ(binbuf_vinsert(b, "l?o", static_cast<long>(-3), static_cast<void *>(&marker)), 0);
    EXPECT_EQ(b->b_count, 7);
    // The cursors are placed by hand behind the first message: four atoms, whose values take 4
    // bytes for the long, 8 for the float and one pointer for the symbol.
    long t = 4, v = 4 + 8 + static_cast<long>(sizeof(void *));
    t_atom a;
    ASSERT_EQ(binbuf_getatom(b, &t, &v, &a), 0);
    EXPECT_EQ(a.a_w.w_long, -3);
    ASSERT_EQ(binbuf_getatom(b, &t, &v, &a), 0);
    EXPECT_EQ(a.a_type, A_OBJ);
    EXPECT_EQ(a.a_w.w_obj, reinterpret_cast<t_object *>(&marker));
    // Thirty letters at most make atoms.
    t_binbuf *c = binbuf_new();
    std::string fmt(40, 'l');
    binbuf_insertvarargs(c, fmt.c_str(), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                         23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40);
    EXPECT_EQ(c->b_count, 31);
    freeobject(c);
}

TEST_F(Binbuf, BadBinbufsAreRefused) {
    int not_a_binbuf[8] = {};
    t_atom a = L(1);
    auto *fake = reinterpret_cast<t_binbuf *>(not_a_binbuf);
    EXPECT_EQ(binbuf_insert(fake, nullptr, 1, &a), -1);
    EXPECT_EQ(binbuf_append(nullptr, nullptr, 1, &a), -1);
    long t = 0, v = 0;
    // A refused binbuf gives the same 1 as the end of the atoms, so a reading loop simply stops.
    EXPECT_EQ(binbuf_getatom(fake, &t, &v, &a), 1);
}

}  // namespace
