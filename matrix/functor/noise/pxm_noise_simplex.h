// Simplex noise of one to four coordinates: the point is skewed onto a grid of simplices, and the
// n + 1 corners of the simplex that holds it each add a radially attenuated dot product of a
// gradient, chosen through the permutation table, with the offset from that corner.
#pragma once

#include <cstdint>
#include <mutex>

#include "pxm_functor.h"

// One gradient: 32 components in 16.16, in float32 and in float64 (the first n meaningful).
struct t_pxm_noise_gradient {
    int32_t fixed[32];
    float float32[32];
    double float64[32];
};

// The object. Its permutation table is published whole under `lock` and read with acquire.
struct t_pxm_functor_noise_simplex {
    t_object ob;
    int32_t *perm;      // permutation table, or null
    int32_t tablesize;  // twice a power of two, at most 2^20
    int32_t mask;       // tablesize - 1
    int32_t seed;
    int32_t sign;
    int32_t abs;
    std::mutex lock;  // held while the table is built
};

namespace pxm {

// The fixed grid of a coordinate count: its skew and unskew factors and its gradients, whose
// components are 4c - 1 of the vectors with one component 0 and the others +1 or -1.
struct SimplexGrid {
    int32_t count;  // gradient records
    double skew64, unskew64;
    float skew32, unskew32;
    const t_pxm_noise_gradient *gradients;
};

// The grid of 1 to 4 coordinates (one coordinate is two with the second 0); null for any other
// count.
const SimplexGrid *simplex_grid(int32_t n);

// The noise before its output mapping at 2, 3 or 4 coordinates.
double simplex_noise_float64(const int32_t *perm, int32_t mask, int32_t n, const double *x);
float simplex_noise_float32(const int32_t *perm, int32_t mask, int32_t n, const float *x);

}  // namespace pxm
