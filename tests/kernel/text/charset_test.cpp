// The character-set converter: UTF-8 checks and stepping, the encoding guess and conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "rux.h"
#include "kernel/text/charset.h"
#include "tests/kernel/kernel_test_util.h"

namespace {

// The explicit length keeps zero bytes, which UTF-16 text is full of and which would otherwise end
// the string early.
std::string bytes(const char *p, long n) { return std::string(p, static_cast<size_t>(n)); }

TEST(CharsetValidUtf8, Table) {
    // Rows with a zero byte inside give std::string an explicit length, since a plain literal
    // would be cut at the first zero.
    struct Case {
        std::string text;
        long len;  // 0: up to the zero byte
        long valid;
        long ascii;
    } cases[] = {
        {"abc", 0, 1, 1},
        {"\xC3\xA9", 2, 1, 0},
        {"\xE9", 1, 0, 0},
        {"\xE0\xA4\x95", 0, 1, 0},
        {"\xF0\x9F\x98\x80", 0, 1, 0},
        {"\xED\x9F\xBF", 0, 1, 0},           // U+D7FF, just below the surrogates
        {"\xC0\xAF", 0, 0, 0},               // overlong '/'
        {"\xC1\xBF", 0, 0, 0},
        {"\xE0\x80\xAF", 0, 0, 0},           // overlong three-byte form
        {"\xF0\x80\x80\xAF", 0, 0, 0},       // overlong four-byte form
        {"\xED\xA0\x80", 0, 0, 0},           // a surrogate
        {"\xED\xBF\xBF", 0, 0, 0},
        {"\xF4\x90\x80\x80", 0, 0, 0},       // beyond U+10FFFF
        {"\xF5\x80\x80\x80", 0, 0, 0},
        {"\xE2\x82", 0, 0, 0},               // cut short by the terminator
        {std::string("\xE2\x82\xAC", 3), 2, 0, 0},  // cut short by the length
        {std::string("a\0b", 3), 3, 0, 1},  // a zero byte before the last
        {std::string("ab\0", 3), 3, 1, 1},  // a zero byte as the last
        {"\x80", 0, 0, 0},
        // Counted runs of ASCII longer than a word, with what ends them at every place in a word.
        {std::string(37, 'a'), 37, 1, 1},
        {std::string(20, 'a') + std::string("\0", 1) + std::string(20, 'b'), 41, 0, 1},
        {std::string(40, 'a') + std::string("\0", 1), 41, 1, 1},
        {std::string(13, 'a') + "\xC3\xA9" + std::string(17, 'b'), 32, 1, 0},
        {std::string(16, 'a') + "\xC3" + std::string(15, 'b'), 32, 0, 0},
        {std::string(23, 'a') + "\xE2\x82", 25, 0, 0},
    };
    for (const Case &c : cases) {
        long ascii = -1;
        EXPECT_EQ(charset_isvalidutf8(c.text.data(), c.len, &ascii), c.valid) << c.text;
        // The ASCII flag is compared for valid text only, so the last column of the invalid rows
        // has no effect.
        if (c.valid) {
            EXPECT_EQ(ascii, c.ascii) << c.text;
        }
    }
    EXPECT_EQ(charset_isvalidutf8(nullptr, 0, nullptr), 0);
}

TEST(CharsetUtf8, CountAndOffset) {
    char text[] = "a\xE0\xA4\x95";
    long nbytes = 0;
    // One ASCII byte and one three-byte character make 2 characters in 4 bytes.
    EXPECT_EQ(charset_utf8_count(text, &nbytes), 2);
    EXPECT_EQ(nbytes, 4);

    long off = 0;
    char *end = charset_utf8_offset(text, 2, &off);
    EXPECT_EQ(end, text + 4);
    EXPECT_EQ(off, 4);
    // A negative count steps back by whole characters. The offset is signed and measured from the
    // starting pointer: from byte 4 back to byte 1 is -3.
    char *back = charset_utf8_offset(end, -1, &off);
    EXPECT_EQ(back, text + 1);
    EXPECT_EQ(off, -3);
    // Stepping forward stops at the terminator.
    EXPECT_EQ(charset_utf8_offset(text, 10, &off), text + 4);
    EXPECT_EQ(charset_utf8_offset(nullptr, 1, &off), nullptr);
    EXPECT_EQ(charset_utf8_count(nullptr, &nbytes), 0);
}

TEST(CharsetUtf8, CountStopsAtTheTerminatorInsideACharacter) {
    char text[] = "\xE0\xA4";  // a three-byte lead cut short
    long nbytes = 0;
    // The lead byte promises three bytes but the terminator comes after two. The fragment counts
    // as one character of 2 bytes, because trusting the lead byte would carry the reader past the
    // end of the array.
    EXPECT_EQ(charset_utf8_count(text, &nbytes), 1);
    EXPECT_EQ(nbytes, 2);
    long off = 0;
    EXPECT_EQ(charset_utf8_offset(text, 1, &off), text + 2);
}

TEST(CharsetGuess, Table) {
    // A hundred bytes of 0x80 are not valid UTF-8, so without a telling zero byte the guess falls
    // to Mac Roman.
    std::string hundred(100, '\x80');
    hundred[95] = 0;  // within the last tenth: not examined
    std::string early(100, '\x80');
    early[2] = 'h';
    // A zero at an odd position after a nonzero byte looks like the high half of a little-endian
    // unit. Unlike the zero at 95, this one lies in the examined part and decides the guess.
    early[3] = 0;
    // A zero in the second byte of a pair suggests little-endian and one in the first byte
    // big-endian. A byte order mark decides even when the length is odd. "\xA5" stands apart from
    // "abc" because a hex escape would swallow the letters that follow.
    struct Case {
        std::string text;
        const char *guess;
    } cases[] = {
        {std::string("h\0i\0", 4), "utf-16le"},
        {std::string("\0h\0i", 4), "utf-16be"},
        {"\xFF\xFEh", "utf-16le"},
        {"\xFE\xFF\x80", "utf-16be"},
        {"\xA5" "abc", "macroman"},
        {"caf\xC3\xA9", "utf-8"},
        {"\xE9", "macroman"},
        {hundred, "macroman"},
        {early, "utf-16le"},
        {std::string("\x80\x80\0\0h\0", 6), "macroman"},  // two zeros end the scan
    };
    for (const Case &c : cases)
        EXPECT_STREQ(charset_guessencoding(c.text.data(), static_cast<long>(c.text.size()))->name, c.guess) << c.text;
}

struct Conversion {
    const char *src;
    // This is a std::string so that its size gives the exact input length, without a terminator.
    // The converter then has to add one of its own.
    std::string in;
    const char *dst;
    std::string out;  // without the terminator charset_convert adds
};

TEST(CharsetConvert, Table) {
    // Plain "utf-16" gives the same big-endian bytes as "utf-16be", without a byte order mark. A
    // character that can't be shown becomes a single '?', however many bytes it had: the four-byte
    // one gives one '?', not four.
    const Conversion cases[] = {
        {"utf-8", "caf\xC3\xA9", "macroman", "caf\x8E"},
        {"macroman", "caf\x8E", "utf-8", "caf\xC3\xA9"},
        {"utf-8", "\xE6\x97\xA5\xE6\x9C\xAC", "shift_jis", "\x93\xFA\x96\x7B"},
        {"shift_jis", "\x93\xFA\x96\x7B", "utf-8", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"utf-8", "\xE2\x82\xAC", "ms-ansi", "\x80"},
        {"utf-8", "hi", "utf-16le", std::string("h\0i\0", 4)},
        {"utf-8", "hi", "utf-16", std::string("\0h\0i", 4)},
        {"utf-8", "hi", "utf-16be", std::string("\0h\0i", 4)},
        {"iso-8859-1", "\xE9", "utf-8", "\xC3\xA9"},
        // Characters the destination cannot show become '?'.
        {"utf-8", "a\xE6\x97\xA5" "b", "iso-8859-1", "a?b"},
        {"utf-8", "\xC3\xA9", "us-ascii", "?"},
        {"utf-8", "\xF0\x9F\x98\x80", "macroman", "?"},
    };
    for (const Conversion &c : cases) {
        char *out = nullptr;
        long outlen = 0;
        ASSERT_EQ(charset_convert(gensym(c.src), c.in.data(), static_cast<long>(c.in.size()), gensym(c.dst), &out,
                                  &outlen),
                  0)
            << c.src << " -> " << c.dst;
        ASSERT_NE(out, nullptr);
        // UTF-16 text ends with a whole zero unit, other text with one zero byte.
        const long width = std::string(c.dst).rfind("utf-16", 0) == 0 ? 2 : 1;
        // The reported length includes the terminator: "hi" in UTF-16 is 4 bytes plus 2, so 6,
        // while "caf\x8E" is 4 plus 1, so 5.
        ASSERT_EQ(outlen, static_cast<long>(c.out.size()) + width) << c.src << " -> " << c.dst;
        EXPECT_EQ(bytes(out, outlen - width), c.out) << c.src << " -> " << c.dst;
        EXPECT_EQ(bytes(out + outlen - width, width), std::string(static_cast<size_t>(width), '\0'));
        // The converter allocates the result and the caller must free it with sysmem_freeptr.
        sysmem_freeptr(out);
    }
}

TEST(CharsetConvert, ATerminatedResultGrowsNoFurther) {
    char *out = nullptr;
    long outlen = 0;
    // The length 3 takes in the literal's own zero byte, so the result already ends with one and
    // stays at 3 bytes instead of growing to 4.
    ASSERT_EQ(charset_convert(gensym("macroman"), "ab", 3, gensym("utf-8"), &out, &outlen), 0);
    EXPECT_EQ(outlen, 3);
    EXPECT_STREQ(out, "ab");
    sysmem_freeptr(out);
    // A converted terminator is a whole zero unit in UTF-16: nothing more is added.
    ASSERT_EQ(charset_convert(gensym("utf-8"), "hi", 3, gensym("utf-16le"), &out, &outlen), 0);
    EXPECT_EQ(bytes(out, outlen), std::string("h\0i\0\0\0", 6));
    sysmem_freeptr(out);
}

TEST(CharsetConvert, InvalidInputFailsWithItsMessage) {
    ruxtest::ConsoleCapture console;
    // The three inputs are an overlong form, an encoded surrogate and a byte that never occurs in
    // UTF-8, the last one after a good character.
    for (const char *bad : {"\xC0\xAF", "\xED\xA0\x80", "a\xFF"}) {
        // Clearing the capture makes each input produce its own message; one left from the
        // previous round would satisfy the check.
        console.clear();
        // The outputs start with a bogus pointer and length, so the checks below prove that a
        // failed call resets both. A caller can then test the pointer without having set it first.
        char *out = reinterpret_cast<char *>(1);
        long outlen = 7;
        EXPECT_EQ(charset_convert(gensym("utf-8"), bad, static_cast<long>(std::strlen(bad)), gensym("utf-16le"), &out,
                                  &outlen),
                  -1)
            << bad;
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(outlen, 0);
        EXPECT_TRUE(console.contains("charset: error getting wide character buffer size")) << bad;
    }
}

TEST(CharsetConvert, MissingArgumentsAndUnknownNames) {
    ruxtest::ConsoleCapture console;
    char *out = nullptr;
    long outlen = 0;
    EXPECT_EQ(charset_convert(nullptr, "a", 1, gensym("utf-8"), &out, &outlen), -1);
    EXPECT_EQ(charset_convert(gensym("utf-8"), nullptr, 1, gensym("utf-8"), &out, &outlen), -1);
    EXPECT_EQ(charset_convert(gensym("utf-8"), "a", 1, gensym("utf-8"), nullptr, &outlen), -1);
    // Null arguments fail silently. Only the unknown name in the next call is reported on the
    // console.
    EXPECT_TRUE(console.lines().empty());
    EXPECT_EQ(charset_convert(gensym("utf-8"), "a", 1, gensym("latin-1"), &out, &outlen), -1);
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(console.contains("charset: could not create new converter (bad or no character set supplied)"));
}

TEST(CharsetConverter, ObjectAndItsConvertMethod) {
    ruxtest::ConsoleCapture console;
    // An unknown character set makes the constructor return null, with the same message that
    // charset_convert gives.
    EXPECT_EQ(object_new(gensym("nobox"), gensym("charset_converter"), gensym("utf-8"), gensym("latin-1")), nullptr);
    EXPECT_TRUE(console.contains("charset: could not create new converter (bad or no character set supplied)"));

    void *conv = object_new(gensym("nobox"), gensym("charset_converter"), gensym("utf-8"), gensym("utf-16le"));
    ASSERT_NE(conv, nullptr);
    EXPECT_EQ(object_classname(conv), gensym("charset_converter"));
    char *out = nullptr;
    long outlen = 0;
    // object_method returns a pointer-sized value, so the lambda casts it to an integer to compare
    // the method's error code.
    auto call = [&](const char *text, long len, char **o, long *ol) {
        return reinterpret_cast<intptr_t>(object_method(conv, gensym("convert"), text, len, o, ol));
    };
    EXPECT_EQ(call("ab", 2, &out, &outlen), 0);
    // charset_convert would report 6 bytes for the same text, as it adds a zero unit. Users of the
    // object must rely on the length.
    EXPECT_EQ(bytes(out, outlen), std::string("a\0b\0", 4));  // no terminator added here
    sysmem_freeptr(out);
    // A length of 0 is an error for this method, whereas charset_isvalidutf8 and
    // charset_macromantoutf8 take it to mean up to the terminator.
    EXPECT_EQ(call("ab", 0, &out, &outlen), -1);
    EXPECT_EQ(call(nullptr, 2, &out, &outlen), -1);
    EXPECT_EQ(call("ab", 2, nullptr, &outlen), -1);
    EXPECT_EQ(call("ab", 2, &out, nullptr), -1);
    object_free(conv);
}

TEST(CharsetUnicode, RoundTripWithASurrogatePair) {
    const char *text = "a\xC3\xA9\xF0\x9F\x98\x80";
    long units = 0;
    unsigned short *wide = charset_utf8tounicode(text, &units);
    ASSERT_NE(wide, nullptr);
    // Three characters give four units, because the last one lies beyond U+FFFF and needs a
    // surrogate pair. The count leaves out the zero unit that follows at wide[4].
    ASSERT_EQ(units, 4);
    EXPECT_EQ(wide[0], 'a');
    EXPECT_EQ(wide[1], 0xE9);
    // The character is U+1F600. Less 0x10000 that is 0xF600, whose upper ten bits, 0x3D, are added
    // to 0xD800 and whose lower ten, 0x200, to 0xDC00.
    EXPECT_EQ(wide[2], 0xD83D);
    EXPECT_EQ(wide[3], 0xDE00);
    EXPECT_EQ(wide[4], 0);
    long converted = 0;
    char *back = charset_unicodetoutf8(wide, 0, &converted);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back, text);
    // This counts the UTF-16 units read, not the bytes written: 4 units became 7 bytes of UTF-8.
    EXPECT_EQ(converted, 4);
    sysmem_freeptr(back);
    // A length of 2 stops before the surrogate pair, while the 0 above meant up to the zero unit.
    back = charset_unicodetoutf8(wide, 2, &converted);
    EXPECT_STREQ(back, "a\xC3\xA9");
    EXPECT_EQ(converted, 2);
    sysmem_freeptr(back);
    sysmem_freeptr(wide);
}

