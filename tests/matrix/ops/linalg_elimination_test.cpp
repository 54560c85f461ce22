// The elimination, the inverse and the determinant: known results, the threshold, refusals,
// outputs that share the input's memory, inputs over another matrix's data, matrices of more
// rows than columns, and lock states.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "linalg_test_util.h"

#include "pxm_attr.h"
#include "rux_class.h"
#include "rux_object.h"

namespace {

using namespace pxmtest;
using namespace opstest;
using namespace latest;

// The tests build small matrices from rows of numbers, run one of the objects pxm_la_uppertri,
// pxm_la_inverse or pxm_la_determinant on them, and compare the result code, the output and the
// object's own fields with values worked out by hand. Tables hold the known results and the
// refusals. Separate tests cover storage: one matrix as input and output, views over another
// matrix's data, and t_foreign, an object that only forwards matrix messages. The last test runs
// all three objects over the same matrices and checks that each lock state is as before.
class Elimination : public Library {};

// Rows lists a matrix row by row with the planes of a cell side by side, so with two planes {1, 1,
// 2, 0} is the two cells 1 + i and 2. swaps is the number of row exchanges expected.
struct Eliminated {
    const char *name;
    const char *type;
    int32_t planes;
    Rows in, out;
    long swaps;
};

TEST_F(Elimination, KnownEliminations) {
    // Row 0 is taken times -(entry / pivot) and added to the row below: for {1, 2}, {3, 4} the
    // factor is -3, giving (3 - 3, 4 - 6) = (0, -2). In the tall case the first and last rows are
    // exchanged, leaving {3, 4}, {0, 2}, {0, 1}, and the second column then clears the last row
    // with the factor -1/2.
    const Eliminated table[] = {
        {"zero pivot", "float64", 1, {{0, 1}, {1, 1}}, {{1, 1}, {0, 1}}, 1},
        {"no exchange", "float64", 1, {{1, 2}, {3, 4}}, {{1, 2}, {0, -2}}, 0},
        {"float32", "float32", 1, {{1, 2}, {3, 4}}, {{1, 2}, {0, -2}}, 0},
        {"whole rows", "float64", 1, {{2, 1, 5}, {4, 3, 6}}, {{2, 1, 5}, {0, 1, -4}}, 0},
        {"below thresh", "float64", 1, {{1e-10, 1}, {1, 1}}, {{1, 1}, {1e-10, 1}}, 1},
        // Exactly thresh is not zero: no exchange; (-1 / 1e-9) * 1 times row 0 is added to row 1.
        {"at thresh", "float64", 1, {{1e-9, 1}, {1, 1}}, {{1e-9, 1}, {1 + (-1 / 1e-9) * 1e-9, 1 + (-1 / 1e-9)}}, 0},
        // A column without a candidate is skipped.
        {"zero column", "float64", 1, {{0, 1, 2}, {0, 3, 4}}, {{0, 1, 2}, {0, 3, 4}}, 0},
        {"first candidate, not the largest", "float64", 1, {{0, 1}, {1, 0}, {5, 0}},
         {{1, 0}, {0, 1}, {0, 0}}, 1},
        // More rows than columns: stops at the last column and reads nothing beyond it.
        {"tall", "float64", 1, {{0, 1}, {0, 2}, {3, 4}}, {{3, 4}, {0, 2}, {0, 0}}, 1},
        // -2i / (1 + i) = -1 - i: (2i, 1) + (-1 - i)(1 + i, 2) = (0, -1 - 2i).
        {"complex", "float64", 2, {{1, 1, 2, 0}, {0, 2, 1, 0}}, {{1, 1, 2, 0}, {0, 0, -1, -2}}, 0},
        {"complex zero pivot", "float32", 2, {{0, 0, 1, 0}, {0, 1, 0, 0}}, {{0, 1, 0, 0}, {0, 0, 1, 0}}, 1},
    };
    for (const Eliminated &e : table) {
        Matrix in = matrix_of_rows(e.type, e.in, e.planes);
        // Dimension 0 is the number of columns and dimension 1 the number of rows, the other way
        // round from how Rows is indexed.
        Matrix out = make_matrix(e.type, e.planes, {in->info.dim[0], in->info.dim[1]});
        // A new object for every case, so the swapcount read below belongs to this calculation
        // alone.
        Obj tri = make("pxm_la_uppertri");
        EXPECT_EQ(calc(tri.get(), in.get(), out.get()), 0) << e.name;
        // The comparison is exact. The entries are small values that come out without rounding,
        // except at the threshold, where the expected cells are written as the same sequence of
        // operations and so round alike.
        EXPECT_EQ(rows_of(out.get()), e.out) << e.name;
        EXPECT_EQ(pxm_attr_getlong(tri.get(), gensym("swapcount")), e.swaps) << e.name;
        EXPECT_EQ(rows_of(in.get()), e.in) << e.name << ": the input is not changed";
    }
}

TEST_F(Elimination, EliminatesInPlaceAndFollowsThresh) {
    Matrix m = matrix_of_rows("float64", {{0.25, 1}, {1, 1}});
    Obj tri = make("pxm_la_uppertri");
    // The threshold has to be set before the calculation. With the default one, 0.25 would be a
    // valid pivot: no exchange, and a second row of (1 - 4 * 0.25, 1 - 4 * 1) = (0, -3).
    pxm_attr_setfloat(tri.get(), gensym("thresh"), 0.5f);
    ASSERT_EQ(calc(tri.get(), m.get(), m.get()), 0);
    // 0.25 is zero for thresh 0.5: exchanged as a pivot, then left as it is below the new one.
    EXPECT_EQ(rows_of(m.get()), (Rows{{1, 1}, {0.25, 1}}));
    EXPECT_EQ(pxm_attr_getlong(tri.get(), gensym("swapcount")), 1);
}

TEST_F(Elimination, EliminationRefusals) {
    struct Refusal {
        const char *name;
        Matrix in, out;
        long result;
    };
    // The matrix is made complete and then loses its data, so its type, planes and dimensions are
    // acceptable and the missing data alone causes the refusal.
    Matrix no_data = make_matrix("float64", 1, {2, 2});
    msg(no_data.get(), "freedata");
    Matrix no_data_out = make_matrix("float64", 1, {2, 2});
    msg(no_data_out.get(), "freedata");
    // Each row departs from a valid call in one respect, so the code returned can be tied to that
    // check. The rows own their matrices, which is why the two without data are moved in.
    Refusal table[] = {
        {"input without data", std::move(no_data), make_matrix("float64", 1, {2, 2}), PXM_ERR_INVALID_INPUT},
        {"output without data", make_matrix("float64", 1, {2, 2}), std::move(no_data_out), PXM_ERR_INVALID_OUTPUT},
        {"char", make_matrix("char", 1, {2, 2}), make_matrix("char", 1, {2, 2}), PXM_ERR_MISMATCH_TYPE},
        {"types differ", make_matrix("float32", 1, {2, 2}), make_matrix("float64", 1, {2, 2}), PXM_ERR_MISMATCH_TYPE},
        {"three planes", make_matrix("float64", 3, {2, 2}), make_matrix("float64", 3, {2, 2}), PXM_ERR_MISMATCH_PLANE},
        {"planes differ", make_matrix("float64", 2, {2, 2}), make_matrix("float64", 1, {2, 2}), PXM_ERR_MISMATCH_PLANE},
        {"columns differ", make_matrix("float64", 1, {2, 2}), make_matrix("float64", 1, {3, 2}), PXM_ERR_MISMATCH_DIM},
        {"rows differ", make_matrix("float64", 1, {2, 2}), make_matrix("float64", 1, {2, 3}), PXM_ERR_MISMATCH_DIM},
    };
    for (Refusal &r : table) {
        Obj tri = make("pxm_la_uppertri");
        EXPECT_EQ(calc(tri.get(), r.in.get(), r.out.get()), r.result) << r.name;
    }
    Obj tri = make("pxm_la_uppertri");
    // An empty list has no first matrix to offer, and it is refused both as input and as output.
    List empty = list_of({});
    Matrix m = make_matrix("float64", 1, {2, 2});
    EXPECT_EQ(calc(tri.get(), empty.get(), m.get()), PXM_ERR_INVALID_PTR);
    EXPECT_EQ(calc(tri.get(), m.get(), empty.get()), PXM_ERR_INVALID_PTR);
}

// ---- Inverse

TEST_F(Elimination, KnownInverses) {
    struct Inverted {
        const char *name;
        const char *type;
        int32_t planes;
        Rows in, want;
        long result;
    };
    // For {1, 2}, {3, 4} the determinant is -2, so the inverse is {4, -2}, {-3, 1} divided by -2.
    // The complex case is a single cell, 1 / 2i = -0.5i. The 3 by 3 singular case passes two good
    // pivots and fails at the third, so a check of the first columns alone would not find it.
    const Inverted table[] = {
        {"real", "float64", 1, {{1, 2}, {3, 4}}, {{-2, 1}, {1.5, -0.5}}, 0},
        {"float32", "float32", 1, {{1, 2}, {3, 4}}, {{-2, 1}, {1.5, -0.5}}, 0},
        {"exchange", "float64", 1, {{0, 2}, {4, 0}}, {{0, 0.25}, {0.5, 0}}, 0},
        {"complex", "float64", 2, {{0, 2}}, {{0, -0.5}}, 0},
        {"singular", "float64", 1, {{1, 2}, {2, 4}}, {{0, 0}, {0, 0}}, PXM_ERR_GENERIC},
        {"singular in its last pivot", "float64", 1, {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}},
         {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, PXM_ERR_GENERIC},
        {"zero column", "float32", 1, {{0, 1}, {0, 1}}, {{0, 0}, {0, 0}}, PXM_ERR_GENERIC},
    };
    for (const Inverted &t : table) {
        Matrix in = matrix_of_rows(t.type, t.in, t.planes);
        // The output is built from the input's rows only to get its size; the fill below replaces
        // the contents.
        Matrix out = matrix_of_rows(t.type, t.in, t.planes);
        // 77 occurs in no expected result, so a cell left unwritten is noticed. On a singular
        // input the output must be all zeros and neither keep the 77 nor hold a half-finished
        // inverse.
        fill(out.get(), [](const std::vector<int32_t> &, int32_t) { return 77.0; });
        Obj inv = make("pxm_la_inverse");
        EXPECT_EQ(calc(inv.get(), in.get(), out.get()), t.result) << t.name;
        EXPECT_EQ(rows_of(out.get()), t.want) << t.name;
        EXPECT_EQ(rows_of(in.get()), t.in) << t.name;
    }
}

// The product of a matrix and its inverse is the identity, real and complex, both types.
TEST_F(Elimination, InverseTimesMatrixIsTheIdentity) {
    // A fixed seed makes the matrices the same on every run, so a failure can be repeated.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (const char *type : {"float32", "float64"}) {
        for (int32_t planes : {1, 2}) {
            const int32_t n = 6;
            Rows rows(n, std::vector<double>(static_cast<size_t>(n * planes)));
            // Column c * planes is the real part of cell c, so c == r * planes picks the real part
            // on the diagonal: with two planes, entry 4 of row 2. Adding 3 there puts the first
            // pivot's real part between 2 and 4, far from the threshold. The cast to float lets
            // both cell types hold exactly the same numbers.
            for (int32_t r = 0; r < n; ++r)
                for (int32_t c = 0; c < n * planes; ++c) rows[r][c] = static_cast<float>(u(rng) + (c == r * planes ? 3 : 0));
            Matrix m = matrix_of_rows(type, rows, planes), inv = make_matrix(type, planes, {n, n});
            Matrix prod = make_matrix(type, planes, {n, n});
            Obj inverse = make("pxm_la_inverse"), mult = make("pxm_la_mult");
            ASSERT_EQ(calc(inverse.get(), m.get(), inv.get()), 0) << type << " " << planes;
            // The order in the list is the order of the factors: the matrix first, its inverse
            // second.
            List in = list_of({m.get(), inv.get()});
            ASSERT_EQ(calc(mult.get(), in.get(), prod.get()), 0);
            // Rounding makes the product only nearly the identity, so the allowed error follows
            // the precision of the cell type.
            const double tolerance = std::string(type) == "float32" ? 1e-5 : 1e-12;
            const Rows p = rows_of(prod.get());
            for (int32_t r = 0; r < n; ++r)
                for (int32_t c = 0; c < n * planes; ++c)
                    EXPECT_NEAR(p[r][c], c == r * planes ? 1.0 : 0.0, tolerance) << type << " " << planes << " (" << r << ", " << c << ")";
        }
    }
}

