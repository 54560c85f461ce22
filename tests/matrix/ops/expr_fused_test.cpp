// Expressions of numbers, variables and registry operators are computed tile by tile without
// node matrices; every cell must equal what the plane-by-plane calculation through the node
// matrices gives, in every precision, cell type, plane count and number of workers. Expressions
// the tiles cannot take still go through the node matrices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expr_test_util.h"

namespace {

using namespace exprtest;
using namespace opstest;

// The tests run the same expressions through compute() twice, with the expression object's fuse
// field at 0 and then at 1, and require identical output bytes. compute() also reports whether a
// node under a tree's root holds a matrix after the calculation, which is how the tests know the
// route that was taken. Inputs supplies operands of four cell types, three through a list and one
// through a registered name. The last test takes expressions and inputs that cannot be fused and
// looks for the node matrix instead.
class ExprFused : public pxmtest::Library {};

struct Inputs {
    Matrix in0 = matrix_of("char", 4, {37, 23}), in1 = matrix_of("float32", 1, {37, 23}),
           in2 = matrix_of("long", 3, {37, 23}), named = matrix_of("float64", 2, {37, 23});
    // Members are initialised in declaration order, so this has to stay below in0, in1 and in2,
    // whose pointers it takes.
    List list = list_of({in0.get(), in1.get(), in2.get()});
    Inputs() {
        // The remainder keeps the values within a char cell: at (10, 5) in plane 1 the sum is 290
        // + 65 + 71 = 426, which gives 170.
        fill(in0.get(), [](const std::vector<int32_t> &at, int32_t p) { return (at[0] * 29 + at[1] * 13 + p * 71) % 256; });
        fill(in1.get(), [](const std::vector<int32_t> &at, int32_t) { return -1.0 + 0.0831 * at[0] - 0.047 * at[1]; });
        // The remainder keeps the sign of its dividend, so the values run below -50 as well: at
        // (0, 20) in plane 0 it is -100 % 101 - 50 = -150. That gives the % in the expressions
        // negative operands.
        fill(in2.get(), [](const std::vector<int32_t> &at, int32_t p) { return (at[0] * 7 - at[1] * 5 + p * 11) % 101 - 50; });
        fill(named.get(), [](const std::vector<int32_t> &at, int32_t p) { return 0.01 * at[0] * at[1] - 0.3 * p; });
        pxm_object_register(named.get(), gensym("fusedtest_m"));
    }
    // The destructor's body runs before the members are destroyed, so the name is gone before the
    // matrix it stands for.
    ~Inputs() { pxm_object_unregister(named.get()); }
};

// The output's bytes after a calculation, tiles or node matrices.
std::vector<uint8_t> compute(const std::vector<const char *> &texts, const char *precision, const char *type,
                             int32_t planes, const std::vector<int32_t> &dims, void *inputs, bool fuse,
                             bool *used_nodes) {
    Obj e = make_expr(texts);
    as_expr(e)->fuse = fuse ? 1 : 0;
    set_atoms(e.get(), "precision", {sym(precision)});
    Matrix out = matrix_of(type, planes, dims);
    // Both runs start from the same nonzero pattern, so a cell that only one route writes shows up
    // as a difference unless the result happens to equal the pattern.
    fill(out.get(), [](const std::vector<int32_t> &at, int32_t p) { return 3 + at[0] % 5 + p; });
    EXPECT_EQ(calc(e, inputs, out.get()), 0);
    *used_nodes = false;
    // The trees belong to e, so they are read here, before it is freed on return. A dropped
    // expression has a null tree, and the expression itself hangs below the root as its first
    // child.
    for (int32_t k = 0; k < as_expr(e)->expr_count; ++k) {
        const pxm::ExprNode *t = as_expr(e)->trees[k];
        if (t && !t->children.empty() && t->children[0]->matrix) *used_nodes = true;
    }
    return cells_of(out.get());
}

TEST_F(ExprFused, TilesGiveTheCellsTheNodeMatricesGive) {
    Inputs in;
    // Besides ordinary arithmetic there are operands that resolve to nothing here, such as in[5]
    // with three inputs in the list, and one object with three expressions, which meets fewer, as
    // many and more output planes than it has texts.
    const std::vector<std::vector<const char *>> expressions = {
        {"in[0]*2+1"},
        {"in[0]"},
        {"in[1]-0.25"},
        {"in[0].p[2]*in[1]"},
        {"sin(norm[0]*TWOPI)*snorm[1]"},
        {"max(in[0], cell[0]/dim[0])"},
        {"in[2] % 7 + (in[0] > 0.5)"},
        {"!in[0] || in[1] <= 0.3"},
        {"fusedtest_m.p[1] + fusedtest_m"},
        {"abs(snorm[0])-norm[1]*3/4"},
        {"in[5]+2"},
        {"fusedtest_nosuch + 1"},
        {"atan2(snorm[1], snorm[0])"},
        {"floor(in[1]*10) - in[2]"},
        {"(in[0] - in[0].p[0]) * 4"},
        {"in[0]", "norm[0]", "in[1]*2"},
        {"cell[2]*0.1+in[0]"},
    };
    const char *precisions[] = {"float32", "float64", "char", "long"};
    const char *types[] = {"char", "float32", "long", "float64"};
    for (const auto &texts : expressions)
        for (const char *precision : precisions)
            for (int32_t planes : {1, 3, 4}) {
                // Rotating the type covers all four without another loop: 3 planes give index 3,
                // float64, for the float precisions, and index (3 + 1) % 4 = 0, char, for the
                // other two.
                const char *type = types[(planes + (precision[0] == 'f' ? 0 : 1)) % 4];
                bool nodes = false;
                const std::vector<uint8_t> want = compute(texts, precision, type, planes, {37, 23}, in.list.get(), false, &nodes);
                // If the reference run had been fused too, the comparison below would set the
                // tiles against themselves.
                ASSERT_TRUE(nodes);
                for (int workers : {1, 8}) {
                    ParallelSettings ps(workers > 1, workers, 1);
                    const std::vector<uint8_t> got = compute(texts, precision, type, planes, {37, 23}, in.list.get(), true, &nodes);
                    EXPECT_FALSE(nodes) << texts[0];
                    ASSERT_EQ(got, want) << texts[0] << " in " << precision << " into " << planes << " planes of " << type
                                         << " on " << workers << " workers";
                }
            }
}

TEST_F(ExprFused, ThreeDimensionsAndLongRows) {
    Matrix a = matrix_of("float32", 2, {13, 7, 3}), wide = matrix_of("char", 4, {1500, 3});
    fill(a.get(), [](const std::vector<int32_t> &at, int32_t p) { return at[0] - 2.5 * at[1] + 0.75 * at[2] + p; });
    fill(wide.get(), [](const std::vector<int32_t> &at, int32_t p) { return (at[0] + 3 * p) % 256; });
    struct Case {
        void *input;
        std::vector<int32_t> dims;
        int32_t planes;
        const char *text;
    };
    const Case cases[] = {
        {a.get(), {13, 7, 3}, 2, "in[0]*norm[2]+snorm[1]-cell[0]"},
        {a.get(), {13, 7, 3}, 3, "in[0].p[1]/(dim[2]+1)"},
        {wide.get(), {1500, 3}, 4, "in[0]*2+1"},
        {wide.get(), {1500, 3}, 4, "in[0]*norm[0]"},
    };
    for (const Case &c : cases)
        for (int workers : {1, 3}) {
            ParallelSettings ps(workers > 1, workers, 1);
            bool nodes = false;
            // Unlike in the test above, the reference is also computed under this worker setting.
            // The second call overwrites nodes, so the check after it speaks of the fused run
            // only.
            const std::vector<uint8_t> want = compute({c.text}, "float32", "float32", c.planes, c.dims, c.input, false, &nodes);
            const std::vector<uint8_t> got = compute({c.text}, "float32", "float32", c.planes, c.dims, c.input, true, &nodes);
            EXPECT_FALSE(nodes) << c.text;
            EXPECT_EQ(got, want) << c.text << " on " << workers << " workers";
        }
}

TEST_F(ExprFused, WhatTheTilesCannotTakeGoesThroughTheNodes) {
    Inputs in;
    Matrix small = matrix_of("float32", 1, {10, 5});
    List other = list_of({small.get()});
    struct Case {
        std::vector<const char *> texts;
        void *inputs;
    };
    const Case cases[] = {
        {{"gradient(norm[0], norm[1])"}, nullptr},  // a functor call
        {{"in[0]*2"}, other.get()},                 // an input of other extents
        {{"atan2(norm[0])"}, nullptr},              // an operator short of operands
        {{"a b"}, nullptr},                         // two top-level nodes
        {{"in[0]+1"}, nullptr},                     // the output is its own input
    };
    for (const Case &c : cases) {
        Obj e = make_expr(c.texts);
        Matrix out = matrix_of("float32", 1, {37, 23});
        // A null entry passes the output as its own input. Only the in[0]+1 case reads it; the
        // other null cases fall back for the reason beside them.
        void *inputs = c.inputs ? c.inputs : out.get();
        // The calculation's result is not checked, since some of these expressions are faulty.
        // What counts is that the tree survived parsing and that its node got a matrix.
        pxmtest::posts_of([&] { calc(e, inputs, out.get()); });
        ASSERT_NE(as_expr(e)->trees[0], nullptr) << c.texts[0];
        EXPECT_NE(as_expr(e)->trees[0]->children[0]->matrix, nullptr) << c.texts[0];
    }
}

}  // namespace
