// The scaled-vector kernels (ax, axpy, dotprod, swap; float32 and float64; real and complex).
// Each call runs on one arena of scalars while a plain element-by-element model of the kernel
// runs on a copy: the two arenas (every cell, so nothing outside the operands is touched) and
// the dot products must agree bit for bit, for packed, strided, backward, scalar, in-place and
// overlapping operands alike. Known values follow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "matrix/ops/pxm_op_vector_loop.h"
#include "pxm_op_vector.h"

namespace {

// Picks the kernel under test and the matching branch of model(), so a new value needs a case in
// both.
enum class Op { Ax, Axpy, Dot, Swap };

const char *op_name(Op op) {
    switch (op) {
        case Op::Ax: return "ax";
        case Op::Axpy: return "axpy";
        case Op::Dot: return "dotprod";
        case Op::Swap: return "swap";
    }
    return "?";
}

// Declared without a general definition: a cell type other than the two specialized below fails to
// link.
template <class T> t_pxm_op_vector_kernel *kernel(Op op, bool complex);

template <> t_pxm_op_vector_kernel *kernel<float>(Op op, bool complex) {
    switch (op) {
        case Op::Ax: return complex ? pxm_op_vector_ax_float32_complex : pxm_op_vector_ax_float32;
        case Op::Axpy: return complex ? pxm_op_vector_axpy_float32_complex : pxm_op_vector_axpy_float32;
        case Op::Dot: return complex ? pxm_op_vector_dotprod_float32_complex : pxm_op_vector_dotprod_float32;
        case Op::Swap: return complex ? pxm_op_vector_swap_float32_complex : pxm_op_vector_swap_float32;
    }
    return nullptr;
}
template <> t_pxm_op_vector_kernel *kernel<double>(Op op, bool complex) {
    switch (op) {
        case Op::Ax: return complex ? pxm_op_vector_ax_float64_complex : pxm_op_vector_ax_float64;
        case Op::Axpy: return complex ? pxm_op_vector_axpy_float64_complex : pxm_op_vector_axpy_float64;
        case Op::Dot: return complex ? pxm_op_vector_dotprod_float64_complex : pxm_op_vector_dotprod_float64;
        case Op::Swap: return complex ? pxm_op_vector_swap_float64_complex : pxm_op_vector_swap_float64;
    }
    return nullptr;
}

// Where an operand's element 0 lies in the arena, and its stride, in scalars.
struct Place {
    // For complex data, at is the real part of element 0 and the imaginary part follows at at + 1.
    // The stride counts scalars too, so packed complex operands have stride 2.
    int64_t at;
    int32_t stride;
};

struct Layout {
    std::string name;
    Place x, y, out;
};

// The layouts for a count and an element width (1 scalar, or 2 for complex).
std::vector<Layout> layouts(int32_t n, int32_t w) {
    // The scalars a packed operand takes. A count of 0 or less is treated as one element, so the
    // offsets below stay inside the arena.
    const int64_t span = n > 0 ? int64_t{n} * w : w;
    // For n = 3 and w = 2, span is 6 and far is 34. The strided y then starts at 68 and ends at
    // 81, well before the output at 204.
    const int64_t far = 3 * span + 16;  // room between operands
    // A backward operand starts at its last position and walks down: with n = 3 and w = 2, x
    // starts at 4 and visits 4, 2 and 0.
    const int64_t back = int64_t{n > 0 ? n - 1 : 0};
    // The layouts one element apart test the order of loads and stores. In out_one_ahead_of_x each
    // store lands on the next x still to be read, so a plain copy of 1, 2, 3 leaves 1 in all four
    // cells. A loop that loads several elements before storing would give something else. In
    // out_one_behind_x the stores land on cells already read.
    return {
        {"packed", {0, w}, {far, w}, {2 * far, w}},
        {"strided", {1, 2 * w}, {2 * far, 3 * w}, {6 * far, 2 * w}},
        {"backward", {back * w, -w}, {2 * far + back * 2 * w, -2 * w}, {6 * far + back * w, -w}},
        {"out_strided", {0, w}, {far, w}, {2 * far, 3 * w}},
        {"in_place_x", {0, w}, {far, w}, {0, w}},
        {"in_place_y", {0, w}, {far, w}, {far, w}},
        {"in_place_strided", {0, 2 * w}, {4 * far, w}, {0, 2 * w}},
        {"out_one_ahead_of_x", {0, w}, {far, w}, {w, w}},
        {"out_one_behind_x", {w, w}, {far, w}, {0, w}},
        {"out_one_ahead_of_y", {0, w}, {far, w}, {far + w, w}},
        {"x_is_y", {0, w}, {0, w}, {far, w}},
        {"y_one_ahead_of_x", {0, w}, {w, w}, {far, w}},
        {"x_scalar", {0, 0}, {far, w}, {2 * far, w}},
        {"y_scalar", {0, w}, {far, 0}, {2 * far, w}},
        {"out_scalar", {0, w}, {far, w}, {2 * far, 0}},
    };
}

// The kernels as their definitions read, one element at a time in increasing order, each
// element's inputs read before its output is written.
template <class T> void model(Op op, bool complex, const double *alpha, int32_t n, T *m, const Layout &l,
                              double dot[2]) {
    // Cleared before the loop, so a count of 0 or less still yields zeros.
    dot[0] = dot[1] = 0.0;
    for (int64_t i = 0; i < n; ++i) {
        const int64_t xi = l.x.at + i * l.x.stride, yi = l.y.at + i * l.y.stride, oi = l.out.at + i * l.out.stride;
        // Widened to double before anything is stored, so the arithmetic uses the old values even
        // when the output is the same element.
        const double xr = m[xi], xm = complex ? double{m[xi + 1]} : 0.0;
        const double yr = m[yi], ym = complex ? double{m[yi + 1]} : 0.0;
        switch (op) {
            case Op::Ax:
                if (!alpha) {
                    // A null alpha copies cells without arithmetic, and both halves are read
                    // before either is written.
                    const T a = m[xi], b = complex ? m[xi + 1] : T(0);
                    m[oi] = a;
                    if (complex) m[oi + 1] = b;
                } else if (!complex) {
                    m[oi] = static_cast<T>(alpha[0] * xr);
                } else {
                    // Evaluated in double and rounded once on the store. The order of the
                    // operations belongs to the expected result, as regrouping them can change the
                    // last bits.
                    m[oi] = static_cast<T>(alpha[0] * xr - alpha[1] * xm);
                    m[oi + 1] = static_cast<T>(alpha[1] * xr + alpha[0] * xm);
                }
                break;
            case Op::Axpy:
                if (!alpha) {
                    m[oi] = static_cast<T>(xr + yr);
                    if (complex) m[oi + 1] = static_cast<T>(xm + ym);
                } else if (!complex) {
                    m[oi] = static_cast<T>(alpha[0] * xr + yr);
                } else {
                    // y is added last, after the complex product is formed; the kernels must group
                    // the terms the same way to match bit for bit.
                    m[oi] = static_cast<T>(alpha[0] * xr - alpha[1] * xm + yr);
                    m[oi + 1] = static_cast<T>(alpha[1] * xr + alpha[0] * xm + ym);
                }
                break;
            case Op::Dot:
                // For complex data the two products are combined first and then added to the sum
                // as one term. Neither operand is conjugated.
                dot[0] += complex ? xr * yr - xm * ym : xr * yr;
                if (complex) dot[1] += xr * ym + xm * yr;
                break;
            case Op::Swap:
                // Works through a temporary, one scalar at a time, and leaves the out operand
                // alone. With y one element ahead of x the first element is carried along: 1, 2,
                // 3, 4 with n = 3 becomes 2, 3, 4, 1.
                for (int64_t k = 0; k < (complex ? 2 : 1); ++k) {
                    const T t = m[xi + k];
                    m[xi + k] = m[yi + k];
                    m[yi + k] = t;
                }
                break;
        }
    }
}

// Finite values of many magnitudes, so that rounding matters and no NaN payload is compared.
template <class T> std::vector<T> arena_of(size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-4.0, 4.0);
    std::vector<T> m(size);
    // Scales a number between -4 and 4 by a power of two from 2^-20 to 2^20, so sums mix terms of
    // very different size and lose low bits in an order-dependent way.
    for (T &v : m) v = static_cast<T>(std::ldexp(u(rng), static_cast<int>(rng() % 41) - 20));
    return m;
}

