// The operator matrix class "pxm_op": applies registered operators, one word per plane, to two
// input matrices and writes one output matrix.
#pragma once

#include "pxm_object.h"

PXM_BEGIN_DECLS

// Registers "pxm_op" and "pxm_op_fn" and builds the operator registry; once, during class
// registration. Answers 0.
t_pxm_result pxm_op_init(void);

PXM_END_DECLS
