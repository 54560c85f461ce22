// The operator registry: every word filed once with its own name, operand count and kernels per
// cell type; lookups of unknown words and types answer nothing or the kernel that does nothing.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/pxm_test_util.h"
#include "pxm_library.h"
#include "pxm_op_vector.h"
#include "matrix/ops/pxm_op_fn.h"
#include "matrix/ops/pxm_op_vector_internal.h"
#include "rux_symbol.h"

namespace {

using pxmtest::Library;
using Registry = Library;

// Checks the registry as a table, as a chooser of kernels, and by running a few of the chosen
// kernels. kWords is the expected content of the table and kUnary tells which of those words take
// one operand; fn turns a plain string into a lookup for the tests. The tests read the global
// pxm_op_registry, so they run on the Library fixture, while the last test calls a kernel directly
// and needs no fixture.
const char *const kWords[] = {
    "pass", "mult", "*", "div", "/", "add", "+", "addmod", "+m", "sub", "-", "submod", "-m", "mod", "%", "min", "max",
    "avg", "abs", "absdiff", "flippass", "!pass", "flipdiv", "!/", "flipsub", "!-", "flipmod", "!%", "fold", "wrap",
    "bitand", "&", "bitor", "|", "bitxor", "^", "bitnot", "~", "rshift", ">>", "lshift", "<<", "and", "&&", "or", "||",
    "not", "!", "gt", ">", "lt", "<", "gte", ">=", "lte", "<=", "eq", "==", "neq", "!=", "gtp", ">p", "ltp", "<p",
    "gtep", ">=p", "ltep", "<=p", "eqp", "==p", "neqp", "!=p", "sin", "cos", "tan", "asin", "acos", "atan", "atan2",
    "sinh", "cosh", "tanh", "asinh", "acosh", "atanh", "exp", "exp2", "ln", "log", "log2", "log10", "hypot", "pow",
    "sqrt", "ceil", "floor", "round", "trunc"};

// A word missing here is expected to take two operands. So atan2 is left out, and so are flippass
// and !pass, which count two operands although the result is just the second one.
const std::set<std::string> kUnary = {"pass",  "abs",   "bitnot", "~",    "not",  "!",    "sin",  "cos",  "tan",
                                      "asin",  "acos",  "atan",   "sinh", "cosh", "tanh", "asinh", "acosh", "atanh",
                                      "exp",   "exp2",  "ln",     "log",  "log2", "log10", "sqrt", "ceil", "floor",
                                      "round", "trunc"};

const t_pxm_op_fn *fn(const char *word) { return pxm_op_fn_lookup(gensym(word)); }

// The ASSERT leaves only this helper when a word is absent, so the caller goes on with its next
// pair. The words are in the messages because a failure line alone would not tell which pair it
// was.
void expect_same_kernels(const char *a, const char *b) {
    const t_pxm_op_fn *x = fn(a), *y = fn(b);
    ASSERT_TRUE(x && y) << a << " " << b;
    EXPECT_EQ(x->operand_count, y->operand_count) << a << " " << b;
    EXPECT_EQ(x->kernel_char, y->kernel_char) << a << " " << b;
    EXPECT_EQ(x->kernel_long, y->kernel_long) << a << " " << b;
    EXPECT_EQ(x->kernel_float32, y->kernel_float32) << a << " " << b;
    EXPECT_EQ(x->kernel_float64, y->kernel_float64) << a << " " << b;
}

TEST_F(Registry, FilesEachOfTheNinetyEightWordsUnderItsOwnName) {
    ASSERT_NE(pxm_op_registry, nullptr);
    EXPECT_EQ(sizeof kWords / sizeof kWords[0], 98u);
    // With 98 different words found below, a size of 98 also proves that the table holds nothing
    // else. A new operator therefore needs an entry in kWords, both counts raised, and an entry in
    // kUnary if it takes one operand.
    EXPECT_EQ(hashtab_getsize(pxm_op_registry), 98);
    for (const char *w : kWords) {
        const t_pxm_op_fn *f = fn(w);
        ASSERT_NE(f, nullptr) << w;
        // Symbols are unique per string, so comparing the pointers compares the names. An alias
        // that shared the record of its long form would fail here.
        EXPECT_EQ(f->name, gensym(w));
        EXPECT_EQ(f->operand_count, kUnary.count(w) ? 1 : 2) << w;
        // A registered word has a working kernel for each of the four types. Where the operation
        // has no meaning for a type, the slot holds a pass kernel, as sqrt does for long, and not
        // the one that does nothing.
        for (t_pxm_op_vector_fn k : {f->kernel_char, f->kernel_long, f->kernel_float32, f->kernel_float64})
            EXPECT_NE(k, pxm_op_vector_nop) << w;
    }
}

TEST_F(Registry, AliasesHaveRecordsOfTheirOwnWithTheKernelsOfTheirLongForm) {
    const t_pxm_op_fn *star = fn("*");
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(star->name, gensym("*"));
    EXPECT_NE(star, fn("mult"));
    // A sample of the aliases, not the full list: > and == are not here, for example. ln and log
    // are both words, yet they must share kernels too.
    const char *const pairs[][2] = {{"*", "mult"},  {"/", "div"},    {"+", "add"},     {"+m", "addmod"}, {"-", "sub"},
                                    {"-m", "submod"}, {"%", "mod"},  {"!pass", "flippass"}, {"&", "bitand"},
                                    {"|", "bitor"}, {"^", "bitxor"}, {"~", "bitnot"},  {">>", "rshift"}, {"<<", "lshift"},
                                    {"&&", "and"},  {"||", "or"},    {"!", "not"},     {">=", "gte"},    {"!=p", "neqp"},
                                    {"ln", "log"}};
    for (const auto &p : pairs) expect_same_kernels(p[0], p[1]);
}

TEST_F(Registry, KernelsAreChosenByWordAndCellType) {
    struct Case {
        const char *word;
        t_symbol *type;
        t_pxm_op_vector_fn kernel;
    };
    // Three outcomes are covered: the kernel of the word, a pass kernel where a known word does
    // not compute on that type, and the nop kernel for an unknown word, an unknown type or a null
    // type. The table is local so that the type symbols are read when the test runs, not during
    // static initialisation.
    const Case cases[] = {
        {"mult", _pxm_sym_float32, pxm_op_vector_mult_float32},
        {"mult", gensym("foo"), pxm_op_vector_nop},
        {"mult", nullptr, pxm_op_vector_nop},
        {"foo", _pxm_sym_char, pxm_op_vector_nop},
        {"sqrt", _pxm_sym_long, pxm_op_vector_pass_long},
        {"sqrt", _pxm_sym_float64, pxm_op_vector_sqrt_float64},
        {"abs", _pxm_sym_char, pxm_op_vector_pass_char},
        {"fold", _pxm_sym_float32, pxm_op_vector_fold_float32},
        {"wrap", _pxm_sym_long, pxm_op_vector_pass_long},
        {"%", _pxm_sym_float64, pxm_op_vector_mod_float64},
        {"!%", _pxm_sym_float32, pxm_op_vector_flipmod_float32},
        {"bitand", _pxm_sym_float64, pxm_op_vector_pass_float64},
        {"<<", _pxm_sym_long, pxm_op_vector_lshift_long},
        {"+", _pxm_sym_char, pxm_op_vector_adds_char},
        {"+m", _pxm_sym_char, pxm_op_vector_add_char},
        {"-", _pxm_sym_char, pxm_op_vector_subs_char},
        {"-m", _pxm_sym_char, pxm_op_vector_sub_char},
        {"+", _pxm_sym_long, pxm_op_vector_add_long},
        {"ln", _pxm_sym_float32, pxm_op_vector_log_float32},
        {"atan2", _pxm_sym_char, pxm_op_vector_pass_char},
        {"==p", _pxm_sym_long, pxm_op_vector_eqp_long},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pxm_op_fn_kernel(gensym(c.word), c.type), c.kernel) << c.word << " " << (c.type ? c.type->name : "null");
}

TEST_F(Registry, UnknownWordsAreAbsent) {
    EXPECT_EQ(fn("="), nullptr);
    EXPECT_EQ(fn("foo"), nullptr);
    EXPECT_EQ(pxm_op_fn_lookup(nullptr), nullptr);
    // A null word gives the nop kernel even with a valid type, so a caller can call the result
    // without a check.
    EXPECT_EQ(pxm_op_fn_kernel(nullptr, _pxm_sym_char), pxm_op_vector_nop);
}

TEST_F(Registry, OnCharCellsPlusSaturatesAndPlusMWraps) {
    uint8_t a[2] = {200, 10}, b[2] = {100, 20}, out[2] = {};
    t_pxm_vector_arg ra{a, 1}, rb{b, 1}, ro{out, 1};
    // 200 + 100 is 300, which + holds at 255 and +m reduces to 300 - 256 = 44. The same three
    // argument structs serve four calls, so the kernels must leave them unchanged.
    pxm_op_fn_kernel(gensym("+"), _pxm_sym_char)(2, nullptr, &ra, &rb, &ro);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[1], 30);
    pxm_op_fn_kernel(gensym("+m"), _pxm_sym_char)(2, nullptr, &ra, &rb, &ro);
    EXPECT_EQ(out[0], 44);
    // The inputs are swapped to get below zero: 100 - 200 is -100, which - holds at 0 and -m wraps
    // to 156.
    pxm_op_fn_kernel(gensym("-"), _pxm_sym_char)(2, nullptr, &rb, &ra, &ro);
    EXPECT_EQ(out[0], 0);
    pxm_op_fn_kernel(gensym("-m"), _pxm_sym_char)(2, nullptr, &rb, &ra, &ro);
    EXPECT_EQ(out[0], 156);
}