template <class T> void check_all(const char *type) {
    const double real_alpha[2] = {-0.3711, 0.0};
    const double complex_alpha[2] = {1.3, -0.77};
    for (Op op : {Op::Ax, Op::Axpy, Op::Dot, Op::Swap}) {
        for (bool complex : {false, true}) {
            const int32_t w = complex ? 2 : 1;
            for (bool null_alpha : {false, true}) {
                // Dot and swap take no alpha, so the second pass would repeat the first.
                if (null_alpha && (op == Op::Dot || op == Op::Swap)) continue;
                const double *alpha = (op == Op::Dot || op == Op::Swap || null_alpha) ? nullptr
                                      : complex                                     ? complex_alpha
                                                                                    : real_alpha;
                // Counts such as 3, 7, 17 and 129 leave a remainder for loops that take 4 or 8
                // elements at once, while 64 leaves none.
                for (int32_t n : {-1, 0, 1, 2, 3, 7, 17, 64, 129}) {
                    for (const Layout &l : layouts(n, w)) {
                        const int64_t span = (n > 0 ? n : 1) * int64_t{w};
                        // The furthest operands start at 6 * far, so the arena reaches well past
                        // their ends and a write beyond an operand still lands in compared memory.
                        const size_t size = static_cast<size_t>(12 * (3 * span + 16) + 8 * span);
                        std::vector<T> got = arena_of<T>(size, static_cast<unsigned>(n * 31 + w));
                        // Kernel and model start from identical arenas, so any later difference is
                        // a difference in what they wrote.
                        std::vector<T> want = got;
                        // Starting from -7 shows a dot product that adds to the old contents
                        // instead of storing a fresh sum, and in the real case shows whether the
                        // second double was touched.
                        double result[2] = {-7.0, -7.0}, expected[2];
                        model<T>(op, complex, op == Op::Dot ? nullptr : alpha, n, want.data(), l, expected);
                        const t_pxm_vector_arg x = {got.data() + l.x.at, l.x.stride},
                                               y = {got.data() + l.y.at, l.y.stride},
                                               o = {got.data() + l.out.at, l.out.stride};
                        // The second argument changes role with the operation: the result for a
                        // dot product, the scale factor for ax and axpy, null for swap. The cast
                        // drops const because the parameter is a plain void pointer.
                        void *arg = op == Op::Dot ? static_cast<void *>(result) : const_cast<double *>(alpha);
                        kernel<T>(op, complex)(n, arg, &x, &y, &o);
                        const std::string what = std::string(op_name(op)) + "_" + type + (complex ? "_complex" : "") +
                                                 (null_alpha ? " null alpha" : "") + " n=" + std::to_string(n) + " " +
                                                 l.name;
                        // ASSERT leaves check_all at the first differing arena, so the message
                        // names the first failing combination and later ones are not run.
                        ASSERT_EQ(std::memcmp(got.data(), want.data(), size * sizeof(T)), 0) << what;
                        if (op == Op::Dot) {
                            // Compared as bytes, so a sum of -0.0 does not pass for 0.0.
                            EXPECT_EQ(std::memcmp(&result[0], &expected[0], sizeof(double)), 0)
                                << what << ": " << result[0] << " for " << expected[0];
                            if (complex) {
                                EXPECT_EQ(std::memcmp(&result[1], &expected[1], sizeof(double)), 0)
                                    << what << ": " << result[1] << " for " << expected[1];
                            } else {
                                EXPECT_EQ(result[1], -7.0) << what << ": a real dot product writes one double";
                            }
                        }
                    }
                }
            }
        }
    }
}

