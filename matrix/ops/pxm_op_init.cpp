// Class set-up of the operator classes and the registry.
#include "matrix/ops/pxm_op.h"

#include "matrix/ops/pxm_op_fn.h"

extern "C" t_pxm_result pxm_op_init(void) {
    pxm_op_fn_initclass();
    pxm_op_registry_init();
    return PXM_ERR_NONE;
}
