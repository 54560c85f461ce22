// The linear-algebra product, trace and diagonal product: values against plain loops, the
// output's reshape, refusals in their order, outputs that are also inputs, lock states on every
// path, and what the six classes declare.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "linalg_test_util.h"

#include "pxm_attr.h"
#include "pxm_mop.h"
#include "matrix/core/attributes/pxm_attr_class.h"
#include "matrix/ops/pxm_op_vector_loop.h"
#include "rux_atom.h"
#include "rux_object.h"

namespace {

using namespace pxmtest;
using namespace opstest;
using namespace latest;

class LinearAlgebra : public Library {};

// ---- Trace and diagonal product

struct Diagonal {
    const char *name;
    const char *type;
    int32_t planes;
    Rows rows;
    long trace_result;
    std::vector<double> trace;
    std::vector<double> product;
};

TEST_F(LinearAlgebra, TraceAndDiagonalProductOfKnownMatrices) {
    const Diagonal table[] = {
        {"real float64", "float64", 1, {{1, 2}, {3, 4}}, 0, {5, 0}, {4, 0}},
        {"real float32", "float32", 1, {{1, 2}, {3, 4}}, 0, {5, 0}, {4, 0}},
        {"complex", "float64", 2, {{1, 2, 9, 9}, {9, 9, 3, -1}}, 0, {4, 1}, {5, 5}},
        {"complex float32", "float32", 2, {{1, 2, 9, 9}, {9, 9, 3, -1}}, 0, {4, 1}, {5, 5}},
        {"one by one", "float64", 1, {{-2.5}}, 0, {-2.5, 0}, {-2.5, 0}},
        // Not square: the trace refuses after zeroing and counting; the product takes the
        // diagonal elements there are (2 and 3 here, then 2 and 3 again with a third row).
        {"wide", "float64", 1, {{2, 1, 5}, {4, 3, 6}}, PXM_ERR_MISMATCH_DIM, {0, 0}, {6, 0}},
        {"tall", "float64", 1, {{2, 1}, {4, 3}, {7, 8}}, PXM_ERR_MISMATCH_DIM, {0, 0}, {6, 0}},
    };
    for (const Diagonal &d : table) {
        Matrix m = matrix_of_rows(d.type, d.rows, d.planes);
        Obj trace = make("pxm_la_trace"), product = make("pxm_la_diagproduct");
        EXPECT_EQ(calc1(trace.get(), m.get()), d.trace_result) << d.name;
        EXPECT_EQ(calc1(product.get(), m.get()), 0) << d.name;
        for (void *x : {trace.get(), product.get()}) {
            const auto *f = static_cast<const DiagonalFields *>(x);
            const std::vector<double> &want = x == trace.get() ? d.trace : d.product;
            EXPECT_EQ(f->count, d.planes) << d.name << ": the count is the plane count";
            EXPECT_EQ(f->values[0], want[0]) << d.name;
            EXPECT_EQ(f->values[1], want[1]) << d.name << (d.planes == 1 ? ": value 1 of a real result is 0" : "");
            EXPECT_EQ(result_values(x).size(), static_cast<size_t>(d.planes)) << d.name;
        }
    }
}

TEST_F(LinearAlgebra, TheDiagonalIsSummedInDoublePrecisionInRowOrder) {
    Matrix m = matrix_of_rows("float32", {{1e8f, 0, 0}, {0, 1, 0}, {0, 0, -1e8f}});
    Obj trace = make("pxm_la_trace");
    ASSERT_EQ(calc1(trace.get(), m.get()), 0);
    // In float the 1 would vanish against 1e8.
    EXPECT_EQ(static_cast<DiagonalFields *>(trace.get())->values[0], 1.0);
}

TEST_F(LinearAlgebra, DiagonalRefusalsZeroTheResultAndKeepTheCount) {
    Obj trace = make("pxm_la_trace"), product = make("pxm_la_diagproduct");
    EXPECT_TRUE(result_values(trace.get()).empty()) << "a fresh object has no result";
    Matrix good = matrix_of_rows("float64", {{7, 0, 1, 1}, {0, 0, 7, 0}}, 2);
    struct Refusal {
        const char *name;
        Matrix m;
        long result;
    };
    Matrix no_data = matrix_of_rows("float64", {{1}});
    msg(no_data.get(), "freedata");
    Refusal refusals[] = {
        {"char", make_matrix("char", 1, {2, 2}), PXM_ERR_MISMATCH_TYPE},
        {"long", make_matrix("long", 1, {2, 2}), PXM_ERR_MISMATCH_TYPE},
        {"three planes", make_matrix("float64", 3, {2, 2}), PXM_ERR_MISMATCH_PLANE},
        {"no data", std::move(no_data), PXM_ERR_INVALID_INPUT},
    };
    for (Refusal &r : refusals) {
        for (void *x : {trace.get(), product.get()}) {
            ASSERT_EQ(calc1(x, good.get()), 0);
            ASSERT_EQ(result_values(x).size(), 2u);
            EXPECT_EQ(calc1(x, r.m.get()), r.result) << r.name;
            EXPECT_EQ(result_values(x), (std::vector<double>{0, 0})) << r.name << ": the previous count, of zeros";
        }
    }
    List empty = list_of({});
    EXPECT_EQ(calc1(trace.get(), empty.get()), PXM_ERR_INVALID_PTR);
    EXPECT_EQ(calc1(product.get(), nullptr), PXM_ERR_INVALID_PTR);
}

// ---- Product

// The plain triple loop: each element's sum in k order from 0, in double, rounded once.
template <class T> Rows plain_product(const Rows &a, const Rows &b, int32_t planes) {
    const size_t n = a.size(), inner = a[0].size() / planes, m = b[0].size() / planes;
    Rows c(n, std::vector<double>(m * planes));
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < m; ++j) {
            double re = 0, im = 0;
            for (size_t k = 0; k < inner; ++k) {
                if (planes == 1) {
                    re += a[i][k] * b[k][j];
                } else {
                    const double ar = a[i][2 * k], ai = a[i][2 * k + 1], br = b[k][2 * j], bi = b[k][2 * j + 1];
                    re += ar * br - ai * bi;
                    im += ar * bi + ai * br;
                }
            }
            c[i][j * planes] = static_cast<T>(re);
            if (planes == 2) c[i][j * planes + 1] = static_cast<T>(im);
        }
    return c;
}

