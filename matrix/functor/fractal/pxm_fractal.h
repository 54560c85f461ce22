// The fractal functors ("mono", "multi", "hetero", "multi.hybrid", "multi.ridged",
// "turbulence"): a basis functor evaluated once per octave at coordinates multiplied by the
// lacunarity from octave to octave (and turned by fixed rotations from the third octave on),
// each octave weighted by the spectral weight of its frequency, the octaves combined by the
// class's rule, a fractional last octave making the octave count continuous.
//
// Evaluations may run on many threads at once and only read the object, except that a rotation
// for a coordinate count not met before is built under the object's lock and published whole
// in the slot of that count; it stays until a setter or the destructor discards it. Setters
// must not run while the object is being evaluated.
#pragma once

#include <cstdint>
#include <mutex>

#include "pxm_functor.h"
#include "matrix/functor/fractal/pxm_fractal_rotation.h"

namespace pxm {

constexpr int32_t kFractalMaxCoords = 32;
// "detail" of "multi" is taken up to this; the others stay below 32.
constexpr double kFractalMultiMaxDetail = 1024.0;

enum class FractalRule { Mono, Multi, Hetero, Hybrid, Ridged, Turbulence };

// One real parameter in the three forms: the value set, rounded to float32, and times 65536
// truncated toward zero.
struct FractalParam {
    int32_t fixed;
    float f32;
    double f64;
};

// 32 elements in the three forms and how many the getter reports.
struct FractalArray {
    int32_t fixed[kFractalMaxCoords];
    float f32[kFractalMaxCoords];
    double f64[kFractalMaxCoords];
    int32_t count;
};

}  // namespace pxm

// The rotation set: per coordinate count n (1 .. 32), the matrix that turns the octaves from the
// third on, or null. The matrices of one set are all built from the same seed and so are equal:
// each slot holds one, standing for trunc(detail) of them. A slot is filled whole before it is
// published, so evaluations may read the set while another builds the matrix of a new count.
struct t_pxm_fractal_rotation_set {
    t_pxm_fractal_rotation *matrices[pxm::kFractalMaxCoords + 1];
};

struct t_pxm_functor_fractal {
    t_object ob;
    t_symbol *basis;          // the basis functor's name ("type" and "basis")
    int32_t seed;             // of the rotations
    int32_t rotation_dimcount;  // the coordinate count the rotations were last built for
    int32_t rotate;           // 0 or 1
    pxm::FractalArray scale;
    pxm::FractalArray offset;
    pxm::FractalParam roughness, lacunarity, detail, level, gain, result;
    t_pxm_functor_combined_dynarray weights;  // W(b) = lacunarity^(b (roughness - 1)), at least 2
    // The full octaves and the last one's fraction, from each copy of "detail", within the table.
    int32_t octaves32, octaves64;
    float fraction32;
    double fraction64;
    t_pxm_fractal_rotation_set rotations;
    t_pxm_functor_wrapper basis_functor;
    pxm::FractalRule rule;
    std::mutex lock;  // held while rotations are built or discarded
};

namespace pxm {

// The weight table for a detail (the value set and its float32 copy), roughness and lacunarity:
// trunc(detail) + 1 entries and never fewer than 2, so the octave after the first has its weight
// whatever the detail. 0, or the table's allocation error.
t_pxm_result pxm_fractal_weights_build(double detail, double detail32, double roughness, double lacunarity,
                                       t_pxm_functor_combined_dynarray *w);

// Builds and publishes the set's matrix for n coordinates from the seed, standing for
// trunc(detail) octave matrices, when the set has none for n; the matrices of other counts stay,
// since evaluations may be using them. 0, or 'INVP' when n lies outside 1 .. 32 or memory runs
// out. The caller holds the fractal object's lock.
t_pxm_result pxm_fractal_rotation_set_build(t_pxm_fractal_rotation_set *set, int32_t n, int32_t seed, double detail);
// Frees every matrix of the set, leaving it empty; only while nothing evaluates with it. 'INVP'
// for a null set, else 0.
t_pxm_result pxm_fractal_rotation_set_free(t_pxm_fractal_rotation_set *set);

// The three evaluators of a rule.
template <FractalRule R> double fractal_eval_float64(void *x, int32_t n, const double *v);
template <FractalRule R> float fractal_eval_float32(void *x, int32_t n, const float *v);
template <FractalRule R> int32_t fractal_eval_fixed(void *x, int32_t n, const int32_t *v);

// The rotation for n coordinates while "rotate" is on, built when absent; null when "rotate" is
// off, n lies outside 1 .. 32 or it cannot be built.
const t_pxm_fractal_rotation *fractal_rotation_for(t_pxm_functor_fractal *x, int32_t n);

}  // namespace pxm

extern "C" {

t_pxm_result pxm_functor_fractal_mono_init(void);
t_pxm_result pxm_functor_fractal_multi_init(void);
t_pxm_result pxm_functor_fractal_hetero_init(void);
t_pxm_result pxm_functor_fractal_multi_hybrid_init(void);
t_pxm_result pxm_functor_fractal_multi_ridged_init(void);
t_pxm_result pxm_functor_fractal_turbulence_init(void);

}  // extern "C"