TEST_F(Elimination, InverseRefusesOtherSizesWithoutResizing) {
    Obj inv = make("pxm_la_inverse");
    struct Refusal {
        const char *name;
        std::vector<int32_t> in, out;
    };
    // The sizes are {columns, rows}. The first case has matching sizes and fails only for not
    // being square; the other three have a good input and an output that does not fit it.
    for (const Refusal &r : {Refusal{"not square", {3, 2}, {3, 2}}, Refusal{"output larger", {2, 2}, {3, 3}},
                             Refusal{"output narrower", {2, 2}, {1, 2}}, Refusal{"output shorter", {2, 2}, {2, 1}}}) {
        Matrix in = matrix_of("float64", 1, r.in), out = matrix_of("float64", 1, r.out);
        // Ones on the diagonal make the square inputs invertible, so nothing but the sizes can
        // cause the refusal.
        fill(in.get(), [](const std::vector<int32_t> &at, int32_t) { return at[0] == at[1] ? 1.0 : 0.0; });
        fill(out.get(), [](const std::vector<int32_t> &, int32_t) { return 5.0; });
        // The bytes are kept so that the check after the call shows a refused output unwritten as
        // well as unresized.
        const std::vector<unsigned char> before = bytes_of(out.get());
        EXPECT_EQ(calc(inv.get(), in.get(), out.get()), PXM_ERR_MISMATCH_DIM) << r.name;
        EXPECT_EQ(out->info.dim[0], r.out[0]) << r.name;
        EXPECT_EQ(out->info.dim[1], r.out[1]) << r.name;
        EXPECT_EQ(bytes_of(out.get()), before) << r.name;
    }
    Matrix a = make_matrix("long", 1, {2, 2}), b = make_matrix("long", 1, {2, 2});
    EXPECT_EQ(calc(inv.get(), a.get(), b.get()), PXM_ERR_MISMATCH_TYPE);
    Matrix c = make_matrix("float64", 2, {2, 2}), d = make_matrix("float64", 1, {2, 2});
    EXPECT_EQ(calc(inv.get(), c.get(), d.get()), PXM_ERR_MISMATCH_PLANE);
}