template <class T> Rows random_rows(size_t rows, size_t cells, std::mt19937 &rng) {
    std::uniform_real_distribution<double> u(-3.0, 3.0);
    Rows out(rows, std::vector<double>(cells));
    for (auto &row : out)
        for (double &v : row) v = static_cast<T>(u(rng));
    return out;
}

struct Product {
    const char *type;
    int32_t planes;
    size_t n, inner, m;
};

TEST_F(LinearAlgebra, ProductGivesThePlainLoopsBits) {
    std::mt19937 rng(7);
    const Product table[] = {
        {"float64", 1, 2, 3, 4},  {"float32", 1, 5, 7, 3},  {"float64", 2, 3, 4, 2}, {"float32", 2, 4, 4, 4},
        {"float64", 1, 2, 5, 300}, {"float32", 2, 2, 3, 260}, {"float64", 1, 1, 1, 1}, {"float64", 1, 9, 1, 6},
    };
    for (const Product &p : table) {
        const bool f64 = std::string(p.type) == "float64";
        Rows a = f64 ? random_rows<double>(p.n, p.inner * p.planes, rng) : random_rows<float>(p.n, p.inner * p.planes, rng);
        Rows b = f64 ? random_rows<double>(p.inner, p.m * p.planes, rng) : random_rows<float>(p.inner, p.m * p.planes, rng);
        Matrix ma = matrix_of_rows(p.type, a, p.planes), mb = matrix_of_rows(p.type, b, p.planes);
        Matrix mc = make_matrix(p.type, p.planes, {2, 2});
        Obj mult = make("pxm_la_mult");
        List in = list_of({ma.get(), mb.get()});
        ASSERT_EQ(calc(mult.get(), in.get(), mc.get()), 0) << p.type << " " << p.n << "x" << p.m;
        EXPECT_EQ(mc->info.dim[0], static_cast<int32_t>(p.m));
        EXPECT_EQ(mc->info.dim[1], static_cast<int32_t>(p.n));
        const Rows want = f64 ? plain_product<double>(a, b, p.planes) : plain_product<float>(a, b, p.planes);
        EXPECT_EQ(rows_of(mc.get()), want) << p.type << " planes " << p.planes << " " << p.n << "x" << p.inner << "x" << p.m;
    }
}

