// The gradient noise functor's object, as its class and the tests see it.
#pragma once

#include <cstdint>
#include <mutex>

#include "pxm_functor.h"
#include "matrix/functor/noise/pxm_noise_gradient.h"

// The object. Its table pointers are published whole under `lock` and read with acquire.
struct t_pxm_functor_noise_gradient {
    t_object ob;
    t_symbol *filter;                                      // the weighting functor's name
    int32_t *perm;                                         // permutation table, or null
    pxm::GradientTable *gradients[pxm::kGradientTableSlots];  // per count (gradient_table_slot), or null
    int32_t tablesize;                                     // a power of two, at most 2^20
    int32_t mask;                                          // tablesize - 1
    int32_t seed;
    int32_t sign;
    int32_t abs;
    t_pxm_functor_wrapper filter_functor;
    const pxm::CubicCoefficients *filter_cubic;            // the filter's, when it is a "cubic"
    std::mutex lock;  // held while tables are built or replaced
};

namespace pxm {

// The three evaluators.
double noise_gradient_eval_float64(void *x, int32_t n, const double *v);
float noise_gradient_eval_float32(void *x, int32_t n, const float *v);
int32_t noise_gradient_eval_fixed(void *x, int32_t n, const int32_t *v);

// How many coordinates an evaluation given n reads: 1 to 32 (none stands for the one coordinate 0).
int32_t noise_gradient_coordinates(int32_t n);

// What an evaluation of n coordinates reads, its tables built when absent; false when the object
// has no weighting functor or a table cannot be allocated.
bool noise_gradient_lattice(t_pxm_functor_noise_gradient *x, int32_t n, GradientLattice *g);

}  // namespace pxm
