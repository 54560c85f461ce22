// Editing binbufs in place (deletion, tables of integers, box lines) and the evaluations that
// loaders use.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rux.h"
#include "kernel/text/binbuf.h"
#include "kernel/text/binbuf_test_util.h"
#include "kernel/kernel_test_util.h"

namespace {

using namespace binbuftest;

// The binbuf's atoms as "type:text" words, floats as atom text.
std::string texts(t_binbuf *b) {
    // Two positions are needed because types and values are stored apart: t moves by one for each
    // atom, v by the bytes its value takes. binbuf_getatom advances both and answers nonzero at
    // the end.
    long t = 0, v = 0;
    t_atom a;
    std::string out;
    while (binbuf_getatom(b, &t, &v, &a) == 0) {
        if (!out.empty()) out += ' ';
        // The type number keeps apart atoms that read alike: a real semicolon is "10:;" but a
        // symbol of that name is "3:;".
        out += std::to_string(a.a_type) + ":" + atom_string(&a);
    }
    return out;
}

// The iterator's positions before atom `index`.
void cursor_at(t_binbuf *b, long index, long &t, long &v) {
    // The positions come back through references because ASSERT macros only work in functions that
    // return void. A failed one leaves this function, not the test that called it.
    t = 0;
    v = 0;
    t_atom a;
    for (long i = 0; i < index; ++i) ASSERT_EQ(binbuf_getatom(b, &t, &v, &a), 0);
}

// Gives each test an empty binbuf of its own and catches the console output. The evaluation tests
// below build on it.
class BinbufEdit : public ::testing::Test {
protected:
    void SetUp() override { b = binbuf_new(); }
    void TearDown() override { freeobject(b); }
    t_binbuf *b = nullptr;
    ruxtest::ConsoleCapture console;
};

TEST_F(BinbufEdit, DeleteTheFirstOfThreeLongs) {
    fill(b, {L(1), L(2), L(3)});
    int32_t typesize = b->b_typesize;
    // The arguments are the range of types, then the range of values: atom 0 up to atom 1, value
    // bytes 0 up to 4.
    ASSERT_EQ(binbuf_delete(b, 0, 1, 0, 4), 0);
    EXPECT_EQ(texts(b), "1:2 1:3");
    // One type byte is gone, yet the type area keeps its size, since it shrinks only by even
    // amounts. The two longs left take 8 bytes after it.
    EXPECT_EQ(b->b_typesize, typesize);
    EXPECT_EQ(b->b_used, typesize + 8);
}

TEST_F(BinbufEdit, DeleteRangesOfMixedAtoms) {
    const std::vector<t_atom> atoms = {S("a"), F(1.5), SEMI(), L(7), DS("1x"), COMMA(), S("b"), F(-2), L(9)};
    struct Case {
        // The range is in atoms and leaves out its end: {1, 3} removes atoms 1 and 2, and {4, 4}
        // removes nothing.
        long from, to;
        const char *left;
    } cases[] = {
        {0, 9, ""},
        {1, 3, "3:a 1:7 13:$1x 11:, 3:b 2:-2.00 1:9"},
        {2, 6, "3:a 2:1.50 3:b 2:-2.00 1:9"},
        {8, 9, "3:a 2:1.50 10:; 1:7 13:$1x 11:, 3:b 2:-2.00"},
        {4, 4, "3:a 2:1.50 10:; 1:7 13:$1x 11:, 3:b 2:-2.00 1:9"},
    };
    for (const Case &c : cases) {
        fill(b, atoms);
        int32_t typesize = b->b_typesize;
        long ft, fv, tt, tv;
        // The cases count atoms, but the values vary in size, so walking the iterator is what
        // finds the matching value positions.
        cursor_at(b, c.from, ft, fv);
        cursor_at(b, c.to, tt, tv);
        ASSERT_EQ(binbuf_delete(b, ft, tt, fv, tv), 0) << c.from << ".." << c.to;
        EXPECT_EQ(texts(b), c.left) << c.from << ".." << c.to;
        // The number of atoms deleted is rounded down to even: 9 deleted take 8 off the type area,
        // 2 take 2, and 1 takes none.
        EXPECT_EQ(b->b_typesize, typesize - ((c.to - c.from) & ~1L));
        // The type area keeps room for at least one byte more than there are atoms, even when
        // everything was deleted.
        EXPECT_GE(b->b_typesize, b->b_count + 1);
        EXPECT_GE(b->b_used, 4);
        // The binbuf still takes atoms after a deletion.
        t_atom more[] = {S("more")};
        ASSERT_EQ(binbuf_append(b, nullptr, 1, more), 0);
        // The separating space is expected only when something was left in front of the new atom.
        EXPECT_EQ(texts(b), std::string(c.left) + (*c.left ? " " : "") + "3:more");
    }
}

// Type and value positions are passed separately, so they can disagree. The three atoms here have
// 4 value bytes each, starting at 0, 4 and 8, and a range that does not fit them is refused whole.
TEST_F(BinbufEdit, DeleteRefusesRangesThatDoNotMatch) {
    fill(b, {L(1), F(2), L(3)});
    EXPECT_EQ(binbuf_delete(b, 0, 1, 0, 8), -1);   // a long has 4 value bytes
    EXPECT_EQ(binbuf_delete(b, 1, 2, 0, 8), -1);   // the values of atom 1 start at 4
    EXPECT_EQ(binbuf_delete(b, 2, 1, 12, 4), -1);  // backwards
    EXPECT_EQ(binbuf_delete(b, 0, 4, 0, 16), -1);  // past the end
    EXPECT_EQ(texts(b), "1:1 2:2.00 1:3");
}

TEST_F(BinbufEdit, TablesOfIntegers) {
    t_handle h = sysmem_newhandle(3 * sizeof(int32_t));
    int32_t values[] = {5, -6, 70000};
    std::memcpy(*h, values, sizeof(values));
    t_atom head[] = {S("table")};
    binbuf_append(b, nullptr, 1, head);
    // The 3 is a count of integers, not of bytes.
    ASSERT_EQ(binbuf_inshandle(b, h, 3), 0);
    // The integers were copied into the binbuf, as the check after this shows, so the caller can
    // free its handle at once.
    sysmem_freehandle(h);
    EXPECT_EQ(texts(b), "3:table 1:5 1:-6 1:70000");
    EXPECT_EQ(binbuf_ispatchertext(b), 1);

    t_handle out = nullptr;
    long count = 0;
    ASSERT_EQ(binbuf_gethandle(b, &out, &count, gensym("table")), 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::memcmp(*out, values, sizeof(values)), 0);
    sysmem_freehandle(out);
    // Asking for a table under another name is answered with 1 and no console message.
    EXPECT_EQ(binbuf_gethandle(b, &out, &count, gensym("other")), 1);
    EXPECT_TRUE(console.lines().empty());

    t_atom extra[] = {S("x"), L(1)};
    binbuf_append(b, nullptr, 2, extra);
    ASSERT_EQ(binbuf_gethandle(b, &out, &count, gensym("table")), 0);
    // Collecting stops at the symbol x, so the 1 after it is not counted as a fourth entry. The
    // call still succeeds and only reports the rest.
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(console.contains("extra baggage after table"));
    sysmem_freehandle(out);
}

TEST_F(BinbufEdit, InshandleAppendsInBatches) {
    std::vector<int32_t> values(300);
    for (int i = 0; i < 300; ++i) values[i] = i * 3;
    t_handle h = sysmem_newhandle(static_cast<t_ptr_size>(values.size() * sizeof(int32_t)));
    std::memcpy(*h, values.data(), values.size() * sizeof(int32_t));
    ASSERT_EQ(binbuf_inshandle(b, h, 300), 0);
    sysmem_freehandle(h);
    long t = 0, v = 0;
    for (int i = 0; i < 300; ++i) {
        // Starts at -1 so that a call that leaves n alone cannot pass for the first value, which
        // is 0.
        t_atom_long n = -1;
        ASSERT_EQ(binbuf_getlong(b, &t, &v, &n), 0);
        ASSERT_EQ(n, i * 3);
    }
    t_atom_long n;
    // Exactly 300 were stored: one more read finds the end.
    EXPECT_EQ(binbuf_getlong(b, &t, &v, &n), 1);
}

TEST_F(BinbufEdit, SaveboxWritesABoxLine) {
    t_binbuf *src = binbuf_new();
    fill(src, {S("metro"), L(100), F(0.5), S("a;b"), SEMI(), COMMA(), D(2), DS("1x"), S("$1")});
    binbuf_savebox(src, b, gensym("newex"), 10, 20, 50, 196617, 1, 1);
    // Separators and dollar atoms from the source turn into symbols or escaped text, so the only
    // real semicolon (type 10) is the one closing the line. The last two arguments, when set, add
    // the words "hidden" and "user".
    EXPECT_EQ(texts(b),
              "3:#P 3:hidden 3:user 3:newex 1:10 1:20 1:50 1:196617 3:metro 1:100 2:0.50 3:a\\;b 3:; 3:, 3:$2 "
              "13:$\\$1x 3:\\$1 10:;");
    binbuf_savebox(src, b, gensym("message"), 1, 2, 3, 0, 0, 0);
    // The second line is added after the first. The first has 4 symbols, 4 numbers, 9 source atoms
    // and the semicolon, 18 in all; the second lacks "hidden" and "user", which makes 16.
    EXPECT_EQ(b->b_count, 18 + 16);
    freeobject(src);
}

TEST_F(BinbufEdit, SaveboxLeavesObjectsOutWithABugReport) {
    t_binbuf *src = binbuf_new();
    t_atom o;
    // Any live object would do for the atom; src is simply at hand.
    atom_setobj(&o, src);
    fill(src, {S("x"), o, L(1)});
    binbuf_savebox(src, b, gensym("newex"), 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(texts(b), "3:#P 3:newex 1:0 1:0 1:0 1:0 3:x 1:1 10:;");
    EXPECT_TRUE(console.contains("binbuf_dump"));
    freeobject(src);
}

TEST_F(BinbufEdit, PatcherTextIsRecognisedByItsFirstSymbol) {
    const char *starts[] = {"rux", "#N", "new", "table"};
    for (const char *s : starts) {
        fill(b, {S(s), L(1)});
        EXPECT_EQ(binbuf_ispatchertext(b), 1) << s;
    }
    // "#P" starts a box line, but as a first symbol it does not count, and neither does a number
    // or an empty binbuf.
    fill(b, {S("#P"), L(1)});
    EXPECT_EQ(binbuf_ispatchertext(b), 0);
    fill(b, {L(1)});
    EXPECT_EQ(binbuf_ispatchertext(b), 0);
    fill(b, {});
    EXPECT_EQ(binbuf_ispatchertext(b), 0);
}

// ---- evaluation ----

std::vector<std::string> g_heard;

struct t_probe {
    t_object ob;
};

// Answers the argument count plus one, so the result of an evaluation shows which message it came
// from, and a message without arguments still gives something other than null.
void *probe_anything(t_probe *, t_symbol *s, long ac, t_atom *av) {
    std::string line = s->name;
    for (long i = 0; i < ac; ++i) line += std::string(" ") + atom_string(av + i);
    g_heard.push_back(line);
    return reinterpret_cast<void *>(static_cast<intptr_t>(ac + 1));
}

void *probe_lockout(t_probe *) {
    // lockout_set hands back the value it replaces, so the flag is read by setting it and then
    // putting it back.
    char now = lockout_set(0);
    lockout_set(now);
    g_heard.push_back(std::string("lockout ") + std::to_string(now));
    return nullptr;
}

// Adds a probe that messages reach by name: its symbol points at it, so an evaluation without a
// receiver finds it through the first atom.
class BinbufEval : public BinbufEdit {
protected:
    void SetUp() override {
        BinbufEdit::SetUp();
        static t_class *c = [] {
            t_class *k = class_new("binbuf_probe", nullptr, nullptr, sizeof(t_probe), nullptr, 0);
            class_addmethod(k, reinterpret_cast<t_method>(probe_anything), "anything", A_GIMME, 0);
            class_addmethod(k, reinterpret_cast<t_method>(probe_lockout), "lockout", 0);
            return k;
        }();
        probe = static_cast<t_probe *>(object_alloc(c));
        gensym("binbuf_probe_target")->thing = probe;
        g_heard.clear();
    }
    void TearDown() override {
        // The symbol outlives the test, so it must let go of the probe before the probe is freed.
        gensym("binbuf_probe_target")->thing = nullptr;
        object_free(probe);
        BinbufEdit::TearDown();
    }
    t_probe *probe = nullptr;
};

TEST_F(BinbufEval, EvalfileUsesTheArgumentsAsTheyAreAndSkipsTables) {
    fill(b, {S("binbuf_probe_target"), S("set"), D(1), D(2), SEMI()});
    t_atom args[] = {L(1001), S("#1"), F(2.5)};
    void *result = binbuf_evalfile(b, 3, args);
    ASSERT_EQ(g_heard.size(), 1u);
    // Here $1 takes args[1] and $2 takes args[2]; the 1001 in args[0] is passed over. A symbol
    // such as #1 is put in as it stands, without being expanded again.
    EXPECT_EQ(g_heard[0], "set #1 2.50");
    EXPECT_EQ(result, reinterpret_cast<void *>(3));

    fill(b, {S("table"), L(1), L(2)});
    EXPECT_EQ(binbuf_evalfile(b, 3, args), nullptr);
    // Still one message: a table is left alone and nothing is sent.
    EXPECT_EQ(g_heard.size(), 1u);
}

TEST_F(BinbufEval, MakeSetsTheLockoutFlagMeanwhile) {
    // Puts the flag at 0 so that the 1 the probe sees can only come from binbuf_make. The old
    // value is kept to be restored below.
    char before = lockout_set(0);
    fill(b, {S("binbuf_probe_target"), S("lockout"), SEMI()});
    binbuf_make(b, 0, nullptr, nullptr);
    EXPECT_EQ(lockout_set(before), 0);
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0], "lockout 1");
}