// The blocked loops of the real product, built for the processor and for the baseline: the same
// bits, for every count of rows and of terms left over by the blocks.
TEST_F(LinearAlgebra, BothBuildsOfTheProductGiveTheSameBits) {
    std::mt19937 rng(5);
    for (const char *type : {"float32", "float64"}) {
        for (size_t n : {1, 2, 3, 5}) {
            for (size_t inner : {1, 3, 4, 6, 9}) {
                const Rows a = random_rows<double>(n, inner, rng), b = random_rows<double>(inner, 7, rng);
                Matrix ma = matrix_of_rows(type, a), mb = matrix_of_rows(type, b);
                Matrix fast = make_matrix(type, 1, {7, static_cast<int32_t>(n)}), base = make_matrix(type, 1, {7, static_cast<int32_t>(n)});
                Obj mult = make("pxm_la_mult");
                List in = list_of({ma.get(), mb.get()});
                ASSERT_EQ(calc(mult.get(), in.get(), fast.get()), 0);
                pxm::vector_force_baseline(true);
                const long r = calc(mult.get(), in.get(), base.get());
                pxm::vector_force_baseline(false);
                ASSERT_EQ(r, 0);
                EXPECT_EQ(bytes_of(fast.get()), bytes_of(base.get())) << type << " " << n << "x" << inner;
                const Rows ra = rows_of(ma.get()), rb = rows_of(mb.get());
                EXPECT_EQ(rows_of(fast.get()), std::string(type) == "float32" ? plain_product<float>(ra, rb, 1)
                                                                              : plain_product<double>(ra, rb, 1));
            }
        }
    }
}

TEST_F(LinearAlgebra, ComplexProductIsTheDotProductOfRowAndColumn) {
    Matrix i1 = matrix_of_rows("float64", {{0, 1}}, 2), i2 = matrix_of_rows("float64", {{0, 1}}, 2);
    Matrix out = make_matrix("float64", 2, {1, 1});
    Obj mult = make("pxm_la_mult");
    List in = list_of({i1.get(), i2.get()});
    ASSERT_EQ(calc(mult.get(), in.get(), out.get()), 0);
    EXPECT_EQ(rows_of(out.get()), (Rows{{-1, 0}})) << "no conjugation";

    // A row of A and a column of B through the exported kernel give the same bits.
    std::mt19937 rng(3);
    const Rows a = random_rows<float>(2, 10, rng), b = random_rows<float>(5, 6, rng);
    Matrix ma = matrix_of_rows("float32", a, 2), mb = matrix_of_rows("float32", b, 2), mc = make_matrix("float32", 2, {3, 2});
    List in2 = list_of({ma.get(), mb.get()});
    ASSERT_EQ(calc(mult.get(), in2.get(), mc.get()), 0);
    for (int32_t i = 0; i < 2; ++i)
        for (int32_t j = 0; j < 3; ++j) {
            double r[2];
            const t_pxm_vector_arg row = {cell(ma.get(), {0, i}, 0), 2};
            const t_pxm_vector_arg col = {cell(mb.get(), {j, 0}, 0), mb->info.dimstride[1] / 4};
            pxm_op_vector_dotprod_float32_complex(5, r, &row, &col, nullptr);
            EXPECT_EQ(value_at(mc.get(), i, j, 0), static_cast<float>(r[0]));
            EXPECT_EQ(value_at(mc.get(), i, j, 1), static_cast<float>(r[1]));
        }
}

