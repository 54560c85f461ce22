// The matrix messages that run the operator library on one matrix: "setall", "op" with matrices
// and numbers, and "exprfill" into every plane or one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expr_test_util.h"

#include "matrix/core/storage/pxm_matrix_internal.h"

namespace {

using namespace exprtest;
using namespace opstest;
using pxmtest::get;
using pxmtest::make_matrix;

// Each test sends a selector and its atoms to a matrix through message(), then compares the cells
// with values worked out from the fill formulas or written by hand. The messages write into the
// receiving matrix itself, so a case that needs known starting cells builds or fills its matrix
// first, while the steps of the first exprfill test build on the cells left by the step before.
// Operand matrices reach "op" as symbol atoms, by the names they are registered under.
class MatrixMessages : public pxmtest::Library {};

// The selector goes in twice: once to pick the method, once as the argument that comes before the
// atom count and list.
long message(void *m, const char *selector, std::vector<t_atom> atoms) {
    t_symbol *s = gensym(selector);
    return pxmtest::result_of(pxm_object_method(m, s, s, static_cast<long>(atoms.size()), atoms.data()));
}

TEST_F(MatrixMessages, SetallConvertsOneValuePerPlane) {
    struct Case {
        const char *type;
        std::vector<t_atom> atoms;
        std::vector<double> want;  // planes 0, 1, 2
    };
    // One value goes to all three planes; a list gives one per plane, with plane 2 reading 0 after
    // two values and a fourth atom ignored. A symbol counts as 0. Long cells drop the fraction, so
    // -1.5 gives -1. Char scales a float by 255, so 0.5 gives 127.5 and then 127, and clamps: 300
    // gives 255, -4 gives 0. The float64 row expects 0.1 rounded to single precision.
    const Case cases[] = {
        {"long", {lng(7)}, {7, 7, 7}},
        {"long", {lng(1), lng(2)}, {1, 2, 0}},
        {"long", {num(-1.5)}, {-1, -1, -1}},
        {"char", {num(-1.5)}, {0, 0, 0}},
        {"char", {num(0.5), lng(300), lng(-4)}, {127, 255, 0}},
        {"float32", {num(0.25), sym("x"), lng(3), lng(9)}, {0.25, 0, 3}},
        {"float64", {num(0.1)}, {static_cast<double>(0.1f), static_cast<double>(0.1f), static_cast<double>(0.1f)}},
    };
    for (const Case &c : cases) {
        Matrix m = make_matrix(c.type, 3, {4, 3, 2});
        EXPECT_EQ(message(m.get(), "setall", c.atoms), 0);
        each_cell(m->info, [&](const std::vector<int32_t> &at) {
            for (int32_t p = 0; p < 3; ++p) {
                double v = 0;
                const std::string t = c.type;
                // Double holds all four cell types exactly, so one exact comparison serves them
                // all.
                if (t == "char") v = get<uint8_t>(m.get(), {at[0], at[1], at[2]}, p);
                else if (t == "long") v = get<int32_t>(m.get(), {at[0], at[1], at[2]}, p);
                else if (t == "float32") v = get<float>(m.get(), {at[0], at[1], at[2]}, p);
                else v = get<double>(m.get(), {at[0], at[1], at[2]}, p);
                ASSERT_EQ(v, c.want[p]) << c.type << " plane " << p;
            }
        });
    }
    Matrix m = make_matrix("long", 1, {2});
    EXPECT_EQ(message(m.get(), "setall", {}), 0);
    EXPECT_EQ(get<int32_t>(m.get(), {1}), 0);
}

TEST_F(MatrixMessages, OpWithNumbersAndMatrices) {
    Matrix a = make_matrix("char", 4, {5, 3}), b = make_matrix("char", 4, {5, 3});
    fill(a.get(), [](const std::vector<int32_t> &at, int32_t p) { return 10 * at[0] + at[1] + p; });
    fill(b.get(), [](const std::vector<int32_t> &at, int32_t p) { return 3 * at[1] + p; });
    pxm_object_register(a.get(), gensym("msgtest_a"));
    pxm_object_register(b.get(), gensym("msgtest_b"));
    auto va = [](const std::vector<int32_t> &at, int32_t p) { return 10 * at[0] + at[1] + p; };
    auto vb = [](const std::vector<int32_t> &at, int32_t p) { return 3 * at[1] + p; };
    struct Case {
        std::vector<t_atom> atoms;
        std::function<int(const std::vector<int32_t> &, int32_t, int)> want;  // (cell, plane, receiving value)
    };
    // With one operand the receiving matrix is the left side; with two, both sides come from the
    // atoms and the old cells do not count. A short number list leaves the other planes unchanged.
    // The char product is shifted down by 8 bits: at cell (4,2) plane 3 it is 45 * 9 = 405, giving
    // 1.
    const Case cases[] = {
        {{sym("+"), lng(10)}, [](const std::vector<int32_t> &, int32_t, int r) { return r + 10; }},
        {{sym("+"), lng(1), lng(2), lng(3), lng(4)}, [](const std::vector<int32_t> &, int32_t p, int r) { return r + p + 1; }},
        {{sym("+"), lng(1), lng(2)}, [](const std::vector<int32_t> &, int32_t p, int r) { return r + (p < 2 ? p + 1 : 0); }},
        {{sym("-"), sym("msgtest_b")}, [&](const std::vector<int32_t> &at, int32_t p, int r) { return std::max(0, r - vb(at, p)); }},
        {{sym("abs"), sym("msgtest_b")}, [&](const std::vector<int32_t> &at, int32_t p, int) { return vb(at, p); }},
        {{sym("*"), sym("msgtest_a"), sym("msgtest_b")},
         [&](const std::vector<int32_t> &at, int32_t p, int) { return (va(at, p) * vb(at, p)) >> 8; }},
        {{sym("+"), sym("msgtest_b"), lng(5)}, [&](const std::vector<int32_t> &at, int32_t p, int) { return vb(at, p) + 5; }},
        {{sym("abs")}, [](const std::vector<int32_t> &, int32_t, int r) { return r; }},
    };
    for (const Case &c : cases) {
        Matrix out = make_matrix("char", 4, {5, 3});
        // Refilled for each case, since "op" overwrites it; the same formula is passed to want
        // below as the receiving value, so the two must change together.
        fill(out.get(), [](const std::vector<int32_t> &at, int32_t p) { return 50 + at[0] + p; });
        ASSERT_EQ(message(out.get(), "op", c.atoms), 0);
        each_cell(out->info, [&](const std::vector<int32_t> &at) {
            for (int32_t p = 0; p < 4; ++p)
                ASSERT_EQ(get<uint8_t>(out.get(), {at[0], at[1]}, p), c.want(at, p, 50 + at[0] + p))
                    << atom_getsym(&c.atoms[0])->name << " " << c.atoms.size() << " atoms, plane " << p;
        });
    }
    pxm_object_unregister(a.get());
    pxm_object_unregister(b.get());
}

TEST_F(MatrixMessages, OpWithAnUnknownWordPostsAndKeepsTheMatrix) {
    Matrix out = make_matrix("long", 1, {3});
    fill(out.get(), [](const std::vector<int32_t> &at, int32_t) { return at[0]; });
    const std::vector<std::string> lines = pxmtest::posts_of([&] { message(out.get(), "op", {sym("nosuchop"), lng(4)}); });
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("pxm_op: no operator nosuchop"), std::string::npos) << lines[0];
    EXPECT_EQ(get<int32_t>(out.get(), {2}), 2);
    EXPECT_EQ(message(out.get(), "op", {}), PXM_ERR_GENERIC);
}

