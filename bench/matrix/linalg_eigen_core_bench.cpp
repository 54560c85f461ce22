// The linear-algebra classes through "matrix_calc" beside Eigen in the same run, both built with
// the project's compile flags: the product of 64 x 64 and 256 x 256 float64 and float32 matrices
// beside C.noalias() = A * B (goals: float64 within 2x, float32 within 4x), the float64 inverse of
// 64 and 256 beside inverse() (within 2x), the determinant of 256 beside determinant() (within
// 3x), single 4 x 4 calls (product 2 us, inverse 5 us, determinant 10 us), and the kernels over
// 1 M float64 elements: axpy beside y = a * x + y (at least 0.9 of its rate) and the in-order
// dotprod beside Eigen's reassociated dot and a plain in-order loop.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "pxm_bench_start.h"
#include "pxm_linklist.h"
#include "pxm_op_vector.h"

namespace {

using pxmbench::matrix;

// A well-conditioned square matrix: random values with a dominant diagonal.
template <class T> void fill(pxm_matrix *m, unsigned seed) {
    // The draw order depends on the seed and the loops alone, so two matrices of one type and size
    // filled with the same seed hold identical cells. The paired benchmarks rely on this to give
    // both sides the same input.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const int32_t n = m->info.dim[0];
    for (int32_t r = 0; r < m->info.dim[1]; ++r)
        for (int32_t c = 0; c < n; ++c) {
            // The matrix is taken as square: n is the column count and also the weight on the
            // diagonal. Each diagonal cell is at least n - 1, while the magnitudes of the other n
            // - 1 cells in its row sum to at most n - 1. For n = 4 the diagonal lies between 3 and
            // 5 and the rest between -1 and 1.
            T v = static_cast<T>(u(rng) + (r == c ? n : 0));
            // Dimension 0 is the column and dimension 1 the row, and both strides count bytes, so
            // rows need not be packed. T has to match the matrix's cell type, because sizeof v
            // bytes are written whatever that type is.
            std::memcpy(m->data + r * m->info.dimstride[1] + c * m->info.dimstride[0], &v, sizeof v);
        }
}

// The same cells in an Eigen matrix (row r, column c).
template <class M, class T> M eigen_of(pxm_matrix *m) {
    const int32_t n = m->info.dim[0];
    M e(m->info.dim[1], n);
    for (int32_t r = 0; r < m->info.dim[1]; ++r)
        for (int32_t c = 0; c < n; ++c) {
            T v;
            // Cells go across one by one because Eigen's dynamic matrices are column-major by
            // default, whereas here a row's cells are dimstride[0] apart.
            std::memcpy(&v, m->data + r * m->info.dimstride[1] + c * m->info.dimstride[0], sizeof v);
            e(r, c) = v;
        }
    return e;
}

// Holds one operator object with the list and message symbol used to call it. The list serves
// operators that take two matrices; the inverse and determinant benchmarks leave it empty and pass
// their matrix directly.
struct Calc {
    void *op;
    t_pxm_linklist *inputs = pxm_linklist_new();
    t_symbol *calc = gensym("matrix_calc");
    explicit Calc(const char *cls) : op(pxm_object_new(gensym(cls))) {}
    ~Calc() {
        // The list does not own the matrices put in it: product() has already freed them when this
        // destructor runs, so the list must be released without touching its items.
        pxm_linklist_chuck(inputs);
        pxm_object_free(op);
    }
};

template <class T> void product(benchmark::State &state, const char *type) {
    const auto n = static_cast<int32_t>(state.range(0));
    pxm_matrix *a = matrix(type, 1, n, n), *b = matrix(type, 1, n, n), *c = matrix(type, 1, n, n);
    fill<T>(a, 1);
    fill<T>(b, 2);
    Calc k("pxm_la_mult");
    // The order of the appends sets the order of the operands, a then b, to match ea * eb on the
    // Eigen side.
    pxm_linklist_append(k.inputs, a);
    pxm_linklist_append(k.inputs, b);
    for (auto _ : state) {
        benchmark::DoNotOptimize(pxm_object_method(k.op, k.calc, k.inputs, c));
        benchmark::ClobberMemory();
    }
    for (pxm_matrix *m : {a, b, c}) pxm_object_free(m);
}

template <class M, class T> void eigen_product(benchmark::State &state, const char *type) {
    const auto n = static_cast<int32_t>(state.range(0));
    pxm_matrix *a = matrix(type, 1, n, n), *b = matrix(type, 1, n, n);
    fill<T>(a, 1);
    fill<T>(b, 2);
    // Copying into Eigen's storage and allocating the result happen before the loop, so neither is
    // timed.
    const M ea = eigen_of<M, T>(a), eb = eigen_of<M, T>(b);
    M ec(n, n);
    for (auto _ : state) {
        // Without noalias() Eigen would evaluate the product into a temporary and then copy it.
        // Skipping that is valid because ec shares no storage with ea or eb.
        ec.noalias() = ea * eb;
        benchmark::DoNotOptimize(ec.data());
        benchmark::ClobberMemory();
    }
    pxm_object_free(a);
    pxm_object_free(b);
}

void BM_product_float64(benchmark::State &state) { product<double>(state, "float64"); }
void BM_eigen_product_float64(benchmark::State &state) { eigen_product<Eigen::MatrixXd, double>(state, "float64"); }
void BM_product_float32(benchmark::State &state) { product<float>(state, "float32"); }
void BM_eigen_product_float32(benchmark::State &state) { eigen_product<Eigen::MatrixXf, float>(state, "float32"); }
BENCHMARK(BM_product_float64)->Arg(4)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_eigen_product_float64)->Arg(4)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_product_float32)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_eigen_product_float32)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

