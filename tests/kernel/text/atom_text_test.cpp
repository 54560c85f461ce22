// The text forms of atoms and lists, and atoms read from text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "rux.h"
#include "kernel/text/atom_internal.h"
#include "kernel/text/binbuf.h"
#include "kernel/kernel_test_util.h"

namespace {

// Covers both directions between atoms and text. The first half prints atoms through several
// functions with different rules: a short form for one atom, a plain list for display, and a
// quoted form controlled by flags. The second half reads text back into atoms and compares them by
// type and value. Helpers wrap the calls so that tables can state plain strings, and they also
// check terminators, sizes and ownership of the returned text.
t_atom L(t_atom_long v) { t_atom a; atom_setlong(&a, v); return a; }
t_atom F(double v) { t_atom a; atom_setfloat(&a, v); return a; }
t_atom S(const char *v) { t_atom a; atom_setsym(&a, gensym(v)); return a; }
t_atom O(void *v) { t_atom a; atom_setobj(&a, v); return a; }
// The pointer member is cleared before the integer is stored, so that no part of the union is left
// unset if the two differ in width.
t_atom T(short type, t_atom_long v = 0) { t_atom a; a.a_type = type; a.a_w.w_obj = nullptr; a.a_w.w_long = v; return a; }
t_atom DS(const char *v) { t_atom a = S(v); a.a_type = A_DOLLSYM; return a; }

std::string totext(std::vector<t_atom> atoms) {
    char text[1024];
    // The filler means that the result ends correctly only if atoms_totext writes its own
    // terminator, even for an empty list. The function receives no size, so the expected text has
    // to fit in these 1,024 bytes.
    std::memset(text, 'x', sizeof(text));
    atoms_totext(text, static_cast<short>(atoms.size()), atoms.data());
    return text;
}

// Passing size 0 and a null pointer makes atom_gettext allocate the text, which is freed here
// after being copied. The reported size includes the terminator. Don't use this helper for an
// empty list: that reports size 0, not 1, as a later test shows.
std::string gettext(std::vector<t_atom> atoms, long flags) {
    long size = 0;
    char *text = nullptr;
    EXPECT_EQ(atom_gettext(static_cast<long>(atoms.size()), atoms.data(), &size, &text, flags), 0);
    std::string out = text ? text : "<null>";
    if (text) {
        EXPECT_EQ(size, static_cast<long>(out.size() + 1));
    }
    sysmem_freeptr(text);
    return out;
}

struct Named {
    t_object ob;
};

t_object *named_object(const char *classname) {
    t_class *c = class_new(classname, nullptr, nullptr, sizeof(Named), nullptr, 0);
    return static_cast<t_object *>(object_alloc(c));
}

TEST(AtomString, OneAtomForMessagesAndDisplays) {
    t_object *obj = named_object("atomtext_probe");
    struct Case {
        t_atom a;
        const char *text;
    };
    // Floats show two decimals here. -0.125 is exact in binary, so it is a tie between -0.12 and
    // -0.13 and goes to the even digit, -0.12. The lowest integer is written as a subtraction
    // because 2147483648 doesn't fit in an int.
    const Case cases[] = {
        {F(1.5), "1.50"},       {F(-0.125), "-0.12"},  {L(3), "3"},       {L(-2147483647 - 1), "-2147483648"},
        {S("foo bar"), "foo bar"}, {O(obj), "atomtext_probe"}, {O(nullptr), "NULL"}, {T(A_NOTHING), "(end)"},
        {T(A_SEMI), ";"},       {T(A_COMMA), ","},     {T(A_DOLLAR, 2), "$2"}, {DS("1-x"), "$1-x"},
        {T(A_GIMME), "?"},      {T(99), "?"},
    };
    for (const Case &c : cases) EXPECT_STREQ(atom_string(&c.a), c.text);
    // A null atom reads the same as one of type A_NOTHING.
    EXPECT_STREQ(atom_string(nullptr), "(end)");
    // A pointer that is no object has no class name; it is not read.
    char small = 0;
    t_atom p = O(&small);
    EXPECT_STREQ(atom_string(&p), "");
    object_free(obj);
}

TEST(AtomString, EachThreadHasItsOwnBuffer) {
    t_atom mine = S("main thread");
    const char *text = atom_string(&mine);
    std::string other;
    const char *other_buffer = nullptr;
    std::thread worker([&] {
        t_atom a = L(42);
        other_buffer = atom_string(&a);
        // The text is copied inside the worker because a buffer that belongs to a thread ends with
        // it. After the join only the address is compared, not what it points to.
        other = other_buffer;
    });
    worker.join();
    EXPECT_EQ(other, "42");
    EXPECT_NE(static_cast<const void *>(other_buffer), static_cast<const void *>(text));
    EXPECT_STREQ(text, "main thread");  // untouched by the other thread
}

TEST(AtomsToText, ListForDisplay) {
    t_object *obj = named_object("atomtext_probe2");
    EXPECT_EQ(totext({}), "");
    EXPECT_EQ(totext({S("foo"), L(1), F(2.5)}), "foo 1 2.500000");
    // Separators leave no mark in this form, unlike in atom_string, where they print as ";" and
    // ",".
    EXPECT_EQ(totext({S("a"), T(A_SEMI), S("b"), T(A_COMMA), L(3)}), "a b 3");
    EXPECT_EQ(totext({T(A_DOLLAR, 4), DS("2-y"), O(obj)}), "$4 $2-y atomtext_probe2");
    // A_NOTHING and unknown types add nothing, not even a space.
    EXPECT_EQ(totext({S("x"), T(A_NOTHING), T(77)}), "x");
    EXPECT_EQ(totext({O(nullptr)}), "NULL");
    EXPECT_EQ(totext({S("two  ")}), "two  ");  // only the one trailing space of the form goes
    object_free(obj);
}

TEST(AtomsToText, BoundedVariantReportsTruncation) {
    std::vector<t_atom> atoms = {S("alpha"), S("beta"), L(12345)};
    char text[32];
    EXPECT_TRUE(rux::atoms_totext_bounded(text, sizeof(text), 3, atoms.data()));
    EXPECT_STREQ(text, "alpha beta 12345");
    // Nine bytes hold eight characters and the terminator, so "alpha beta 12345" is cut to "alpha
    // be" and the result is false.
    char small[9];
    std::memset(small, 'x', sizeof(small));
    EXPECT_FALSE(rux::atoms_totext_bounded(small, sizeof(small), 3, atoms.data()));
    EXPECT_STREQ(small, "alpha be");
    // With a count of 0 the list may be null, and the old text must still be replaced by a
    // terminator.
    EXPECT_TRUE(rux::atoms_totext_bounded(small, sizeof(small), 0, nullptr));
    EXPECT_STREQ(small, "");
}

TEST(AtomsToText, EachAtomIsCutToOneTextBuffer) {
    std::string huge(40000, 'q');
    t_atom a[] = {S(huge.c_str()), L(1)};
    std::vector<char> text(80000);
    // The result is true because the whole output fits in 80,000 bytes; cutting a single atom
    // doesn't count as truncation. The space after the long symbol is lost in that cut, so "1"
    // follows the last q directly.
    EXPECT_TRUE(rux::atoms_totext_bounded(text.data(), text.size(), 2, a));
    std::string out = text.data();
    EXPECT_EQ(out.size(), rux::kAtomTextSize - 1 + 1);  // 32,767 q's, then "1"
    EXPECT_EQ(out.back(), '1');
}

TEST(AtomSprint, AssistanceForms) {
    char buf[64];
    struct Case {
        t_atom a;
        const char *text;
    };
    const Case cases[] = {{T(A_NOTHING), "None"}, {L(-5), "-5"}, {F(0.5), "0.500000"}, {S("sym"), "sym"}};
    for (const Case &c : cases) {
        rux::atom_sprint(buf, sizeof(buf), &c.a);
        EXPECT_STREQ(buf, c.text);
    }
    // Types without a form here leave the buffer as it was, so a caller has to fill it beforehand
    // if such atoms can occur.
    std::strcpy(buf, "untouched");
    t_atom semi = T(A_SEMI);
    rux::atom_sprint(buf, sizeof(buf), &semi);
    EXPECT_STREQ(buf, "untouched");
}

TEST(AtomValueText, PackedValuesForTheEvaluator) {
    // The value is passed by address and its type code says how to read it: a 32-bit integer for
    // A_LONG and A_DOLLAR, a symbol pointer for A_SYM and A_DOLLSYM. Separators need no value,
    // hence the null pointers below.
    int32_t number = 17;
    t_symbol *sym = gensym("name");
    double d = 1.5;
    EXPECT_STREQ(rux::atom_valuetext(A_LONG, &number), "17");
    EXPECT_STREQ(rux::atom_valuetext(A_DOLLAR, &number), "$17");
    EXPECT_STREQ(rux::atom_valuetext(A_SYM, &sym), "name");
    EXPECT_STREQ(rux::atom_valuetext(A_DOLLSYM, &sym), "$name");
    EXPECT_STREQ(rux::atom_valuetext(A_FLOAT, &d), "?");
    EXPECT_STREQ(rux::atom_valuetext(A_SEMI, nullptr), ";");
    EXPECT_STREQ(rux::atom_valuetext(A_COMMA, nullptr), ",");
    EXPECT_STREQ(rux::atom_valuetext(A_NOTHING, nullptr), "(end)");
}

TEST(AtomGetText, QuotingAndNumberForms) {
    EXPECT_EQ(gettext({L(1), F(2.5), S("hello")}, 0), "1 2.5 hello");
    EXPECT_EQ(gettext({S("a b")}, 0), "\"a b\"");
    // Spaces call for surrounding quotes, and quotes inside the symbol then get a backslash.
    EXPECT_EQ(gettext({S("say \"hi\" now")}, 0), "\"say \\\"hi\\\" now\"");
    EXPECT_EQ(gettext({S("a,b")}, 0), "a\\,b");
    EXPECT_EQ(gettext({S("a,b")}, ATOM_TEXT_UNQUOTED), "a,b");
    // ATOM_TEXT_QUOTE wins over ATOM_TEXT_UNQUOTED when both are given, so the escape is back.
    EXPECT_EQ(gettext({S("a,b")}, ATOM_TEXT_UNQUOTED | ATOM_TEXT_QUOTE), "a\\,b");
    EXPECT_EQ(gettext({S("$1;\\")}, 0), "\\$1\\;\\\\");
    // A comma atom sticks to the atom before it, while a semicolon atom has a space on both sides.
    EXPECT_EQ(gettext({L(1), T(A_COMMA), L(2)}, 0), "1, 2");
    EXPECT_EQ(gettext({L(1), T(A_SEMI), L(2)}, 0), "1 ; 2");
    EXPECT_EQ(gettext({L(1), L(2), L(3)}, ATOM_TEXT_COMMASEP), "1, 2, 3");
    // Trailing zeros go but the point stays, so the text still reads as a float and not as the
    // integer 3.
    EXPECT_EQ(gettext({F(3.0)}, 0), "3.");
    EXPECT_EQ(gettext({F(3.0)}, ATOM_TEXT_FULLFLOAT), "3.000000");
    EXPECT_EQ(gettext({F(2.25)}, ATOM_TEXT_TWODECIMALS), "2.25");
    EXPECT_EQ(gettext({F(2.5)}, ATOM_TEXT_TWODECIMALS | ATOM_TEXT_FULLFLOAT), "2.50");
    EXPECT_EQ(gettext({F(0.1)}, ATOM_TEXT_PRECISE), "0.1");
    // The value was narrowed to 32 bits, and these eight digits are enough to identify it; a
    // double would print as 0.3333....
    EXPECT_EQ(gettext({F(1.0 / 3.0)}, ATOM_TEXT_PRECISE), "0.33333334");
    // At six decimals 1e-7 is all zeros and shrinks to "0."; the precise form below keeps the
    // digit and uses no exponent.
    EXPECT_EQ(gettext({F(1e-7)}, 0), "0.");
    EXPECT_EQ(gettext({F(1e-7)}, ATOM_TEXT_PRECISE), "0.0000001");
    EXPECT_EQ(gettext({T(A_DOLLAR, 3), DS("1-x")}, 0), "$3 $1-x");
    // A dollar symbol with a space is escaped, not quoted like the plain symbol "a b".
    EXPECT_EQ(gettext({DS("1 x")}, 0), "$1\\ x");
    EXPECT_EQ(gettext({O(nullptr), T(99)}, 0), "<unknown> <unknown>");
}

TEST(AtomGetText, CallersBufferIsCutAndEmptyListsGiveEmptyText) {
    t_atom a = S("hello");
    char buf[4];
    char *text = buf;
    // On entry size is the capacity: four bytes take "hel" and the terminator. The cut is not
    // reported as an error, and text still points to the caller's buffer.
    long size = sizeof(buf);
    EXPECT_EQ(atom_gettext(1, &a, &size, &text, 0), 0);
    EXPECT_STREQ(buf, "hel");
    EXPECT_EQ(text, buf);

    text = nullptr;
    size = 0;
    EXPECT_EQ(atom_gettext(0, nullptr, &size, &text, 0), 0);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    // The size is 0 although a block with a terminator was allocated, so ownership must be judged
    // by the pointer and not by the size.
    EXPECT_EQ(size, 0);
    sysmem_freeptr(text);

    text = nullptr;
    EXPECT_EQ(atom_gettext(-1, &a, &size, &text, 0), -1);
    EXPECT_EQ(atom_gettext(2, nullptr, &size, &text, 0), -1);
}

// An object that answers "getvaluetext" with its own text.
void *valuetext_method(t_object *, long *size, char **text) {
    *text = sysmem_newptr(8);
    // Six characters and the terminator give the 7 reported as the size; the block of 8 has room
    // for them.
    std::strcpy(*text, "mytext");
    *size = 7;
    return nullptr;
}

TEST(AtomGetText, ObjectsGiveTheirOwnTextOrClassName) {
    t_class *c = class_new("atomtext_valued", nullptr, nullptr, sizeof(Named), nullptr, 0);
    class_addmethod(c, reinterpret_cast<t_method>(valuetext_method), "getvaluetext", A_CANT, 0);
    auto *valued = static_cast<t_object *>(object_alloc(c));
    t_object *plain = named_object("atomtext_plain");
    EXPECT_EQ(gettext({O(valued), O(plain)}, 0), "mytext atomtext_plain");
    object_free(valued);
    object_free(plain);
}

struct FromTextCase {
    const char *text;
    std::vector<t_atom> expect;
};

// Symbols are compared by pointer, which works because gensym returns one symbol per name.
// Separators match on type alone, as their payload means nothing.
bool same(const t_atom &a, const t_atom &b) {
    if (a.a_type != b.a_type) return false;
    switch (a.a_type) {
    case A_LONG:
    case A_DOLLAR: return a.a_w.w_long == b.a_w.w_long;
    case A_FLOAT: return a.a_w.w_float == b.a_w.w_float;
    case A_SYM:
    case A_DOLLSYM: return a.a_w.w_sym == b.a_w.w_sym;
    default: return true;
    }
}

std::string describe(const std::vector<t_atom> &atoms) {
    std::string out;
    for (const t_atom &a : atoms) out += std::to_string(a.a_type) + ":" + atom_string(&a) + " ";
    return out;
}

TEST(AtomsFromText, ReadsEveryTokenOfTheText) {
    const FromTextCase cases[] = {
        {"", {}},
        {"   \t\r\n", {}},
        {"foo 1 2.5", {S("foo"), L(1), F(2.5)}},
        {"a;b, c", {S("a"), T(A_SEMI), S("b"), T(A_COMMA), S("c")}},
        {"$1 $2-x \\$1 \"12\"", {T(A_DOLLAR, 1), DS("2-x"), S("$1"), S("12")}},
    };
    for (const FromTextCase &c : cases) {
        // atoms_fromtext is told no capacity, so each text in the table must give at most 16
        // atoms.
        t_atom out[16];
        short n = -1;
        atoms_fromtext(c.text, &n, out);
        std::vector<t_atom> got(out, out + (n > 0 ? n : 0));
        ASSERT_EQ(got.size(), c.expect.size()) << c.text << " -> " << describe(got);
        for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(same(got[i], c.expect[i])) << c.text << " -> " << describe(got);
    }
    short n = -1;
    // Null text gives a count of 0, and the null output array is not written to.
    atoms_fromtext(nullptr, &n, nullptr);
    EXPECT_EQ(n, 0);
}

TEST(AtomsFromText, BoundedVariantKeepsWhatFitsAndReportsTheRest) {
    t_atom out[2];
    long n = 0;
    // The third number doesn't fit: the first two are kept, the count is 2 and the result is
    // false. An exact fit, as with "7 8", is true.
    EXPECT_FALSE(rux::atoms_fromtext_bounded("1 2 3", &n, out, 2));
    EXPECT_EQ(n, 2);
    EXPECT_EQ(out[1].a_w.w_long, 2);
    EXPECT_TRUE(rux::atoms_fromtext_bounded("7 8", &n, out, 2));
    EXPECT_EQ(n, 2);
}

TEST(AtomsFromText, FollowsTheTokenizerModeInForce) {
    t_atom out[4];
    short n = 0;
    bool before = rux::readatom_setlegacymode(true);
    atoms_fromtext("\"abc\" \"a b\"", &n, out);
    // Restored before the first ASSERT, since a failing ASSERT leaves the test at once and the
    // legacy mode would stay on for the tests that follow.
    rux::readatom_setlegacymode(before);
    ASSERT_EQ(n, 2);
    // In legacy mode the quotes stay in a word without spaces but are removed around "a b".
    EXPECT_STREQ(out[0].a_w.w_sym->name, "\"abc\"");
    EXPECT_STREQ(out[1].a_w.w_sym->name, "a b");
    atoms_fromtext("\"abc\"", &n, out);
    ASSERT_EQ(n, 1);
    EXPECT_STREQ(out[0].a_w.w_sym->name, "abc");
}

}  // namespace