// The input is copied aside before the output becomes the identity.
TEST_F(Elimination, InverseIntoItsOwnInput) {
    Matrix m = matrix_of_rows("float64", {{1, 2}, {3, 4}});
    Obj inv = make("pxm_la_inverse");
    ASSERT_EQ(calc(inv.get(), m.get(), m.get()), 0);
    EXPECT_EQ(rows_of(m.get()), (Rows{{-2, 1}, {1.5, -0.5}}));
}

TEST_F(Elimination, InverseOfAnInputOverAnotherMatrixsData) {
    Matrix m = matrix_of_rows("float64", {{1, 2}, {3, 4}});
    Matrix view = view_of(m.get());
    // The test says nothing unless the two really share memory, so that is established first.
    ASSERT_TRUE(view && view->data == m->data);
    Matrix out = make_matrix("float64", 1, {2, 2});
    Obj inv = make("pxm_la_inverse");
    ASSERT_EQ(calc(inv.get(), view.get(), out.get()), 0);
    EXPECT_EQ(rows_of(out.get()), (Rows{{-2, 1}, {1.5, -0.5}}));
    // And into an output over the input's own data.
    Matrix view2 = view_of(m.get());
    // Input and output are different objects over the same memory, so comparing the objects'
    // pointers would not reveal the overlap. The result is read through m because writing the view
    // changes m's data.
    ASSERT_EQ(calc(inv.get(), m.get(), view2.get()), 0);
    EXPECT_EQ(rows_of(m.get()), (Rows{{-2, 1}, {1.5, -0.5}}));
}

