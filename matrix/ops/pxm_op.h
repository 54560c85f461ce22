// The operator matrix class "pxm_op": applies registered operators, one word per plane, to two
// input matrices and writes one output matrix.
#pragma once

#include <stdint.h>

#include "pxm_matrix.h"
#include "pxm_object.h"
#include "pxm_op_vector.h"

PXM_BEGIN_DECLS

#define PXM_OP_MAX_WORDS 32

typedef struct t_pxm_op {
    t_object ob;
    int32_t op_count;                 // words in use; plane p uses op[p % op_count]
    t_symbol *op[PXM_OP_MAX_WORDS];   // operator words of the registry
} t_pxm_op;

// Registers "pxm_op" and "pxm_op_fn" and builds the operator registry; once, during class
// registration. Answers 0.
t_pxm_result pxm_op_init(void);

// "matrix_calc": input 1 and input 2 are elements 0 and 1 of `inputs`, the output element 0 of
// `outputs` (each anything that answers "getindex"). 0, 'INVP', 'INVI', 'INVO' or 'MSTP'.
t_pxm_result pxm_op_matrix_calc(t_pxm_op *x, void *inputs, void *outputs);

// The row recursion handed to the parallel calculation: `kernels` holds one kernel per plane of
// the output. The worker record after the last pair is not read.
void pxm_op_calculate_ndim(t_pxm_op_vector_fn *kernels, long dimcount, int32_t *dim, long planecount,
                           pxm_matrix_info *in1_info, char *in1_data, pxm_matrix_info *in2_info, char *in2_data,
                           pxm_matrix_info *out_info, char *out_data);

PXM_END_DECLS
