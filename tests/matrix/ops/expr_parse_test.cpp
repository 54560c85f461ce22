// Parsing expressions: the trees the passes build, constant folding, the verbose dumps, the
// errors that drop an expression's tree (and only that one), and expressions too deep to keep.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "expr_test_util.h"

namespace {

using namespace exprtest;

// The tests set texts on an expression object through make_expr() and compare what the parser
// leaves behind: trees written out by tree_of(), or the lines it posts, captured by posts_of().
// Two parameterised suites hold the plain cases, one for texts that give a tree and one for texts
// that are refused. The later tests cover the limits on count and depth, and the lookup tables for
// variables, infix signs and class words that decide how a word is read.
class ExprParse : public pxmtest::Library {};

struct Shape {
    const char *text, *tree;
};

class ExprShapes : public ExprParse, public ::testing::WithParamInterface<Shape> {};

// The trees are built when the expr attribute is set, so no inputs and no calculation are needed.
TEST_P(ExprShapes, BuildTheTreeOfPrefixOperators) {
    Obj e = make_expr({GetParam().text});
    EXPECT_EQ(tree_of(e), GetParam().tree) << GetParam().text;
}

// The expected texts follow tree_of(): several nodes under the root are separated by spaces,
// operands by commas without spaces. So "a b" is two top-level nodes, and in[0].p[2] stays a
// single word. In 3--2 the second minus is a sign, which gives 3 - (-2) = 5. The case names use
// the index because the texts hold characters that googletest does not accept in a test name.
INSTANTIATE_TEST_SUITE_P(
    ExprParse, ExprShapes,
    ::testing::Values(
        // Constants fold into one number.
        Shape{"2*3+4", "10"}, Shape{"-2", "-2"}, Shape{"3--2", "5"}, Shape{"2-3-4", "-5"}, Shape{"2*(3+4)", "14"},
        Shape{"10/4", "2.5"}, Shape{"1.+.5", "1.5"}, Shape{"2*3+4*5", "26"}, Shape{"sin(0)", "0"},
        Shape{"max(2, 7)", "7"}, Shape{"!0", "1"}, Shape{"abs(-3)", "3"},
        // Words stay: unary minus only first or after a sign, left to right within a level.
        Shape{"a-b", "sub(a,b)"}, Shape{"a-b-c", "sub(sub(a,b),c)"}, Shape{"!a&&b", "and(not(a),b)"},
        Shape{"a*-b", "mult(a,sub(0,b))"}, Shape{"a+b*c", "add(a,mult(b,c))"}, Shape{"((a))", "a"},
        Shape{"a b", "a b"}, Shape{"a<b||c>=d", "or(lt(a,b),gte(c,d))"},
        Shape{"in[0].p[2]*2", "mult(in[0].p[2],2)"},
        Shape{"gradient(norm[0], norm[1], @seed 3)", "gradient(norm[0],norm[1],@seed,3)"},
        // A sign of the registry without an infix form stays for evaluation to report.
        Shape{"a&b", "a & b"}, Shape{"(a; b)", "a"}),
    [](const ::testing::TestParamInfo<Shape> &i) { return "case" + std::to_string(i.index); });

// The atoms hold single precision, so the expected values are cast to float first and can then be
// compared exactly.
TEST_F(ExprParse, NamedConstantsAreNumbersToFloatPrecision) {
    Obj e = make_expr({"PI", "E", "SQRT1_2"});
    const float want[] = {static_cast<float>(M_PI), static_cast<float>(2.71828182845905), static_cast<float>(M_SQRT1_2)};
    for (int i = 0; i < 3; ++i) {
        const pxm::ExprNode *t = as_expr(e)->trees[i];
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->children.size(), 1u);
        EXPECT_EQ(t->children[0]->type, pxm::kExprNumber);
        EXPECT_EQ(atom_getfloat(&t->children[0]->val), want[i]);
    }
}

