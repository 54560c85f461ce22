/*
 * Both public overloads go through dispatch, which picks at run time between two builds of one
 * loop body, rows_times. That body clears the accumulators, takes k in groups of four through the
 * wide kernels, then finishes the remaining terms one at a time. The sums stay in double in acc;
 * rounding to the output's type is left to the caller.
 */
#include "matrix/ops/linalg/pxm_la_mult_rows.h"

#include <algorithm>

#include "matrix/ops/pxm_op_vector_loop.h"

namespace pxm::la {

namespace {

// Inlining is forced so that the kernels take on the target of the function they land in; a
// separate copy would be built for the baseline even when called from rows_avx2.
#define PXM_LA_INLINE inline __attribute__((always_inline))

// acc must not overlap the rows of B, which __restrict promises to the compiler.
template <class T>
PXM_LA_INLINE void one_by_four(int32_t n, const double *a, const T *__restrict b0, const T *__restrict b1,
                               const T *__restrict b2, const T *__restrict b3, double *__restrict acc) {
    const double a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
    for (int32_t j = 0; j < n; ++j) {
        double s = acc[j];
        // Four separate additions, since grouping them changes the rounding: 2^53 + 1 + 1 stays
        // 2^53 in double, while 2^53 + 2 does not.
        s += a0 * double{b0[j]};
        s += a1 * double{b1[j]};
        s += a2 * double{b2[j]};
        s += a3 * double{b3[j]};
        acc[j] = s;
    }
}

// Each element of B is loaded and widened once for both rows of A; s and t never mix.
template <class T>
PXM_LA_INLINE void two_by_four(int32_t n, const double *a, const double *c, const T *__restrict b0,
                               const T *__restrict b1, const T *__restrict b2, const T *__restrict b3,
                               double *__restrict acc, double *__restrict acc2) {
    const double a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
    const double c0 = c[0], c1 = c[1], c2 = c[2], c3 = c[3];
    for (int32_t j = 0; j < n; ++j) {
        const double x0 = b0[j], x1 = b1[j], x2 = b2[j], x3 = b3[j];
        double s = acc[j], t = acc2[j];
        s += a0 * x0;
        t += c0 * x0;
        s += a1 * x1;
        t += c1 * x1;
        s += a2 * x2;
        t += c2 * x2;
        s += a3 * x3;
        t += c3 * x3;
        acc[j] = s;
        acc2[j] = t;
    }
}

template <class T>
PXM_LA_INLINE void one_by_one(int32_t n, double a, const T *__restrict b, double *__restrict acc) {
    for (int32_t j = 0; j < n; ++j) acc[j] += a * double{b[j]};
}

template <class T>
PXM_LA_INLINE void rows_times(int32_t rows, int32_t n, int32_t inner, const T *a, std::ptrdiff_t as, const T *b,
                              std::ptrdiff_t bs, double *acc) {
    // The second row starts at the full block width whatever n is: with n = 10 it is still
    // acc[256].
    double *acc2 = acc + kProductBlock;
    std::fill(acc, acc + n, 0.0);
    if (rows == 2) std::fill(acc2, acc2 + n, 0.0);
    int32_t k = 0;
    // With inner = 10 this takes k = 0 and 4, leaving 8 and 9 to the loop below; inner = 0 leaves
    // zeros.
    for (; k + 4 <= inner; k += 4) {
        const double x[4] = {double{a[k]}, double{a[k + 1]}, double{a[k + 2]}, double{a[k + 3]}};
        const T *b0 = b + k * bs;
        if (rows == 2) {
            // Read only for two rows, as the last row of an odd-height A has none after it.
            const double y[4] = {double{a[as + k]}, double{a[as + k + 1]}, double{a[as + k + 2]},
                                 double{a[as + k + 3]}};
            two_by_four<T>(n, x, y, b0, b0 + bs, b0 + 2 * bs, b0 + 3 * bs, acc, acc2);
        } else {
            one_by_four<T>(n, x, b0, b0 + bs, b0 + 2 * bs, b0 + 3 * bs, acc);
        }
    }
    for (; k < inner; ++k) {
        one_by_one<T>(n, a[k], b + k * bs, acc);
        if (rows == 2) one_by_one<T>(n, a[as + k], b + k * bs, acc2);
    }
}

template <class T>
void rows_baseline(int32_t rows, int32_t n, int32_t inner, const T *a, std::ptrdiff_t as, const T *b,
                   std::ptrdiff_t bs, double *acc) {
    rows_times<T>(rows, n, inner, a, as, b, bs, acc);
}

#ifdef PXM_VECTOR_AVX2
// The target names avx2 without fma: a fused multiply-add rounds once instead of twice and could
// change the bits.
template <class T>
__attribute__((target("avx2"))) void rows_avx2(int32_t rows, int32_t n, int32_t inner, const T *a, std::ptrdiff_t as,
                                               const T *b, std::ptrdiff_t bs, double *acc) {
    rows_times<T>(rows, n, inner, a, as, b, bs, acc);
}
#endif

template <class T>
void dispatch(int32_t rows, int32_t n, int32_t inner, const T *a, std::ptrdiff_t as, const T *b, std::ptrdiff_t bs,
              double *acc) {
#ifdef PXM_VECTOR_AVX2
    // The check must come before the call, because AVX2 instructions fault on a processor that
    // lacks them.
    if (vector_avx2()) return rows_avx2<T>(rows, n, inner, a, as, b, bs, acc);
#endif
    rows_baseline<T>(rows, n, inner, a, as, b, bs, acc);
}

}  // namespace

void product_rows(int32_t rows, int32_t n, int32_t inner, const double *a, std::ptrdiff_t as, const double *b,
                  std::ptrdiff_t bs, double *acc) {
    dispatch<double>(rows, n, inner, a, as, b, bs, acc);
}

void product_rows(int32_t rows, int32_t n, int32_t inner, const float *a, std::ptrdiff_t as, const float *b,
                  std::ptrdiff_t bs, double *acc) {
    dispatch<float>(rows, n, inner, a, as, b, bs, acc);
}

}  // namespace pxm::la
