/* Row kernels of the colour-space conversions between 8-bit video layouts, for converting raw
 * rows without a matrix. Layouts, planes interleaved:
 *   UYVY  U, Y0, V, Y1: two horizontally adjacent pixels sharing U and V (4:2:2)
 *   AYUV  A, Y, U, V    YUV  Y, U, V
 *   ARGB  A, R, G, B    RGB  R, G, B
 *   luma  L
 * Y runs from 16 (black) to 235 (white), U and V are centred on 128; luma, R, G, B and A use
 * the whole range 0..255.
 *
 * n counts UYVY cells for every kernel that reads or writes UYVY, pixels otherwise; a count of
 * 0 or less converts nothing. A kernel reads only the input bytes of its n steps and writes only
 * the output bytes of its n steps. Reading UYVY, the first pixel of a cell takes the mean chroma
 * of the cell and the one before it (the cell itself at the start of a row), the second pixel
 * the cell's own. The result carries no meaning (always 0). */
#ifndef PXM_COLORSPACE_H
#define PXM_COLORSPACE_H

#include <stdint.h>

#include "pxm_export.h"
#include "pxm_object.h"

PXM_BEGIN_DECLS

typedef t_pxm_result t_pxm_colorspace_kernel(int32_t n, const uint8_t *in, uint8_t *out);

PXM_API t_pxm_colorspace_kernel pxm_uyvy2luma_vector_char; /* cell -> 2 luma */
PXM_API t_pxm_colorspace_kernel pxm_uyvy2ayuv_vector_char; /* cell -> 2 AYUV, A 255 */
PXM_API t_pxm_colorspace_kernel pxm_uyvy2yuv_vector_char;  /* cell -> 2 YUV */
PXM_API t_pxm_colorspace_kernel pxm_uyvy2argb_vector_char; /* cell -> 2 ARGB, A 255 */
PXM_API t_pxm_colorspace_kernel pxm_uyvy2rgb_vector_char;  /* cell -> 2 RGB */
PXM_API t_pxm_colorspace_kernel pxm_luma2uyvy_vector_char; /* 2 luma -> cell, U = V = 128 */
PXM_API t_pxm_colorspace_kernel pxm_luma2ayuv_vector_char; /* luma -> AYUV, A 255, U = V = 128 */
PXM_API t_pxm_colorspace_kernel pxm_ayuv2uyvy_vector_char; /* 2 AYUV -> cell, chroma averaged */
PXM_API t_pxm_colorspace_kernel pxm_yuv2uyvy_vector_char;  /* 2 YUV -> cell, chroma averaged */
PXM_API t_pxm_colorspace_kernel pxm_ayuv2luma_vector_char; /* AYUV -> luma */
PXM_API t_pxm_colorspace_kernel pxm_ayuv2argb_vector_char; /* AYUV -> ARGB, alpha copied */
PXM_API t_pxm_colorspace_kernel pxm_argb2ayuv_vector_char; /* ARGB -> AYUV, alpha copied */
PXM_API t_pxm_colorspace_kernel pxm_argb2uyvy_vector_char; /* 2 ARGB -> cell, alpha ignored */
PXM_API t_pxm_colorspace_kernel pxm_rgb2uyvy_vector_char;  /* 2 RGB -> cell */

PXM_END_DECLS

#endif
