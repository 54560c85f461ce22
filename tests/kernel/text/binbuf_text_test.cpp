// The text form of binbufs: the writer's forms of every atom, the float correction, escaping
// and quoting, the reader in both directions, and round trips.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "rux.h"
#include "kernel/text/binbuf.h"
#include "kernel/text/binbuf_test_util.h"
#include "kernel/kernel_test_util.h"

namespace {

using namespace binbuftest;

std::string totext(t_binbuf *b) {
    t_handle h = sysmem_newhandle(0);
    // The odd starting size shows up in the result if the writer fails to set it.
    t_ptr_size size = 1234;
    EXPECT_EQ(binbuf_totext(b, h, &size), 0);
    // The string is built from the reported size, so the text needs no terminator.
    std::string out(*h, size);
    sysmem_freehandle(h);
    return out;
}

short fromtext(t_binbuf *b, const std::string &text, bool add = false) {
    // The reader takes the address of a char pointer, so it gets a pointer into a writable copy
    // and the caller's string stays as it was.
    std::string copy = text;
    char *p = copy.data();
    return add ? binbuf_addtext(b, &p, static_cast<long>(copy.size())) : binbuf_text(b, &p, static_cast<long>(copy.size()));
}

class BinbufText : public ::testing::Test {
protected:
    void SetUp() override { b = binbuf_new(); }
    void TearDown() override {
        freeobject(b);
        // The correction is a global setting, not part of the binbuf. It is switched back on here
        // so that a test that turned it off can't affect the next one.
        rux::binbuf_setfloatdisplaycorrection(true);
    }
    t_binbuf *b = nullptr;
    ruxtest::ConsoleCapture console;
};

TEST_F(BinbufText, EmptyBinbufWritesNothing) {
    EXPECT_EQ(totext(b), "");
    t_ptr_size size = 5;
    EXPECT_EQ(binbuf_totext(b, nullptr, &size), 1);
    // Without a handle the call fails, but it still resets the size from 5 to 0.
    EXPECT_EQ(size, 0u);
}

TEST_F(BinbufText, FormsOfEveryAtom) {
    int marker = 0;
    t_atom obj;
    // The atom points at the test's own binbuf, so the writer has a real object whose class name
    // it can print, as "(binbuf)".
    atom_setobj(&obj, b);
    t_atom null;
    atom_setobj(&null, nullptr);
    t_atom raw;
    atom_setobj(&raw, &marker);
    raw.a_type = 9;  // a code no atom should carry
    // Quotes protect symbols that would read back as numbers, such as "12", and those with spaces.
    // 1e5 needs none because the reader takes it as a symbol. Inside quotes a semicolon stands
    // bare, but without a space it gets a backslash.
    struct Case {
        std::vector<t_atom> atoms;
        const char *text;
    } cases[] = {
        {{L(1), L(2), SEMI(), L(3)}, "1 2;\r\n3"},
        {{S("a"), COMMA(), S("b"), SEMI()}, "a, b;\r\n"},
        {{L(-7), F(2.0), F(0.1), F(-0.25)}, "-7 2. 0.1 -0.25"},
        {{D(1), DS("1x"), S("$1"), S("$0x")}, "$1 $1x \\$1 \\$0x"},
        {{S(";"), S("a;b"), S("a,b"), S("q\"q"), S("back\\slash")}, "\\; a\\;b a\\,b q\\\"q back\\\\slash"},
        {{S("12"), S("-3.5"), S("1.2.3"), S("1e5"), S("0x1f"), S("-")}, "\"12\" \"-3.5\" 1.2.3 1e5 \"0x1f\" -"},
        {{S("a b"), S("a b;c"), S("x\\ y\"z")}, "\"a b\" \"a b;c\" \"x\\\\ y\\\"z\""},
        {{S(""), S("tab\there")}, "\"\" \"tab\there\""},
        {{obj, null}, "(binbuf) (NULL)"},
        {{raw, L(5)}, "??? 5"},
    };
    for (auto &c : cases) {
        // Filling without conversion keeps S("$1") a symbol, so it must be written as \$1, while
        // D(1) is written as plain $1.
        fill(b, c.atoms);
        EXPECT_EQ(totext(b), c.text);
    }
}

TEST_F(BinbufText, FloatText) {
    struct Case {
        double value;
        const char *corrected;
        const char *plain;  // without the correction
    } cases[] = {
        {1.0, "1.", "1."},
        {0.25, "0.25", "0.25"},
        {100.0, "100.", "100."},
        {2.49999, "2.5", "2.49999"},
        {2.34985, "2.35", "2.34985"},
        {2.50001, "2.5", "2.50001"},
        {2.55001, "2.55", "2.55001"},
        {2.00001, "2.", "2.00001"},
        {2.99999, "3.", "2.99999"},
        {-2.99999, "-3.", "-2.99999"},
        {-2.49999, "-2.5", "-2.49999"},
        {1.99999, "1.99999", "1.99999"},  // below 2: never corrected
        {2.12345, "2.12345", "2.12345"},
        {2.125, "2.125", "2.125"},         // fewer than five digits
    };
    for (const Case &c : cases) {
        // Narrowing to 32 bits adds an error of around 1e-7 to values such as 2.55001. The plain
        // text must hide that error even when the correction is off.
        double narrowed = static_cast<float>(c.value);
        rux::binbuf_setfloatdisplaycorrection(true);
        EXPECT_EQ(rux::binbuf_floattext(narrowed), c.corrected) << c.value;
        rux::binbuf_setfloatdisplaycorrection(false);
        EXPECT_EQ(rux::binbuf_floattext(narrowed), c.plain) << c.value;
    }
}

TEST_F(BinbufText, ReaderKeepsSeparatorsOrMakesThemSymbols) {
    ASSERT_EQ(fromtext(b, "a;b"), 0);
    EXPECT_EQ(contents(b), "3:a 10:; 3:b");
    // Adding text keeps the earlier atoms and makes the semicolon a symbol, type 3, where
    // binbuf_text made a separator, type 10.
    ASSERT_EQ(fromtext(b, "a;b", true), 0);
    EXPECT_EQ(contents(b), "3:a 10:; 3:b 3:a 3:; 3:b");
    // binbuf_text starts afresh.
    ASSERT_EQ(fromtext(b, "x, 1 2.5"), 0);
    EXPECT_EQ(contents(b), "3:x 11:, 1:1 2:2.500000");
    ASSERT_EQ(fromtext(b, ""), 0);
    EXPECT_EQ(contents(b), "");
}

TEST_F(BinbufText, EscapedSymbolsReadBack) {
    ASSERT_EQ(fromtext(b, "\\; ; \\$1 $1 \\\"12\\\""), 0);
    // Each pair differs only by its backslash: the escaped semicolon and dollar are symbols, the
    // bare ones a separator and a dollar atom. Escaped quotes become part of the symbol.
    EXPECT_EQ(contents(b), "3:; 10:; 3:$1 12:$1 3:\"12\"");
}

TEST_F(BinbufText, MacRomanTextIsConverted) {
    // 0xA5 is the bullet in Mac Roman; 0xD4 and 0xD5 the curly single quotes, which older
    // documents used for double quotes.
    ASSERT_EQ(fromtext(b, "a\xA5 \xD4x y\xD5"), 0);
    // The converted curly quotes act as quotation marks: they join "x y" into one symbol and then
    // disappear.
    EXPECT_EQ(contents(b), "3:a\xE2\x80\xA2 3:x y");
}

TEST_F(BinbufText, TextRoundTrips) {
    // These texts are already in the writer's own form, with "\r\n" after each semicolon and "-2."
    // for a whole float, because the comparison is byte for byte.
    const char *texts[] = {
        "1 2;\r\n3",
        "#N vpatcher 10 20 300 400;\r\n#P newex 5 5 50 196617 metro 100;\r\n#P connect 0 0 1 0;\r\n",
        "set \"a b\" \"12\" \\; \\, \\$1 $1 $2-x 0.5 -2. 1e5, next;\r\n",
        "\"\" x",
    };
    for (const char *text : texts) {
        ASSERT_EQ(fromtext(b, text), 0);
        EXPECT_EQ(totext(b), text);
    }
}

TEST_F(BinbufText, AtomsRoundTripThroughText) {
    // The smallest 32-bit integer is written as a subtraction because 2147483648 doesn't fit an
    // int before the minus sign is applied.
    std::vector<t_atom> atoms = {S("a b"), S("12"), S(";"), S(","), S("$1"), S("$0"), S("0x10"), S(""), S("\\"),
                                 S("\"q\""), S("-"), S("."), L(-2147483647 - 1), L(2147483647), F(1e-3f),
                                 F(123456.0f), D(3), DS("2-x"), DS("1 2"), S("$1,x"), S("$2;"), SEMI(), COMMA(),
                                 S("tail")};
    fill(b, atoms);
    std::string text = totext(b);
    t_binbuf *c = binbuf_new();
    ASSERT_EQ(fromtext(c, text), 0);
    EXPECT_EQ(contents(c), contents(b)) << text;
    freeobject(c);
}

TEST_F(BinbufText, RandomTextNeverBreaksTheReader) {
    // The fixed seed gives the same 300 texts on every run, so a failure can be repeated.
    std::mt19937 gen(7);
    const char alphabet[] = " \t\r\n;,\"\\$-.0123456789abcxX\xA5\xE2\x80";
    for (int round = 0; round < 300; ++round) {
        std::string text(gen() % 64, ' ');
        // The array's size includes its terminator, and subtracting 1 keeps zero bytes out of the
        // text.
        for (char &ch : text) ch = alphabet[gen() % (sizeof(alphabet) - 1)];
        ASSERT_EQ(fromtext(b, text), 0) << text;
        std::string written = totext(b);
        t_binbuf *c = binbuf_new();
        ASSERT_EQ(fromtext(c, written), 0);
        // The written text may differ from the random one in spacing and quoting, so the atoms are
        // compared instead.
        EXPECT_EQ(contents(c), contents(b)) << "text: " << text << " written: " << written;
        freeobject(c);
    }
}

}  // namespace
