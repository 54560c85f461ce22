// The count of a GLSL text's macro expansion: texts whose macros stay small fit, texts whose
// macros nest into more than the budget do not, however they nest.
#include <gtest/gtest.h>

#include <string>

#include "matrix/gl/shader/pxm_gl_shader_glsl_macros.h"

namespace {

using pxm::gl::pxm_gl_shader_glsl_expansion_fits;

// Definitions A0 .. A<depth>, each A<n> two of A<n-1> joined by `join`.
std::string doubling(int depth, const std::string &join = "+") {
    // Fully expanded, A<n> holds 2^n copies of 1.0 and 2^n - 1 joins, while the text grows by just
    // one line for each level.
    std::string t = "#define A0 1.0\n";
    for (int i = 1; i <= depth; ++i)
        t += "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + join + "A" + std::to_string(i - 1) + "\n";
    return t;
}

// The default budget lies between two rows of the table below: A13 expands to 8192 terms and 8191
// joins, 16383 tokens, and fits; A14 comes to 32767 and does not.
bool fits(const std::string &text, size_t most = 16384) {
    return pxm_gl_shader_glsl_expansion_fits(text.data(), text.size(), most);
}

TEST(GlslMacros, TheExpansionOfATextIsBounded) {
    const std::string calls = "#define F(x) x x x x\n";
    // Size counts only where a macro is really expanded: definitions alone, comments and names
    // undefined before use cost nothing, but an #if expression does. Eight nested calls of F make
    // 4^8 = 65536 copies of the argument. A40 may also appear only midway, by pasting A and 40 or
    // out of another macro's body. X, Y and Z stay finite because a macro is not expanded again
    // inside its own expansion.
    const struct {
        const char *what;
        std::string text;
        bool fits;
    } cases[] = {
        {"no macros", std::string(200000, 'a') + " b c;\n", true},
        {"a few small ones", doubling(6) + "float v = A6;\n", true},
        {"doubling into 2^13 terms", doubling(13) + "float v = A13;\n", true},
        {"doubling into 2^14 terms", doubling(14) + "float v = A14;\n", false},
        {"doubling 40 deep", doubling(40) + "float v = A40;\n", false},
        {"only defined, never used", doubling(40) + "float v = 1.0;\n", true},
        {"used in a comment", doubling(40) + "// A40\n/* A40\n A40 */ float v;\n", true},
        {"continued definitions", "#define A0 1.0\n#define A1 A0 \\\n A0\n" + doubling(40).substr(30) + "A40\n", false},
        {"function-like, nested calls", calls + "F(F(F(F(F(F(F(F(a))))))))\n", false},
        {"function-like, a few calls", calls + "F(F(a)) F(b)\n", true},
        {"pasted names", doubling(40) + "#define CAT(a, b) a##b\nCAT(A, 40)\n", false},
        {"a macro handed to another", doubling(40) + "#define APPLY(f, x) f(x)\n#define G(x) A40\nAPPLY(G, 1)\n", false},
        {"a name that becomes a call", doubling(40) + "#define G(x) A40\n#define H G\nH(1)\n", false},
        {"an #if expression", doubling(40) + "#if A40 > 0\n#endif\n", false},
        {"undefined before use", doubling(40) + "#undef A40\nA40\n", true},
        {"itself in its body", "#define X X X\n#define Y Z Y\n#define Z Y Z\nX Y Z\n", true},
        {"an unfinished call", calls + "F(F(a)\n", true},
        {"calls nested past any program", "#define I(x) x\n" + std::string(200, 'I') + "\n", true},
    };
    // EXPECT lets the remaining rows run after a mismatch, and k.what names the row that failed.
    for (const auto &k : cases) EXPECT_EQ(fits(k.text), k.fits) << k.what;
}

// The full expansion of the hundred nested calls is the single token a, so it is the depth of the
// arguments that gets the text refused and not the size of the result. Three levels pass.
TEST(GlslMacros, ArgumentsNestedPastAnyProgramAreRefused) {
    std::string deep = "#define I(x) x\n";
    for (int i = 0; i < 100; ++i) deep += "I(";
    deep += "a";
    for (int i = 0; i < 100; ++i) deep += ")";
    EXPECT_FALSE(fits(deep + "\n"));
    EXPECT_TRUE(fits("#define I(x) x\nI(I(I(a)))\n"));
}

TEST(GlslMacros, TheBudgetIsWhatMayBeAdded) {
    // A8 is 256 terms with 255 joins: 511 tokens where the text has 1.
    const std::string text = doubling(8) + "A8\n";
    // The limit is inclusive: 511 tokens in place of one means 510 added, which a budget of 510
    // takes and one of 509 does not.
    EXPECT_TRUE(fits(text, 510));
    EXPECT_FALSE(fits(text, 509));
}

}  // namespace