// Both builds of the packed loops: the processor's (AVX2 where it has it) and the baseline.
class ScaledVectorBuilds : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { pxm::vector_force_baseline(GetParam()); }
    // Puts the setting back after each test, so the baseline choice does not carry over into tests
    // outside this fixture.
    void TearDown() override { pxm::vector_force_baseline(false); }
};

TEST_P(ScaledVectorBuilds, EveryLayoutGivesTheElementByElementBitsFloat32) { check_all<float>("float32"); }
TEST_P(ScaledVectorBuilds, EveryLayoutGivesTheElementByElementBitsFloat64) { check_all<double>("float64"); }
INSTANTIATE_TEST_SUITE_P(ScaledVector, ScaledVectorBuilds, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "baseline" : "processor"; });

TEST(ScaledVector, NullAlphaCopiesOrAdds) {
    const float x[3] = {1.5f, -0.0f, 3.25e-20f};
    float out[3] = {9, 9, 9};
    const t_pxm_vector_arg rx = {const_cast<float *>(x), 1}, ro = {out, 1};
    pxm_op_vector_ax_float32(3, nullptr, &rx, nullptr, &ro);
    // Comparing bytes also checks that the copy kept the sign of -0.0. Input 2 is passed as null
    // because ax has no y.
    EXPECT_EQ(std::memcmp(out, x, sizeof x), 0);

    // x + y even where 1 * x - 0 * xi would not be: an infinite imaginary part.
    const double inf = std::numeric_limits<double>::infinity();
    double cx[2] = {1.0, inf}, cy[2] = {0.5, 2.0}, co[2] = {0, 0};
    const t_pxm_vector_arg a = {cx, 2}, b = {cy, 2}, c = {co, 2};
    pxm_op_vector_axpy_float64_complex(1, nullptr, &a, &b, &c);
    // Multiplying by 1 + 0i would compute 0 * infinity for the real part and give NaN; plain
    // addition gives 1 + 0.5.
    EXPECT_EQ(co[0], 1.5);
    EXPECT_EQ(co[1], inf);
}

