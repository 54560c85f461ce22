// The ten colour-conversion classes between 8-bit video layouts (UYVY, AYUV, ARGB, luma), each a
// matrix operator of one input and one output whose "matrix_calc" resizes the output for the
// conversion and converts row by row. "pxm_uyvy2ayuv" and "pxm_uyvy2argb" have the attribute
// "noalpha" (non-zero: three-plane output without alpha).
#pragma once

#include "pxm_object.h"

PXM_BEGIN_DECLS

// Class set-up, once each during class registration; each answers 0.
t_pxm_result pxm_uyvy2argb_init(void);
t_pxm_result pxm_argb2uyvy_init(void);
t_pxm_result pxm_uyvy2ayuv_init(void);
t_pxm_result pxm_ayuv2uyvy_init(void);
t_pxm_result pxm_argb2ayuv_init(void);
t_pxm_result pxm_ayuv2argb_init(void);
t_pxm_result pxm_uyvy2luma_init(void);
t_pxm_result pxm_luma2uyvy_init(void);
t_pxm_result pxm_ayuv2luma_init(void);
t_pxm_result pxm_luma2ayuv_init(void);

PXM_END_DECLS