// An input that answers the matrix messages for a matrix it wraps, but describes itself with the
// storage flags of data it does not own, as a plug-in's matrix over foreign memory may: a working
// copy made from that description would have no data of its own.
struct t_foreign {
    // The object header has to be the first member, since the object functions treat a pointer to
    // the struct as a pointer to it. m is borrowed, not owned.
    t_object ob;
    pxm_matrix *m;
};

// Index 0 answers with the object itself and any other index with null, so the object can be used
// where a list of inputs is expected and counts as a list of one.
void *foreign_getindex(t_foreign *x, intptr_t i) { return i == 0 ? x : nullptr; }
// The wrapped matrix's answer is passed back unchanged, so whoever locks gets the state needed for
// restoring it later.
void *foreign_lock(t_foreign *x, intptr_t state) { return pxm_object_method(x->m, gensym("lock"), state); }
// The flags are added after the wrapped matrix has filled in the description; the other way round
// they would be overwritten.
void *foreign_getinfo(t_foreign *x, pxm_matrix_info *info) {
    void *r = pxm_object_method(x->m, gensym("getinfo"), info);
    info->flags |= PXM_MATRIX_DATA_REFERENCE | PXM_MATRIX_DATA_FLAGS_USE;
    return r;
}
void *foreign_getdata(t_foreign *x, void *data) { return pxm_object_method(x->m, gensym("getdata"), data); }

