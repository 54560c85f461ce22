// The gradient noise functor's object, as its class and the tests see it.
#pragma once

#include <cstdint>
#include <mutex>

#include "pxm_functor.h"
#include "matrix/functor/pxm_noise_gradient.h"
#include "matrix/functor/pxm_noise_lattice.h"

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

// The noise mapped as the object's "sign" and "abs" ask: an evaluation is the noise over its
// lattice (gradient_noise_float32 and its kin) mapped so.
template <typename T> T noise_gradient_map(const t_pxm_functor_noise_gradient *x, T r) {
    if (!x->sign) r = T(0.5) * r + T(0.5);
    return (x->abs && r < T(0)) ? -r : r;
}

inline float gradient_noise_of(const GradientLattice &g, int32_t n, const float *v) { return gradient_noise_float32(g, n, v); }
inline double gradient_noise_of(const GradientLattice &g, int32_t n, const double *v) { return gradient_noise_float64(g, n, v); }
inline bool is_noise_gradient_eval(float (*f)(void *, int32_t, const float *)) { return f == noise_gradient_eval_float32; }
inline bool is_noise_gradient_eval(double (*f)(void *, int32_t, const double *)) { return f == noise_gradient_eval_float64; }

// A functor's real evaluator bound to its object for many calls of one coordinate count (1 to
// 32). Gradient noise is then evaluated over its lattice, fetched once: the values its evaluator
// gives, without a call through the interface for each.
template <typename T> struct BoundEval {
    using Fn = T (*)(void *, int32_t, const T *);
    void *object = nullptr;
    Fn fn = nullptr;
    const t_pxm_functor_noise_gradient *gradient = nullptr;
    GradientLattice lattice{};

    void bind(void *o, Fn f, int32_t n) {
        object = o;
        fn = f;
        gradient = nullptr;
        if (!o || !is_noise_gradient_eval(f) || n < 1 || n > kNoiseMaxCoords) return;
        auto *g = static_cast<t_pxm_functor_noise_gradient *>(o);
        if (noise_gradient_lattice(g, n, &lattice)) gradient = g;
    }
    T operator()(int32_t n, const T *v) const {
        return gradient ? noise_gradient_map(gradient, gradient_noise_of(lattice, n, v)) : fn(object, n, v);
    }
};

}  // namespace pxm
