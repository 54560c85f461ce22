// The functor subsystem's inside: its start-up, the registration routines of its classes, the
// symbols its messages compare against, and the frame every functor class is built with.
#pragma once

#include <cstdint>

#include "pxm_functor.h"

extern "C" {

// Builds the functor table and registers the functor classes; once, during the library's class
// registration. Answers 0.
t_pxm_result pxm_functor_init(void);

t_pxm_result pxm_functor_curve_linear_init(void);
t_pxm_result pxm_functor_curve_cubicspline_init(void);
t_pxm_result pxm_functor_filter_bessel_init(void);
t_pxm_result pxm_functor_filter_box_init(void);
t_pxm_result pxm_functor_filter_catmullrom_init(void);
t_pxm_result pxm_functor_filter_disk_init(void);
t_pxm_result pxm_functor_filter_gaussian_init(void);
t_pxm_result pxm_functor_filter_lanczossinc_init(void);
t_pxm_result pxm_functor_filter_mitchell_init(void);
t_pxm_result pxm_functor_filter_sinc_init(void);
t_pxm_result pxm_functor_filter_triangle_init(void);
t_pxm_result pxm_functor_noise_cell_init(void);
t_pxm_result pxm_functor_noise_checker_init(void);
t_pxm_result pxm_functor_noise_distorted_init(void);
t_pxm_result pxm_functor_noise_gradient_init(void);
t_pxm_result pxm_functor_noise_simplex_init(void);
t_pxm_result pxm_functor_noise_sparse_convolution_init(void);
t_pxm_result pxm_functor_noise_value_convolution_init(void);
t_pxm_result pxm_functor_noise_value_cubicspline_init(void);
t_pxm_result pxm_functor_noise_voronoi_init(void);
t_pxm_result pxm_functor_distance_chebychev_init(void);
t_pxm_result pxm_functor_distance_euclidean_init(void);
t_pxm_result pxm_functor_distance_euclidean_squared_init(void);
t_pxm_result pxm_functor_distance_manhattan_init(void);
t_pxm_result pxm_functor_distance_manhattan_radial_init(void);
t_pxm_result pxm_functor_distance_minkovsky_init(void);
t_pxm_result pxm_functor_distance_superquadratic_init(void);
t_pxm_result pxm_functor_transfer_bias_init(void);
t_pxm_result pxm_functor_transfer_cubic_init(void);
t_pxm_result pxm_functor_transfer_gain_init(void);
t_pxm_result pxm_functor_transfer_linear_init(void);
t_pxm_result pxm_functor_transfer_pulse_init(void);
t_pxm_result pxm_functor_transfer_quintic_init(void);
t_pxm_result pxm_functor_transfer_saw_init(void);
t_pxm_result pxm_functor_transfer_sine_init(void);
t_pxm_result pxm_functor_transfer_smoothstep_init(void);
t_pxm_result pxm_functor_transfer_smoothpulse_init(void);
t_pxm_result pxm_functor_transfer_step_init(void);
t_pxm_result pxm_functor_transfer_solarize_init(void);
// The regular sampler operator (not a functor class).
t_pxm_result pxm_functor_sampler_regular_init(void);

// The defaults that set-up gives a class without its own fixed or float32 evaluator: the class's
// "evalfloat64", looked up at every call, through a conversion.
int32_t pxm_functor_class_evalfixed(void *x, int32_t n, const int32_t *v);
float pxm_functor_class_evalfloat32(void *x, int32_t n, const float *v);

// "eval" and "evaluate": the atoms (at most 256, non-numbers as 0) through the object's
// "evalfloat32"; the value in the result atom. Answers 0.
void *pxm_functor_class_eval(void *x, t_symbol *s, long ac, t_atom *av, t_atom *rv);
// "setattr" as a method: pxm_functor_setattr's result in a word.
void *pxm_functor_setattr_method(void *x, t_symbol *s, long ac, t_atom *av);

}  // extern "C"

namespace pxm {

// The subsystem's symbols, interned once.
struct FunctorSyms {
    t_symbol *evalfixed, *evalfloat32, *evalfloat64, *subfunctor;
    t_symbol *names[12];  // the interface slots' method names, in the record's order
    t_symbol *interface_key, *category_key;
    t_symbol *eval, *evaluate, *setattr;
};
const FunctorSyms &functor_syms();

// Evaluators that answer 0: what a slot or a call holds for an absent method.
int32_t eval_zero_fixed(void *, int32_t, const int32_t *);
float eval_zero_float32(void *, int32_t, const float *);
double eval_zero_float64(void *, int32_t, const double *);

// The object's method of that name as an evaluator of its form; the zero evaluator when absent.
t_pxm_functor_evalfixed method_evalfixed(void *x, t_symbol *s);
t_pxm_functor_evalfloat32 method_evalfloat32(void *x, t_symbol *s);
t_pxm_functor_evalfloat64 method_evalfloat64(void *x, t_symbol *s);

// True when the method is the runtime's answer for an absent one.
bool method_absent(t_method m);

// The functor table (null before the start-up).
t_hashtab *functor_table();

}  // namespace pxm