TEST_F(ExprParse, VerboseDumpsEveryPass) {
    // make_expr sets verbose before the texts; in the other order the texts would be parsed before
    // the dumps were switched on.
    std::vector<std::string> lines = pxmtest::posts_of([] { make_expr({"2*3+4"}, 1); });
    std::vector<std::string> titles;
    // A title is the line after a row of dashes. Writing the bound as i + 1 < size keeps the read
    // of the next line in range and also holds for an empty list, where size - 1 would wrap
    // around.
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i] == "--------------------------") titles.push_back(lines[i + 1]);
    EXPECT_EQ(titles, (std::vector<std::string>{"parsed tokens", "built tree", "converted infix to prefix",
                                                "cleaned tree", "flattened constants"}));
    ASSERT_GE(lines.size(), 2u);
    // The last dump is the one after folding: 2*3+4 has become a single number below the root.
    EXPECT_EQ(lines[lines.size() - 2], "ROOT (NULL)");
    EXPECT_EQ(lines.back(), "     NUMBER 10.000000");
    // The built tree before conversion: the numbers and the signs in a row under the root.
    const auto built = std::find(lines.begin(), lines.end(), "built tree");
    ASSERT_NE(built, lines.end());
    // Six lines are read after the title: the root and the five tokens of 2*3+4. They share one
    // indent because precedence has not been applied yet.
    EXPECT_EQ(std::vector<std::string>(built + 1, built + 7),
              (std::vector<std::string>{"ROOT (NULL)", "     NUMBER 2.000000", "     INOP *", "     NUMBER 3.000000",
                                        "     INOP +", "     NUMBER 4.000000"}));
}

struct Refusal {
    const char *text, *message;
};

class ExprRefusals : public ExprParse, public ::testing::WithParamInterface<Refusal> {};

// The second text, 1+1, is sound and must still fold to 2, which shows that a fault costs only the
// tree it occurs in.
TEST_P(ExprRefusals, PostTheFaultAndDropOnlyThatTree) {
    const Refusal &c = GetParam();
    Obj e;
    const std::vector<std::string> lines = pxmtest::posts_of([&] { e = make_expr({c.text, "1+1"}); });
    bool found = false;
    // The message may stand in any posted line and is matched as a part of it, so other output
    // around it does not matter.
    for (const std::string &l : lines) found = found || l.find(c.message) != std::string::npos;
    EXPECT_TRUE(found) << c.text << ": " << ::testing::PrintToString(lines);
    EXPECT_EQ(tree_of(e, 0), "<none>");
    EXPECT_EQ(tree_of(e, 1), "2");
}

// A function word followed by something other than a parenthesis and one at the end of the text
// post different messages, the second with a colon. In +2 the plus has no left operand, as only
// the minus is taken as a sign; in 2* the right operand is missing.
INSTANTIATE_TEST_SUITE_P(
    ExprParse, ExprRefusals,
    ::testing::Values(Refusal{"sin a", "pxm.expr: operator expects parentheses sin"},
                      Refusal{"sin", "pxm.expr: operator expects parentheses: sin"},
                      Refusal{"a=b", "pxm.expr: special is not infix: ="},
                      Refusal{")a", "pxm.expr: unmatched parentheses at depth 0 in )a"},
                      Refusal{"a)", "pxm.expr: unmatched parentheses at depth 0 in a)"},
                      Refusal{"+2", "pxm.expr: missing siblings converting infix to prefix (+)"},
                      Refusal{"2*", "pxm.expr: missing siblings converting infix to prefix (*)"}),
    [](const ::testing::TestParamInfo<Refusal> &i) { return "case" + std::to_string(i.index); });

TEST_F(ExprParse, AGroupOfSeveralKeepsItsFirstAndAnEmptyGroupStays) {
    Obj e;
    std::vector<std::string> lines = pxmtest::posts_of([&] { e = make_expr({"(a, b)"}); });
    EXPECT_EQ(tree_of(e), "a");
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("GROUP node on clean pass has more than 1 child node"), std::string::npos);
    // The empty group has neither a number nor a word to print, so tree_of() falls back to the
    // name of the node's kind.
    lines = pxmtest::posts_of([&] { e = make_expr({"()"}); });
    EXPECT_EQ(tree_of(e), "GROUP");
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("GROUP node on clean pass has no child node"), std::string::npos);
}

// The attribute stores symbols, so a float atom is kept as text with six decimals and then parsed
// like any other text: 0.5 becomes "0.500000" and gives the number 0.5 again.
TEST_F(ExprParse, NumbersAndLongsBecomeTheirTexts) {
    Obj e = make_expr();
    set_atoms(e.get(), "expr", {num(0.5), lng(3), sym("x")});
    t_symbol *texts[3] = {};
    EXPECT_EQ(pxm_attr_getsym_array(e.get(), gensym("expr"), 3, texts), 3);
    EXPECT_STREQ(texts[0]->name, "0.500000");
    EXPECT_STREQ(texts[1]->name, "3");
    EXPECT_STREQ(texts[2]->name, "x");
    EXPECT_EQ(tree_of(e, 0), "0.5");
    EXPECT_EQ(tree_of(e, 1), "3");
}

