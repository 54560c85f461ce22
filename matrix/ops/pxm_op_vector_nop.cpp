// The kernel that leaves its output as it was.
#include "matrix/ops/pxm_op_vector_internal.h"

void pxm_op_vector_nop(int32_t, void *, const t_pxm_vector_arg *, const t_pxm_vector_arg *,
                       const t_pxm_vector_arg *) {}