TEST_F(Registry, BuildingAgainKeepsTheOneSet) {
    t_hashtab *table = pxm_op_registry;
    const t_pxm_op_fn *mult = fn("mult");
    pxm_op_registry_init();
    EXPECT_EQ(pxm_op_registry, table);
    EXPECT_EQ(hashtab_getsize(pxm_op_registry), 98);
    // The record keeps its address, so a pointer from an earlier lookup stays valid after a second
    // initialisation.
    EXPECT_EQ(fn("mult"), mult);
}

TEST_F(Registry, NewRecordsDoNothingUntilFilled) {
    t_pxm_op_fn *x = pxm_op_fn_new(gensym("mine"), 1);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->name, gensym("mine"));
    EXPECT_EQ(x->operand_count, 1);
    for (t_pxm_op_vector_fn k : {x->kernel_char, x->kernel_long, x->kernel_float32, x->kernel_float64})
        EXPECT_EQ(k, pxm_op_vector_nop);
    // Creating a record does not file it in the registry, so the test still owns it and frees it
    // itself.
    EXPECT_EQ(fn("mine"), nullptr);
    EXPECT_EQ(pxm_object_free(x), 0);
    EXPECT_NE(pxm_class_findbyname(gensym("pxm_op_fn")), nullptr);
}

TEST(RegistryNop, LeavesItsOutputAsItWas) {
    uint8_t a[3] = {1, 2, 3}, out[3] = {9, 9, 9};
    t_pxm_vector_arg ra{a, 1}, ro{out, 1};
    pxm_op_vector_nop(3, nullptr, &ra, &ra, &ro);
    EXPECT_EQ(out[0] + out[1] + out[2], 27);
}

}  // namespace