TEST_F(ExprParse, AtMostThirtyTwoExpressionsAreTaken) {
    Obj e = make_expr();
    std::vector<t_atom> atoms(40, lng(1));
    // 40 atoms are offered and the count stops at 32; the surplus is dropped.
    set_atoms(e.get(), "expr", atoms);
    EXPECT_EQ(as_expr(e)->expr_count, 32);
}

// Trees are walked recursively: what nests deeper than 256 levels is refused, not overflowed.
std::string nested(int levels, const char *inner) {
    // nested(2, "a") gives "((a))".
    return std::string(static_cast<size_t>(levels), '(') + inner + std::string(static_cast<size_t>(levels), ')');
}

// chain(3) gives "a+a+a". Since + groups to the left, every further term puts the first one a
// level deeper.
std::string chain(int terms) {
    std::string s = "a";
    for (int i = 1; i < terms; ++i) s += "+a";
    return s;
}

TEST_F(ExprParse, TreesDeeperThan256LevelsAreRefused) {
    struct Case {
        std::string text;
        bool kept;
    };
    // Parentheses count as levels although they vanish from the finished tree. 255 of them and the
    // word make 256, which is kept; 256 and the word make 257. A chain of 256 terms is 255 nested
    // additions above a word, again 256. Mixed forms add up: 200 + 60 is refused, 100 + 100 is
    // kept.
    const Case cases[] = {
        {nested(255, "a"), true},  {nested(256, "a"), false},    {nested(10000, "a"), false},
        {chain(256), true},        {chain(257), false},          {chain(100000), false},
        {nested(200, chain(60).c_str()), false},                 {nested(100, chain(100).c_str()), true},
        {"sin(" + nested(300, "a") + ")", false},
    };
    for (const Case &c : cases) {
        Obj e;
        const std::vector<std::string> lines = pxmtest::posts_of([&] { e = make_expr({c.text.c_str()}); });
        EXPECT_EQ(as_expr(e)->trees[0] != nullptr, c.kept) << c.text.size() << " characters";
        if (!c.kept) {
            ASSERT_FALSE(lines.empty());
            // The depth message must be the last line posted. The check for an empty list comes
            // first because back() needs an element.
            EXPECT_NE(lines.back().find("pxm.expr: expression nested deeper than 256 levels"), std::string::npos)
                << lines.back();
        }
    }
}

TEST_F(ExprParse, LongClassWordsAreNoFunctionWords) {
    // The word is 304 characters long. The lookup gives null for it, so the parenthesis after it
    // opens a plain group rather than a call, and the tree is two nodes in a row: the word and 1.
    const std::string word = "pxm." + std::string(300, 'a');
    EXPECT_EQ(pxm::pxm_expr_find_class(gensym(word.c_str())), nullptr);
    Obj e = make_expr({(word + "(1)").c_str()});
    EXPECT_EQ(tree_of(e), word + " 1");
    EXPECT_NE(pxm::pxm_expr_find_class(gensym("pxm.op")), nullptr);
}

