/* Cubic curves of many segments over an array of control values, in double precision, single precision
 * and 16.16 fixed point (65536 stands for 1.0), with five named bases.
 *
 * A basis is a 4 x 4 matrix stored row by row; row k holds the coefficients of t^(3 - k), so a
 * segment with control values c0..c3 has the value t^3 (row 0 . c) + t^2 (row 1 . c) +
 * t (row 2 . c) + (row 3 . c). Its step is the number of control values from the start of one
 * segment to the start of the next: "bezier" 3, "bspline" 1, "catmullrom" 1, "hermite" 2 (start
 * point, end point, start tangent, end tangent) and "power" 4 (the coefficients of t^3, t^2, t
 * and 1 themselves).
 *
 * Fill a basis once by name, then evaluate at positions x in [0, 1), which run evenly across all
 * segments of the array. Positions outside [0, 1) extend the first or the last segment; a
 * position that is not a number gives 0. The evaluators allocate nothing and read only the
 * control values of one segment. */
#ifndef PXM_CUBICSPLINE_H
#define PXM_CUBICSPLINE_H

#include <stdint.h>

#include "pxm_export.h"
#include "pxm_object.h"
#include "rux_types.h"

PXM_BEGIN_DECLS

/* Fills the sixteen entries of the named basis and its step. 0, or 'EROR' for a null argument or
 * an unknown name (nothing written then). The fixed-point entries are the values times 65536,
 * truncated toward zero (1/6 is 10922). */
PXM_API t_pxm_result pxm_cubicspline_fillbasis_float64(t_symbol *name, double *basis, int32_t *step);
PXM_API t_pxm_result pxm_cubicspline_fillbasis_float32(t_symbol *name, float *basis, int32_t *step);
PXM_API t_pxm_result pxm_cubicspline_fillbasis_fixed(t_symbol *name, int32_t *basis, int32_t *step);

/* The curve's value at x over count control values: 0 for null values, a step below 1 or fewer
 * than four values. The segment count is (count - 4) / step + 1; x times that count selects the
 * segment and the parameter t within it. */
PXM_API double pxm_cubicspline_general_eval_float64(double x, int32_t step, int32_t count, const double *values,
                                                    const double *basis);
/* The same with every intermediate rounded to single precision. */
PXM_API float pxm_cubicspline_general_eval_float32(float x, int32_t step, int32_t count, const float *values,
                                                   const float *basis);
/* The same in 16.16: the control values and t are taken at 8.8 precision, sums wrap in 32 bits. */
PXM_API int32_t pxm_cubicspline_general_eval_fixed(int32_t x, int32_t step, int32_t count, const int32_t *values,
                                                   const int32_t *basis);

PXM_END_DECLS

#endif
