// The text tokenizer in both of its modes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rux.h"
#include "kernel/text/binbuf.h"

namespace {

// The atoms of a text as "type:text" words, read in the given mode.
std::string tokens(const char *text, bool legacy) {
    bool before = rux::readatom_setlegacymode(legacy);
    static char token[32768];
    char *cursor = const_cast<char *>(text);
    long n = 0;
    t_atom a;
    std::string out;
    while (readatom(token, &cursor, &n, static_cast<long>(std::strlen(text)), &a)) {
        if (!out.empty()) out += ' ';
        switch (a.a_type) {
        case A_LONG: out += "l:" + std::to_string(a.a_w.w_long); break;
        case A_FLOAT: out += "f:" + std::to_string(a.a_w.w_float); break;
        case A_SYM: out += "s:[" + std::string(a.a_w.w_sym->name) + "]"; break;
        case A_SEMI: out += ";"; break;
        case A_COMMA: out += ","; break;
        case A_DOLLAR: out += "d:" + std::to_string(a.a_w.w_long); break;
        case A_DOLLSYM: out += "ds:[" + std::string(a.a_w.w_sym->name) + "]"; break;
        default: out += "?"; break;
        }
    }
    rux::readatom_setlegacymode(before);
    return out;
}

struct Case {
    const char *text;
    const char *first_mode;
    const char *second_mode;  // null: the same as the first
};

TEST(ReadAtom, TokensOfBothModes) {
    const Case cases[] = {
        // numbers and symbols
        {"12 -3", "l:12 l:-3", nullptr},
        {"0x1f 0X1f -0x1", "l:31 s:[0X1f] s:[-0x1]", nullptr},
        {"1.5 .5 5.", "f:1.500000 f:0.500000 f:5.000000", nullptr},
        {"1e5 +5 1.2.3 12abc", "s:[1e5] s:[+5] s:[1.2.3] s:[12abc]", nullptr},
        {"0x - . -.", "s:[0x] s:[-] s:[.] s:[-.]", nullptr},
        // integers beyond 32 bits keep their magnitude as floats; hexadecimal up to 32 bits is
        // the bit pattern
        {"2147483647 -2147483648 0xffffffff", "l:2147483647 l:-2147483648 l:-1", nullptr},
        {"2147483648 -4294967296 0x1ffffffff", "f:2147483648.000000 f:-4294967296.000000 f:8589934592.000000", nullptr},
        // separators end tokens and stand alone
        {"a;b,c", "s:[a] ; s:[b] , s:[c]", nullptr},
        {" ;, ", "; ,", nullptr},
        // dollars
        {"$1 $0 $1x $12 $10 \\$1", "d:1 d:0 ds:[1x] s:[$12] ds:[10] s:[$1]", nullptr},
        // backslashes make the next character literal
        {"a\\;b a\\ b \\\\", "s:[a;b] s:[a b] s:[\\]", nullptr},
        // quoted parts
        {"\"12\"", "s:[12]", "s:[\"12\"]"},
        {"\"a b\"", "s:[a b]", "s:[a b]"},
        {"\"\"", "s:[]", "s:[\"\"]"},
        {"\"a;b\" c", "s:[a;b] s:[c]", "s:[a] ; s:[b c]"},
        {"\";x", "s:[;x]", "s:[ ] ; s:[x]"},
        {"ab\";", "s:[ab;]", "s:[ab ] ;"},
        {"\"$1\"", "s:[$1]", "s:[\"$1\"]"},
        {"x\"y z\"w", "s:[xy zw]", "s:[xy zw]"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(tokens(c.text, false), c.first_mode) << "first mode: " << c.text;
        EXPECT_EQ(tokens(c.text, true), c.second_mode ? c.second_mode : c.first_mode) << "second mode: " << c.text;
    }
}

TEST(ReadAtom, EndOfTextAndLongTokens) {
    static char token[32768];
    t_atom a;
    long n = 0;
    char empty[] = "";
    char *cursor = empty;
    EXPECT_EQ(readatom(token, &cursor, &n, 0, &a), 0);

    // The length bounds the text even when more characters follow.
    char text[] = "one two";
    cursor = text;
    n = 0;
    ASSERT_EQ(readatom(token, &cursor, &n, 3, &a), 1);
    EXPECT_STREQ(a.a_w.w_sym->name, "one");
    EXPECT_EQ(n, 3);
    EXPECT_EQ(readatom(token, &cursor, &n, 3, &a), 0);

    // A token ends at 32,767 characters; the rest begins the next one.
    std::string huge(40000, 'k');
    cursor = huge.data();
    n = 0;
    ASSERT_EQ(readatom(token, &cursor, &n, static_cast<long>(huge.size()), &a), 1);
    EXPECT_EQ(std::strlen(a.a_w.w_sym->name), 32767u);
    ASSERT_EQ(readatom(token, &cursor, &n, static_cast<long>(huge.size()), &a), 1);
    EXPECT_EQ(std::strlen(a.a_w.w_sym->name), 40000u - 32767u);
}

}  // namespace
