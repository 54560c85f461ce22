/* Half-precision floats: 16-bit bit patterns with 1 sign bit, 5 exponent bits (bias 15) and 10
 * mantissa bits. Conversion to and from single precision, classification, rounding to fewer
 * mantissa bits and arithmetic done in single precision. */
#ifndef PXM_HALF_H
#define PXM_HALF_H

#include <stdint.h>

#include "pxm_export.h"

PXM_BEGIN_DECLS

/* Builds the conversion tables. Every function builds them itself on first use, from any
 * thread; calling this early only moves that cost to start-up. */
PXM_API void pxm_half_init(void);

/* The float of a half pattern; NaN payloads are kept. */
PXM_API float pxm_half_to_float(uint16_t h);
/* The nearest half pattern; both zeros give 0, values beyond 65504 once rounded give infinity. */
PXM_API uint16_t pxm_float_to_half(float x);
/* The conversion of a float given by its bit pattern, without the table's fast path. Overflow
 * to infinity raises the floating-point overflow exception. */
PXM_API uint16_t pxm_float_bits_to_half(uint32_t bits);

/* Classification: 1 or 0. */
PXM_API int32_t pxm_half_is_zero(uint16_t h);
PXM_API int32_t pxm_half_is_negative(uint16_t h);
PXM_API int32_t pxm_half_is_finite(uint16_t h);
PXM_API int32_t pxm_half_is_normalized(uint16_t h);
PXM_API int32_t pxm_half_is_denormalized(uint16_t h);
PXM_API int32_t pxm_half_is_inf(uint16_t h);
PXM_API int32_t pxm_half_is_nan(uint16_t h);

PXM_API uint16_t pxm_half_negate(uint16_t h);
/* h rounded to n mantissa bits (n below 0 counts as 0); h itself for n of 10 or more. A value
 * that would round up to infinity is truncated instead. */
PXM_API uint16_t pxm_half_round(uint16_t h, int32_t n);

/* Arithmetic in single precision, the result rounded back to a half. */
PXM_API uint16_t pxm_half_add(uint16_t a, uint16_t b);
PXM_API uint16_t pxm_half_sub(uint16_t a, uint16_t b);
PXM_API uint16_t pxm_half_mul(uint16_t a, uint16_t b);
PXM_API uint16_t pxm_half_div(uint16_t a, uint16_t b);
PXM_API uint16_t pxm_half_add_float(uint16_t a, float x);
PXM_API uint16_t pxm_half_sub_float(uint16_t a, float x);
PXM_API uint16_t pxm_half_mul_float(uint16_t a, float x);
PXM_API uint16_t pxm_half_div_float(uint16_t a, float x);

PXM_END_DECLS

#endif