TEST(ScaledVector, KnownValues) {
    {
        const double alpha[2] = {2.0, -1.5};
        double x[2] = {1.0, 1.0}, y[2] = {0.5, 0.0}, out[2] = {0, 0};
        const t_pxm_vector_arg a = {x, 2}, b = {y, 2}, o = {out, 2};
        pxm_op_vector_axpy_float64_complex(1, const_cast<double *>(alpha), &a, &b, &o);
        // Real part: 2 * 1 - (-1.5) * 1 + 0.5 = 4. Imaginary part: -1.5 * 1 + 2 * 1 + 0 = 0.5.
        EXPECT_EQ(out[0], 4.0);
        EXPECT_EQ(out[1], 0.5);
    }
    {
        double x[2] = {1.0, 2.0}, y[2] = {3.0, 4.0}, r[2] = {0, 0};
        const t_pxm_vector_arg a = {x, 2}, b = {y, 2};
        pxm_op_vector_dotprod_float64_complex(1, r, &a, &b, nullptr);
        // 1 * 3 - 2 * 4 = -5 and 1 * 4 + 2 * 3 = 10. Conjugating x would give 11 and -2 instead.
        EXPECT_EQ(r[0], -5.0);
        EXPECT_EQ(r[1], 10.0) << "no conjugation";
    }
    {
        // The products are exact in double and the sum is kept there: no float rounding.
        float x[2] = {0.1f, 0.3f}, y[2] = {0.2f, 0.7f};
        // The -1 marks the second slot, which a real dot product must leave as it is.
        double r[2] = {0, -1};
        const t_pxm_vector_arg a = {x, 1}, b = {y, 1};
        pxm_op_vector_dotprod_float32(2, r, &a, &b, nullptr);
        EXPECT_EQ(r[0], double{0.1f} * double{0.2f} + double{0.3f} * double{0.7f});
        // Shows that the sum has bits a float cannot hold, so a kernel accumulating in float could
        // not pass the line above.
        EXPECT_NE(r[0], static_cast<double>(static_cast<float>(r[0])));
        EXPECT_EQ(r[1], -1.0);
    }
    {
        // Added in index order: reassociated, these would sum to 2.
        double x[4] = {1e16, 1.0, -1e16, 1.0}, y[4] = {1, 1, 1, 1}, r = 0;
        const t_pxm_vector_arg a = {x, 1}, b = {y, 1};
        pxm_op_vector_dotprod_float64(4, &r, &a, &b, nullptr);
        // 1e16 + 1 rounds back to 1e16, because doubles of that size are 2 apart; adding -1e16
        // gives 0 and the last 1 gives 1. Pairing the large terms first would keep both ones.
        EXPECT_EQ(r, 1.0);
    }
}

