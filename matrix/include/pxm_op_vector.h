/* Vector operator kernels: the innermost loops of pxmlib's matrix operators, one per operation
 * and cell type, callable by plug-ins as well.
 *
 * Every kernel takes an element count, an operator argument that the element-wise kernels never
 * read, and the operand records of input 1, input 2 and the output; element i of an operand lies
 * at data + i * stride elements. A count of 0 or less touches nothing. One-input kernels (pass,
 * abs, not, bitnot and the one-argument math functions) never read input 2, which may be null;
 * the flippass kernels read only input 2. An output may be the same memory as an input.
 *
 * Cell types: char is an unsigned byte, long a signed 32-bit integer, float32 and float64 IEEE
 * single and double precision. Truth values are 255/0 (char), 1/0 (long) and 1.0/0.0 (floats). */
#ifndef PXM_OP_VECTOR_H
#define PXM_OP_VECTOR_H

#include <stdint.h>

#include "pxm_export.h"

PXM_BEGIN_DECLS

/* One operand: the address of element 0 and the distance between elements, counted in elements
 * of the kernel's type (0: every element is the same cell; negative: walks backwards). */
typedef struct t_pxm_vector_arg {
    void *data;
    int32_t stride;
} t_pxm_vector_arg;

/* The one shape of every kernel. */
typedef void t_pxm_op_vector_kernel(int32_t n, void *op, const t_pxm_vector_arg *in1,
                                    const t_pxm_vector_arg *in2, const t_pxm_vector_arg *out);
typedef t_pxm_op_vector_kernel *t_pxm_op_vector_fn;

/* Copy */
PXM_API t_pxm_op_vector_kernel pxm_op_vector_pass_char, pxm_op_vector_pass_long,
    pxm_op_vector_pass_float32, pxm_op_vector_pass_float64;

/* Arithmetic */
PXM_API t_pxm_op_vector_kernel pxm_op_vector_add_char, pxm_op_vector_add_long,
    pxm_op_vector_add_float32, pxm_op_vector_add_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_sub_char, pxm_op_vector_sub_long,
    pxm_op_vector_sub_float32, pxm_op_vector_sub_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_mult_char, pxm_op_vector_mult_long,
    pxm_op_vector_mult_float32, pxm_op_vector_mult_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_div_char, pxm_op_vector_div_long,
    pxm_op_vector_div_float32, pxm_op_vector_div_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_avg_char, pxm_op_vector_avg_long,
    pxm_op_vector_avg_float32, pxm_op_vector_avg_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_min_char, pxm_op_vector_min_long,
    pxm_op_vector_min_float32, pxm_op_vector_min_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_max_char, pxm_op_vector_max_long,
    pxm_op_vector_max_float32, pxm_op_vector_max_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_absdiff_char, pxm_op_vector_absdiff_long,
    pxm_op_vector_absdiff_float32, pxm_op_vector_absdiff_float64;

/* Saturating char arithmetic */
PXM_API t_pxm_op_vector_kernel pxm_op_vector_adds_char;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_subs_char;

/* Integer remainder */
PXM_API t_pxm_op_vector_kernel pxm_op_vector_mod_char, pxm_op_vector_mod_long;

/* Absolute value */
PXM_API t_pxm_op_vector_kernel pxm_op_vector_abs_long, pxm_op_vector_abs_float32,
    pxm_op_vector_abs_float64;

/* Bitwise and shifts */
PXM_API t_pxm_op_vector_kernel pxm_op_vector_bitand_char, pxm_op_vector_bitand_long;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_bitor_char, pxm_op_vector_bitor_long;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_bitxor_char, pxm_op_vector_bitxor_long;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_bitnot_char, pxm_op_vector_bitnot_long;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_lshift_char, pxm_op_vector_lshift_long;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_rshift_char, pxm_op_vector_rshift_long;

/* Flipped operands */
PXM_API t_pxm_op_vector_kernel pxm_op_vector_flipsub_char, pxm_op_vector_flipsub_long,
    pxm_op_vector_flipsub_float32, pxm_op_vector_flipsub_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_flipdiv_char, pxm_op_vector_flipdiv_long,
    pxm_op_vector_flipdiv_float32, pxm_op_vector_flipdiv_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_flippass_char, pxm_op_vector_flippass_long,
    pxm_op_vector_flippass_float32, pxm_op_vector_flippass_float64;

/* Flipped integer remainder */
PXM_API t_pxm_op_vector_kernel pxm_op_vector_flipmod_char, pxm_op_vector_flipmod_long;

