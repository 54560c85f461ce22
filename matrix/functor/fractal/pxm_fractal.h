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
    pxm::FractalRotation *rotations[pxm::kFractalMaxCoords + 1];  // per coordinate count, or null
    t_pxm_functor_wrapper basis_functor;
    pxm::FractalRule rule;
    std::mutex lock;  // held while rotations are built or discarded
};

namespace pxm {

// The weight table for a detail, roughness and lacunarity: trunc(detail) + 1 entries and never
// fewer than 2, so the octave after the first has its weight whatever the detail. 0, or the
// table's allocation error.
t_pxm_result fractal_weights_build(t_pxm_functor_combined_dynarray *w, double detail, double detail32,
                                   double roughness, double lacunarity);

// The three evaluators of a rule.
template <FractalRule R> double fractal_eval_float64(void *x, int32_t n, const double *v);
template <FractalRule R> float fractal_eval_float32(void *x, int32_t n, const float *v);
template <FractalRule R> int32_t fractal_eval_fixed(void *x, int32_t n, const int32_t *v);

// The rotation for n coordinates while "rotate" is on, built when absent; null when "rotate" is
// off, n lies outside 1 .. 32 or it cannot be built.
const FractalRotation *fractal_rotation_for(t_pxm_functor_fractal *x, int32_t n);

}  // namespace pxm

extern "C" {

t_pxm_result pxm_functor_fractal_mono_init(void);
t_pxm_result pxm_functor_fractal_multi_init(void);
t_pxm_result pxm_functor_fractal_hetero_init(void);
t_pxm_result pxm_functor_fractal_multi_hybrid_init(void);
t_pxm_result pxm_functor_fractal_multi_ridged_init(void);
t_pxm_result pxm_functor_fractal_turbulence_init(void);

}  // extern "C"
