// Evaluating expressions into matrices: plane by plane through the node matrices, with inputs,
// coordinate ramps, named matrices, functor calls, matrix operator classes and the cache; the
// refusals and the lock that keeps a calculation's trees alive while "expr" is set elsewhere.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#include "expr_test_util.h"

#include "pxm_functor.h"
#include "pxm_mop.h"
#include "matrix/ops/pxm_matrix_hold.h"

namespace {

using namespace exprtest;
using namespace opstest;
using pxmtest::get;
using pxmtest::make_matrix;

class ExprEval : public pxmtest::Library {};

// What the final copy makes of a float32 value in a char cell.
uint8_t to_char(float v) {
    // Clamps to 0 to 1. A NaN fails the first comparison and becomes 0.
    const float c = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    // Truncates rather than rounds: 0.5 becomes 127.5 and then 127. Expected values therefore have
    // to go through the same float steps, or a tiny difference could change the byte.
    return static_cast<uint8_t>(static_cast<int32_t>(c * 255.0f));
}

// Every cell of plane p as floats, row by row.
std::vector<float> plane_of(pxm_matrix *m, int32_t p) {
    // Reads only the first two coordinates, so it is meant for matrices with two dimensions.
    std::vector<float> out;
    each_cell(m->info, [&](const std::vector<int32_t> &at) { out.push_back(get<float>(m, {at[0], at[1]}, p)); });
    return out;
}

// A single expression serves all four planes, with char cells read as value / 255. At x 1, y 0,
// plane 3 the input is 37 + 180 = 217, which doubles to about 1.70 and is clamped to 255; smaller
// inputs stay below the clamp.
TEST_F(ExprEval, DoublesEveryPlaneOfAFourPlaneCharInput) {
    Matrix in = make_matrix("char", 4, {7, 5}), out = make_matrix("char", 4, {7, 5});
    fill(in.get(), [](const std::vector<int32_t> &at, int32_t p) { return (at[0] * 37 + at[1] * 11 + p * 60) % 256; });
    Obj e = make_expr({"in[0]*2"});
    ASSERT_EQ(calc(e, in.get(), out.get()), 0);
    each_cell(out->info, [&](const std::vector<int32_t> &at) {
        for (int32_t p = 0; p < 4; ++p) {
            const uint8_t c = get<uint8_t>(in.get(), {at[0], at[1]}, p);
            EXPECT_EQ(get<uint8_t>(out.get(), {at[0], at[1]}, p), to_char(static_cast<float>(c) / 255.0f * 2.0f));
        }
    });
}

// Plane p takes expression p modulo the number of expressions, so with two expressions plane 2
// returns to the first and holds 0.25.
TEST_F(ExprEval, PlanesTakeTheExpressionsInTurn) {
    Matrix out = make_matrix("float32", 3, {4, 2});
    Obj e = make_expr({"0.25", "0.5"});
    // The output also stands in as the input, which is harmless because neither expression reads
    // an input.
    ASSERT_EQ(calc(e, out.get(), out.get()), 0);
    for (int32_t p = 0; p < 3; ++p)
        for (float v : plane_of(out.get(), p)) EXPECT_EQ(v, p == 1 ? 0.5f : 0.25f) << "plane " << p;
}

TEST_F(ExprEval, CoordinateRampsAndExtents) {
    struct Case {
        const char *text;
        std::vector<float> row;  // along dimension 0, the same in every row
    };
    // On a 5 by 3 output norm[0] is x / 4 and snorm[0] is 2 * norm[0] - 1, all values that float32
    // holds exactly, so they can be compared for equality. Dimension 5 does not exist in the
    // output and counts as coordinate 0: norm gives 0 and snorm gives -1.
    const Case cases[] = {
        {"norm[0]", {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
        {"snorm[0]", {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f}},
        {"cell[0]", {0.0f, 1.0f, 2.0f, 3.0f, 4.0f}},
        {"dim[1]", {3.0f, 3.0f, 3.0f, 3.0f, 3.0f}},
        {"norm[1]*0+norm[0]", {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
        {"norm[5]", {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
        {"snorm[5]", {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f}},
    };
    for (const Case &c : cases) {
        Matrix out = make_matrix("float32", 1, {5, 3});
        Obj e = make_expr({c.text});
        ASSERT_EQ(calc(e, out.get(), out.get()), 0);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(get<float>(out.get(), {x, y}), c.row[x]) << c.text << " " << x << "," << y;
    }
    // Repeats the vertical ramp on a larger matrix. The ends must be exactly 0 and 1, but 120 /
    // 239 has no exact float value and gets a tolerance.
    Matrix big = make_matrix("float32", 1, {320, 240});
    Obj e = make_expr({"norm[1]"});
    ASSERT_EQ(calc(e, big.get(), big.get()), 0);
    EXPECT_EQ(get<float>(big.get(), {17, 0}), 0.0f);
    EXPECT_EQ(get<float>(big.get(), {17, 239}), 1.0f);
    EXPECT_NEAR(get<float>(big.get(), {3, 120}), 120.0f / 239.0f, 1e-6f);
}

TEST_F(ExprEval, InputsAndTheirPlanes) {
    Matrix in0 = make_matrix("float32", 3, {4, 2}), out = make_matrix("float32", 3, {4, 2});
    // Units carry x, tens y and hundreds the plane, so a wrong value tells which coordinate or
    // plane was misread.
    fill(in0.get(), [](const std::vector<int32_t> &at, int32_t p) { return at[0] + 10 * at[1] + 100 * p; });
    List inputs = list_of({in0.get()});
    struct Case {
        const char *text;
        std::function<float(int32_t x, int32_t y, int32_t p)> want;
    };
    // A plain in[0] follows the plane being computed, while .p[n] fixes it. The third case
    // separates the two: on plane 2 the coordinates cancel and 200 remains.
    const Case cases[] = {
        {"in[0]", [](int32_t x, int32_t y, int32_t p) { return static_cast<float>(x + 10 * y + 100 * p); }},
        {"in[0].p[1]", [](int32_t x, int32_t y, int32_t) { return static_cast<float>(x + 10 * y + 100); }},
        {"in[0]-in[0].p[0]", [](int32_t, int32_t, int32_t p) { return static_cast<float>(100 * p); }},
        {"in[3]+1", [](int32_t, int32_t, int32_t) { return 1.0f; }},  // an input not given is zeros
    };
    for (const Case &c : cases) {
        Obj e = make_expr({c.text});
        // An ASSERT inside the lambda leaves only the lambda, so after a failed calculation the
        // checks below still run.
        std::vector<std::string> lines = pxmtest::posts_of([&] { ASSERT_EQ(calc(e, inputs.get(), out.get()), 0); });
        // Nothing may be posted, not even for the input that was not given.
        EXPECT_TRUE(lines.empty()) << c.text;
        each_cell(out->info, [&](const std::vector<int32_t> &at) {
            for (int32_t p = 0; p < 3; ++p)
                EXPECT_EQ(get<float>(out.get(), {at[0], at[1]}, p), c.want(at[0], at[1], p)) << c.text;
        });
    }
}

// A text that cannot be resolved is reported by a post, while the calculation still returns 0. The
// planes of that expression keep their earlier contents, here 7.
TEST_F(ExprEval, AnUnresolvedSignLeavesItsPlanes) {
    Matrix out = make_matrix("float32", 2, {3, 3});
    fill(out.get(), [](const std::vector<int32_t> &, int32_t) { return 7; });
    Obj e = make_expr({"a&b"});
    // Starts at a value other than the expected 0, so the check cannot pass unless the calculation
    // really ran.
    long r = -1;
    const std::vector<std::string> lines = pxmtest::posts_of([&] { r = calc(e, out.get(), out.get()); });
    EXPECT_EQ(r, 0);
    // Stops the test before lines[0] is read from an empty vector.
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("pxm.expr: could not resolve variable &"), std::string::npos) << lines[0];
    for (int32_t p = 0; p < 2; ++p)
        for (float v : plane_of(out.get(), p)) EXPECT_EQ(v, 7.0f);
}

TEST_F(ExprEval, NamedMatricesAndTheirPlanes) {
    Matrix foo = make_matrix("float32", 3, {4, 2}), out = make_matrix("float32", 3, {4, 2});
    fill(foo.get(), [](const std::vector<int32_t> &at, int32_t p) { return at[0] + 100 * p; });
    // The expressions find the matrix through this registered name; no input list is passed to
    // them.
    pxm_object_register(foo.get(), gensym("exprtest_foo"));
    struct Case {
        const char *text;
        std::function<float(int32_t x, int32_t p)> want;
    };
    // An unknown name is treated differently from an unresolved sign: it reads as zeros without a
    // post, so adding 3 gives 3 in every cell.
    const Case cases[] = {
        {"exprtest_foo", [](int32_t x, int32_t p) { return static_cast<float>(x + 100 * p); }},
        {"exprtest_foo.p[2]", [](int32_t x, int32_t) { return static_cast<float>(x + 200); }},
        {"exprtest_nosuch+3", [](int32_t, int32_t) { return 3.0f; }},  // cleared, no message
    };
    for (const Case &c : cases) {
        Obj e = make_expr({c.text});
        const std::vector<std::string> lines = pxmtest::posts_of([&] { ASSERT_EQ(calc(e, nullptr, out.get()), 0); });
        EXPECT_TRUE(lines.empty()) << c.text;
        each_cell(out->info, [&](const std::vector<int32_t> &at) {
            for (int32_t p = 0; p < 3; ++p) EXPECT_EQ(get<float>(out.get(), {at[0], at[1]}, p), c.want(at[0], p)) << c.text;
        });
    }
    // A changed named matrix is read again at the next calculation, cache or not.
    Obj e = make_expr({"exprtest_foo.p[0]"});
    ASSERT_EQ(calc(e, nullptr, out.get()), 0);
    fill(foo.get(), [](const std::vector<int32_t> &, int32_t) { return 5; });
    ASSERT_EQ(calc(e, nullptr, out.get()), 0);
    // Plane 1 is read although the expression names plane 0, because the single expression fills
    // every output plane. A stale cached copy would give 2 here, the old value at x 2.
    EXPECT_EQ(get<float>(out.get(), {2, 1}, 1), 5.0f);
    // The name is withdrawn while the matrix still exists, so it does not outlive the matrix.
    pxm_object_unregister(foo.get());
    // A name longer than 255 characters is no name.
    const std::string longname = std::string(300, 'n');
    Obj l = make_expr({longname.c_str()});
    const std::vector<std::string> lines = pxmtest::posts_of([&] { calc(l, nullptr, out.get()); });
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("pxm.expr: could not resolve variable nnn"), std::string::npos);
}

// Computes the same values by two routes: coordinates from norm inside an expression, and
// coordinates stored as two planes of a matrix given to the evaluation operator.
TEST_F(ExprEval, AFunctorCallEqualsTheEvaluationOperatorInInputMode) {
    const int32_t w = 5, h = 9;
    Matrix out = make_matrix("float32", 2, {w, h});
    Obj e = make_expr({"gradient(norm[0], norm[1], @seed 3)"});
    ASSERT_EQ(calc(e, nullptr, out.get()), 0);

    Matrix coords = make_matrix("float32", 2, {w, h}), want = make_matrix("float32", 1, {w, h});
    // Repeats the norm ramp, x / (w - 1) and y / (h - 1), so both routes evaluate at the same
    // points.
    fill(coords.get(), [&](const std::vector<int32_t> &at, int32_t p) {
        return p == 0 ? at[0] / static_cast<double>(w - 1) : at[1] / static_cast<double>(h - 1);
    });
    Obj ev(pxm_object_new(gensym("pxm_functor_evaluate")));
    pxm_attr_setsym(ev.get(), gensym("basis"), gensym("gradient"));
    // The first word names the part of the operator to address, the basis; the seed and its value
    // follow. It has to match the @seed 3 of the expression.
    t_atom set[3] = {sym("basis"), sym("seed"), lng(3)};
    object_method_typed(ev.get(), gensym("setattr"), 3, set, nullptr);
    ASSERT_EQ(opstest::calc(ev.get(), coords.get(), want.get()), 0);
    const std::vector<float> reference = plane_of(want.get(), 0);
    float spread = 0.0f;
    for (float v : reference) spread += std::fabs(v - reference[0]);
    // If the reference were constant, the equality below would prove little, so some variation is
    // required first.
    EXPECT_GT(spread, 0.0f);
    for (int32_t p = 0; p < 2; ++p) EXPECT_EQ(plane_of(out.get(), p), reference) << "plane " << p;
}

// Unlike a refused call, this one does overwrite the output: the 9s are replaced by the zeros of a
// node matrix that the functor left alone.
TEST_F(ExprEval, AFunctorCallUnderFloat64WritesNothing) {
    Matrix out = make_matrix("float32", 1, {4, 4});
    fill(out.get(), [](const std::vector<int32_t> &, int32_t) { return 9; });
    Obj e = make_expr({"gradient(norm[0], norm[1])"});
    set_atoms(e.get(), "precision", {sym("float64")});
    ASSERT_EQ(calc(e, nullptr, out.get()), 0);
    for (float v : plane_of(out.get(), 0)) EXPECT_EQ(v, 0.0f);  // the node's matrix as made
}

TEST_F(ExprEval, AFunctorCallOfMoreThan32CoordinatesIsRefused) {
    std::string text = "gradient(norm[0]";
    // Adds 32 coordinates to the one already in the text, making 33, the smallest count that is
    // refused.
    for (int i = 1; i < 33; ++i) text += ", norm[0]";
    text += ")";
    Matrix out = make_matrix("float32", 1, {3, 2});
    fill(out.get(), [](const std::vector<int32_t> &, int32_t) { return 4; });
    Obj e = make_expr({text.c_str()});
    const std::vector<std::string> lines = pxmtest::posts_of([&] { EXPECT_EQ(calc(e, nullptr, out.get()), 0); });
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("pxm.expr: functor gradient takes at most 32 coordinates"), std::string::npos) << lines[0];
    // A refused call leaves the output as it was, even though the calculation returned 0.
    for (float v : plane_of(out.get(), 0)) EXPECT_EQ(v, 4.0f);
}

// A matrix operator class of the tests: the sum of its two inputs (float32), and the first word its
// constructor was given.
t_class *g_testsum = nullptr;
// -1 means that the constructor has not run since the last reset, which keeps that apart from a
// word of 0.
intptr_t g_testsum_word = -1;

struct TestSum {
    t_object ob;
};

// Allocates from g_testsum, so register_testsum has to have set it before an instance is made.
void *testsum_new(intptr_t word) {
    g_testsum_word = word;
    return object_alloc(g_testsum);
}

// Nothing to release, as the struct holds no more than its object header.
void testsum_free(TestSum *) {}

// Adds one-plane float32 matrices over the output's two dimensions. It does not compare sizes, so
// both inputs must be at least as large as the output. The result is an error code carried in a
// pointer, where null means 0.
void *testsum_calc(TestSum *, void *inputs, void *outputs) {
    pxm::MatrixHold a(pxm::list_element(inputs, 0)), b(pxm::list_element(inputs, 1)), o(pxm::list_element(outputs, 0));
    if (!a.matrix() || !b.matrix() || !o.matrix()) return reinterpret_cast<void *>(static_cast<intptr_t>(PXM_ERR_INVALID_PTR));
    // All three are locked before data() is read, since a matrix may offer its data only while
    // locked.
    a.lock();
    b.lock();
    o.lock();
    for (int32_t j = 0; j < o.info().dim[1]; ++j)
        for (int32_t i = 0; i < o.info().dim[0]; ++i) {
            float x, y;
            // Each matrix steps by its own row stride, as rows may be padded differently; along
            // the row a cell is 4 bytes. Copying with memcpy avoids reading a float through a char
            // pointer.
            std::memcpy(&x, a.data() + j * a.info().dimstride[1] + 4 * i, 4);
            std::memcpy(&y, b.data() + j * b.info().dimstride[1] + 4 * i, 4);
            const float s = x + y;
            std::memcpy(o.data() + j * o.info().dimstride[1] + 4 * i, &s, 4);
        }
    return nullptr;
}

void register_testsum() {
    // The class stays registered for the rest of the process, so later calls do nothing.
    if (g_testsum) return;
    t_class *c = pxm_class_new("pxm_testsum", reinterpret_cast<t_method>(testsum_new),
                               reinterpret_cast<t_method>(testsum_free),
                               static_cast<long>(sizeof(TestSum)), A_CANT, 0);
    ASSERT_NE(c, nullptr);
    // Declares two inputs and one output, matching what testsum_calc reads and writes.
    pxm_class_addadornment(c, static_cast<t_object *>(pxm_object_new(gensym("pxm_mop"), 2L, 1L)));
    pxm_class_addmethod(c, reinterpret_cast<t_method>(testsum_calc), "matrix_calc", A_CANT, 0);
    pxm_class_register(c);
    // Set last, so that a failed class creation leaves it null.
    g_testsum = c;
}

// The class pxm_testsum is written pxm.testsum in an expression. Doubling the result shows that
// the output of the operator can feed further arithmetic: at x 5, y 2 it is 2 * (5 + 20) = 50.
TEST_F(ExprEval, AMatrixOperatorClassIsReachedByItsDottedName) {
    register_testsum();
    Matrix in0 = make_matrix("float32", 1, {6, 3}), in1 = make_matrix("float32", 1, {6, 3}),
           out = make_matrix("float32", 1, {6, 3});
    fill(in0.get(), [](const std::vector<int32_t> &at, int32_t) { return at[0]; });
    fill(in1.get(), [](const std::vector<int32_t> &at, int32_t) { return 10 * at[1]; });
    List inputs = list_of({in0.get(), in1.get()});
    Obj e = make_expr({"pxm.testsum(in[0], in[1])*2"});
    // Reset after the expression is set, so the 0 seen below shows that the calculation itself
    // made the instance.
    g_testsum_word = -1;
    ASSERT_EQ(calc(e, inputs.get(), out.get()), 0);
    EXPECT_EQ(g_testsum_word, 0);  // made with no words
    each_cell(out->info, [&](const std::vector<int32_t> &at) {
        EXPECT_EQ(get<float>(out.get(), {at[0], at[1]}), 2.0f * (at[0] + 10 * at[1]));
    });
}

// A class that exists but is no matrix operator gets its own message, and the output keeps its
// contents.
TEST_F(ExprEval, ALibraryClassThatIsNoMatrixOperatorIsRefused) {
    Matrix out = make_matrix("float32", 1, {3, 3});
    fill(out.get(), [](const std::vector<int32_t> &, int32_t) { return 6; });
    // The matrix class reads a description from its first word.
    Obj e = make_expr({"pxm.matrix(norm[0])"});
    const std::vector<std::string> lines = pxmtest::posts_of([&] { EXPECT_EQ(calc(e, nullptr, out.get()), 0); });
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("pxm.expr: pxm.matrix is not a matrix operator"), std::string::npos) << lines[0];
    for (float v : plane_of(out.get(), 0)) EXPECT_EQ(v, 6.0f);
}

TEST_F(ExprEval, RegistryOperatorsReportMissingAndExtraArguments) {
    Matrix out = make_matrix("float32", 1, {2, 2});
    Obj e = make_expr({"atan2(norm[0])", "abs(norm[0], norm[1])"});
    const std::vector<std::string> lines = pxmtest::posts_of([&] { calc(e, nullptr, out.get()); });
    // The posts are joined because the test looks for a message without fixing its place among
    // them.
    std::string all;
    for (const std::string &l : lines) all += l + "\n";
    EXPECT_NE(all.find("pxm.expr: missing arguments to op atan2"), std::string::npos) << all;
    // Plane 1 takes the second expression, so an output with two planes is needed to reach the
    // call to abs.
    Matrix two = make_matrix("float32", 2, {2, 2});
    const std::vector<std::string> extra = pxmtest::posts_of([&] { calc(e, nullptr, two.get()); });
    all.clear();
    for (const std::string &l : extra) all += l + "\n";
    EXPECT_NE(all.find("warning: extra arguments to op abs"), std::string::npos) << all;
}

// Tells a reused node from a recomputed one by writing a false result into its matrix between two
// calculations.
TEST_F(ExprEval, TheCacheKeepsSubtreesThatReadNoInput) {
    for (long cache : {1L, 0L}) {
        Matrix out = make_matrix("float32", 1, {5, 2});
        Obj e = make_expr({"norm[0]*3"});
        as_expr(e)->fuse = 0;  // the cache is the node matrices'
        set_atoms(e.get(), "cache", {lng(cache)});
        ASSERT_EQ(calc(e, nullptr, out.get()), 0);
        EXPECT_EQ(get<float>(out.get(), {4, 1}), 3.0f);
        // Mark the operator node's matrix: a cached node gives it back as it is.
        pxm::ExprNode *mult = as_expr(e)->trees[0]->children[0].get();
        t_atom mark = num(42.0);
        pxm_object_method(mult->matrix, gensym("setall"), gensym("setall"), 1L, &mark);
        ASSERT_EQ(calc(e, nullptr, out.get()), 0);
        // With the cache on, the 42 passes straight through to the output; with it off, the node
        // is computed again and gives norm 1 * 3 = 3.
        EXPECT_EQ(get<float>(out.get(), {4, 1}), cache ? 42.0f : 3.0f) << "cache " << cache;
        // A new layout computes anew.
        Matrix wide = make_matrix("float32", 1, {3, 2});
        // The width changes from 5 to 3, so a kept result no longer fits. At x 2 the ramp is 2 /
        // 2, giving 3 again and not the 42.
        ASSERT_EQ(calc(e, nullptr, wide.get()), 0);
        EXPECT_EQ(get<float>(wide.get(), {2, 0}), 3.0f);
    }
}

TEST_F(ExprEval, ResultsAndRefusalsOfTheCalculation) {
    Matrix out = make_matrix("float32", 1, {2, 2});
    fill(out.get(), [](const std::vector<int32_t> &, int32_t) { return 8; });
    Obj none = make_expr();
    EXPECT_EQ(calc(none, nullptr, out.get()), 0);  // no expressions: nothing changes
    EXPECT_EQ(get<float>(out.get(), {1, 1}), 8.0f);
    Obj e = make_expr({"1"});
    // A missing output and an empty output list are both refused with the same code, whereas
    // missing inputs, passed as null here, are accepted.
    EXPECT_EQ(calc(e, nullptr, nullptr), PXM_ERR_INVALID_PTR);
    List empty = list_of({});
    EXPECT_EQ(calc(e, nullptr, empty.get()), PXM_ERR_INVALID_PTR);
    Obj half = make_expr();
    // "expr" also takes a bare number in place of a text, and it becomes a constant.
    set_atoms(half.get(), "expr", {num(0.5)});
    ASSERT_EQ(calc(half, nullptr, out.get()), 0);
    EXPECT_EQ(get<float>(out.get(), {1, 0}), 0.5f);
}

// "expr" set on one thread while another calculates: the trees a calculation walks stay alive
// until it ends.
TEST_F(ExprEval, SettingExpressionsWhileAnotherThreadCalculates) {
    // Left unfilled, because the test looks at lifetimes and compares no results.
    Matrix in = make_matrix("float32", 4, {64, 32});
    Obj e = make_expr({"in[0]*2+norm[0]"});
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        // The output belongs to the worker, so the expression object is what both threads work on
        // at once.
        Matrix out = make_matrix("float32", 4, {64, 32});
        while (!stop.load()) calc(e, in.get(), out.get());
    });
    // The texts differ in the kinds of node they build, so each change replaces the trees with
    // ones of another shape.
    const char *texts[] = {"in[0]*3-snorm[1]", "gradient(norm[0], norm[1])", "sin(in[0])+cell[0]", "in[0]"};
    for (int i = 0; i < 200; ++i) {
        t_atom a = sym(texts[i % 4]);
        set_atoms(e.get(), "expr", {a});
    }
    stop = true;
    // Joined before the expression and the input go out of scope, as the worker uses both.
    // Destroying a thread that is still joinable would also end the program.
    worker.join();
    // Read only after the join, when no other thread uses the object. The main point of the test
    // is to get this far without touching freed trees.
    EXPECT_NE(as_expr(e)->trees[0], nullptr);
}

}  // namespace