// The static local registers the class on the first call only, and later calls return the same
// pointer. The class has no constructor or free function, so instances come straight from
// object_alloc and the caller sets m.
t_class *foreign_class() {
    static t_class *c = [] {
        t_class *k = class_new("test_foreign_input", nullptr, nullptr, sizeof(t_foreign), nullptr, 0L, 0);
        class_addmethod(k, reinterpret_cast<t_method>(foreign_getindex), "getindex", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(foreign_lock), "lock", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(foreign_getinfo), "getinfo", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(foreign_getdata), "getdata", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST_F(Elimination, WorkingCopiesHaveDataOfTheirOwn) {
    Matrix m = matrix_of_rows("float64", {{1, 2}, {3, 4}});
    auto *input = static_cast<t_foreign *>(object_alloc(foreign_class()));
    ASSERT_NE(input, nullptr);
    // m has to be set before the object is used, because every method except getindex goes through
    // it.
    input->m = m.get();
    Matrix out = make_matrix("float64", 1, {2, 2});
    Obj inv = make("pxm_la_inverse"), det = make("pxm_la_determinant");
    EXPECT_EQ(calc(inv.get(), input, out.get()), 0);
    EXPECT_EQ(rows_of(out.get()), (Rows{{-2, 1}, {1.5, -0.5}}));
    EXPECT_EQ(calc1(det.get(), input), 0);
    EXPECT_EQ(static_cast<DeterminantFields *>(det.get())->values[0], -2.0);
    // This frees the wrapper only. The wrapped matrix belongs to m, which outlives it.
    object_free(input);
}

// ---- Determinant

struct Determinant {
    // count is the number of values the object reports, 1 for real and 2 for complex input, with
    // re and im the expected pair. For a real matrix im is expected to be 0.
    const char *name;
    const char *type;
    int32_t planes;
    Rows in;
    long result;
    int32_t count;
    double re, im;
};

TEST_F(Elimination, KnownDeterminants) {
    // The value is the product of the triangle's diagonal with its sign flipped for each exchange:
    // {0, 1}, {1, 1} becomes {1, 1}, {0, 1} with one exchange, so -1. The complex case is i * i =
    // -1. A singular matrix is a valid answer of 0 here, where the inverse reports an error.
    // 16777217 is 2^24 + 1, which a float cannot hold, so 16777216 comes back.
    const Determinant table[] = {
        {"exchange", "float64", 1, {{0, 1}, {1, 1}}, 0, 1, -1, 0},
        {"plain", "float64", 1, {{1, 2}, {3, 4}}, 0, 1, -2, 0},
        {"float32", "float32", 1, {{1, 2}, {3, 4}}, 0, 1, -2, 0},
        {"complex", "float64", 2, {{0, 1, 0, 0}, {0, 0, 0, 1}}, 0, 2, -1, 0},
        {"one by one", "float64", 1, {{5}}, 0, 1, 5, 0},
        {"three by three", "float64", 1, {{2, 0, 1}, {1, 3, 2}, {1, 1, 2}}, 0, 1, 6, 0},
        {"singular", "float64", 1, {{1, 2}, {2, 4}}, 0, 1, 0, 0},
        // The value passes through single precision.
        {"single precision", "float64", 1, {{16777217.0, 0}, {0, 1}}, 0, 1, 16777216.0, 0},
        {"not square", "float64", 1, {{1, 2, 3}, {4, 5, 6}}, PXM_ERR_MISMATCH_DIM, 1, 0, 0},
        {"not square, complex", "float64", 2, {{1, 0, 2, 0}}, PXM_ERR_MISMATCH_DIM, 2, 0, 0},
    };
    for (const Determinant &d : table) {
        Matrix m = matrix_of_rows(d.type, d.in, d.planes);
        Obj det = make("pxm_la_determinant");
        auto *f = static_cast<DeterminantFields *>(det.get());
        // Both values start at 99, so the expected zeros, including the imaginary part of a real
        // result, must have been written by the calculation.
        f->values[0] = f->values[1] = 99;
        EXPECT_EQ(calc1(det.get(), m.get()), d.result) << d.name;
        EXPECT_EQ(f->count, d.count) << d.name;
        EXPECT_EQ(f->values[0], d.re) << d.name;
        EXPECT_EQ(f->values[1], d.im) << d.name;
        EXPECT_EQ(rows_of(m.get()), d.in) << d.name;
    }
}

TEST_F(Elimination, DeterminantRefusals) {
    Obj det = make("pxm_la_determinant");
    auto *f = static_cast<DeterminantFields *>(det.get());
    Matrix no_data = make_matrix("float64", 1, {2, 2});
    msg(no_data.get(), "freedata");
    struct Refusal {
        const char *name;
        // The pointer does not own the matrix: the loop below copies these entries out of an
        // initializer list, and the matrices stay with the variables above.
        pxm_matrix *m;
        long result;
        int32_t count;
    };
    Matrix chars = make_matrix("char", 1, {2, 2}), planes = make_matrix("float32", 3, {2, 2});
    for (const Refusal &r : {Refusal{"char", chars.get(), PXM_ERR_MISMATCH_TYPE, 7},
                             Refusal{"three planes", planes.get(), PXM_ERR_MISMATCH_PLANE, 7},
                             Refusal{"no data, from the elimination", no_data.get(), PXM_ERR_INVALID_INPUT, 1}}) {
        // count tells how far the calculation got. Refusals for type and planes leave the 7 alone,
        // while a missing input buffer is only met in the elimination, after count has been set to
        // 1. The values are zeroed in all three cases.
        f->count = 7;
        f->values[0] = f->values[1] = 3;
        EXPECT_EQ(calc1(det.get(), r.m), r.result) << r.name;
        EXPECT_EQ(f->count, r.count) << r.name;
        EXPECT_EQ(f->values[0], 0) << r.name;
        EXPECT_EQ(f->values[1], 0) << r.name;
    }
    List empty = list_of({});
    EXPECT_EQ(calc1(det.get(), empty.get()), PXM_ERR_INVALID_PTR);
}

// The working copy has data of its own whatever the input's storage.
TEST_F(Elimination, DeterminantOfAnInputOverAnotherMatrixsData) {
    Matrix m = matrix_of_rows("float64", {{1, 2}, {3, 4}});
    Matrix view = view_of(m.get());
    Obj det = make("pxm_la_determinant");
    // The object has a single input and no output matrix; the result is read from its fields, here
    // 1 * 4 - 2 * 3 = -2.
    ASSERT_EQ(calc1(det.get(), view.get()), 0);
    EXPECT_EQ(static_cast<DeterminantFields *>(det.get())->values[0], -2.0);
}

TEST_F(Elimination, DeterminantHandsItsThreshToTheElimination) {
    // 0.25 below the pivot is eliminated by default; for thresh 0.5 it counts as zero and stays.
    Matrix m = matrix_of_rows("float64", {{1, 1}, {0.25, 1}});
    Obj det = make("pxm_la_determinant");
    // With the default threshold 0.25 times the first row is taken from the second, leaving 1 -
    // 0.25 = 0.75 on the diagonal.
    ASSERT_EQ(calc1(det.get(), m.get()), 0);
    EXPECT_EQ(static_cast<DeterminantFields *>(det.get())->values[0], 0.75);
    pxm_attr_setfloat(det.get(), gensym("thresh"), 0.5f);
    // The second row now stays as it is, and the product of the diagonal is 1 * 1. The same object
    // is used again, so the new threshold has to take effect without a new one being made.
    ASSERT_EQ(calc1(det.get(), m.get()), 0);
    EXPECT_EQ(static_cast<DeterminantFields *>(det.get())->values[0], 1.0);
    // The result attribute gives the values as float atoms.
    EXPECT_EQ(result_values(det.get()), std::vector<double>{1.0});
}

// ---- Lock states

TEST_F(Elimination, EveryPathGivesBackTheLockStates) {
    const int32_t handle = PXM_MATRIX_DATA_HANDLE | PXM_MATRIX_DATA_FLAGS_USE;
    struct Path {
        const char *name;
        int32_t out_cols;
        const char *out_type;
        // These are the results expected from the elimination and the inverse. The determinant has
        // no output matrix to mismatch, so it succeeds in every case.
        long tri, inv;
    };
    for (const Path &p : {Path{"done", 2, "float64", 0, 0}, Path{"types", 2, "float32", PXM_ERR_MISMATCH_TYPE, PXM_ERR_MISMATCH_TYPE},
                          Path{"dimensions", 3, "float64", PXM_ERR_MISMATCH_DIM, PXM_ERR_MISMATCH_DIM}}) {
        for (bool locked_before : {false, true}) {
            Matrix in = make_matrix("float64", 1, {2, 2}, handle), out = make_matrix(p.out_type, 1, {p.out_cols, 2}, handle);
            // The input is locked while it is filled, whatever state the case asks for, and
            // unlocked again afterwards if it should start unlocked.
            msg(in.get(), "lock", 1L);
            fill(in.get(), [](const std::vector<int32_t> &at, int32_t) { return at[0] == at[1] ? 2.0 : 1.0; });
            if (!locked_before) msg(in.get(), "lock", 0L);
            if (locked_before) msg(out.get(), "lock", 1L);
            Obj tri = make("pxm_la_uppertri"), inv = make("pxm_la_inverse"), det = make("pxm_la_determinant");
            // The three calculations run one after another with no reset between them, so each
            // also starts from the state the one before it left. The early returns on a mismatch
            // have to restore the locks just as the finished path does.
            EXPECT_EQ(calc(tri.get(), in.get(), out.get()), p.tri) << p.name;
            EXPECT_EQ(calc(inv.get(), in.get(), out.get()), p.inv) << p.name;
            EXPECT_EQ(calc1(det.get(), in.get()), 0) << p.name;
            // The input has 2 on the diagonal and 1 beside it: 2 * 2 - 1 * 1 = 3. The right value
            // also shows that the data could be read from either lock state.
            EXPECT_EQ(static_cast<DeterminantFields *>(det.get())->values[0], 3.0) << p.name;
            for (pxm_matrix *m : {in.get(), out.get()}) {
                EXPECT_EQ(locked(m), locked_before) << p.name << (locked_before ? " locked" : " unlocked");
                // The lock taken by the test itself is released before the matrices are freed.
                if (locked_before) msg(m, "lock", 0L);
            }
        }
    }
}

}  // namespace
