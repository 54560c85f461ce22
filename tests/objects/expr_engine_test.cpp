// The expression engine through its exported calls: results and their kinds, errors of the
// compile, tables and the checksum function.
#include "objects_test_util.h"
#include "tools/console.h"

#include <climits>
#include <cmath>
#include <set>
#include <thread>

#include "rux_expr.h"
#include "objects/expr/expr.h"

namespace objtest {
namespace {

// The outcome of compiling a text and evaluating it once: "long 3", "float 2.5", "symbol t",
// "no expression" or "failed".
struct Outcome {
    std::string result;
    // Entry n - 1 describes input n: 1 for $i, 2 for $f, 3 for $s, 4 for $~ and 0 for an input the
    // text does not use.
    t_atom types[9];
};

// The kind is part of the string, so a comparison tells long 3 from float 3.
std::string atom_result(const t_atom &a) {
    switch (a.a_type) {
    case A_LONG: return "long " + std::to_string(a.a_w.w_long);
    case A_FLOAT: return "float " + atoms_text(1, &a);
    case A_SYM: return std::string("symbol ") + a.a_w.w_sym->name;
    default: return "type " + std::to_string(a.a_type);
    }
}

// The types start zeroed and come back even when the compile fails. The expression is freed here
// after its single evaluation, so tests that evaluate repeatedly call expr_new themselves.
Outcome evaluate_atoms(std::vector<t_atom> atoms, std::vector<t_atom> inputs = {}) {
    Outcome o{};
    void *e = expr_new(static_cast<long>(atoms.size()), atoms.data(), o.types);
    if (!e) {
        o.result = "no expression";
        return o;
    }
    t_atom r{};
    if (expr_eval(e, static_cast<long>(inputs.size()), inputs.empty() ? nullptr : inputs.data(), &r))
        o.result = atom_result(r);
    else
        o.result = "failed";
    freeobject(static_cast<t_object *>(e));
    return o;
}

// The text is turned into atoms first, as a box would receive it; a test that needs the raw
// characters passes a symbol to evaluate_atoms instead.
Outcome evaluate(const char *text, std::vector<t_atom> inputs = {}) { return evaluate_atoms(atoms_of(text), inputs); }

// True when the text is UTF-8 that ends on a whole character.
bool whole_characters(const std::string &text) {
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The high bits of the first byte give the length: 0xC3 shifted right by 5 is 6, so two
        // bytes. A continuation byte in first place gives 0 and is refused below.
        const size_t n = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        // A character whose announced length runs past the end has been cut.
        if (n == 0 || i + n > text.size()) return false;
        // The bytes after the first must have the form 10xxxxxx.
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

class ExprEngine : public ObjectsTest {};

TEST_F(ExprEngine, ResultsAndTheirKinds) {
    struct Case {
        const char *text;
        const char *result;
    };
    // Comparisons with a float operand answer a float, while &&, || and ! answer a long and cut
    // their operands first, so 0.5 counts as 0. The remainder cuts both sides: 7 % 2.9 is 7 % 2.
    // Shift counts are taken modulo 32, so 1 << 33 is 1 << 1. When min or max compares equal
    // values, the second argument wins and brings its kind: max(1, 1.0) is a float, min(2.0, 2) a
    // long.
    const Case cases[] = {
        {"3.0/0", "float 3"},
        {"7 % 2.9", "long 1"},
        {"1 == 1.0", "float 1"},
        {"1 == 1", "long 1"},
        {"2 > 1.5", "float 1"},
        {"0.5 && 1", "long 0"},
        {"!0.5", "long 0"},
        {"!0", "long 1"},
        {"2 - 3 - 4", "long -5"},
        {"-2 * 3", "long -6"},
        {"2 * -3", "long -6"},
        {"1 + 2 * 3", "long 7"},
        {"(1 + 2) * 3", "long 9"},
        {"[1 + 2] * 3", "long 9"},
        {"1 < 2 == 1", "long 1"},
        {"7 / 2", "long 3"},
        {"-7 / 2", "long -3"},
        {"7 / 2.", "float 3.5"},
        {"-7 % 3", "long -1"},
        {"0x1F", "long 31"},
        {"0xffffffff", "long -1"},
        {"2147483647 + 1", "long -2147483648"},
        {".5 + 1", "float 1.5"},
        {"~5", "long -6"},
        {"5 ^ 3", "long 6"},
        {"6 & 3 | 8", "long 10"},
        {"1 << 33", "long 2"},
        {"-8 >> 1", "long -4"},
        {"1 || 0", "long 1"},
        {"-(2.5)", "float -2.5"},
        {"fact(5)", "long 120"},
        {"fact(0)", "long 0"},
        {"fact(-3)", "long 0"},
        {"fact(13)", "long 1932053504"},
        {"fact(33)", "long -2147483648"},
        {"fact(34)", "long 0"},
        {"fact(2147483647)", "long 0"},
        {"fact(5.9)", "long 120"},
        {"pow(2, 10)", "long 1024"},
        {"pow(3, 19)", "long 1162261467"},
        {"pow(4, 0.5)", "float 2"},
        {"min(1, 2.5)", "long 1"},
        {"max(1, 1.0)", "float 1"},
        {"min(2.0, 2)", "long 2"},
        {"int(-2.7)", "long -2"},
        {"float(3)", "float 3"},
        {"abs(-3)", "long 3"},
        {"abs(-2.5)", "float 2.5"},
        {"abs(-2147483648)", "long -2147483648"},
        {"sqrt(16)", "float 4"},
        {"ln(1) + log(1) + exp(0)", "float 1"},
        {"log10(1000)", "float 3"},
        {"atan2(0, 1) + sin(0) + tanh(0)", "float 0"},
        {"bitfill(3)", "long 127"},
        {"bitfill(2)", "long 0"},
        {"random(5, 5)", "long 5"},
    };
    // The factorials wrap in 32 bits: 13! is 6227020800, less 4294967296 gives 1932053504. 33!
    // holds the factor 2 exactly 16 + 8 + 4 + 2 + 1 = 31 times, which leaves just the sign bit;
    // 34! has one more and becomes 0.
    for (const Case &c : cases) EXPECT_EQ(evaluate(c.text).result, c.result) << c.text;
    // Long tokens wrap in 32 bits (the box reads such numbers as floats; symbols keep them).
    EXPECT_EQ(evaluate_atoms({sym("4294967297")}).result, "long 1");
    EXPECT_EQ(evaluate_atoms({sym("0x100000001")}).result, "long 1");
    // This also requires 3.0/0 to stay silent, where 3/0 in DivisionByZero posts a message.
    EXPECT_TRUE(lines().empty()) << lines().front();
}

// The mathematical functions of a float input answer the double-precision result rounded to a
// float, give or take a unit in the last place; those of a long input keep every bit of the long.
TEST_F(ExprEngine, MathematicalFunctionsOfFloatsAndLongs) {
    struct Fn {
        const char *name;
        double (*f)(double);
        double low, high;
    };
    // The ranges keep each function defined and its result finite as a float: exp(80) is about
    // 5.5e34, below the float limit of about 3.4e38, and the logarithms start above 0.
    const Fn fns[] = {
        {"sqrt", [](double v) { return std::sqrt(v); }, 0, 1e6},    {"exp", [](double v) { return std::exp(v); }, -80, 80},
        {"log10", [](double v) { return std::log10(v); }, 1e-3, 1e6}, {"ln", [](double v) { return std::log(v); }, 1e-3, 1e6},
        {"sin", [](double v) { return std::sin(v); }, -1e4, 1e4},     {"cos", [](double v) { return std::cos(v); }, -1e4, 1e4},
        {"tan", [](double v) { return std::tan(v); }, -1.5, 1.5},     {"asin", [](double v) { return std::asin(v); }, -1, 1},
        {"acos", [](double v) { return std::acos(v); }, -1, 1},       {"atan", [](double v) { return std::atan(v); }, -1e3, 1e3},
        {"sinh", [](double v) { return std::sinh(v); }, -80, 80},     {"cosh", [](double v) { return std::cosh(v); }, -80, 80},
        {"tanh", [](double v) { return std::tanh(v); }, -10, 10},
    };
    for (const Fn &fn : fns) {
        const std::string text = std::string(fn.name) + "($f1)";
        // The temporary vector is gone after this statement, so the expression must not depend on
        // the caller's atom when it is evaluated later.
        void *e = expr_new(1, std::vector<t_atom>{sym(text.c_str())}.data(), nullptr);
        ASSERT_NE(e, nullptr) << text;
        for (int k = 0; k <= 200; ++k) {
            // The point is rounded to a float before either side uses it, so the engine and the
            // reference start from the same number. The steps 0 to 200 include both ends of the
            // range.
            const auto v = static_cast<float>(fn.low + (fn.high - fn.low) * k / 200.0);
            t_atom in = flt(v), r{};
            ASSERT_EQ(expr_eval(e, 1, &in, &r), 1) << text;
            ASSERT_EQ(r.a_type, A_FLOAT) << text;
            const auto expected = static_cast<float>(fn.f(v));
            // The allowed difference is the distance from the expected value to the next float
            // above it, so it grows and shrinks with the result.
            EXPECT_LE(std::fabs(r.a_w.w_float - expected), std::fabs(std::nextafter(expected, INFINITY) - expected))
                << text << " of " << v;
        }
        freeobject(static_cast<t_object *>(e));
    }
    // 16777217 has no float (it would round to 16777216): the long goes through whole.
    EXPECT_EQ(evaluate("sin(16777217) == sin(16777216)").result, "float 0");
}

// From 34 on the product has the factor 2 at least 32 times: 0 at once, however large the number
// (multiplying it out took seconds for each of these).
TEST_F(ExprEngine, FactOfLargeNumbersIsZero) {
    // One compiled expression serves all the evaluations; the number arrives through $i1.
    void *e = expr_new(1, std::vector<t_atom>{sym("fact($i1)")}.data(), nullptr);
    ASSERT_NE(e, nullptr);
    for (long n = 0; n < 100; ++n) {
        t_atom in = num(INT_MAX - n), r{};
        ASSERT_EQ(expr_eval(e, 1, &in, &r), 1);
        EXPECT_EQ(r.a_w.w_long, 0) << INT_MAX - n;
    }
    freeobject(static_cast<t_object *>(e));
}

// A division by zero answers its left operand, but a remainder by zero answers 0. A float divisor
// is cut before the remainder, so 0.5 counts as zero there.
TEST_F(ExprEngine, DivisionByZero) {
    EXPECT_EQ(evaluate("3/0").result, "long 3");
    EXPECT_TRUE(posted("divide by zero detected"));
    // Without clearing, the message of the previous division would satisfy the next check.
    console.clear();
    EXPECT_EQ(evaluate("3/0.").result, "float 3");
    EXPECT_TRUE(posted("divide by zero detected"));
    console.clear();
    EXPECT_EQ(evaluate("5 % 0.5").result, "long 0");
    EXPECT_TRUE(posted("divide by zero detected"));
}

// The quotient 2147483648 does not fit in 32 bits, and on some processors the plain division
// instruction traps, so the engine has to answer without relying on it. The quotient wraps back to
// the most negative long and the remainder is 0.
TEST_F(ExprEngine, TheMostNegativeLongByMinusOne) {
    EXPECT_EQ(evaluate("-2147483648 / -1").result, "long -2147483648");
    EXPECT_EQ(evaluate("-2147483648 % -1").result, "long 0");
    // Here the operands are known only at evaluation, so a check made on constants while compiling
    // would not be enough.
    EXPECT_EQ(evaluate("$i1 / $i2", {num(INT_MIN), num(-1)}).result, "long -2147483648");
}

// A float atom must stay a float on its way through the engine's text; read back as a long, 1e10
// would wrap in 32 bits.
TEST_F(ExprEngine, AFloatAtomBeyondThirtyTwoBitsKeepsItsValue) {
    EXPECT_EQ(evaluate_atoms({flt(1e10)}).result, "float 1e+10");
    EXPECT_EQ(evaluate_atoms({flt(-3e9), sym("/"), num(3)}).result, "float -1e+09");
}

TEST_F(ExprEngine, InputsAndTheirTypes) {
    // The inputs are numbered, not taken in order of appearance: 2 + 0.5 * 3 is 3.5, and $f3 is
    // described by types[2].
    Outcome o = evaluate("$i1 + $f3 * $i2", {num(2), num(3), flt(0.5)});
    EXPECT_EQ(o.result, "float 3.5");
    EXPECT_EQ(o.types[0].a_type, 1);
    EXPECT_EQ(o.types[1].a_type, 1);
    EXPECT_EQ(o.types[2].a_type, 2);
    EXPECT_EQ(o.types[3].a_type, 0);
    // An atom of another type leaves its input as it was (here 0); inputs past the count are 0.
    EXPECT_EQ(evaluate("$i1 + $i2 + 1", {flt(7.5)}).result, "long 1");
    // The type letter may be a capital.
    EXPECT_EQ(evaluate("$I1 * 2", {num(21)}).result, "long 42");
    // These two look at the types alone, so they do not depend on the result of the evaluation.
    EXPECT_EQ(evaluate("$~2").types[1].a_type, 4);
    EXPECT_EQ(evaluate("$s4[0]").types[3].a_type, 3);
}

TEST_F(ExprEngine, CompileErrors) {
    struct Case {
        const char *text;
        const char *error;
    };
    // Each text must give no expression and post two things: the specific error and a line with
    // the whole text. The backslashes keep the quotation marks as characters of the atoms.
    const Case cases[] = {
        {"1e3", "expr: syntax error 1e3 "},
        {"0x1.5", "expr: syntax error 0x1.5 "},
        {"1.2.3", "expr: syntax error 1.2.3 "},
        {"$i1 + $f1", "inlets can only have one type: $f1"},
        {"$i10", "inlet out of range: $i10"},
        {"$i0", "inlet out of range: $i0"},
        {"$x1", "syntax error $x1 "},
        {"$i1.5", "syntax error $i1.5 "},
        {"(1 + 2", "open parenthesis not matched"},
        {"t[1 + 2", "open bracket not matched"},
        {"(1 + 2]", "parenthesis or brackets not matched"},
        {"1 + 2)", "parenthesis or brackets not matched"},
        {"1 +", "missing operand"},
        {"min(1)", "function \"min\" needs 2 arguments"},
        {"foo(1)", "function foo not found"},
        {"foo", "bad string \"foo\""},
        {"1 2", "missing operation"},
        {"+ 1", "not a uniary operator"},
        {"1 ~ 2", "ex_parse: unary operator should be first"},
        {"1, 2", "illegal comma"},
        {"()", "empty \"()\""},
        {"min()", "missing argument"},
        {"1 = 2", " ="},
        {"1 @ 2", "syntax error @ 2 "},
        {"$s1", "tables need left bracket"},
        {"min(1, 2) + \\\"a\\\"", "symbols allowed for functions only"},
        {"size(\\\"\\\")", "empty symbol: \"\""},
        {"size(\\\"1\\\")", "bad symbol name: \"1\""},
        {"size(\\\"a)", "missing '\"'"},
    };
    for (const Case &c : cases) {
        // A message left from an earlier case could otherwise pass for this one.
        console.clear();
        std::vector<t_atom> atoms = atoms_of(c.text);
        EXPECT_EQ(evaluate_atoms(atoms).result, "no expression") << c.text;
        EXPECT_TRUE(posted(c.error)) << c.text << " posted:\n" << testing::PrintToString(lines());
        // The expected line comes from the engine's own conversion, so it follows its spelling of
        // numbers, such as 3.500000 for 3.5.
        const std::string bad = "bad expression " + rux::expr::atoms_text(static_cast<long>(atoms.size()), atoms.data(), nullptr);
        EXPECT_TRUE(posted(bad)) << c.text << ": " << bad;
    }
}

TEST_F(ExprEngine, ParseErrorsAreFollowedByTheRemainingTokens) {
    // The dump starts at the operator that lacks its operand, so the 1 before it appears only in
    // the last line.
    evaluate("1 +");
    const std::vector<std::string> after_plus = {"missing operand", "+", "bad expression 1 + "};
    EXPECT_EQ(lines(), after_plus);
    // The dump is part of the error: it shows as one.
    const std::vector<rux::PendingPost> posts = rux::console_pending();
    // The loop below reads posts.front(), so the count is settled first.
    ASSERT_EQ(posts.size(), 3u);
    for (const rux::PendingPost &p : posts) EXPECT_EQ(p.kind, posts.front().kind) << p.text;
    EXPECT_NE(posts.front().kind, 0) << "an error, not a plain post";
    console.clear();
    evaluate("(2 * $f1) 3.5 \\\"x\\\"");
    // The dump puts a space between all tokens, as in \"( 2\", while the last line keeps the atoms
    // as they were given.
    EXPECT_EQ(lines(), (std::vector<std::string>{"missing operation", "( 2 * $f1 ) 3.500000 \"x\"",
                                                 "bad expression (2 * $f1) 3.500000 \"x\" "}));
}

// Semicolons, commas and dollars of a message are written into the text, where only the comma
// means something.
TEST_F(ExprEngine, SeparatorAtomsInTheText) {
    // These atoms carry a type and no value; the engine has to write the character from the type
    // alone.
    t_atom semi{}, comma{};
    semi.a_type = A_SEMI;
    comma.a_type = A_COMMA;
    EXPECT_EQ(evaluate_atoms({num(1), semi, num(2)}).result, "no expression");
    EXPECT_TRUE(posted("expr: ';' not implemented"));
    EXPECT_TRUE(posted("bad expression 1 ; 2 "));
    // The atoms are joined into one text before it is split into tokens, so a call may be spread
    // over several of them.
    EXPECT_EQ(evaluate_atoms({sym("max(1"), comma, sym("2)")}).result, "long 2");
}

TEST_F(ExprEngine, LongTextsAreCut) {
    // The text has one character plus groups of four, and 255 is 1 + 63 * 4 + 2, so the cut falls
    // just after a plus sign.
    std::string text = "1";
    while (text.size() < 300) text += " + 1";
    // The text ends after 255 characters, here after an operator.
    EXPECT_EQ(evaluate(text.c_str()).result, "no expression");
    EXPECT_TRUE(posted("expr: args truncated"));
    EXPECT_TRUE(posted("missing operand"));
}

TEST_F(ExprEngine, MessagesAreCutAtAWholeCharacter) {
    // A name of 300 bytes, mostly two-byte characters: each message keeps whole characters only.
    std::string name = "a";
    while (name.size() < 300) name += "\xC3\xA9";
    // The single leading byte puts the ends of the two-byte characters at odd lengths, so a cut
    // that keeps an even number of bytes of the name would split one.
    std::vector<t_atom> atoms = {sym((name + "[0]").c_str())};
    EXPECT_EQ(evaluate_atoms(atoms).result, "no expression");
    ASSERT_FALSE(lines().empty());
    EXPECT_TRUE(posted("expr: args truncated"));
    for (const std::string &l : lines()) {
        EXPECT_LE(l.size(), 255u);
        EXPECT_TRUE(whole_characters(l)) << l;
    }
    // A table name that makes the message longer than a message, read at run time.
    std::string longname(245, 'q');
    // With its brackets the text is 248 characters and compiles. The message needs 15 characters
    // before the name and a closing quotation mark after it, 261 in all, so it must be cut.
    void *e = expr_new(1, std::vector<t_atom>{sym((longname + "[0]").c_str())}.data(), nullptr);
    ASSERT_NE(e, nullptr);
    console.clear();
    t_atom r;
    // A table is looked up when the expression is evaluated, so a missing one makes this call fail
    // and not the compile.
    EXPECT_EQ(expr_eval(e, 0, nullptr, &r), 0);
    freeobject(static_cast<t_object *>(e));
    ASSERT_EQ(lines().size(), 1u);
    // The name is plain ASCII, so the cut can use the full length.
    EXPECT_EQ(lines()[0].size(), 255u);
    EXPECT_EQ(lines()[0].rfind("no such table \"qqq", 0), 0u);
}

TEST_F(ExprEngine, Tables) {
    // The table must exist while the expressions are evaluated, since they find it by name.
    FakeTable t("expr_t", {5, 10, 20});
    FakeTable u("expr_u", {});
    struct Case {
        const char *text;
        const char *result;
    };
    // Index -1 answers the table's name as a symbol, other negative indexes read element 0, and
    // large ones wrap by the size: 4 % 3 is 1, so 10. A fraction interpolates and the result is
    // cut to a long: halfway from 5 to 10 is 7.5, so 7. Past the last element there is nothing to
    // interpolate with, so 2.5 gives 20.
    const Case cases[] = {
        {"expr_t[-1]", "symbol expr_t"},
        {"expr_t[1.5]", "long 15"},
        {"expr_t[0.5]", "long 7"},
        {"expr_t[2.5]", "long 20"},
        {"expr_t[4]", "long 10"},
        {"expr_t[5]", "long 20"},
        {"expr_t[-2]", "long 5"},
        {"expr_t[-0.5]", "long 5"},
        {"expr_t[1 + 1] * 2", "long 40"},
        {"expr_u[3]", "long 0"},
        {"expr_t[-1] == expr_t[-1]", "long 1"},
        {"expr_t[-1] == expr_u[-1]", "long 0"},
        {"size(\\\"expr_t\\\")", "long 3"},
        {"sum(\\\"expr_t\\\")", "long 35"},
        {"avg(\\\"expr_t\\\")", "long 11"},
        {"avg(\\\"expr_u\\\")", "long 0"},
        {"Sum(\\\"expr_t\\\", -5, -1)", "long 35"},
        {"Sum(\\\"expr_t\\\", 1, 2)", "long 10"},
        {"Sum(\\\"expr_t\\\", 1, 9)", "long 30"},
        {"Avg(\\\"expr_t\\\", 1, 3)", "long 15"},
        {"Avg(\\\"expr_t\\\", 2, 2)", "long 0"},
    };
    // The second bound of Sum and Avg is excluded: 1, 2 covers one element. Bounds outside the
    // table are fitted to it, and an empty range or table averages to 0. The averages are whole
    // numbers: 35 / 3 gives 11.
    for (const Case &c : cases) EXPECT_EQ(evaluate(c.text).result, c.result) << c.text;
    EXPECT_TRUE(lines().empty()) << lines().front();
    // The table name may come from a symbol input, either before the bracket or inside quotation
    // marks.
    EXPECT_EQ(evaluate("$s1[1]", {sym("expr_t")}).result, "long 10");
    EXPECT_EQ(evaluate("size(\\\"$s2\\\")", {num(0), sym("expr_t")}).result, "long 3");
}

TEST_F(ExprEngine, StoreWritesWhereReadsRead) {
    FakeTable t("expr_store", {1, 2, 3});
    FakeTable empty("expr_store_empty", {});
    // store answers the value it was given. Its index follows the rule for reads: 4 wraps to
    // element 1 and -7 goes to element 0.
    EXPECT_EQ(evaluate("store(\\\"expr_store\\\", 4, 40)").result, "long 40");
    EXPECT_EQ(evaluate("store(\\\"expr_store\\\", -7, 70)").result, "long 70");
    EXPECT_EQ(t.values(), (std::vector<t_atom_long>{70, 40, 3}));
    EXPECT_EQ(evaluate("expr_store[-7]").result, "long 70");
    // An empty table has no element to write, yet the value still comes back and nothing is
    // posted.
    EXPECT_EQ(evaluate("store(\\\"expr_store_empty\\\", 3, 9)").result, "long 9");
    EXPECT_TRUE(lines().empty()) << lines().front();
    // Wrong arguments post a message and answer 0, but the evaluation itself still succeeds.
    EXPECT_EQ(evaluate("store(\\\"expr_store\\\", 1.5, 9)").result, "long 0");
    EXPECT_TRUE(posted("store: arguments have to be integer"));
    EXPECT_EQ(evaluate("store(1, 1, 9)").result, "long 0");
    EXPECT_TRUE(posted("store: need a table name"));
}

// A symbol input that was never given a symbol comes out as the empty symbol, never as none.
TEST_F(ExprEngine, AnUnsetSymbolInputIsTheEmptySymbol) {
    // atom_result reads the name through the symbol pointer, so a null symbol would crash here and
    // not merely compare unequal.
    EXPECT_EQ(evaluate("min(\\\"$s1\\\", 1)").result, "symbol ");
    EXPECT_EQ(evaluate("min(\\\"$s2\\\", \\\"$s2\\\")", {num(1), sym("a")}).result, "symbol a");
}

TEST_F(ExprEngine, TableErrors) {
    EXPECT_EQ(evaluate("expr_none[0]").result, "failed");
    EXPECT_TRUE(posted("no such table \"expr_none\""));
    FakeTable t("expr_e", {1});
    // The inner read with -1 answers a symbol, which cannot serve as an index.
    EXPECT_EQ(evaluate("expr_e[expr_e[-1]]").result, "failed");
    EXPECT_TRUE(posted("bad argument for table \"expr_e\""));
    EXPECT_EQ(evaluate("$s1[0]").result, "failed");
    EXPECT_TRUE(posted("no string for inlet 1"));
    // Unlike a bracket read, a function with a bad table argument does not fail the evaluation: it
    // posts and answers 0.
    EXPECT_EQ(evaluate("sum(3)").result, "long 0");
    EXPECT_TRUE(posted("sum: need a table name"));
    EXPECT_EQ(evaluate("Sum(\\\"expr_e\\\", 0, 1.5)").result, "long 0");
    EXPECT_TRUE(posted("Sum: boundries have to be int values"));
}

// The object header has to come first, because the same pointer is used both as a t_object and as
// this struct.
struct t_checker {
    t_object ob;
    long args[3];
};

TEST_F(ExprEngine, ChecksumAsksTheCurrentObject) {
    EXPECT_EQ(evaluate("checksum(1, 2, 3)").result, "long 0");
    EXPECT_TRUE(posted("checksum: no current object"));
    // The static makes the class once per process, even if the test is repeated.
    static t_class *c = [] {
        t_class *k = class_new("expr_test_checker", nullptr, nullptr, sizeof(t_checker), nullptr, 0);
        // A_CANT lets the method take raw C arguments, which the caller must pass with matching
        // types. The plus sign turns the lambda into a plain function pointer that the cast
        // accepts.
        class_addmethod(k,
                        reinterpret_cast<t_method>(+[](t_checker *x, long a, long b, long cc, unsigned char *r) -> void * {
                            // The arguments are kept for the checks below and the answer goes out
                            // through r. As 200 is above 127, it also shows that the byte is read
                            // as unsigned.
                            x->args[0] = a, x->args[1] = b, x->args[2] = cc;
                            *r = 200;
                            return nullptr;
                        }),
                        "checksum", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *checker = static_cast<t_checker *>(object_alloc(c));
    // checksum finds its current object through this symbol. The pointer is cleared before the
    // object is freed, or a later evaluation could reach freed memory.
    gensym("__sxformat__")->thing = checker;
    EXPECT_EQ(evaluate("checksum(1, 2.9, -3)").result, "long 200");
    gensym("__sxformat__")->thing = nullptr;
    EXPECT_EQ(checker->args[0], 1);
    // The 2.9 in the call was cut to 2.
    EXPECT_EQ(checker->args[1], 2);
    EXPECT_EQ(checker->args[2], -3);
    freeobject(checker);
}

TEST_F(ExprEngine, RandomStaysInItsRange) {
    std::set<long> seen;
    // The upper bound is excluded, leaving the seven values -3 to 3. With 400 draws from a roughly
    // even spread, the chance of missing one is negligible.
    for (int i = 0; i < 400; ++i) {
        Outcome o = evaluate("random(-3, 4)");
        ASSERT_EQ(o.result.rfind("long ", 0), 0u);
        // The first five characters are the word long and its space.
        seen.insert(std::stol(o.result.substr(5)));
    }
    EXPECT_EQ(*seen.begin(), -3);
    EXPECT_EQ(*seen.rbegin(), 3);
    EXPECT_EQ(seen.size(), 7u);
    // Bounds are 16-bit: 65537 is 1.
    EXPECT_EQ(evaluate("random(65537, 65537)").result, "long 1");
}

// Each compile keeps its own place in its text, so boxes made on several threads at once compile.
TEST_F(ExprEngine, CompilesOnSeveralThreadsAtOnce) {
    const char *texts[] = {"1 + 2 * 3 - 4", "min(10, 20) * (3 + 4)", "0x10 + 0x20 + 0x30", "((((1)))) + 2.5"};
    const char *results[] = {"long 3", "long 70", "long 96", "float 3.5"};
    std::vector<std::vector<t_atom>> atoms;
    for (const char *t : texts) atoms.push_back({sym(t)});
    // Each thread writes just its own counter, and the counters are read after the joins, so they
    // need no lock.
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    // The texts are checked on one thread first, so that a failure below points to the threads and
    // not to the expressions.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(evaluate_atoms(atoms[k]).result, results[k]);
    for (int k = 0; k < 4; ++k)
        threads.emplace_back([&, k] {
            for (int i = 0; i < 2000; ++i)
                if (evaluate_atoms(atoms[k]).result != results[k]) ++wrong[k];
        });
    for (std::thread &t : threads) t.join();
    EXPECT_EQ(wrong, (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(ExprEngine, EvalRefusesOtherObjects) {
    t_object *x = make("int");
    t_atom r;
    // An object of another class must be recognised and refused before anything is read from it as
    // an expression; null is refused as well.
    EXPECT_EQ(expr_eval(x, 0, nullptr, &r), 0);
    EXPECT_EQ(expr_eval(nullptr, 0, nullptr, &r), 0);
    EXPECT_TRUE(posted("invalid object for expr_eval"));
}

}  // namespace
}  // namespace objtest
