/* Parallel matrix processing: a cell procedure run over up to 13 matrices of common dimensions,
 * on the calling thread or split by rows of dimension 1 across up to eight worker threads (the
 * calling thread computing the last share). The settings object's "parallel",
 * "parallelthreads", "parallelthreshold" and "paralleldebug" steer it.
 *
 * The procedure is called with 32 pointer-sized words: data, dimcount, dim (int32_t *),
 * planecount, then the description (pxm_matrix_info *) and data pointer of each matrix in order,
 * then the worker record (t_pxm_parallel_ndim_worker *); the words after those are 0. 32-bit
 * values arrive sign-extended, so a procedure may declare them int32_t or long. Each share sees
 * copies of the dimensions and descriptions whose dimension 1 is its own rows, and data pointers
 * moved to its first row (matrices whose flags have bit 1 arrive whole in every share). */
#ifndef PXM_PARALLEL_H
#define PXM_PARALLEL_H

#include <stdint.h>

#include "pxm_export.h"
#include "pxm_matrix.h"
#include "pxm_object.h"
#include "rux_object.h"

PXM_BEGIN_DECLS

#define PXM_PARALLEL_MAX_MATRICES 13
#define PXM_PARALLEL_NOSPLIT 1 /* matrix flag: pass this matrix whole to every share */

typedef struct t_pxm_parallel_ndim_matrix {
    int32_t flags;
    pxm_matrix_info *info;
    char *data;
} t_pxm_parallel_ndim_matrix;

typedef struct t_pxm_parallel_ndim {
    intptr_t reserved; /* 0 */
    void *data;        /* handed to the procedure */
    int32_t dimcount;
    int32_t *dim;      /* 32 entries */
    int32_t planecount;
    int32_t matrixcount; /* 1 to 13 */
    t_pxm_parallel_ndim_matrix matrix[16];
    t_method procedure;
} t_pxm_parallel_ndim;

typedef struct t_pxm_parallel_ndim_worker {
    t_pxm_parallel_ndim *calc;
    int32_t workercount;
    int32_t workerid;  /* 0-based */
    int32_t offset[2]; /* start of the share in dimensions 0 (always 0) and 1 */
    int32_t extent[2]; /* size of the share in dimensions 0 and 1 */
} t_pxm_parallel_ndim_worker;

/* Runs the calculation: the procedure's result (its low 32 bits) on the calling thread, 0 when it
 * was split. PXM_ERR_INVALID_PTR, with nothing called, for a null record, dimension array or
 * procedure, a dimension count outside 0..32 or a matrix count outside 1..13. */
PXM_API t_pxm_result pxm_parallel_ndim_calc(t_pxm_parallel_ndim *calc);
/* The same over one to four matrices: description and data of each, then one flag word each. */
PXM_API t_pxm_result pxm_parallel_ndim_simplecalc1(t_method proc, void *data, long dimcount, int32_t *dim,
                                                   long planecount, pxm_matrix_info *info1, char *data1,
                                                   long flags1);
PXM_API t_pxm_result pxm_parallel_ndim_simplecalc2(t_method proc, void *data, long dimcount, int32_t *dim,
                                                   long planecount, pxm_matrix_info *info1, char *data1,
                                                   pxm_matrix_info *info2, char *data2, long flags1, long flags2);
PXM_API t_pxm_result pxm_parallel_ndim_simplecalc3(t_method proc, void *data, long dimcount, int32_t *dim,
                                                   long planecount, pxm_matrix_info *info1, char *data1,
                                                   pxm_matrix_info *info2, char *data2, pxm_matrix_info *info3,
                                                   char *data3, long flags1, long flags2, long flags3);
PXM_API t_pxm_result pxm_parallel_ndim_simplecalc4(t_method proc, void *data, long dimcount, int32_t *dim,
                                                   long planecount, pxm_matrix_info *info1, char *data1,
                                                   pxm_matrix_info *info2, char *data2, pxm_matrix_info *info3,
                                                   char *data3, pxm_matrix_info *info4, char *data4, long flags1,
                                                   long flags2, long flags3, long flags4);

PXM_END_DECLS

#endif