TEST_F(LinearAlgebra, ProductRefusalsInTheirOrder) {
    Obj mult = make("pxm_la_mult");
    Matrix a = matrix_of_rows("float64", {{1, 2, 3}, {4, 5, 6}});
    struct Refusal {
        const char *name;
        Matrix b;
        long result;
    };
    Refusal table[] = {
        {"types differ", matrix_of_rows("float32", {{1}, {2}, {3}}), PXM_ERR_MISMATCH_TYPE},
        {"long", make_matrix("long", 1, {1, 3}), PXM_ERR_MISMATCH_TYPE},
        {"planes differ", matrix_of_rows("float64", {{1, 0}, {2, 0}, {3, 0}}, 2), PXM_ERR_MISMATCH_PLANE},
        {"columns are not rows", matrix_of_rows("float64", {{1, 2, 3}, {4, 5, 6}}), PXM_ERR_MISMATCH_DIM},
    };
    for (Refusal &r : table) {
        Matrix out = matrix_of_rows("float64", {{9, 9}, {9, 9}});
        const std::vector<unsigned char> before = bytes_of(out.get());
        List in = list_of({a.get(), r.b.get()});
        EXPECT_EQ(calc(mult.get(), in.get(), out.get()), r.result) << r.name;
        if (r.result == PXM_ERR_MISMATCH_DIM) {
            EXPECT_EQ(out->info.dim[0], 2) << r.name << ": not reshaped";
            EXPECT_EQ(bytes_of(out.get()), before) << r.name << ": not written";
        }
    }
    // The output's type and plane count are checked after the inputs'.
    Matrix b = matrix_of_rows("float64", {{1}, {2}, {3}});
    List in = list_of({a.get(), b.get()});
    Matrix out32 = make_matrix("float32", 1, {1, 2}), out2 = make_matrix("float64", 2, {1, 2});
    EXPECT_EQ(calc(mult.get(), in.get(), out32.get()), PXM_ERR_MISMATCH_TYPE);
    EXPECT_EQ(calc(mult.get(), in.get(), out2.get()), PXM_ERR_MISMATCH_PLANE);
    Matrix no_data = matrix_of_rows("float64", {{1}});
    msg(no_data.get(), "freedata");
    List missing = list_of({a.get(), no_data.get()});
    EXPECT_EQ(calc(mult.get(), missing.get(), out2.get()), PXM_ERR_INVALID_INPUT);
    Matrix out_no_data = make_matrix("float64", 1, {1, 2});
    msg(out_no_data.get(), "freedata");
    EXPECT_EQ(calc(mult.get(), in.get(), out_no_data.get()), PXM_ERR_INVALID_OUTPUT);
    List one = list_of({a.get()});
    EXPECT_EQ(calc(mult.get(), one.get(), out2.get()), PXM_ERR_INVALID_PTR);
}

TEST_F(LinearAlgebra, ProductOfThreeDimensionalMatricesUsesTheirFirstSlice) {
    Matrix a = matrix_of("float64", 1, {2, 2, 3}), b = matrix_of("float64", 1, {2, 2, 3});
    Matrix out = matrix_of("float64", 1, {2, 2, 3});
    fill(a.get(), [](const std::vector<int32_t> &at, int32_t) { return at[2] == 0 ? 1 + at[0] + 2 * at[1] : 100.0; });
    fill(b.get(), [](const std::vector<int32_t> &at, int32_t) { return at[2] == 0 ? (at[0] == at[1] ? 2.0 : 0.0) : -5.0; });
    fill(out.get(), [](const std::vector<int32_t> &, int32_t) { return 42.0; });
    Obj mult = make("pxm_la_mult");
    List in = list_of({a.get(), b.get()});
    ASSERT_EQ(calc(mult.get(), in.get(), out.get()), 0);
    EXPECT_EQ(rows_of(out.get()), (Rows{{2, 4}, {6, 8}}));
    each_cell(out->info, [&](const std::vector<int32_t> &at) {
        if (at[2] == 0) return;
        double v;
        std::memcpy(&v, cell(out.get(), at, 0), sizeof v);
        EXPECT_EQ(v, 42.0) << "slice " << at[2] << " was written";
    });
}

TEST_F(LinearAlgebra, OneDimensionalMatricesAreRows) {
    Matrix a = matrix_of("float64", 1, {3}), b = matrix_of_rows("float64", {{1, 2}, {3, 4}, {5, 6}});
    fill(a.get(), [](const std::vector<int32_t> &at, int32_t) { return at[0] + 1.0; });
    Matrix out = matrix_of("float64", 1, {7});
    Obj mult = make("pxm_la_mult");
    List in = list_of({a.get(), b.get()});
    ASSERT_EQ(calc(mult.get(), in.get(), out.get()), 0);
    EXPECT_EQ(out->info.dimcount, 2);
    EXPECT_EQ(out->info.dim[0], 2);
    EXPECT_EQ(out->info.dim[1], 1);
    EXPECT_EQ(rows_of(out.get()), (Rows{{22, 28}}));
}

