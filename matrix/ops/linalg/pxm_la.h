// The six linear-algebra classes on float32 and float64 matrices, real (one plane) or complex
// (two planes: real part, imaginary part): "pxm_la_mult" (matrix product), "pxm_la_uppertri"
// (elimination to upper-triangular form, "swapcount"), "pxm_la_trace" and "pxm_la_diagproduct"
// (sum and product of the diagonal, "result"), "pxm_la_determinant" ("result") and
// "pxm_la_inverse". "thresh" is the magnitude below which the elimination takes a value as zero.
// Each is a matrix operator reached by class name: its "matrix_calc" is called only through
// pxm_object_method, and none of them posts to the console.
#pragma once

#include "pxm_object.h"

PXM_BEGIN_DECLS

// Class set-up, once each during class registration, in this order; each answers 0.
t_pxm_result pxm_la_mult_init(void);
t_pxm_result pxm_la_uppertri_init(void);
t_pxm_result pxm_la_trace_init(void);
t_pxm_result pxm_la_diagproduct_init(void);
t_pxm_result pxm_la_determinant_init(void);
t_pxm_result pxm_la_inverse_init(void);

PXM_END_DECLS