void BM_inverse_float64(benchmark::State &state) {
    const auto n = static_cast<int32_t>(state.range(0));
    pxm_matrix *a = matrix("float64", 1, n, n), *out = matrix("float64", 1, n, n);
    fill<double>(a, 3);
    Calc k("pxm_la_inverse");
    for (auto _ : state) {
        // The result goes to a separate matrix, so the input is not overwritten by its own inverse
        // between iterations.
        benchmark::DoNotOptimize(pxm_object_method(k.op, k.calc, a, out));
        benchmark::ClobberMemory();
    }
    pxm_object_free(a);
    pxm_object_free(out);
}
BENCHMARK(BM_inverse_float64)->Arg(4)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

void BM_eigen_inverse_float64(benchmark::State &state) {
    const auto n = static_cast<int32_t>(state.range(0));
    pxm_matrix *a = matrix("float64", 1, n, n);
    fill<double>(a, 3);
    const Eigen::MatrixXd ea = eigen_of<Eigen::MatrixXd, double>(a);
    Eigen::MatrixXd out(n, n);
    for (auto _ : state) {
        out = ea.inverse();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    pxm_object_free(a);
}
BENCHMARK(BM_eigen_inverse_float64)->Arg(4)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

void BM_determinant_float64(benchmark::State &state) {
    const auto n = static_cast<int32_t>(state.range(0));
    pxm_matrix *a = matrix("float64", 1, n, n);
    fill<double>(a, 4);
    Calc k("pxm_la_determinant");
    for (auto _ : state) {
        benchmark::DoNotOptimize(pxm_object_method(k.op, k.calc, a));
        benchmark::ClobberMemory();
    }
    pxm_object_free(a);
}
BENCHMARK(BM_determinant_float64)->Arg(4)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

void BM_eigen_determinant_float64(benchmark::State &state) {
    const auto n = static_cast<int32_t>(state.range(0));
    pxm_matrix *a = matrix("float64", 1, n, n);
    fill<double>(a, 4);
    const Eigen::MatrixXd ea = eigen_of<Eigen::MatrixXd, double>(a);
    // The determinant is a plain scalar, so passing it to DoNotOptimize is enough to keep the work
    // from being dropped.
    for (auto _ : state) benchmark::DoNotOptimize(ea.determinant());
    pxm_object_free(a);
}
BENCHMARK(BM_eigen_determinant_float64)->Arg(4)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

// ---- Kernels over 1 M float64 elements

constexpr int32_t kElements = 1 << 20;

// Two input vectors of 1,048,576 doubles, 8 MiB apiece, with different seeds so that x and y
// differ.
struct Vectors {
    std::vector<double> x = values(5), y = values(6);
    static std::vector<double> values(unsigned seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        std::vector<double> v(kElements);
        for (double &e : v) e = u(rng);
        return v;
    }
};

// Built on the first call, which the benchmarks make before their timed loops, and then shared by
// them all. The axpy benchmarks write to y, so later benchmarks read the changed values.
Vectors &vectors() {
    static Vectors v;
    return v;
}

void BM_kernel_axpy_float64(benchmark::State &state) {
    Vectors &v = vectors();
    // y accumulates over the iterations, so alpha is tiny: with x within -1 to 1, a million passes
    // move an element by at most about 0.001.
    double alpha = 1e-9;
    const t_pxm_vector_arg x = {v.x.data(), 1}, y = {v.y.data(), 1};
    for (auto _ : state) {
        // y is passed as both second input and output, which makes the update in place like the
        // Eigen expression it is compared with.
        pxm_op_vector_axpy_float64(kElements, &alpha, &x, &y, &y);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_kernel_axpy_float64)->Unit(benchmark::kMicrosecond);

void BM_eigen_axpy_float64(benchmark::State &state) {
    Vectors &v = vectors();
    // The maps are views of the shared vectors, not copies, so assigning to y changes the same
    // memory the kernel benchmark updates.
    Eigen::Map<Eigen::VectorXd> x(v.x.data(), kElements), y(v.y.data(), kElements);
    const double alpha = 1e-9;
    for (auto _ : state) {
        // Element i depends on no other index, so Eigen can do this in a single pass without a
        // temporary even though y is on both sides.
        y = alpha * x + y;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_eigen_axpy_float64)->Unit(benchmark::kMicrosecond);

void BM_kernel_dotprod_float64(benchmark::State &state) {
    Vectors &v = vectors();
    const t_pxm_vector_arg x = {v.x.data(), 1}, y = {v.y.data(), 1};
    double r = 0;
    for (auto _ : state) {
        // The sum comes back through &r, so there is no output vector to pass.
        pxm_op_vector_dotprod_float64(kElements, &r, &x, &y, nullptr);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_kernel_dotprod_float64)->Unit(benchmark::kMicrosecond);

void BM_eigen_dot_float64(benchmark::State &state) {
    Vectors &v = vectors();
    const Eigen::Map<const Eigen::VectorXd> x(v.x.data(), kElements), y(v.y.data(), kElements);
    for (auto _ : state) benchmark::DoNotOptimize(x.dot(y));
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_eigen_dot_float64)->Unit(benchmark::kMicrosecond);

void BM_plain_in_order_dot_float64(benchmark::State &state) {
    Vectors &v = vectors();
    for (auto _ : state) {
        double s = 0;
        // Each addition needs the previous sum, and under strict floating-point rules the compiler
        // may not regroup them, since that could change the rounding.
        for (int32_t i = 0; i < kElements; ++i) s += v.x[i] * v.y[i];
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_plain_in_order_dot_float64)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) { return pxmbench::run(argc, argv); }