/* Comparisons */
PXM_API t_pxm_op_vector_kernel pxm_op_vector_eq_char, pxm_op_vector_eq_long,
    pxm_op_vector_eq_float32, pxm_op_vector_eq_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_neq_char, pxm_op_vector_neq_long,
    pxm_op_vector_neq_float32, pxm_op_vector_neq_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_gt_char, pxm_op_vector_gt_long,
    pxm_op_vector_gt_float32, pxm_op_vector_gt_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_gte_char, pxm_op_vector_gte_long,
    pxm_op_vector_gte_float32, pxm_op_vector_gte_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_lt_char, pxm_op_vector_lt_long,
    pxm_op_vector_lt_float32, pxm_op_vector_lt_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_lte_char, pxm_op_vector_lte_long,
    pxm_op_vector_lte_float32, pxm_op_vector_lte_float64;

/* Logic */
PXM_API t_pxm_op_vector_kernel pxm_op_vector_and_char, pxm_op_vector_and_long,
    pxm_op_vector_and_float32, pxm_op_vector_and_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_or_char, pxm_op_vector_or_long,
    pxm_op_vector_or_float32, pxm_op_vector_or_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_not_char, pxm_op_vector_not_long,
    pxm_op_vector_not_float32, pxm_op_vector_not_float64;

/* Pass-if */
PXM_API t_pxm_op_vector_kernel pxm_op_vector_eqp_char, pxm_op_vector_eqp_long,
    pxm_op_vector_eqp_float32, pxm_op_vector_eqp_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_neqp_char, pxm_op_vector_neqp_long,
    pxm_op_vector_neqp_float32, pxm_op_vector_neqp_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_gtp_char, pxm_op_vector_gtp_long,
    pxm_op_vector_gtp_float32, pxm_op_vector_gtp_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_gtep_char, pxm_op_vector_gtep_long,
    pxm_op_vector_gtep_float32, pxm_op_vector_gtep_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_ltp_char, pxm_op_vector_ltp_long,
    pxm_op_vector_ltp_float32, pxm_op_vector_ltp_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_ltep_char, pxm_op_vector_ltep_long,
    pxm_op_vector_ltep_float32, pxm_op_vector_ltep_float64;

/* Math */
PXM_API t_pxm_op_vector_kernel pxm_op_vector_floor_float32, pxm_op_vector_floor_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_ceil_float32, pxm_op_vector_ceil_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_round_float32, pxm_op_vector_round_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_trunc_float32, pxm_op_vector_trunc_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_sqrt_float32, pxm_op_vector_sqrt_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_exp_float32, pxm_op_vector_exp_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_exp2_float32, pxm_op_vector_exp2_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_log_float32, pxm_op_vector_log_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_log2_float32, pxm_op_vector_log2_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_log10_float32, pxm_op_vector_log10_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_sin_float32, pxm_op_vector_sin_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_cos_float32, pxm_op_vector_cos_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_tan_float32, pxm_op_vector_tan_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_asin_float32, pxm_op_vector_asin_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_acos_float32, pxm_op_vector_acos_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_atan_float32, pxm_op_vector_atan_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_sinh_float32, pxm_op_vector_sinh_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_cosh_float32, pxm_op_vector_cosh_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_tanh_float32, pxm_op_vector_tanh_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_asinh_float32, pxm_op_vector_asinh_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_acosh_float32, pxm_op_vector_acosh_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_atanh_float32, pxm_op_vector_atanh_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_pow_float32, pxm_op_vector_pow_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_atan2_float32, pxm_op_vector_atan2_float64;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_hypot_float32, pxm_op_vector_hypot_float64;

/* Scaled vectors, for real vectors and complex ones (names ending _complex: an element is a pair
 * of adjacent scalars, real part first, and strides count scalars, so a packed complex vector has
 * stride 2). The operator argument carries the scalar or the result, in double precision for
 * float32 vectors too; every product and sum is computed in double and float32 outputs are
 * rounded once.
 *   ax       op: pointer to alpha (one double; two, real then imaginary, for complex), or null
 *            for 1 (x is copied); out = alpha * in1. in2 is not read. out may be in1.
 *   axpy     op: alpha as for ax (null: out = in1 + in2); out = alpha * in1 + in2. out may be in2.
 *   dotprod  op: pointer to the result (one double; two for complex), written even for a count
 *            of 0 or less (0.0): the sum of in1[i] * in2[i] added in increasing i, without
 *            conjugation. out is not read.
 *   swap     exchanges in1[i] and in2[i]; op and out are not read. */
PXM_API t_pxm_op_vector_kernel pxm_op_vector_ax_float32, pxm_op_vector_ax_float64,
    pxm_op_vector_ax_float32_complex, pxm_op_vector_ax_float64_complex;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_axpy_float32, pxm_op_vector_axpy_float64,
    pxm_op_vector_axpy_float32_complex, pxm_op_vector_axpy_float64_complex;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_dotprod_float32, pxm_op_vector_dotprod_float64,
    pxm_op_vector_dotprod_float32_complex, pxm_op_vector_dotprod_float64_complex;
PXM_API t_pxm_op_vector_kernel pxm_op_vector_swap_float32, pxm_op_vector_swap_float64,
    pxm_op_vector_swap_float32_complex, pxm_op_vector_swap_float64_complex;

PXM_END_DECLS

#endif
