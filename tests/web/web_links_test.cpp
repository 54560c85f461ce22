// Percent-decoding, canonical URLs and the atoms of links.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rux_atom.h"
#include "rux_symbol.h"
#include "view/web/web_links.h"

namespace {

// Floats come out with six decimals here, so 2.5 reads "F2.500000". An empty symbol is a bare "S".
std::string describe(const std::vector<t_atom> &atoms) {
    std::string out;
    for (const t_atom &a : atoms) {
        if (!out.empty()) out += ' ';
        if (a.a_type == A_LONG) out += "L" + std::to_string(atom_getlong(&a));
        else if (a.a_type == A_FLOAT) out += "F" + std::to_string(atom_getfloat(&a));
        else out += "S" + std::string(atom_getsym(&a)->name);
    }
    return out;
}

TEST(WebLinks, ElementsBecomeAtoms) {
    // Splitting comes before decoding, so %2F gives a slash inside an element. An empty element in
    // the middle is kept, one at the end is dropped, and a leading slash stays with the first
    // element. A backslash keeps the next slash from splitting and remains in the text. Broken
    // escapes stay as written, and a byte that is not UTF-8 becomes U+FFFD.
    const struct {
        const char *text, *atoms;
    } cases[] = {
        {"play/1/2.5/go", "Splay L1 F2.500000 Sgo"},
        {"open/-3", "Sopen L-3"},
        {"1.2.3", "S1.2.3"},
        {"-", "S-"},
        {".", "S."},
        {"x/-", "Sx S-"},
        {"a//b", "Sa S Sb"},
        {"a/", "Sa"},
        {"", ""},
        {"/lead/x", "S/lead Sx"},
        {"a\\/b/c", "Sa\\/b Sc"},
        {"5", "L5"},
        {"-.5", "F-0.500000"},
        {"1-2", "S1-2"},
        {"%41%2Fb/%zz/%4", "SA/b S%zz S%4"},
        {"caf%C3%A9", "Scafé"},
        {"bad%FFbyte", "Sbad\xEF\xBF\xBD" "byte"},
    };
    for (const auto &c : cases) EXPECT_EQ(describe(rux::web_linkatoms(c.text)), c.atoms) << c.text;
}

TEST(WebLinks, AtMostATousandTwentyFourElementsOfAtMost1023Bytes) {
    std::string text;
    for (int i = 0; i < 1500; ++i) text += "e/";
    EXPECT_EQ(rux::web_linkelements(text).size(), 1024u);
    const std::string longer(1500, 'x');
    EXPECT_EQ(rux::web_linkelements(longer)[0].size(), 1023u);
    // Cut at a whole character: 600 two-byte characters keep 511 of them.
    std::string wide;
    for (int i = 0; i < 600; ++i) wide += "\xC3\xA9";
    EXPECT_EQ(rux::web_linkelements(wide)[0].size(), 1022u);
}

TEST(WebLinks, CanonicalUrlIsUnescapedOnceAndAtMost2048Bytes) {
    // %2541 becomes %41 and not A, which a second pass would give.
    EXPECT_EQ(rux::web_canonicalurl("file:///a%20b/%2541.html"), "file:///a b/%41.html");
    EXPECT_EQ(rux::web_canonicalurl("http://x/../y"), "http://x/../y");
    // The input has 9 + 3000 = 3009 bytes and is cut.
    EXPECT_EQ(rux::web_canonicalurl("http://x/" + std::string(3000, 'a')).size(), 2048u);
}

}  // namespace