TEST_F(BinbufEval, EvalargsPadsTheArgumentsForSmallAndLargeBinbufs) {
    t_atom args[] = {S("x"), L(4)};
    fill(b, {S("go"), D(1), D(2), D(3)});
    binbuf_evalargs(b, 2, args, reinterpret_cast<t_object *>(probe));
    ASSERT_EQ(g_heard.size(), 1u);
    // Unlike binbuf_evalfile, this takes $1 from args[0]. There is no third argument, so $3
    // becomes 0.
    EXPECT_EQ(g_heard[0], "go x 4 0");

    std::vector<t_atom> many(400, L(1));
    many[0] = S("big");
    many[399] = D(1);
    fill(b, many);
    binbuf_evalargs(b, 2, args, reinterpret_cast<t_object *>(probe));
    ASSERT_EQ(g_heard.size(), 2u);
    // The last four characters cover atom 398, a plain 1, and atom 399, where $1 became x.
    EXPECT_EQ(g_heard[1].substr(g_heard[1].size() - 4), " 1 x");
}

TEST_F(BinbufEval, TextEvaluatesAsMessages) {
    std::string text = "binbuf_probe_target hello 1 2, again;\r\nbinbuf_probe_target 5;\r\n";
    char *p = text.data();
    ASSERT_EQ(binbuf_text(b, &p, static_cast<long>(text.size())), 0);
    binbuf_eval(b, 0, nullptr, nullptr);
    // After a comma the message goes to the same receiver, so "again" needs no name; after a
    // semicolon a new one is named. A number on its own arrives as "int".
    EXPECT_EQ(g_heard, (std::vector<std::string>{"hello 1 2", "again", "int 5"}));
}

}  // namespace
