// Kernels reached only through the operator registry; not exported.
#ifndef PXM_OP_VECTOR_INTERNAL_H
#define PXM_OP_VECTOR_INTERNAL_H

#include "pxm_op_vector.h"

PXM_BEGIN_DECLS

t_pxm_op_vector_kernel pxm_op_vector_mod_float32, pxm_op_vector_mod_float64;
t_pxm_op_vector_kernel pxm_op_vector_fold_float32, pxm_op_vector_fold_float64;
t_pxm_op_vector_kernel pxm_op_vector_wrap_float32, pxm_op_vector_wrap_float64;
t_pxm_op_vector_kernel pxm_op_vector_flipmod_float32, pxm_op_vector_flipmod_float64;

/* The kernel that does nothing: the output is left as it was. The default of every kernel slot
 * of the operator registry and its answer for an unknown word or cell type. */
t_pxm_op_vector_kernel pxm_op_vector_nop;

PXM_END_DECLS

#endif