// An output that is one of the inputs is neither reshaped nor written while it is read.
TEST_F(LinearAlgebra, AnOutputThatIsAnInputGetsTheProductOfTheInputsAsTheyWere) {
    const Rows a = {{1, 2}, {3, 4}}, b = {{5, 6}, {7, 8}}, wide = {{1, 2, 3}, {4, 5, 6}}, tall = {{1, 0, 2, 1}, {0, 1, 1, 3}, {2, 2, 0, 1}};
    struct Case {
        const char *name;
        Rows a, b;
        bool out_is_a;
        Rows want;
    };
    const Case table[] = {
        {"out is A", a, b, true, {{19, 22}, {43, 50}}},
        {"out is B", a, b, false, {{19, 22}, {43, 50}}},
        {"out is A, reshaped", wide, tall, true, {{7, 8, 4, 10}, {16, 17, 13, 25}}},
        {"out is B, reshaped", wide, tall, false, {{7, 8, 4, 10}, {16, 17, 13, 25}}},
    };
    for (const Case &c : table) {
        Matrix ma = matrix_of_rows("float64", c.a), mb = matrix_of_rows("float64", c.b);
        Obj mult = make("pxm_la_mult");
        List in = list_of({ma.get(), mb.get()});
        pxm_matrix *out = c.out_is_a ? ma.get() : mb.get();
        ASSERT_EQ(calc(mult.get(), in.get(), out), 0) << c.name;
        EXPECT_EQ(rows_of(out), c.want) << c.name;
    }
    // The same matrix as both inputs and the output: its square.
    Matrix m = matrix_of_rows("float32", {{1, 1}, {0, 1}});
    Obj mult = make("pxm_la_mult");
    List in = list_of({m.get(), m.get()});
    ASSERT_EQ(calc(mult.get(), in.get(), m.get()), 0);
    EXPECT_EQ(rows_of(m.get()), (Rows{{1, 2}, {0, 1}}));
}

TEST_F(LinearAlgebra, AnOutputOverAnInputsDataGetsTheProduct) {
    for (bool over_a : {true, false}) {
        Matrix a = matrix_of_rows("float64", {{1, 2}, {3, 4}}), b = matrix_of_rows("float64", {{5, 6}, {7, 8}});
        pxm_matrix *under = over_a ? a.get() : b.get();
        Matrix view = view_of(under);
        ASSERT_TRUE(view && view->data == under->data);
        Obj mult = make("pxm_la_mult");
        List in = list_of({a.get(), b.get()});
        ASSERT_EQ(calc(mult.get(), in.get(), view.get()), 0);
        EXPECT_EQ(rows_of(under), (Rows{{19, 22}, {43, 50}})) << (over_a ? "over A" : "over B");
    }
}

// Matrices of more rows than columns over buffers of exactly their size: nothing past the last
// column is read (the address sanitizer sees any such read).
TEST_F(LinearAlgebra, TallMatricesAreReadOnlyWithinTheirColumns) {
    std::vector<double> cells = {2, 1, 4, 3, 7, 8}, out_cells(6, 9.0);
    Matrix in = exact_view("float64", 2, 3, cells.data()), out = exact_view("float64", 2, 3, out_cells.data());
    ASSERT_TRUE(in && out);
    Obj product = make("pxm_la_diagproduct"), tri = make("pxm_la_uppertri");
    ASSERT_EQ(calc1(product.get(), in.get()), 0);
    EXPECT_EQ(static_cast<DiagonalFields *>(product.get())->values[0], 6.0);
    ASSERT_EQ(calc(tri.get(), in.get(), out.get()), 0);
    EXPECT_EQ(rows_of(out.get()), (Rows{{2, 1}, {0, 1}, {0, 0}}));
}

// ---- Lock states (handle matrices have data only while locked)

void fill_locked(pxm_matrix *m, double v) {
    msg(m, "lock", 1L);
    fill(m, [v](const std::vector<int32_t> &at, int32_t) { return at[0] == at[1] ? v : 0.0; });
    msg(m, "lock", 0L);
}

