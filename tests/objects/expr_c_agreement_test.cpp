// Integer expressions evaluate as C does when its signed arithmetic wraps: random expressions are
// compiled by the C compiler with -fwrapv and their results compared with the engine's. Divisions
// by zero, the most negative number divided by -1 and shifts outside 0..31 are left out, as C does
// not define them.
#include "objects_test_util.h"

#include <cstdio>
#include <fstream>
#include <random>

#include "rux_expr.h"
#include "platform/plat_file.h"

namespace objtest {
namespace {

// The value is worked out beside the text so that make can notice an undefined operation and drop
// the whole expression. The test throws the value away and takes its expected results from the C
// compiler.
class Generator {
public:
    explicit Generator(uint32_t seed) : rng_(seed) {}

    // An expression and its value under C's rules; false when it uses what C leaves undefined.
    bool make(int depth, std::string *text, int32_t *value) {
        // Depth 0 must give a literal, which ends the recursion; above it, three draws in ten stop
        // early so that the trees vary in shape.
        if (depth == 0 || pick(10) < 3) return literal(text, value);
        if (pick(10) < 2) {
            std::string inner;
            int32_t v;
            if (!make(depth - 1, &inner, &v)) return false;
            // The operand goes into parentheses, so two minus signs cannot meet and be read by C
            // as the token --.
            const char *ops[] = {"-", "~", "!"};
            const int k = pick(3);
            *text = std::string(ops[k]) + "(" + inner + ")";
            *value = k == 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(v)) : k == 1 ? ~v : !v;
            return true;
        }
        std::string l, r;
        int32_t a, b;
        // Both sides have to be defined even under && and ||, where C might skip the right one: 0
        // && (1 / 0) is dropped too.
        if (!make(depth - 1, &l, &a) || !make(depth - 1, &r, &b)) return false;
        // The position of an operator here is its case number in the switch below, so the two must
        // change together.
        static const char *const ops[] = {"+", "-", "*", "/", "%", "&", "|", "^", "<<", ">>",
                                          "==", "!=", "<", "<=", ">", ">=", "&&", "||"};
        const int k = pick(18);
        // Sums, products and left shifts go through unsigned numbers, which wrap without undefined
        // behaviour: 2147483647 + 1 becomes -2147483648.
        const auto ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
        switch (k) {
        case 0: *value = static_cast<int32_t>(ua + ub); break;
        case 1: *value = static_cast<int32_t>(ua - ub); break;
        case 2: *value = static_cast<int32_t>(ua * ub); break;
        case 3:
        case 4:
            if (b == 0 || (a == INT32_MIN && b == -1)) return false;
            *value = k == 3 ? a / b : a % b;
            break;
        case 5: *value = a & b; break;
        case 6: *value = a | b; break;
        case 7: *value = a ^ b; break;
        case 8:
        case 9:
            if (b < 0 || b > 31) return false;
            *value = k == 8 ? static_cast<int32_t>(ua << b) : a >> b;
            break;
        case 10: *value = a == b; break;
        case 11: *value = a != b; break;
        case 12: *value = a < b; break;
        case 13: *value = a <= b; break;
        case 14: *value = a > b; break;
        case 15: *value = a >= b; break;
        case 16: *value = a && b; break;
        default: *value = a || b; break;
        }
        *text = "(" + l + " " + ops[k] + " " + r + ")";
        return true;
    }

private:
    int pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }

    bool literal(std::string *text, int32_t *value) {
        const int kind = pick(10);
        // Half the literals lie below 40, which keeps many shift counts within 0..31. The mask
        // clears the sign bit, so negative numbers arise from operators alone.
        uint32_t v = kind < 5 ? rng_() % 40 : kind < 8 ? rng_() % 100000 : rng_() & 0x7FFFFFFF;
        *value = static_cast<int32_t>(v);
        *text = std::to_string(v);
        return true;
    }

    std::mt19937 rng_;
};

TEST(ExprAgreesWithC, TenThousandRandomIntegerExpressions) {
    constexpr int kCount = 10000;
    // The fixed seed gives the same expressions on each run, so a disagreement can be reproduced.
    Generator gen(20240611);
    std::vector<std::string> texts;
    while (static_cast<int>(texts.size()) < kCount) {
        std::string text;
        int32_t value;
        // The engine cuts a text after 255 characters, so a longer one would fail for a reason
        // that has nothing to do with arithmetic.
        if (gen.make(5, &text, &value) && text.size() < 240) texts.push_back(text);
    }
    const std::string folder = plat::private_temp_folder("expr-c");
    ASSERT_FALSE(folder.empty());
    {
        // The inner block closes the stream, which flushes the source to disk before the compiler
        // reads it.
        std::ofstream c(folder + "/exprs.c");
        c << "#include <stdio.h>\nstatic int r[" << kCount << "];\nint main(void) {\n";
        for (size_t i = 0; i < texts.size(); ++i) c << "  r[" << i << "] = (int)(" << texts[i] << ");\n";
        c << "  for (int i = 0; i < " << kCount << "; ++i) printf(\"%d\\n\", r[i]);\n  return 0;\n}\n";
    }
    const std::string build = "cc -fwrapv -O0 -w -o '" + folder + "/exprs' '" + folder + "/exprs.c'";
    ASSERT_EQ(std::system(build.c_str()), 0) << build;
    FILE *run = popen(("'" + folder + "/exprs'").c_str(), "r");
    ASSERT_NE(run, nullptr);
    std::vector<long> expected;
    long v = 0;
    while (std::fscanf(run, "%ld", &v) == 1) expected.push_back(v);
    EXPECT_EQ(pclose(run), 0);
    plat::folder_remove_all(folder);
    // A program that stopped early would leave fewer numbers than texts, and the loop below would
    // read past the end of expected.
    ASSERT_EQ(expected.size(), texts.size());

    ruxtest::ConsoleCapture console;
    int disagreements = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        // The whole expression travels as one symbol, so the engine's own tokenizer has to split
        // it.
        t_atom text = sym(texts[i].c_str());
        void *e = expr_new(1, &text, nullptr);
        ASSERT_NE(e, nullptr) << texts[i];
        t_atom r{};
        ASSERT_EQ(expr_eval(e, 0, nullptr, &r), 1) << texts[i];
        freeobject(static_cast<t_object *>(e));
        ASSERT_EQ(r.a_type, A_LONG) << texts[i];
        // The counter moves only on a mismatch; the first ten are printed and the rest just
        // counted.
        if (r.a_w.w_long != expected[i] && ++disagreements <= 10)
            ADD_FAILURE() << texts[i] << ": " << r.a_w.w_long << ", C gives " << expected[i];
    }
    EXPECT_EQ(disagreements, 0);
    EXPECT_TRUE(console.lines().empty()) << console.lines().front();
}

}  // namespace
}  // namespace objtest
