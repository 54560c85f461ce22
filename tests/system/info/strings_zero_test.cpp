// The bounded string helpers and the small text utilities.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "rux_textprefs.h"
#include "system/info/strings_zero.h"

namespace {

TEST(StrncpyZero, CopiesAtMostSizeMinusOneAndTerminates) {
    char buf[8];
    // Filling with 'x' leaves no zero in the buffer, so a terminator found later must have been
    // written by the call. With size 1 there is room for nothing else.
    std::memset(buf, 'x', sizeof(buf));
    EXPECT_EQ(strncpy_zero(buf, "abcdef", 1), buf);
    EXPECT_STREQ(buf, "");
    std::memset(buf, 'x', sizeof(buf));
    EXPECT_EQ(strncpy_zero(buf, "abcdef", 4), buf);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(strncpy_zero(buf, "ab", 8), buf);
    EXPECT_STREQ(buf, "ab");
    // This byte was still 'x' from the second fill, as the size of 4 kept the previous copy away
    // from it.
    EXPECT_EQ(buf[7], 0) << "a shorter source pads with zeros";
    EXPECT_EQ(strncpy_zero(buf, "ab", 0), nullptr);
    EXPECT_EQ(strncpy_zero(buf, "ab", -3), nullptr);
}

TEST(StrncatZero, AppendsWithinTheRoomAndRefusesAFullDestination) {
    char buf[8] = "abc";
    // Of the 8 places, 3 letters and the terminator leave room for 4 more: "defg" goes in and
    // "hij" is dropped. A partial append still returns the buffer; null comes only when no room
    // was left.
    EXPECT_EQ(strncat_zero(buf, "defghij", 8), buf);
    EXPECT_STREQ(buf, "abcdefg");
    EXPECT_EQ(strncat_zero(buf, "z", 8), nullptr) << "size - 1 characters already";
    EXPECT_STREQ(buf, "abcdefg");
    char small[4] = "ab";
    EXPECT_EQ(strncat_zero(small, "c", 4), small);
    EXPECT_STREQ(small, "abc");
    EXPECT_EQ(strncat_zero(small, "", 0), nullptr);
    // A destination without a terminator inside its room is never read past it.
    char unterminated[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(strncat_zero(unterminated, "e", 4), nullptr);
}

TEST(SnprintfZero, AnswersWhatWasWrittenOrANegativeNumberWhenCut) {
    char buf[4];
    std::memset(buf, 'x', sizeof(buf));
    EXPECT_LT(snprintf_zero(buf, 4, "%s", "0123456789"), 0);
    EXPECT_STREQ(buf, "012");
    EXPECT_EQ(snprintf_zero(buf, 4, "%d", 12), 2);
    EXPECT_STREQ(buf, "12");
    // A result equal to the size also means a loss: 4 is returned, but only "abc" and the
    // terminator fit.
    EXPECT_EQ(snprintf_zero(buf, 4, "%s", "abcd"), 4) << "a text that fills the buffer exactly";
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(snprintf_zero(buf, 0, "%s", "abc"), 0);
}

// The sign is the reverse of strcmp: "abc" against "ab" gives -1. It therefore can't be exchanged
// with cstr_compare_nocase, where the smaller text gives -1.
TEST(Cstr, CaseCompareFollowsItsOrder) {
    struct Case {
        const char *a, *b;
        int expected;
    } cases[] = {
        {"Abc", "aBC", 0}, {"abc", "ab", -1}, {"ab", "abc", 1}, {"", "", 0}, {"abd", "abc", -1}, {"abc", "abd", 1},
    };
    for (const Case &c : cases) EXPECT_EQ(rux::cstr_casecompare(c.a, c.b), c.expected) << c.a << " " << c.b;
}

TEST(Cstr, CompareNocaseSortsAsLowerCase) {
    EXPECT_EQ(rux::cstr_compare_nocase("Folder", "folder"), 0);
    EXPECT_EQ(rux::cstr_compare_nocase("a", "B"), -1);
    // '_' is 0x5f, below 'a' (0x61) but above 'A' (0x41), so folding to upper case would turn this
    // result round.
    EXPECT_EQ(rux::cstr_compare_nocase("_x", "A"), -1) << "'_' sorts before the lower-case letters";
    EXPECT_EQ(rux::cstr_compare_nocase("b", "A"), 1);
}

TEST(Cstr, LowercaseAndQuoting) {
    char text[] = "MiXeD 1";
    rux::cstr_lowercase(text);
    EXPECT_STREQ(text, "mixed 1");
    const char *plain = "nospace";
    // Compares addresses, not contents: a text without spaces comes back as the same pointer.
    EXPECT_EQ(rux::cstr_quoteifspaces(plain), plain);
    EXPECT_STREQ(rux::cstr_quoteifspaces("a b"), "\"a b\"");
}

TEST(Cstr, CopyQuotedWithAndWithoutEscapes) {
    char out[64];
    rux::cstr_copyquoted(out, sizeof(out), "a b", false);
    EXPECT_STREQ(out, "\"a b\"");
    rux::cstr_copyquoted(out, sizeof(out), "ab", false);
    EXPECT_STREQ(out, "ab");
    rux::cstr_copyquoted(out, sizeof(out), "ab", true);
    EXPECT_STREQ(out, "\"ab\"");
    rux::cstr_copyquoted(out, sizeof(out), "a b", true);
    // With escapes, a text that needs quotes gets an escaped pair inside the outer pair: 3
    // characters plus 2 * 2 plus 2 make 9.
    EXPECT_STREQ(out, "\"\\\"a b\\\"\"");
    EXPECT_EQ(std::strlen(out), std::strlen("a b") + 6);
    char tiny[4];
    // The quoted text needs 5 characters and a terminator. Three are kept, still terminated, and
    // false reports the cut.
    EXPECT_FALSE(rux::cstr_copyquoted(tiny, sizeof(tiny), "a b", false));
    EXPECT_STREQ(tiny, "\"a ");
}

}  // namespace
