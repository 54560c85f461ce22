// The operator matrix class: operators per plane, inputs that are repeated along a dimension
// (extent 1, fewer planes, fewer dimensions), the extent limited by a smaller input, the refusals,
// lock states on every path, and parallel results equal to single-threaded ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ops_test_util.h"

#include "pxm_attr.h"
#include "pxm_mop.h"
#include "matrix/ops/pxm_op.h"
#include "matrix/ops/pxm_op_fn.h"
#include "rux_atom.h"
#include "rux_object.h"

namespace {

using namespace pxmtest;
using namespace opstest;

// The tests fill matrices by formula, run a pxm_op object on an input list and an output through
// calc, and compare the output cells or bytes. Wanted values come from the same formulas, from
// one(), which runs a kernel on a single element, or from a copy of the output taken earlier. Two
// parameterized suites cover the repeated inputs and the calculations that do no work. An output
// used for several runs is cleared in between where stale cells could hide a missed write. Op owns
// its object and frees it through this deleter at the end of the scope.
struct OpFree {
    void operator()(void *x) const {
        if (x) pxm_object_free(x);
    }
};
using Op = std::unique_ptr<void, OpFree>;

// The words are set through the "op" attribute, in order, because their position decides which
// plane each one serves.
Op make_op(std::vector<const char *> words) {
    Op op(pxm_object_new(gensym("pxm_op")));
    std::vector<t_symbol *> syms;
    for (const char *w : words) syms.push_back(gensym(w));
    pxm_attr_setsym_array(op.get(), gensym("op"), static_cast<long>(syms.size()), syms.data());
    return op;
}

// What the operator gives for one element, by the registry's kernel on one element: the oracle
// of the cell-wise tests.
template <class T> T one(const char *word, const char *type, T a, T b) {
    T out{};
    const t_pxm_vector_arg x = {&a, 0}, y = {&b, 0}, o = {&out, 0};
    // The kernel handles one element, so a test that compares with it checks which operands the
    // class brings together, not the kernel's own arithmetic.
    pxm_op_fn_kernel(gensym(word), gensym(type))(1, nullptr, &x, &y, &o);
    return out;
}

class OpClass : public Library {};

TEST_F(OpClass, AppliesOneWordPerPlaneInTurn) {
    Matrix a = make_matrix("long", 4, {5, 3}), b = make_matrix("long", 4, {5, 3}), out = make_matrix("long", 4, {5, 3});
    fill(a.get(), [](const std::vector<int32_t> &at, int32_t p) { return 100 * at[0] + 10 * at[1] + p; });
    fill(b.get(), [](const std::vector<int32_t> &at, int32_t p) { return 7 * at[1] - at[0] + 3 * p; });
    Op op = make_op({"+", "-"});
    List in = list_of({a.get(), b.get()});
    ASSERT_EQ(calc(op.get(), in.get(), out.get()), 0);
    each_cell(out->info, [&](const std::vector<int32_t> &at) {
        for (int32_t p = 0; p < 4; ++p) {
            const int32_t x = 100 * at[0] + 10 * at[1] + p, y = 7 * at[1] - at[0] + 3 * p;
            // Two words over four planes alternate: planes 0 and 2 add, 1 and 3 subtract. At cell
            // (2,1) plane 1, x is 211 and y is 8, so 203 is wanted.
            EXPECT_EQ(get<int32_t>(out.get(), {at[0], at[1]}, p), p % 2 == 0 ? x + y : x - y) << at[0] << "," << at[1] << " plane " << p;
        }
    });
}

// Inputs that supply one cell, one row or one plane for many: each is repeated, and none is read
// beyond its data (the sanitizer sees any such read).
struct Broadcast {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char *name;
    // Output plane p reads plane p % planes2 of input 2.
    int32_t planes2;
    // May list fewer than three extents; input 2 is then repeated along the dimensions it lacks.
    std::vector<int32_t> dims2;
};

class OpBroadcast : public OpClass, public ::testing::WithParamInterface<Broadcast> {};

TEST_P(OpBroadcast, RepeatsTheInputWhereItHasOnePosition) {
    const Broadcast &c = GetParam();
    Matrix a = make_matrix("long", 4, {6, 5, 3}), out = make_matrix("long", 4, {6, 5, 3});
    Matrix b = matrix_of("long", c.planes2, c.dims2);
    // A step along any one dimension changes the value, so a wrong position shows. With the
    // extents used here the dimensions add at most 185 + 296 + 222 = 703, less than the 1000
    // between planes, so two planes never share a value.
    auto val_b = [](const std::vector<int32_t> &at, int32_t p) {
        double v = 1000.0 * (p + 1);
        for (size_t d = 0; d < at.size(); ++d) v += (d + 1) * 37.0 * at[d];
        return v;
    };
    fill(a.get(), [](const std::vector<int32_t> &at, int32_t p) { return at[0] + 10 * at[1] + 100 * at[2] + p; });
    fill(b.get(), val_b);
    Op op = make_op({"+"});
    List in = list_of({a.get(), b.get()});
    for (int threads : {1, 4}) {
        ParallelSettings ps(threads > 1, threads, 1);
        // Both thread counts write to the same output. Without the clear, cells missed by the
        // second run would still hold the first run's right answers.
        msg(out.get(), "clear");
        ASSERT_EQ(calc(op.get(), in.get(), out.get()), 0);
        each_cell(out->info, [&](const std::vector<int32_t> &at) {
            std::vector<int32_t> at2;
            // Maps an output cell to the cell of input 2 that feeds it: an extent of 1 stays at
            // position 0, and dimensions that input 2 lacks are dropped. For one_row, output cell
            // (4,3,2) reads (4,0,2); in plane 1 that is 2000 + 148 + 222 = 2370, added to 235 from
            // input 1.
            for (size_t d = 0; d < c.dims2.size(); ++d) at2.push_back(c.dims2[d] == 1 ? 0 : at[d]);
            for (int32_t p = 0; p < 4; ++p) {
                const double want = at[0] + 10 * at[1] + 100 * at[2] + p + val_b(at2, p % c.planes2);
                ASSERT_EQ(get<int32_t>(out.get(), {at[0], at[1], at[2]}, p), want)
                    << c.name << " threads " << threads << " at " << at[0] << "," << at[1] << "," << at[2] << " plane " << p;
            }
        });
    }
}

// The last case joins all three kinds of repetition: planes 0 and 2 read plane 0, planes 1 and 3
// read plane 1, and the single row serves every row and slice.
INSTANTIATE_TEST_SUITE_P(
    OpClass, OpBroadcast,
    ::testing::Values(Broadcast{"one_column", 4, {1, 5, 3}}, Broadcast{"one_row", 4, {6, 1, 3}},
                      Broadcast{"one_slice", 4, {6, 5, 1}}, Broadcast{"one_cell", 4, {1, 1, 1}},
                      Broadcast{"one_dimension", 4, {6}}, Broadcast{"two_dimensions", 4, {6, 5}},
                      Broadcast{"one_plane", 1, {6, 5, 3}}, Broadcast{"two_planes_one_row", 2, {6, 1}}),
    [](const ::testing::TestParamInfo<Broadcast> &i) { return std::string(i.param.name); });

// The suite above repeats input 2; here input 1 is the one with a single plane, and its value is
// paired with each of the four planes of input 2.
TEST_F(OpClass, OnePlaneInputOneFeedsEveryOutputPlane) {
    Matrix a = make_matrix("char", 1, {8, 2}), b = make_matrix("char", 4, {8, 2}), out = make_matrix("char", 4, {8, 2});
    fill(a.get(), [](const std::vector<int32_t> &at, int32_t) { return 20 * at[0] + at[1]; });
    fill(b.get(), [](const std::vector<int32_t> &at, int32_t p) { return 30 * p + at[0]; });
    Op op = make_op({"*"});
    List in = list_of({a.get(), b.get()});
    ASSERT_EQ(calc(op.get(), in.get(), out.get()), 0);
    each_cell(out->info, [&](const std::vector<int32_t> &at) {
        for (int32_t p = 0; p < 4; ++p)
            EXPECT_EQ(get<uint8_t>(out.get(), {at[0], at[1]}, p),
                      one<uint8_t>("*", "char", get<uint8_t>(a.get(), {at[0], at[1]}, 0),
                                   get<uint8_t>(b.get(), {at[0], at[1]}, p)));
    });
}

TEST_F(OpClass, WholeRowsOfEqualLayoutsGiveTheCellWiseResult) {
    // Four planes of one operator on equal matrices run as one vector per row.
    Matrix a = make_matrix("char", 4, {33, 3}), b = make_matrix("char", 4, {33, 3}), out = make_matrix("char", 4, {33, 3});
    // The formula reaches 224 + 100 + 180 = 504, more than a char cell holds. The check reads the
    // stored cells back instead of using the formula, so it holds however fill narrows them.
    fill(a.get(), [](const std::vector<int32_t> &at, int32_t p) { return 7 * at[0] + 50 * at[1] + 60 * p; });
    fill(b.get(), [](const std::vector<int32_t> &at, int32_t p) { return 255 - 5 * at[0] - p; });
    for (const char *word : {"*", "+", "-", "max"}) {
        Op op = make_op({word});
        List in = list_of({a.get(), b.get()});
        ASSERT_EQ(calc(op.get(), in.get(), out.get()), 0);
        each_cell(out->info, [&](const std::vector<int32_t> &at) {
            for (int32_t p = 0; p < 4; ++p)
                ASSERT_EQ(get<uint8_t>(out.get(), {at[0], at[1]}, p),
                          one<uint8_t>(word, "char", get<uint8_t>(a.get(), {at[0], at[1]}, p),
                                       get<uint8_t>(b.get(), {at[0], at[1]}, p)))
                    << word;
        });
    }
}

TEST_F(OpClass, ASmallerInputTwoLimitsTheColumnsAndLeavesTheRest) {
    Matrix a = make_matrix("char", 4, {320, 240}), b = make_matrix("char", 4, {160, 240}),
           out = make_matrix("char", 4, {320, 240});
    fill(a.get(), [](const std::vector<int32_t> &at, int32_t p) { return at[0] + p; });
    fill(b.get(), [](const std::vector<int32_t> &, int32_t) { return 1; });
    // A marker that the sum would not give at the columns checked past the limit: there x + 3,
    // modulo 256, is 163 or 66, never 238.
    fill(out.get(), [](const std::vector<int32_t> &, int32_t) { return 0xEE; });
    Op op = make_op({"+m"});
    List in = list_of({a.get(), b.get()});
    ASSERT_EQ(calc(op.get(), in.get(), out.get()), 0);
    for (int32_t y : {0, 239})
        for (int32_t x : {0, 159, 160, 319}) {
            // An extent of 160 against 320 is neither equal nor 1, so input 2 is not repeated and
            // only columns 0 to 159 are computed. Columns 159 and 160 test both sides of that
            // limit, in the first and the last row.
            const int want = x < 160 ? (x + 2 + 1) % 256 : 0xEE;
            EXPECT_EQ(get<uint8_t>(out.get(), {x, y}, 2), want) << x << "," << y;
        }
}

TEST_F(OpClass, AOneDimensionalMatrixIsOneRow) {
    Matrix a = make_matrix("float64", 1, {20}), b = make_matrix("float64", 1, {20}), out = make_matrix("float64", 1, {20});
    fill(a.get(), [](const std::vector<int32_t> &at, int32_t) { return at[0] * 0.5; });
    fill(b.get(), [](const std::vector<int32_t> &at, int32_t) { return 100.0 - at[0]; });
    Op op = make_op({"-"});
    List in = list_of({a.get(), b.get()});
    ASSERT_EQ(calc(op.get(), in.get(), out.get()), 0);
    // All values are multiples of one half, which double holds exactly, so the comparison needs no
    // tolerance. Cell 19 is 9.5 - 81 = -71.5.
    for (int32_t x = 0; x < 20; ++x) EXPECT_EQ(get<double>(out.get(), {x}), x * 0.5 - (100.0 - x)) << x;
}

// Calculations that compute nothing: the result and an output that keeps every byte.
struct NoWork {
    const char *name;
    // Type of input 1 only; input 2 and the output are char in every case.
    const char *type1;
    std::vector<const char *> words;
    int inputs;
    long result;
};

class OpNoWork : public OpClass, public ::testing::WithParamInterface<NoWork> {};

TEST_P(OpNoWork, LeavesTheOutputAsItWas) {
    const NoWork &c = GetParam();
    Matrix a = make_matrix(c.type1, 4, {9, 4}), b = make_matrix("char", 4, {9, 4}), out = make_matrix("char", 4, {9, 4});
    fill(a.get(), [](const std::vector<int32_t> &at, int32_t p) { return at[0] + p; });
    fill(b.get(), [](const std::vector<int32_t> &at, int32_t) { return at[1]; });
    // A pattern that varies from cell to cell, so clearing the output would show as well as
    // computing into it.
    fill(out.get(), [](const std::vector<int32_t> &at, int32_t p) { return 3 * at[0] + at[1] + p; });
    const std::vector<uint8_t> before = bytes_of(out.get());
    Op op(pxm_object_new(gensym("pxm_op")));
    // Two cases have an empty word list and differ only by name: no_words sets the attribute to
    // zero symbols, never_set leaves a new object's attribute alone.
    if (!c.words.empty() || std::string(c.name) == "no_words") {
        std::vector<t_symbol *> syms;
        for (const char *w : c.words) syms.push_back(gensym(w));
        pxm_attr_setsym_array(op.get(), gensym("op"), static_cast<long>(syms.size()), syms.data());
    }
    List in = c.inputs == 2 ? list_of({a.get(), b.get()}) : list_of({a.get()});
    EXPECT_EQ(calc(op.get(), in.get(), out.get()), c.result);
    EXPECT_EQ(bytes_of(out.get()), before);
}

// Missing or unknown words still answer 0; only differing types and a missing second input give an
// error code.
INSTANTIATE_TEST_SUITE_P(
    OpClass, OpNoWork,
    ::testing::Values(NoWork{"types_differ", "float32", {"+"}, 2, PXM_ERR_MISMATCH_TYPE},
                      NoWork{"one_input", "char", {"+"}, 1, PXM_ERR_INVALID_PTR},
                      NoWork{"unknown_word", "char", {"frobnicate"}, 2, 0},
                      NoWork{"no_words", "char", {}, 2, 0},
                      NoWork{"never_set", "char", {}, 2, 0}),
    [](const ::testing::TestParamInfo<NoWork> &i) { return std::string(i.param.name); });

TEST_F(OpClass, InputsAndOutputsWithoutDataAreRefused) {
    Matrix a = make_matrix("char", 4, {4, 4}), b = make_matrix("char", 4, {4, 4}), out = make_matrix("char", 4, {4, 4});
    Op op = make_op({"+"});
    List in = list_of({a.get(), b.get()});
    msg(out.get(), "freedata");
    EXPECT_EQ(calc(op.get(), in.get(), out.get()), PXM_ERR_INVALID_OUTPUT);
    // The output still has no data here, yet the input error is the one returned, so inputs are
    // checked before the output. The order of the two freedata calls matters for this.
    msg(b.get(), "freedata");
    EXPECT_EQ(calc(op.get(), in.get(), out.get()), PXM_ERR_INVALID_INPUT);
    EXPECT_EQ(calc(op.get(), nullptr, out.get()), PXM_ERR_INVALID_PTR);
}

// Matrices whose data lives in a handle show their lock state: data only while locked.
TEST_F(OpClass, EveryPathGivesBackEachMatrixsLockState) {
    const int32_t handle = PXM_MATRIX_DATA_HANDLE | PXM_MATRIX_DATA_FLAGS_USE;
    struct Path {
        const char *name, *type1;
        bool no_input_data;  // input 2 is a plain matrix without data
        long result;
    };
    for (const Path &path : {Path{"computes", "long", false, 0}, Path{"types_differ", "float32", false, PXM_ERR_MISMATCH_TYPE},
                             Path{"no_input_data", "long", true, PXM_ERR_INVALID_INPUT}}) {
        for (bool locked_before : {false, true}) {
            Matrix a = make_matrix(path.type1, 1, {4, 4}, handle), out = make_matrix("long", 1, {4, 4}, handle);
            Matrix b = make_matrix("long", 1, {4, 4}, path.no_input_data ? 0 : handle);
            if (path.no_input_data) msg(b.get(), "freedata");
            // Only handle matrices go in here. In the no_input_data path b is a plain matrix whose
            // data is gone, so its data pointer says nothing about a lock.
            std::vector<pxm_matrix *> handles = {a.get(), out.get()};
            if (!path.no_input_data) handles.push_back(b.get());
            if (locked_before)
                for (pxm_matrix *m : handles) msg(m, "lock", 1L);
            Op op = make_op({"+"});
            List in = list_of({a.get(), b.get()});
            // Unlocked handles show no data, so the path that computes has to lock them itself to
            // reach the cells, and give the lock back. The two error paths must restore the state
            // just the same, though they end early.
            EXPECT_EQ(calc(op.get(), in.get(), out.get()), path.result) << path.name;
            for (pxm_matrix *m : handles)
                EXPECT_EQ(m->data != nullptr, locked_before) << path.name << (locked_before ? " locked" : " unlocked");
            // Balances the lock taken above, before the matrices are freed.
            if (locked_before)
                for (pxm_matrix *m : handles) msg(m, "lock", 0L);
        }
    }
}

// Every cell type, with inputs of all shapes, splits into bands that give the single-threaded
// bytes.
TEST_F(OpClass, ParallelBandsGiveTheSingleThreadedBytesForEveryType) {
    struct Shape {
        std::vector<int32_t> dims2;
        int32_t planes2;
    };
    for (const char *type : {"char", "long", "float32", "float64"}) {
        // In order: a full input, one column, one row with one plane, one dimension, and one slice
        // with two planes. The 23 rows do not divide evenly by the four threads of the split run.
        for (const Shape &s : {Shape{{37, 23, 3}, 4}, Shape{{1, 23, 3}, 4}, Shape{{37, 1, 3}, 1}, Shape{{37}, 4},
                               Shape{{37, 23, 1}, 2}}) {
            Matrix a = make_matrix(type, 4, {37, 23, 3}), b = matrix_of(type, s.planes2, s.dims2),
                   out = make_matrix(type, 4, {37, 23, 3});
            fill(a.get(), [](const std::vector<int32_t> &at, int32_t p) { return (at[0] * 13 + at[1] * 7 + at[2] * 3 + p) % 97 + 0.25; });
            fill(b.get(), [](const std::vector<int32_t> &at, int32_t p) { return (at[0] * 5 + p * 11 + 3) % 31 + 1.5; });
            // One word for each of the four planes, so every run covers all four operators.
            Op op = make_op({"+", "*", "max", "-"});
            List in = list_of({a.get(), b.get()});
            std::vector<uint8_t> single, split;
            {
                // The inner blocks end the first run's settings object before the second is made.
                ParallelSettings ps(0, 1, 10000);
                msg(out.get(), "clear");
                ASSERT_EQ(calc(op.get(), in.get(), out.get()), 0);
                single = cells_of(out.get());
            }
            {
                ParallelSettings ps(1, 4, 1);
                // Cleared again, so a cell that no band writes shows up as a difference instead of
                // keeping the single-threaded result.
                msg(out.get(), "clear");
                ASSERT_EQ(calc(op.get(), in.get(), out.get()), 0);
                split = cells_of(out.get());
            }
            EXPECT_EQ(single, split) << type << " input 2 " << b->info.dim[0] << "x" << b->info.dim[1];
        }
    }
}

TEST_F(OpClass, DeclaresTwoInputsAndOneOutput) {
    t_class *c = pxm_class_findbyname(gensym("pxm_op"));
    ASSERT_NE(c, nullptr);
    auto *mop = static_cast<pxm_mop *>(pxm_class_adornment_get(c, gensym("pxm_mop")));
    ASSERT_NE(mop, nullptr);
    EXPECT_EQ(mop->inputcount, 2);
    EXPECT_EQ(mop->outputcount, 1);
    Op op(pxm_object_new(gensym("pxm_op")));
    // Three words more than are kept, to reach the limit.
    t_symbol *words[PXM_OP_MAX_WORDS + 3];
    for (t_symbol *&w : words) w = gensym("+");
    // One word that differs from the rest shows that order is kept, not just the count.
    words[1] = gensym("-");
    pxm_attr_setsym_array(op.get(), gensym("op"), PXM_OP_MAX_WORDS + 3, words);
    // Has room for all the words offered, so a count above the limit would show in the result
    // without running past the array.
    t_symbol *back[PXM_OP_MAX_WORDS + 3] = {};
    EXPECT_EQ(pxm_attr_getsym_array(op.get(), gensym("op"), PXM_OP_MAX_WORDS + 3, back), PXM_OP_MAX_WORDS)
        << "at most 32 words are kept";
    EXPECT_EQ(back[1], gensym("-"));
}

TEST_F(OpClass, MatrixCalcIsNotAMessage) {
    Matrix a = make_matrix("char", 1, {4, 4}), out = make_matrix("char", 1, {4, 4});
    fill(a.get(), [](const std::vector<int32_t> &, int32_t) { return 9; });
    Op op = make_op({"pass"});
    const std::vector<uint8_t> before = bytes_of(out.get());
    t_atom args[2];
    atom_setobj(&args[0], a.get());
    atom_setobj(&args[1], out.get());
    // Sends the name with a list of atoms, as a message would, where the other tests go through
    // calc. What must hold is that the output keeps its bytes; the return value is not looked at.
    object_method_typed(op.get(), gensym("matrix_calc"), 2, args, nullptr);
    EXPECT_EQ(bytes_of(out.get()), before);
}

}  // namespace