TEST(CharsetUnicode, EmptyTextAndFailures) {
    long units = 9;
    unsigned short *wide = charset_utf8tounicode("", &units);
    // Empty text is a success: the result is an allocated buffer holding just the zero unit, which
    // must still be freed. Null is kept for failures.
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(units, 0);
    EXPECT_EQ(wide[0], 0);
    sysmem_freeptr(wide);

    EXPECT_EQ(charset_utf8tounicode("\xC0\xAF", &units), nullptr);
    EXPECT_EQ(units, 0);
    // 0xD800 is the first half of a pair, but 'b' follows instead of a second half, so the whole
    // conversion fails and no partial text is returned.
    const unsigned short lone[] = {'a', 0xD800, 'b', 0};
    EXPECT_EQ(charset_unicodetoutf8(lone, 0, &units), nullptr);
    EXPECT_EQ(units, 0);
    EXPECT_EQ(charset_unicodetoutf8(nullptr, 0, &units), nullptr);
}

TEST(CharsetMacRoman, TextAndSymbolForms) {
    char *out = nullptr;
    long outlen = 0;
    ASSERT_EQ(charset_macromantoutf8("caf\x8E", 0, &out, &outlen), 0);
    // Three letters, two bytes for the accented one and the zero byte make 6.
    EXPECT_EQ(outlen, 6);  // the terminator is converted too
    EXPECT_STREQ(out, "caf\xC3\xA9");
    sysmem_freeptr(out);

    t_symbol *plain = gensym("already \xC3\xA9");
    // A symbol that is already valid UTF-8 comes back unchanged. Converting it again would turn
    // the two bytes of its accented letter into two separate characters.
    EXPECT_EQ(charset_macromansymtoutf8(plain), plain);
    // Symbols are unique for each text, so comparing the pointers compares the names.
    EXPECT_EQ(charset_macromansymtoutf8(gensym("caf\x8E")), gensym("caf\xC3\xA9"));
}

}  // namespace