TEST_F(LinearAlgebra, EveryPathGivesBackTheLockStates) {
    const int32_t handle = PXM_MATRIX_DATA_HANDLE | PXM_MATRIX_DATA_FLAGS_USE;
    struct Path {
        const char *name;
        const char *type_b;
        int32_t rows_b;
        long mult;
    };
    const Path paths[] = {
        {"done", "float64", 2, 0},
        {"types", "float32", 2, PXM_ERR_MISMATCH_TYPE},
        {"dimensions", "float64", 3, PXM_ERR_MISMATCH_DIM},
    };
    for (const Path &p : paths) {
        for (bool locked_before : {false, true}) {
            Matrix a = make_matrix("float64", 1, {2, 2}, handle), b = make_matrix(p.type_b, 1, {2, p.rows_b}, handle);
            Matrix out = make_matrix("float64", 1, {2, 2}, handle);
            fill_locked(a.get(), 2.0);
            List in = list_of({a.get(), b.get()});
            if (locked_before)
                for (pxm_matrix *m : {a.get(), b.get(), out.get()}) msg(m, "lock", 1L);
            Obj mult = make("pxm_la_mult"), trace = make("pxm_la_trace"), product = make("pxm_la_diagproduct");
            EXPECT_EQ(calc(mult.get(), in.get(), out.get()), p.mult) << p.name;
            EXPECT_EQ(calc1(trace.get(), p.rows_b == 2 ? a.get() : b.get()), p.rows_b == 2 ? 0 : PXM_ERR_MISMATCH_DIM) << p.name;
            EXPECT_EQ(calc1(product.get(), b.get()), 0) << p.name;
            for (pxm_matrix *m : {a.get(), b.get(), out.get()}) {
                EXPECT_EQ(locked(m), locked_before) << p.name << (locked_before ? " locked" : " unlocked");
                if (locked_before) msg(m, "lock", 0L);
            }
        }
    }
}

// ---- What the classes declare

TEST_F(LinearAlgebra, ClassesDeclareTheirInputsAndOutputs) {
    struct Declared {
        const char *cls;
        int32_t inputs, outputs;
    };
    for (const Declared &d : {Declared{"pxm_la_mult", 2, 1}, Declared{"pxm_la_uppertri", 1, 1},
                              Declared{"pxm_la_trace", 1, 0}, Declared{"pxm_la_diagproduct", 1, 0},
                              Declared{"pxm_la_determinant", 1, 0}, Declared{"pxm_la_inverse", 1, 1}}) {
        t_class *c = pxm_class_findbyname(gensym(d.cls));
        ASSERT_NE(c, nullptr) << d.cls;
        auto *mop = static_cast<pxm_mop *>(pxm_class_adornment_get(c, gensym("pxm_mop")));
        ASSERT_NE(mop, nullptr) << d.cls;
        EXPECT_EQ(mop->inputcount, d.inputs) << d.cls;
        EXPECT_EQ(mop->outputcount, d.outputs) << d.cls;
        auto *in1 = static_cast<pxm_mop_io *>(pxm_object_method(mop, gensym("getinput"), 1L));
        ASSERT_NE(in1, nullptr) << d.cls;
        EXPECT_EQ(in1->maxplanecount, 32) << d.cls << ": input 1 keeps the defaults";
        EXPECT_EQ(in1->typescount, 4) << d.cls;
        EXPECT_EQ(in1->dimlink, 1) << d.cls;
        if (d.outputs == 0) continue;
        auto *out = static_cast<pxm_mop_io *>(pxm_object_method(mop, gensym("getoutput"), 1L));
        std::vector<pxm_mop_io *> ios = {out};
        if (d.inputs == 2) ios.push_back(static_cast<pxm_mop_io *>(pxm_object_method(mop, gensym("getinput"), 2L)));
        for (pxm_mop_io *io : ios) {
            ASSERT_NE(io, nullptr) << d.cls;
            EXPECT_EQ(io->maxplanecount, 2) << d.cls;
            ASSERT_EQ(io->typescount, 2) << d.cls;
            EXPECT_EQ(io->types[0], gensym("float32")) << d.cls;
            EXPECT_EQ(io->types[1], gensym("float64")) << d.cls;
            EXPECT_EQ(io->dimlink, d.inputs == 2 ? 0 : 1) << d.cls;
        }
        if (d.inputs == 2) {
            EXPECT_EQ(ios[1]->ioproc, pxm_mop_ioproc_copy_adapt);
            EXPECT_EQ(out->ioproc, nullptr);
        }
    }
}