// The variable and infix tables hold records of the library classes "pxm_expr_mxfn" and
// "pxm_expr_infixop", which a plug-in can also make by class name.
TEST_F(ExprParse, TheTablesHoldRecordsOfTheirLibraryClasses) {
    struct Variable {
        const char *name;
        pxm::ExprVarFn callback;
        int32_t index, param, refresh;
    };
    // One callback serves norm, snorm and cell and tells them apart by param: 0, 1 and 2. For
    // in[31].p[7] param is the plane, 7. Only the variables that read an input have refresh set.
    const Variable variables[] = {
        {"dim[0]", pxm::pxm_expr_var_dim, 0, 0, 0},        {"norm[5]", pxm::pxm_expr_var_coord, 5, 0, 0},
        {"snorm[31]", pxm::pxm_expr_var_coord, 31, 1, 0},  {"cell[3]", pxm::pxm_expr_var_coord, 3, 2, 0},
        {"in[2]", pxm::pxm_expr_var_in, 2, 0, 1},          {"in[31].p[7]", pxm::pxm_expr_var_inplane, 31, 7, 1},
    };
    for (const Variable &v : variables) {
        const t_pxm_expr_mxfn *r = pxm::expr_find_variable(gensym(v.name));
        ASSERT_NE(r, nullptr) << v.name;
        EXPECT_EQ(pxm_object_classname(const_cast<t_pxm_expr_mxfn *>(r)), gensym("pxm_expr_mxfn")) << v.name;
        EXPECT_EQ(r->callback, v.callback) << v.name;
        EXPECT_EQ(r->index, v.index) << v.name;
        EXPECT_EQ(r->param, v.param) << v.name;
        EXPECT_EQ(r->extra, 0) << v.name;
        EXPECT_EQ(r->refresh, v.refresh) << v.name;
    }
    // Indices end at 31, for inputs and for planes alike, so 32 is the first that finds no record.
    for (const char *none : {"in[32]", "dim[-1]", "in[0].p[32]", "x"})
        EXPECT_EQ(pxm::expr_find_variable(gensym(none)), nullptr) << none;

    // A lower number binds tighter: * and % stand before + and -, and || comes last. This order is
    // what turns a+b*c into add(a,mult(b,c)).
    const struct {
        const char *sign, *prefix;
        int32_t precedence;
    } infix[] = {{"!", "not", 1},  {"%", "mod", 2},  {"-", "sub", 3}, {">=", "gte", 4},
                 {"!=", "neq", 5}, {"&&", "and", 6}, {"||", "or", 7}};
    for (const auto &i : infix) {
        const t_pxm_expr_infixop *r = pxm::expr_find_infix(gensym(i.sign));
        ASSERT_NE(r, nullptr) << i.sign;
        EXPECT_EQ(pxm_object_classname(const_cast<t_pxm_expr_infixop *>(r)), gensym("pxm_expr_infixop")) << i.sign;
        EXPECT_EQ(r->infix, gensym(i.sign));
        EXPECT_EQ(r->prefix, gensym(i.prefix)) << i.sign;
        EXPECT_EQ(r->precedence, i.precedence) << i.sign;
    }
    // These signs have no record, which is why the parser leaves a&b as three nodes in a row and
    // posts a message for a=b.
    for (const char *none : {"&", "|", "="}) EXPECT_EQ(pxm::expr_find_infix(gensym(none)), nullptr) << none;

    // The arguments after the class name fill infix, prefix and precedence in that order. The
    // object is held by a plain pointer, so the test frees it itself.
    auto *op = static_cast<t_pxm_expr_infixop *>(
        pxm_object_new(gensym("pxm_expr_infixop"), gensym("^"), gensym("bitxor"), 3L));
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->infix, gensym("^"));
    EXPECT_EQ(op->prefix, gensym("bitxor"));
    EXPECT_EQ(op->precedence, 3);
    EXPECT_EQ(pxm_object_free(op), 0);
    // The arguments fill callback, index, param, extra and refresh in that order. extra gets 2
    // here because the table records above all hold 0 in it.
    auto *fn = static_cast<t_pxm_expr_mxfn *>(
        pxm_object_new(gensym("pxm_expr_mxfn"), pxm::pxm_expr_var_dim, 4L, 1L, 2L, 1L));
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn->callback, pxm::pxm_expr_var_dim);
    EXPECT_EQ(fn->index, 4);
    EXPECT_EQ(fn->param, 1);
    EXPECT_EQ(fn->extra, 2);
    EXPECT_EQ(fn->refresh, 1);
    EXPECT_EQ(pxm_object_free(fn), 0);
}

// Only an @ at the very start counts, and only one is removed: "@@x" gives "@x", while "a@b" gives
// null. Symbols can be compared by pointer because gensym returns the same one for the same text.
TEST_F(ExprParse, AnAttributeArgumentNamesWhatFollowsItsAt) {
    const std::pair<const char *, const char *> cases[] = {
        {"@seed", "seed"}, {"@", ""}, {"@@x", "@x"}, {"seed", nullptr}, {"a@b", nullptr}, {"", nullptr},
    };
    for (auto [word, name] : cases) {
        t_symbol *s = pxm::pxm_expr_attr_name(gensym(word));
        if (name) EXPECT_EQ(s, gensym(name)) << word;
        else EXPECT_EQ(s, nullptr) << word;
    }
    EXPECT_EQ(pxm::pxm_expr_attr_name(nullptr), nullptr);
}

}  // namespace
