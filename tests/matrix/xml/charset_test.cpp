// The character-set converter: conversions between the named sets, characters a set cannot
// show, invalid input, and converters that cannot be made.
#include "xml_test_util.h"

#include "rux_sysmem.h"

namespace {

using namespace pxmtest;

// The converted bytes, or "<failed>" when the conversion answered an error.
std::string convert(const char *from, const char *to, const std::string &in, t_pxm_result *result = nullptr) {
    void *c = pxm_object_new(gensym("pxm_charset_converter"), gensym(from), gensym(to));
    // Each way to fail has its own marker text, so a failed comparison shows which step went
    // wrong.
    if (!c) return "<no converter>";
    char *out = nullptr;
    long outlen = 0;
    // The method call does not convert its arguments, so the length is cast to long here to have
    // the width the method reads.
    const auto r = static_cast<t_pxm_result>(reinterpret_cast<intptr_t>(pxm_object_method(
        c, gensym("convert"), in.data(), static_cast<long>(in.size()), &out, &outlen)));
    if (result) *result = r;
    // The converter is freed before the output is read, so the output buffer must not depend on
    // it.
    pxm_object_free(c);
    // On an error the output pointer must still be null. Anything else gives a marker that no test
    // expects.
    if (r != PXM_ERR_NONE) return out ? "<output on failure>" : "<failed>";
    // Built from the length, because UTF-16 output contains zero bytes that would end a C string
    // early.
    std::string s(out, static_cast<size_t>(outlen));
    // The output belongs to the caller and is released with sysmem_freeptr.
    sysmem_freeptr(out);
    return s;
}

class Charset : public Library {};

TEST_F(Charset, ConvertsBetweenTheNamedSets) {
    const struct {
        const char *from, *to;
        std::string in, out;
    } cases[] = {
        {"utf-8", "iso-8859-1", "caf\xC3\xA9", "caf\xE9"},
        {"utf-8", "us-ascii", "caf\xC3\xA9", "caf?"},
        {"utf-8", "utf-16le", "ab", std::string("a\0b\0", 4)},
        {"utf-8", "utf-16", "ab", std::string("\0a\0b", 4)},
        {"utf-8", "utf-16be", "\xC3\xA9", std::string("\0\xE9", 2)},
        {"utf-16le", "utf-8", std::string("\xE9\0", 2), "\xC3\xA9"},
        {"iso-8859-1", "utf-8", "\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},
        {"utf-8", "ms-ansi", "\xE2\x82\xAC 1", "\x80 1"},
        {"utf-8", "macroman", "\xC3\xA9", "\x8E"},
        {"utf-8", "iso-8859-1", "\xE2\x82\xAC\xF0\x9F\x98\x80!", "?" "?!"},
        {"utf-8", "utf-8", "plain \xC3\xA9", "plain \xC3\xA9"},
        {"ms-ansi", "us-ascii", "ascii only", "ascii only"},
    };
    for (const auto &c : cases) {
        // Replacing characters is no error, so even the lossy cases must post nothing.
        const auto posts = posts_of([&] { EXPECT_EQ(convert(c.from, c.to, c.in), c.out) << c.from << " to " << c.to; });
        EXPECT_TRUE(posts.empty()) << c.from << " to " << c.to;
    }
}

TEST_F(Charset, TheTerminatorIsConvertedOnlyWhenItIsPartOfTheInput) {
    // The length 3 counts the zero byte as input, so it comes out as one more character. In UTF-16
    // it takes two bytes.
    EXPECT_EQ(convert("utf-8", "iso-8859-1", std::string("\xC3\xA9\0", 3)), std::string("\xE9\0", 2));
    EXPECT_EQ(convert("utf-8", "utf-16le", std::string("a\0", 2)), std::string("a\0\0\0", 4));
}

TEST_F(Charset, InvalidInputFailsAtTheFirstStep) {
    // In turn: a lead byte without its continuation, a byte that UTF-8 never uses, and an encoded
    // surrogate, U+D800.
    for (const std::string &bad : {std::string("\xC3"), std::string("a\xFF"), std::string("\xED\xA0\x80")}) {
        t_pxm_result r = 0;
        const auto posts = posts_of([&] { EXPECT_EQ(convert("utf-8", "iso-8859-1", bad, &r), "<failed>"); });
        EXPECT_EQ(r, PXM_ERR_GENERIC);
        // A single post from the sizing step shows that the conversion stops before any output is
        // made.
        EXPECT_EQ(posts, (std::vector<std::string>{"pxm.charset: error getting wide character buffer size"}));
    }
    // C0 AF is a two-byte spelling of "/" (0x2F). Source and target are the same set here, so the
    // input is checked even then and not merely copied.
    const auto posts = posts_of([&] { EXPECT_EQ(convert("utf-8", "utf-8", "ok\xC0\xAF"), "<failed>"); });
    EXPECT_EQ(posts.size(), 1u) << "overlong forms are not UTF-8";
}

TEST_F(Charset, AnUnknownSetGivesNoConverter) {
    // Set names are matched exactly: "utf-8" is known, while "UTF-8" is refused.
    for (const char *bad : {"latin-9", "UTF-8", ""}) {
        void *c = nullptr;
        const auto posts = posts_of([&] { c = pxm_object_new(gensym("pxm_charset_converter"), gensym(bad), gensym("utf-8")); });
        EXPECT_EQ(c, nullptr) << bad;
        EXPECT_EQ(posts, (std::vector<std::string>{
                             "pxm.charset: could not create new converter (bad or no character set supplied)"}));
    }
    const auto posts = posts_of([&] {
        EXPECT_EQ(pxm_object_new(gensym("pxm_charset_converter"), gensym("utf-8"), nullptr), nullptr);
    });
    EXPECT_EQ(posts.size(), 1u);
}

TEST_F(Charset, EmptyOrMissingArgumentsAnswerAnErrorSilently) {
    void *c = pxm_object_new(gensym("pxm_charset_converter"), gensym("utf-8"), gensym("utf-16"));
    ASSERT_NE(c, nullptr);
    // The marker value is not null, so the last check would also notice a method that clears the
    // pointer on failure.
    char *out = reinterpret_cast<char *>(1);
    long outlen = 0;
    const auto posts = posts_of([&] {
        // In turn, the three calls have a length of zero, a null input and a null output pointer.
        EXPECT_EQ(reinterpret_cast<intptr_t>(pxm_object_method(c, gensym("convert"), "x", 0L, &out, &outlen)),
                  PXM_ERR_GENERIC);
        EXPECT_EQ(reinterpret_cast<intptr_t>(pxm_object_method(c, gensym("convert"), nullptr, 1L, &out, &outlen)),
                  PXM_ERR_GENERIC);
        EXPECT_EQ(reinterpret_cast<intptr_t>(pxm_object_method(c, gensym("convert"), "x", 1L, nullptr, &outlen)),
                  PXM_ERR_GENERIC);
    });
    EXPECT_TRUE(posts.empty());
    EXPECT_EQ(out, reinterpret_cast<char *>(1)) << "no output is handed out";
    pxm_object_free(c);
}

}  // namespace