TEST_F(LinearAlgebra, AttributesAndTheirDefaults) {
    struct Attr {
        const char *cls, *name, *type;
        int32_t flags;
    };
    for (const Attr &a : {Attr{"pxm_la_uppertri", "thresh", "float64", 0x8040000},
                          Attr{"pxm_la_uppertri", "swapcount", "long", 0x40200},
                          Attr{"pxm_la_inverse", "thresh", "float64", 0x8040000},
                          Attr{"pxm_la_determinant", "thresh", "float64", 0x8040000},
                          Attr{"pxm_la_determinant", "result", "float64", 0x300},
                          Attr{"pxm_la_trace", "result", "float64", 0x300},
                          Attr{"pxm_la_diagproduct", "result", "float64", 0x300}}) {
        auto *attr = reinterpret_cast<pxm::t_pxm_attr *>(pxm_class_attr_get(pxm_class_findbyname(gensym(a.cls)), gensym(a.name)));
        ASSERT_NE(attr, nullptr) << a.cls << " " << a.name;
        EXPECT_EQ(attr->type, gensym(a.type)) << a.cls << " " << a.name;
        EXPECT_EQ(attr->flags, a.flags) << a.cls << " " << a.name;
        if (std::string(a.name) == "result")
            EXPECT_EQ(reinterpret_cast<pxm::t_pxm_attr_offset_array *>(attr)->size, 2) << a.cls;
    }
    for (const char *cls : {"pxm_la_uppertri", "pxm_la_inverse", "pxm_la_determinant"}) {
        Obj x = make(cls);
        EXPECT_EQ(pxm_attr_getfloat(x.get(), gensym("thresh")), 1e-9f) << cls;
        pxm_attr_setfloat(x.get(), gensym("thresh"), 0.25f);
        EXPECT_EQ(pxm_attr_getfloat(x.get(), gensym("thresh")), 0.25f) << cls;
    }
    Obj det = make("pxm_la_determinant"), tri = make("pxm_la_uppertri");
    EXPECT_EQ(result_values(det.get()), std::vector<double>{0.0}) << "count 1 from the start";
    EXPECT_EQ(pxm_attr_getlong(tri.get(), gensym("swapcount")), 0);
}

TEST_F(LinearAlgebra, MatrixCalcIsNotAMessage) {
    Matrix a = matrix_of_rows("float64", {{0, 1}, {1, 1}});
    for (const char *cls : {"pxm_la_mult", "pxm_la_uppertri", "pxm_la_trace", "pxm_la_diagproduct",
                            "pxm_la_determinant", "pxm_la_inverse"}) {
        Matrix out = matrix_of_rows("float64", {{9, 9}, {9, 9}});
        Obj x = make(cls);
        t_atom args[3];
        atom_setobj(&args[0], a.get());
        atom_setobj(&args[1], a.get());
        atom_setobj(&args[2], out.get());
        object_method_typed(x.get(), gensym("matrix_calc"), 3, args, nullptr);
        EXPECT_EQ(rows_of(out.get()), (Rows{{9, 9}, {9, 9}})) << cls;
        EXPECT_EQ(rows_of(a.get()), (Rows{{0, 1}, {1, 1}})) << cls;
        if (std::string(cls) == "pxm_la_uppertri") EXPECT_EQ(pxm_attr_getlong(x.get(), gensym("swapcount")), 0);
    }
}

TEST_F(LinearAlgebra, NoClassPostsToTheConsole) {
    Matrix a = matrix_of_rows("float64", {{1, 2}, {2, 4}}), wrong = make_matrix("char", 4, {3, 2});
    const std::vector<std::string> lines = posts_of([&] {
        for (const char *cls : {"pxm_la_uppertri", "pxm_la_trace", "pxm_la_diagproduct", "pxm_la_determinant",
                                "pxm_la_inverse"}) {
            Obj x = make(cls);
            Matrix out = matrix_of_rows("float64", {{0, 0}, {0, 0}});
            for (pxm_matrix *in : {a.get(), wrong.get()}) pxm_object_method(x.get(), gensym("matrix_calc"), in, out.get());
        }
    });
    EXPECT_TRUE(lines.empty()) << lines.front();
}

}  // namespace
