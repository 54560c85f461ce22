// Atom buffers: text in and out, symbol conversion, resizing, walking, evaluation and the forms
// that survive text storage.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rux.h"
#include "kernel/text/atombuf_internal.h"
#include "kernel/kernel_test_util.h"
#include "kernel/attributes/attr_test_util.h"

using namespace attrtest;

namespace {

// Exercises atom buffers, which hold a counted array of atoms, from creation to freeing. Text is
// read into a buffer and printed back, symbols are converted to separators and dollar atoms, and
// contents are replaced, extended, walked, evaluated or saved. Calls that may change the size take
// the address of the buffer pointer, so a caller must go on with the updated pointer. Two small
// helpers do the round trip through text, and a sink object records what an evaluation sends.
t_atombuf *from_text(const char *text) {
    t_atombuf *b = atombuf_new(0, nullptr);
    char *t = const_cast<char *>(text);
    atombuf_text(&b, &t, static_cast<long>(std::strlen(text)));
    return b;
}

std::string totext(t_atombuf *b) {
    t_handle h = sysmem_newhandle(0);
    long size = -1;
    EXPECT_EQ(atombuf_totext(b, h, &size), 0);
    // The size has no terminator in it and equals the size of the handle, so the string is built
    // from an explicit length.
    EXPECT_EQ(static_cast<long>(sysmem_handlesize(h)), size);
    std::string s(*h, static_cast<size_t>(size));
    sysmem_freehandle(h);
    return s;
}

TEST(Atombuf, TextWithSeparators) {
    t_atom av[5] = {asym("set"), along(1), afloat(2.5), {}, asym("foo")};
    av[3].a_type = A_SEMI;
    t_atombuf *b = atombuf_new(5, av);
    EXPECT_EQ(atombuf_count(b), 5);
    std::string text = totext(b);
    // A semicolon ends the line with a carriage return and a newline, and no space is put before
    // the next atom.
    EXPECT_EQ(text, "set 1 2.5;\r\nfoo");
    EXPECT_EQ(text.size(), 15u);
    atombuf_free(b);
}

TEST(Atombuf, TextFormsByType) {
    struct Case {
        t_atom atom;
        // Floats close to a short decimal are printed as that decimal, so 2.34989 gives "2.35",
        // but 1.99999 and 2.4999 keep their digits; a change to the rounding has to preserve these
        // exact cases. Symbols that look like numbers are quoted so that they read back as
        // symbols. "1.2.3" is no number and stays bare.
        const char *text;
    } cases[] = {
        {along(-3), "-3"},
        {afloat(2.0f), "2."},
        {afloat(0.1f), "0.1"},
        {afloat(2.49999f), "2.5"},
        {afloat(2.34989f), "2.35"},
        {afloat(2.99999f), "3."},
        {afloat(-2.99999f), "-3."},
        {afloat(2.50001f), "2.5"},
        {afloat(2.55001f), "2.55"},
        {afloat(2.00001f), "2."},
        {afloat(1.99999f), "1.99999"},
        {afloat(2.4999f), "2.4999"},
        {asym("12"), "\"12\""},
        {asym("a b"), "\"a b\""},
        {asym("a;b"), "a\\;b"},
        {asym("$1"), "\\$1"},
        {asym("-1.5"), "\"-1.5\""},
        {asym("1.2.3"), "1.2.3"},
    };
    for (const Case &c : cases) {
        t_atombuf *b = atombuf_new(1, &c.atom);
        EXPECT_EQ(totext(b), c.text);
        atombuf_free(b);
    }
    t_atom other[4];
    other[0].a_type = A_DOLLAR;
    other[0].a_w.w_long = 2;
    other[1].a_type = A_DOLLSYM;
    other[1].a_w.w_sym = gensym("1x");
    other[2].a_type = A_COMMA;
    other[2].a_w.w_long = 0;
    other[3].a_type = 99;
    other[3].a_w.w_long = 0;
    t_atombuf *b = atombuf_new(4, other);
    EXPECT_EQ(totext(b), "$2 $1x, ???");
    atombuf_free(b);
    t_thing *x = thing();
    t_atom o;
    atom_setobj(&o, x);
    b = atombuf_new(1, &o);
    EXPECT_EQ(totext(b), "(attrtest_thing)");
    atombuf_free(b);
    freeobject(x);
}

TEST(Atombuf, TotextKeepsTheLockAndRefusesNoHandle) {
    t_atombuf *b = from_text("a b c");
    t_handle h = sysmem_newhandle(0);
    // The text needs a larger handle than the empty one made here, so the call has to grow it
    // although it arrives locked.
    sysmem_lockhandle(h, 1);
    long size = 0;
    EXPECT_EQ(atombuf_totext(b, h, &size), 0);
    EXPECT_EQ(size, 5);
    // sysmem_lockhandle returns the previous state, so this line checks the lock and releases it
    // before the handle is freed.
    EXPECT_NE(sysmem_lockhandle(h, 0), 0) << "locked again at the end";
    sysmem_freehandle(h);
    // A null handle gives the error result 1 and sets the size back from 5 to 0.
    EXPECT_EQ(atombuf_totext(b, nullptr, &size), 1);
    EXPECT_EQ(size, 0);
    atombuf_free(b);
}

TEST(Atombuf, TextReadsAtomsAndReplacesTheBuffer) {
    t_atombuf *b = from_text("foo 1 2.5; bar");
    ASSERT_EQ(atombuf_count(b), 5);
    EXPECT_EQ(b->a_argv[3].a_type, A_SEMI);
    char *empty = const_cast<char *>("");
    // Empty text is not ignored: it replaces the five atoms with none.
    atombuf_text(&b, &empty, 0);
    EXPECT_EQ(atombuf_count(b), 0);
    atombuf_free(b);
}

TEST(Atombuf, TextBeyondTheLimitIsReported) {
    std::string text;
    for (int i = 0; i < 4097; ++i) text += "1 ";
    ruxtest::ConsoleCapture console;
    t_atombuf *b = from_text(text.c_str());
    EXPECT_EQ(atombuf_count(b), 4096);
    EXPECT_FALSE(console.lines().empty());
    atombuf_free(b);
    // Each "1 " is two characters, so this leaves exactly 4,096 atoms, one fewer than the text
    // that overflowed.
    text.resize(4096 * 2);
    console.clear();
    b = from_text(text.c_str());
    EXPECT_EQ(atombuf_count(b), 4096);
    EXPECT_TRUE(console.lines().empty()) << "exactly 4,096 atoms fit";
    atombuf_free(b);
}

// The reader boxes read their own text with keeps every atom, posts nothing, and makes the
// same atoms as the tokenizer whatever the text holds: words cut at the token's length, quoted
// parts with spaces (fewer atoms than words), separators and escapes.
TEST(Atombuf, TheBoxesReaderKeepsEveryAtom) {
    std::string many;
    for (int i = 0; i < 5000; ++i) many += "w" + std::to_string(i) + " ";
    std::string quoted = "a \"";
    for (int i = 0; i < 1000; ++i) quoted += " b";
    quoted += "\" c";
    // Tokens hold 32,767 characters, so 70,000 x's become two full atoms and a third of 4,466.
    const std::string cut(70000, 'x');
    struct Case {
        const char *what;
        std::string text;
        long count;
        std::string last;  // the last atom's text
    } cases[] = {
        {"5,000 words", many, 5000, "w4999"},
        {"a quoted part of 1,000 words", quoted, 3, "c"},
        {"a word cut twice", cut, 3, std::string(70000 - 2 * 32767, 'x')},
        {"separators and escapes", "a;b,c \\; d\\ e", 7, "d e"},
        {"nothing", "", 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ruxtest::ConsoleCapture console;
        t_atombuf *b = atombuf_new(0, nullptr);
        ASSERT_EQ(rux::atombuf_readtext(&b, c.text.c_str(), static_cast<long>(c.text.size())), RUX_ERR_NONE);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->a_argc, c.count);
        if (b->a_argc > 0) EXPECT_EQ(atom_string(b->a_argv + b->a_argc - 1), c.last);
        EXPECT_TRUE(console.lines().empty());
        // The same atoms as the tokenizer makes, the block no larger than a few more than those.
        EXPECT_TRUE(rux::atombuf_textgives(c.text.c_str(), static_cast<long>(c.text.size()), b->a_argv, b->a_argc,
                                           [](const t_atom &x, const t_atom &y) {
                                               return x.a_type == y.a_type && x.a_w.w_obj == y.a_w.w_obj;
                                           }));
        // The quoted case has about a thousand words but three atoms. A block sized by words and
        // left that way would exceed the 259 atoms allowed here.
        EXPECT_LE(sysmem_ptrsize(b), sizeof(t_atombuf) + (static_cast<size_t>(c.count) + 256) * sizeof(t_atom));
        atombuf_free(b);
    }
}

// A text whose read is stopped leaves the buffer as it was.
TEST(Atombuf, TheBoxesReaderStopsWhenAsked) {
    std::string many;
    for (int i = 0; i < 200000; ++i) many += "w ";
    t_atom kept = asym("kept");
    t_atombuf *b = atombuf_new(1, &kept);
    // Static, so the lambda can count without a capture. The separate reset lets the test run more
    // than once in one process.
    static int asked = 0;
    asked = 0;
    // The callback asks to stop on its second call, so the text must be long enough for the reader
    // to ask twice. The count of 2 below also shows that it isn't asked again after that.
    EXPECT_NE(rux::atombuf_readtext(&b, many.c_str(), static_cast<long>(many.size()), [] { return ++asked == 2; }),
              RUX_ERR_NONE);
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(b->a_argc, 1);
    EXPECT_EQ(b->a_argv[0].a_w.w_sym, gensym("kept"));
    atombuf_free(b);
}

TEST(Atombuf, SetConvertsSymbols) {
    t_atom av[5] = {asym(";"), asym("$1"), asym("$1x"), asym("a\\b"), asym(",x")};
    t_atombuf *b = atombuf_new(5, av);
    // With 0, 0 the whole buffer is converted. A symbol that starts with a separator becomes that
    // separator, so ",x" turns into a plain comma, and the backslash in "a\b" is dropped.
    atombuf_set(b, 0, 0);
    EXPECT_EQ(b->a_argv[0].a_type, A_SEMI);
    EXPECT_EQ(b->a_argv[1].a_type, A_DOLLAR);
    EXPECT_EQ(b->a_argv[1].a_w.w_long, 1);
    EXPECT_EQ(b->a_argv[2].a_type, A_DOLLSYM);
    EXPECT_EQ(b->a_argv[2].a_w.w_sym, gensym("1x"));
    EXPECT_EQ(b->a_argv[3].a_w.w_sym, gensym("ab"));
    EXPECT_EQ(b->a_argv[4].a_type, A_COMMA);
    atombuf_free(b);

    t_atom two[2] = {asym("$1"), asym("$2")};
    b = atombuf_new(2, two);
    // With 1, 1 only the second atom is converted.
    atombuf_set(b, 1, 1);
    EXPECT_EQ(b->a_argv[0].a_type, A_SYM) << "outside the range";
    EXPECT_EQ(b->a_argv[1].a_type, A_DOLLAR);
    atombuf_free(b);
}

TEST(Atombuf, ReplacePrependAppend) {
    t_atombuf *b = from_text("a b");
    t_atom in[2] = {asym("$1"), asym("x")};
    // Incoming atoms are converted on the way in, so "$1" arrives as A_DOLLAR, and the former
    // first atom moves to index 2.
    atombuf_prepend(&b, nullptr, 2, in);
    ASSERT_EQ(atombuf_count(b), 4);
    EXPECT_EQ(b->a_argv[0].a_type, A_DOLLAR);
    EXPECT_EQ(b->a_argv[2].a_w.w_sym, gensym("a"));
    t_atom semi = asym(";");
    atombuf_append(&b, nullptr, 1, &semi);
    ASSERT_EQ(atombuf_count(b), 5);
    EXPECT_EQ(b->a_argv[4].a_type, A_SEMI);
    atombuf_replace(&b, nullptr, 1, &in[1]);
    ASSERT_EQ(atombuf_count(b), 1);
    EXPECT_EQ(b->a_argv[0].a_w.w_sym, gensym("x"));
    // A negative count is treated as 0 and empties the buffer, so the null list is not read.
    atombuf_replace(&b, nullptr, -4, nullptr);
    EXPECT_EQ(atombuf_count(b), 0);
    atombuf_free(b);
    t_atombuf *fresh = nullptr;
    // A null buffer is allowed as a start; the call creates one and stores it in fresh.
    atombuf_append(&fresh, nullptr, 2, in);
    EXPECT_EQ(atombuf_count(fresh), 2);
    atombuf_free(fresh);
}

TEST(Atombuf, WalkingAndSubstituting) {
    t_atombuf *b = from_text("p foo");
    t_atom a;
    EXPECT_EQ(atombuf_firstatom(b, &a), 0);
    EXPECT_EQ(a.a_w.w_sym, gensym("p"));
    // atombuf_next advances this index itself and returns nonzero at the end, so the loop body has
    // only to count.
    long i = 0;
    int n = 0;
    while (atombuf_next(b, &i, &a) == 0) ++n;
    EXPECT_EQ(n, 2);
    t_atom seven = along(7);
    atombuf_subst(b, &seven, 1);
    atombuf_subst(b, &seven, 2);  // past the end: nothing
    EXPECT_EQ(b->a_argv[1].a_w.w_long, 7);
    // A negative count gives an empty buffer, not null, and it is freed like any other.
    t_atombuf *empty = atombuf_new(-3, nullptr);
    EXPECT_EQ(atombuf_count(empty), 0);
    EXPECT_EQ(atombuf_firstatom(empty, &a), 1);
    atombuf_free(empty);
    atombuf_free(b);
}

TEST(Atombuf, Misc) {
    struct Case {
        const char *text;
        long bits;
    } cases[] = {{"p foo", 1}, {"foo; bar", 2}, {"foo;", 0}, {"patcher a, b", 3}, {"", 0}};
    // As the cases show, 1 stands for a first word "p" or "patcher" and 2 for a separator with
    // more atoms after it. "foo;" gives 0 because nothing follows, and "patcher a, b" has both,
    // which makes 3.
    for (const Case &c : cases) {
        t_atombuf *b = from_text(c.text);
        EXPECT_EQ(atombuf_misc(b), c.bits) << c.text;
        atombuf_free(b);
    }
}

struct t_sink {
    t_object ob;
};

std::vector<t_atom> g_sunk;
t_symbol *g_sunk_sel = nullptr;

void *sink_anything(t_sink *, t_symbol *s, long ac, t_atom *av) {
    g_sunk_sel = s;
    // The atoms are copied, so the test can look at them after the evaluation has returned.
    g_sunk.assign(av, av + ac);
    return nullptr;
}

t_object *sink() {
    // The class is made and registered once, on the first call, and shared by later sinks.
    static t_class *c = [] {
        t_class *k = class_new("atombuf_sink", nullptr, nullptr, sizeof(t_sink), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(sink_anything), "anything", A_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return static_cast<t_object *>(object_alloc(c));
}

TEST(Atombuf, EvalWithArguments) {
    t_object *r = sink();
    t_atom av[2] = {asym("foo"), asym("$2")};
    t_atombuf *b = atombuf_new(2, av);
    atombuf_set(b, 0, 0);
    // Dollar arguments count from one: $2 takes the second entry, 7. Pound arguments index their
    // array directly instead.
    t_atom args[2] = {along(5), along(7)};
    atombuf_eval(b, 2, args, r);
    EXPECT_EQ(g_sunk_sel, gensym("foo"));
    ASSERT_EQ(g_sunk.size(), 1u);
    EXPECT_EQ(g_sunk[0].a_w.w_long, 7);
    atombuf_free(b);

    // More arguments than the usual area holds are all reachable.
    t_atom d;
    d.a_type = A_DOLLAR;
    // $25 takes the 25th of the 30 values, 25 * 10 = 250.
    d.a_w.w_long = 25;
    t_atom msg[2] = {asym("foo"), d};
    b = atombuf_new(2, msg);
    std::vector<t_atom> many;
    for (int i = 1; i <= 30; ++i) many.push_back(along(i * 10));
    atombuf_eval(b, 30, many.data(), r);
    ASSERT_EQ(g_sunk.size(), 1u);
    EXPECT_EQ(g_sunk[0].a_w.w_long, 250);
    atombuf_free(b);
    freeobject(r);
}

TEST(Atombuf, PoundArguments) {
    t_atombuf *b = from_text("#1 #2x #3 plain");
    // The first entry belongs to "#0", so "#1" becomes "one" and "#2x" becomes the symbol "2x".
    // "#3" lies past the three entries and becomes 0.
    t_atom args[3] = {along(0), asym("one"), along(2)};
    EXPECT_NE(atombuf_replacepoundargs(b, 3, args), 0);
    EXPECT_EQ(b->a_argv[0].a_w.w_sym, gensym("one"));
    EXPECT_EQ(b->a_argv[1].a_w.w_sym, gensym("2x"));
    EXPECT_EQ(b->a_argv[2].a_type, A_LONG);
    EXPECT_EQ(b->a_argv[2].a_w.w_long, 0) << "unresolved placeholders become 0";
    // No placeholder is left after the first pass, so the second returns 0.
    EXPECT_EQ(atombuf_replacepoundargs(b, 3, args), 0);
    atombuf_free(b);
    b = from_text("%1 #1");
    // With one argument "%1" has no value, and the last argument asks to keep it. It is kept as
    // "#1", with the pound sign in place of the percent marker.
    EXPECT_NE(rux::atombuf_replacepoundargs_flags(b, 1, args, '%', 1), 0);
    EXPECT_EQ(b->a_argv[0].a_w.w_sym, gensym("#1")) << "kept placeholders";
    atombuf_free(b);
}

TEST(Atombuf, SaveFormsSurviveText) {
    t_atom av[7] = {along(1), asym("a;b"), asym("plain"), {}, {}, {}, {}};
    av[3].a_type = A_SEMI;
    av[4].a_type = A_DOLLAR;
    av[4].a_w.w_long = 3;
    av[5].a_type = A_DOLLSYM;
    av[5].a_w.w_sym = gensym("2,x");
    av[6].a_type = A_OBJ;
    av[6].a_w.w_obj = nullptr;
    t_atombuf *b = atombuf_new(7, av);
    t_atom out[8];
    // Every slot starts with a known symbol, so one that the save leaves alone can be recognised.
    for (t_atom &a : out) a = asym("slot");
    // The skipped object still takes up a slot and counts towards the 7. Special characters get a
    // backslash and typed atoms become symbols, so that they can be read back from text.
    EXPECT_EQ(atombuf_save(b, out, 8), 7);
    EXPECT_EQ(out[0].a_w.w_long, 1);
    EXPECT_EQ(out[1].a_w.w_sym, gensym("a\\;b"));
    EXPECT_EQ(out[2].a_w.w_sym, gensym("plain"));
    EXPECT_EQ(out[3].a_w.w_sym, gensym(";"));
    EXPECT_EQ(out[4].a_w.w_sym, gensym("$3"));
    EXPECT_EQ(out[5].a_w.w_sym, gensym("$2\\,x"));
    EXPECT_EQ(out[6].a_w.w_sym, gensym("slot")) << "other types leave the slot alone";
    // The third argument is the room in the output, and no more than that is written or counted.
    EXPECT_EQ(atombuf_save(b, out, 2), 2);
    atombuf_free(b);
}

TEST(Atombuf, LongListAfterAHeader) {
    t_atom av[5] = {asym("table"), along(1), along(2), asym("x"), along(4)};
    ruxtest::ConsoleCapture console;
    t_handle h = nullptr;
    long n = 0;
    EXPECT_EQ(rux::atoms_getlonglist(av, gensym("table"), 5, &h, &n), 0);
    // Reading stops at the first atom that is no integer: 1 and 2 are taken, "x" ends the list,
    // and the 4 after it is not reached. The call still succeeds and posts a message about the
    // rest.
    EXPECT_EQ(n, 2);
    ASSERT_NE(h, nullptr);
    // The handle holds packed 32-bit integers, not atoms, hence the cast.
    EXPECT_EQ(reinterpret_cast<int32_t *>(*h)[1], 2);
    EXPECT_TRUE(console.contains("extra baggage after table"));
    sysmem_freehandle(h);
    EXPECT_EQ(rux::atoms_getlonglist(av, gensym("other"), 5, &h, &n), 1);
    EXPECT_EQ(rux::atoms_getlonglist(av, gensym("table"), 0, &h, &n), 1);
}

TEST(Atombuf, FromBinbuf) {
    t_binbuf *bb = binbuf_new();
    t_atom av[3] = {asym("a"), along(2), afloat(3.5f)};
    binbuf_append(bb, nullptr, 3, av);
    t_atombuf *b = rux::atombuf_frombinbuf(bb);
    ASSERT_EQ(atombuf_count(b), 3);
    EXPECT_EQ(b->a_argv[2].a_w.w_float, 3.5f);
    // The atom buffer and the binbuf are separate objects, and each has to be freed.
    atombuf_free(b);
    freeobject(bb);
}

}  // namespace
