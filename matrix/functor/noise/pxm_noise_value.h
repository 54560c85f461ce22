// The value noises: the lattice's random values read at lattice points, interpolated by a cubic
// spline of a named basis along each axis ("value.cubicspline") or held constant over each cell
// ("cell").
#pragma once

#include <cstdint>
#include <mutex>

#include "pxm_functor.h"

// The spline value noise. Its tables are published whole under `lock` and read with acquire; an
// evaluation builds the ones that are absent.
struct t_pxm_functor_noise_value_cubicspline {
    t_object ob;
    t_symbol *basis;  // the spline basis's name
    int32_t *perm;    // permutation table, or null
    t_pxm_functor_combined_dynarray values;
    int32_t tablesize;  // a power of two, at most 2^20
    int32_t mask;
    int32_t seed;
    int32_t sign;
    int32_t abs;
    int32_t step16;
    int32_t basis16[16];
    int32_t step32;
    float basis32[16];
    int32_t step64;
    double basis64[16];
    std::mutex lock;  // held while tables are built
};

// The cell noise, of 1024 entries; its tables are built by the constructor and by "seed" only.
struct t_pxm_functor_noise_cell {
    t_object ob;
    int32_t *perm;
    t_pxm_functor_combined_dynarray values;
    int32_t tablesize;
    int32_t mask;
    int32_t seed;
    int32_t sign;
    int32_t abs;
    std::mutex lock;  // held while tables are rebuilt
};

namespace pxm {

// The spline noise reads 4^n lattice values; coordinates after the eighth are not read.
constexpr int32_t kValueNoiseAxes = 8;

}  // namespace pxm
