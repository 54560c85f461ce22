// Lattice gradient noise of 1 to 32 coordinates: every lattice point carries a pseudo-random unit
// gradient; the value at a point interpolates the dot products of the gradients of the
// surrounding corners with the offsets from them, weighted along each axis by a weighting functor
// of the fraction.
#pragma once

#include <cstdint>

#include "pxm_functor.h"

namespace pxm {

// The gradients drawn for one coordinate count: `size` records of `dims` components in each form
// (record-major), the float32 component the float64 one rounded, the 16.16 one truncated.
struct GradientTable {
    int32_t dims;
    int32_t size;
    int32_t *fixed;
    float *float32;
    double *float64;
};

// The table for counts 1 to 3 (whose draws are the same) holds three components; a larger count
// has a table of its own.
constexpr int32_t kGradientTableDims3 = 3;
inline int32_t gradient_table_dims(int32_t n) { return n <= kGradientTableDims3 ? kGradientTableDims3 : n; }
// The slot of a count's table: 0 for 1 to 3, n - 3 for 4 to 32.
inline int32_t gradient_table_slot(int32_t n) { return n <= kGradientTableDims3 ? 0 : n - kGradientTableDims3; }
constexpr int32_t kGradientTableSlots = 32 - kGradientTableDims3 + 1;

// Draws a table of `size` records for the components of `dims` from the seed; null when it
// cannot be allocated. Freed with gradient_table_free.
GradientTable *gradient_table_new(int32_t dims, int32_t size, int32_t seed);
void gradient_table_free(GradientTable *t);

struct CubicCoefficients;

// What an evaluation reads: the lattice, the gradients and the weighting functor (usable), with
// its coefficients when it is a transfer "cubic", which is then evaluated in line: the same
// arithmetic as its evaluators, without the calls.
struct GradientLattice {
    const int32_t *perm;
    int32_t mask;
    const GradientTable *table;
    const t_pxm_functor_wrapper *filter;
    const CubicCoefficients *cubic;
};

// The noise before its output mapping, at n coordinates (1 to 32).
double gradient_noise_float64(const GradientLattice &g, int32_t n, const double *x);
float gradient_noise_float32(const GradientLattice &g, int32_t n, const float *x);
int32_t gradient_noise_fixed(const GradientLattice &g, int32_t n, const int32_t *x);
// The same by the walk over every corner that counts of 4 and more take, for any count.
double gradient_noise_float64_walk(const GradientLattice &g, int32_t n, const double *x);
float gradient_noise_float32_walk(const GradientLattice &g, int32_t n, const float *x);
int32_t gradient_noise_fixed_walk(const GradientLattice &g, int32_t n, const int32_t *x);

}  // namespace pxm
