// Flipped-operand kernels: the named kernel of the same type with input 1 and input 2
// exchanged. The char subtraction flips to the saturating one.
#include "matrix/ops/pxm_op_vector_internal.h"
#include "pxm_op_vector.h"

#define PXM_VECTOR_FLIP(name, target)                                                                       \
    void pxm_op_vector_##name(int32_t n, void *op, const t_pxm_vector_arg *in1, const t_pxm_vector_arg *in2, \
                              const t_pxm_vector_arg *out) {                                                \
        pxm_op_vector_##target(n, op, in2, in1, out);                                                       \
    }

PXM_VECTOR_FLIP(flipsub_char, subs_char)
PXM_VECTOR_FLIP(flipsub_long, sub_long)
PXM_VECTOR_FLIP(flipsub_float32, sub_float32)
PXM_VECTOR_FLIP(flipsub_float64, sub_float64)

PXM_VECTOR_FLIP(flipdiv_char, div_char)
PXM_VECTOR_FLIP(flipdiv_long, div_long)
PXM_VECTOR_FLIP(flipdiv_float32, div_float32)
PXM_VECTOR_FLIP(flipdiv_float64, div_float64)

PXM_VECTOR_FLIP(flipmod_char, mod_char)
PXM_VECTOR_FLIP(flipmod_long, mod_long)
PXM_VECTOR_FLIP(flipmod_float32, mod_float32)
PXM_VECTOR_FLIP(flipmod_float64, mod_float64)

// pass reads only its input 1, so flippass reads only input 2.
PXM_VECTOR_FLIP(flippass_char, pass_char)
PXM_VECTOR_FLIP(flippass_long, pass_long)
PXM_VECTOR_FLIP(flippass_float32, pass_float32)
PXM_VECTOR_FLIP(flippass_float64, pass_float64)
