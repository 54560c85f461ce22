/* pxmlib's scalar math: fast single-precision approximations, range wrapping and folding, a
 * floating remainder, power-of-two and validity tests, rounding through a 32-bit integer, the
 * Bessel function J1, the trackball's sphere projection and exported forms of the standard
 * math functions. */
#ifndef PXM_MATH_H
#define PXM_MATH_H

#include <stdint.h>

#include "pxm_export.h"

PXM_BEGIN_DECLS

/* Fast approximations in single precision. The sine, cosine and tangent forms are meant for
 * [-pi/2, pi/2] ([-pi/4, pi/4] for the tangent), the arc forms for [0, 1]. */
PXM_API float pxm_math_fast_sin(float x);
PXM_API float pxm_math_fast_cos(float x);
PXM_API float pxm_math_fast_tan(float x);
PXM_API float pxm_math_fast_atan(float x);
PXM_API float pxm_math_fast_acos(float x);
PXM_API float pxm_math_fast_asin(float x);
PXM_API float pxm_math_fast_invsqrt(float x);
/* The root of a positive x with its mantissa cut to the top 15 bits; 0 for 0. */
PXM_API float pxm_math_fast_sqrt(float x);

/* Range functions; the bounds may be given in either order. */
PXM_API double pxm_math_wrap(double x, double bound1, double bound2);
PXM_API double pxm_math_fold(double x, double bound1, double bound2);
/* The remainder of a by |b| with the sign of a; 0 when b is 0. */
PXM_API double pxm_math_fmod(double a, double b);

/* Power-of-two tests on unsigned 32-bit values. */
PXM_API int32_t pxm_math_is_poweroftwo(uint32_t n);
PXM_API uint32_t pxm_math_roundup_poweroftwo(uint32_t n);

/* Validity tests. */
PXM_API int32_t pxm_math_is_nan(float x);
PXM_API int32_t pxm_math_is_finite(float x);
PXM_API int32_t pxm_math_is_valid(float x);

/* Rounding. trunc and round go through a signed 32-bit integer (values beyond its range, the
 * infinities and NaN give the exact floating result); floor and ceil are the standard ones. */
PXM_API double pxm_math_trunc(double x);
PXM_API double pxm_math_round(double x);
PXM_API double pxm_math_floor(double x);
PXM_API double pxm_math_ceil(double x);

/* Standard functions. */
PXM_API double pxm_math_sqrt(double x);
PXM_API double pxm_math_pow(double base, double exponent);
PXM_API double pxm_math_hypot(double a, double b);
PXM_API double pxm_math_log(double x);
PXM_API double pxm_math_log10(double x);
PXM_API double pxm_math_log2(double x);
PXM_API double pxm_math_exp(double x);
PXM_API double pxm_math_exp2(double x);
PXM_API double pxm_math_expm1(double x);
PXM_API double pxm_math_sin(double x);
PXM_API double pxm_math_cos(double x);
PXM_API double pxm_math_tan(double x);
PXM_API double pxm_math_asin(double x);
PXM_API double pxm_math_acos(double x);
PXM_API double pxm_math_atan(double x);
PXM_API double pxm_math_atan2(double y, double x);
PXM_API double pxm_math_sinh(double x);
PXM_API double pxm_math_cosh(double x);
PXM_API double pxm_math_tanh(double x);
PXM_API double pxm_math_asinh(double x);
PXM_API double pxm_math_acosh(double x);
PXM_API double pxm_math_atanh(double x);

/* Special functions. */
PXM_API double pxm_math_j1(double x);
PXM_API float pxm_math_project_to_sphere(float r, float x, float y);

PXM_END_DECLS

#endif
