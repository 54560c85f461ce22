// The inner loops of the real matrix product: one or two rows of A times B into rows of double
// accumulators, four terms of k at a time. Each accumulator still takes its terms one by one in
// increasing k, so the sums are the plain loop's; holding four rows of B and two rows of A per
// pass only saves loads and stores of the accumulators. Built for the baseline processor and,
// where the processor has it, for AVX2; both give the same bits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pxm::la {

// Accumulator columns held at once (per row).
constexpr int32_t kProductBlock = 256;

// acc[r * kProductBlock + j] = sum over k < inner of a[r * a_rowstride + k] * b[k * b_rowstride + j]
// for r < rows (1 or 2) and j < n (at most kProductBlock). Rows of A and B are packed.
void product_rows(int32_t rows, int32_t n, int32_t inner, const double *a, std::ptrdiff_t a_rowstride, const double *b,
                  std::ptrdiff_t b_rowstride, double *acc);
void product_rows(int32_t rows, int32_t n, int32_t inner, const float *a, std::ptrdiff_t a_rowstride, const float *b,
                  std::ptrdiff_t b_rowstride, double *acc);

}  // namespace pxm::la
