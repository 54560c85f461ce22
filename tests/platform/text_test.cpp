// Bytes meant as UTF-8 handed to the toolkit: well-formed text passes as it is, and each byte that
// begins no well-formed sequence becomes U+FFFD instead of overrunning the toolkit's string.
#include <gtest/gtest.h>

#include <string>

#include "platform/plat_text.h"

namespace {

std::u32string chars_of(const juce::String &s) {
    std::u32string out;
    for (auto p = s.getCharPointer(); !p.isEmpty();) out += static_cast<char32_t>(p.getAndAdvance());
    return out;
}

TEST(PlatText, BadBytesBecomeReplacementCharacters) {
    struct Case {
        const char *what;
        std::string bytes;
        std::u32string chars;
    };
    const Case cases[] = {
        {"plain", "print 1", U"print 1"},
        {"two, three and four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", U"\u00e9\u20ac\U0001F600"},
        {"stray bytes", "1\xff\xff" "2", U"1\uFFFD\uFFFD" "2"},
        {"a lone continuation byte", "a\x80" "b", U"a\uFFFD" "b"},
        {"cut at the end", "ab\xe2\x82", U"ab\uFFFD\uFFFD"},
        {"cut by the next character", "\xe2\x82x", U"\uFFFD\uFFFDx"},
        {"overlong", "\xc0\xaf\xe0\x80\xaf", U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"a surrogate", "\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"the last code point", "\xf4\x8f\xbf\xbf", U"\U0010FFFF"},
        {"a zero byte ends the text", std::string("ab\0\xff" "c", 5), U"ab"},
        {"empty", "", U""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(chars_of(plat::juce_text(c.bytes.data(), c.bytes.size())), c.chars) << c.what;
        EXPECT_EQ(chars_of(plat::juce_text(c.bytes.c_str())), c.chars) << c.what;
    }
    EXPECT_TRUE(plat::juce_text(nullptr).isEmpty());
}

TEST(PlatText, ALongRunOfBadBytesIsReplacedWhole) {
    // The toolkit sizes its block from the characters it decodes and then copies the bytes: a
    // long run of lead bytes is where it writes furthest past the block.
    const std::string bytes = "x" + std::string(1000, '\xf0') + "y";
    const juce::String s = plat::juce_text(bytes.c_str());
    EXPECT_EQ(s.length(), 1002);
    EXPECT_EQ(s.toStdString(), "x" + [] {
        std::string r;
        for (int i = 0; i < 1000; ++i) r += "\xef\xbf\xbd";
        return r;
    }() + "y");
}

}  // namespace