TEST(ScaledVector, ComplexStridesCountScalars) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int32_t stride : {2, 4}) {
        double x[8] = {1, 2, 3, 4, 5, 6, 7, 8}, out[8];
        // NaN marks the cells: any number stored in a gap stops being NaN and is noticed.
        for (double &v : out) v = nan;
        const double alpha[2] = {2.0, 0.0};
        const t_pxm_vector_arg a = {x, stride}, o = {out, stride};
        pxm_op_vector_ax_float64_complex(2, const_cast<double *>(alpha), &a, nullptr, &o);
        // Two complex elements take scalars 0 to 3 at stride 2. At stride 4 the second starts at
        // scalar 4, so 2, 3, 6 and 7 must stay unwritten.
        const std::vector<int> touched = stride == 2 ? std::vector<int>{0, 1, 2, 3} : std::vector<int>{0, 1, 4, 5};
        for (int k = 0; k < 8; ++k) {
            const bool written = std::find(touched.begin(), touched.end(), k) != touched.end();
            if (written) {
                // The imaginary part of alpha is 0, so both halves are simply doubled.
                EXPECT_EQ(out[k], 2.0 * x[k]) << "stride " << stride << " scalar " << k;
            } else {
                EXPECT_TRUE(std::isnan(out[k])) << "stride " << stride << " scalar " << k << " was written";
            }
        }
    }
}

TEST(ScaledVector, SwapWithItselfLeavesTheVector) {
    double x[5] = {1, 2, 3, 4, 5};
    const t_pxm_vector_arg a = {x, 1};
    // Both operands are the same record, so each cell is exchanged with itself; a swap that goes
    // through copies must still put every value back.
    pxm_op_vector_swap_float64(5, nullptr, &a, &a, nullptr);
    EXPECT_EQ(x[0], 1);
    EXPECT_EQ(x[4], 5);
    float c[4] = {1, 2, 3, 4};
    // Stride 2 is packed for complex data, so the two elements fill c exactly.
    const t_pxm_vector_arg b = {c, 2};
    pxm_op_vector_swap_float32_complex(2, nullptr, &b, &b, nullptr);
    EXPECT_EQ(c[1], 2);
    EXPECT_EQ(c[2], 3);
}

TEST(ScaledVector, NoCountWritesOnlyTheDotProductsZero) {
    for (int32_t n : {0, -1, -1000}) {
        // Starting from 5 proves that the zero is really stored. The operand records are null, so
        // the kernel must settle the count before it reads them. The float32 kernel also writes
        // its result as a double.
        double real = 5.0, pair[2] = {5.0, 5.0};
        pxm_op_vector_dotprod_float32(n, &real, nullptr, nullptr, nullptr);
        pxm_op_vector_dotprod_float64_complex(n, pair, nullptr, nullptr, nullptr);
        EXPECT_EQ(real, 0.0);
        EXPECT_EQ(pair[0], 0.0);
        EXPECT_EQ(pair[1], 0.0);
    }
}

}  // namespace
