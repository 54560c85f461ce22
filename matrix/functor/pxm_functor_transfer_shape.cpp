// The transfers "saw" (the fraction above the floor), "solarize" (a scaled distance from a
// threshold) and "step" (1 from the threshold up).
#include <cmath>
#include <cstddef>

#include "pxm_library.h"
#include "matrix/functor/pxm_fixed.h"
#include "matrix/functor/pxm_functor_internal.h"
#include "matrix/functor/pxm_functor_separable.h"

namespace {

using namespace pxm;

// "saw" has no parameters, so its evaluators ignore the object and its class gets no attributes
// here.
struct Saw {
    t_object ob;
};

// Both parameters are held in float32 and float64, so neither evaluator converts on each call; the
// setters are given both fields.
struct Solarize {
    t_object ob;
    float threshold32;
    double threshold;
    float scale32;
    double scale;
};

// Unlike Solarize, this holds only the float64 threshold, and step32 rounds it at each call.
struct Step {
    t_object ob;
    double threshold;
};

// The defaults give a V over 0 to 1: inputs 0 and 1 give 1, and 0.5 gives 0.
void solarize_init(Solarize *x) {
    x->threshold32 = 0.5f;
    x->threshold = 0.5;
    x->scale32 = 2.0f;
    x->scale = 2.0;
}

void step_init(Step *x) { x->threshold = 1.0; }

// The floor through a signed 32-bit integer: beyond its range the truncation gives INT32_MIN.
template <typename T> T saw(T x) {
    // Truncation goes toward zero, which is already the floor for positive input and for whole
    // numbers.
    const T t = static_cast<T>(pxm_int32_trunc(static_cast<double>(x)));
    // Negative fractions need one less: -1.25 truncates to -1, the floor is -2 and the result
    // 0.75. The test t != x keeps whole numbers out, so -2 gives 0 and not 1.
    return x - ((x < T(0) && t != x) ? t - T(1) : t);
}
double saw64(const Saw *, double x) { return saw(x); }
float saw32(const Saw *, float x) { return saw(x); }

// The result is not clamped: with the default values, x = 2 gives 3.
double solarize64(const Solarize *o, double x) { return o->scale * std::fabs(x - o->threshold); }
float solarize32(const Solarize *o, float x) { return o->scale32 * std::fabs(x - o->threshold32); }

// A NaN input fails the comparison and gives 0.
double step64(const Step *o, double x) { return x >= o->threshold ? 1.0 : 0.0; }
float step32(const Step *o, float x) { return x >= static_cast<float>(o->threshold) ? 1.0f : 0.0f; }

}  // namespace

extern "C" {

t_pxm_result pxm_functor_transfer_saw_init(void) {
    t_class *c = transfer_class_new<Saw, FunctorClass<Saw>::nothing>("saw");
    if (!c) return PXM_ERR_NONE;
    Separable<Saw, saw64, saw32>::add_evaluators(c);
    functor_class_finish(c, "transfer", "saw");
    return PXM_ERR_NONE;
}

t_pxm_result pxm_functor_transfer_solarize_init(void) {
    t_class *c = transfer_class_new<Solarize, solarize_init>("solarize");
    if (!c) return PXM_ERR_NONE;
    // The attribute reads the float64 field; the setter takes the float32 twin as well, so that
    // solarize32 follows a change.
    functor_addattr(c, "threshold", _pxm_sym_float64, offsetof(Solarize, threshold),
                    method_of(set_float64_pair<Solarize, &Solarize::threshold, &Solarize::threshold32>));
    functor_addattr(c, "scale", _pxm_sym_float64, offsetof(Solarize, scale),
                    method_of(set_float64_pair<Solarize, &Solarize::scale, &Solarize::scale32>));
    Separable<Solarize, solarize64, solarize32>::add_evaluators(c);
    functor_class_finish(c, "transfer", "solarize");
    return PXM_ERR_NONE;
}

t_pxm_result pxm_functor_transfer_step_init(void) {
    t_class *c = transfer_class_new<Step, step_init>("step");
    if (!c) return PXM_ERR_NONE;
    functor_addattr(c, "threshold", _pxm_sym_float64, offsetof(Step, threshold),
                    method_of(set_float64<Step, &Step::threshold>));
    Separable<Step, step64, step32>::add_evaluators(c);
    functor_class_finish(c, "transfer", "step");
    return PXM_ERR_NONE;
}

}  // extern "C"