TEST_F(MatrixMessages, ExprfillFillsEveryPlaneOrOne) {
    Matrix m = make_matrix("char", 4, {5, 2});
    fill(m.get(), [](const std::vector<int32_t> &, int32_t p) { return 10 * p; });
    EXPECT_EQ(message(m.get(), "exprfill", {lng(1), sym("norm[0]")}), 0);
    each_cell(m->info, [&](const std::vector<int32_t> &at) {
        for (int32_t p = 0; p < 4; ++p) {
            // Five columns make norm[0] run from 0 to 1 in steps of 0.25, and a char cell stores
            // it times 255, cut to an integer: column 1 gives 63.75, so 63.
            const int want = p == 1 ? static_cast<int>(static_cast<float>(at[0]) * 0.25f * 255.0f) : 10 * p;
            EXPECT_EQ(get<uint8_t>(m.get(), {at[0], at[1]}, p), want) << "plane " << p;
        }
    });
    // Its own cells are the expression's input 0.
    EXPECT_EQ(message(m.get(), "exprfill", {sym("in[0]*0+0.5")}), 0);
    // Without a plane number all four planes are written, plane 1 from the step above included.
    each_cell(m->info, [&](const std::vector<int32_t> &at) {
        for (int32_t p = 0; p < 4; ++p) EXPECT_EQ(get<uint8_t>(m.get(), {at[0], at[1]}, p), 127);
    });
    EXPECT_EQ(message(m.get(), "exprfill", {}), PXM_ERR_GENERIC);
    // A plane number alone leaves no expression to fill with.
    EXPECT_EQ(message(m.get(), "exprfill", {lng(2)}), PXM_ERR_GENERIC);
    EXPECT_EQ(pxm::matrix_exprfill_text(m.get(), 3, "1"), 0);
    EXPECT_EQ(get<uint8_t>(m.get(), {4, 1}, 3), 255);
    // Plane 2 still holds the 127 of the earlier fill, which shows that only plane 3 was written.
    EXPECT_EQ(get<uint8_t>(m.get(), {4, 1}, 2), 127);
    EXPECT_EQ(pxm::matrix_exprfill_text(nullptr, -1, "1"), PXM_ERR_INVALID_PTR);
}

// A plane the matrix does not have is refused before the expression is even read: a text that
// would fail to parse posts nothing, and no cell changes.
TEST_F(MatrixMessages, ExprfillIntoAPlaneOutsideTheMatrixIsRefused) {
    Matrix m = make_matrix("char", 4, {3, 2});
    fill(m.get(), [](const std::vector<int32_t> &, int32_t p) { return 10 * p; });
    for (const t_atom &plane : {lng(-1), lng(4), lng(40), num(4.5)}) {
        // Reset for each plane, so an earlier refusal cannot pass for this one.
        long answer = 0;
        const std::vector<std::string> lines =
            pxmtest::posts_of([&] { answer = message(m.get(), "exprfill", {plane, sym("sin x")}); });
        EXPECT_EQ(answer, PXM_ERR_GENERIC);
        EXPECT_TRUE(lines.empty()) << lines[0];
        each_cell(m->info, [&](const std::vector<int32_t> &at) {
            for (int32_t p = 0; p < 4; ++p) EXPECT_EQ(get<uint8_t>(m.get(), {at[0], at[1]}, p), 10 * p);
        });
    }
}

}  // namespace
