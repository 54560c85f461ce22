/* Matrices: N-dimensional arrays of cells (up to 32 dimensions), each cell holding 1 to 32
 * values ("planes") of one element type. A matrix is a library object of the class
 * "pxm_matrix", made with pxm_object_new(gensym("pxm_matrix"), &info) (or a null description for
 * the default one) and freed with pxm_object_free. Code talks to it with pxm_object_method:
 *
 *   long was = (long)pxm_object_method(m, gensym("lock"), 1L);
 *   pxm_matrix_info info; char *data;
 *   pxm_object_method(m, gensym("getinfo"), &info);
 *   pxm_object_method(m, gensym("getdata"), &data);
 *   ... cell (i0, i1, ...) lies at data + i0 * info.dimstride[0] + i1 * info.dimstride[1] + ...
 *   pxm_object_method(m, gensym("lock"), was);
 *
 * Further messages: "setinfo" and "setinfo_ex" (description pointer), "newcopy", "register"
 * (name), "getindex" (0 answers the matrix itself), "class_pxm_matrix" (1), "data" (pointer, for
 * reference-data matrices), "data16" (raw block, raw size), "freedata", "clear", "frommatrix"
 * (source matrix, t_pxm_matrix_conv_info pointer or null) and "frommatrix_trunc" (source
 * matrix). Clients attached to a matrix hear "rebuilding" before its data is reallocated,
 * "modified" after, and "setinfo" after a "setinfo" or "setinfo_ex". */
#ifndef PXM_MATRIX_H
#define PXM_MATRIX_H

#include <stdint.h>

#include "pxm_export.h"
#include "pxm_object.h"
#include "rux_sysmem.h"
#include "rux_types.h"

PXM_BEGIN_DECLS

#define PXM_MATRIX_MAX_DIMCOUNT 32
#define PXM_MATRIX_MAX_PLANECOUNT 32

/* Storage flags of pxm_matrix_info.flags. */
#define PXM_MATRIX_DATA_HANDLE 2        /* the data lives in a runtime handle, valid while locked */
#define PXM_MATRIX_DATA_REFERENCE 4     /* the data belongs to someone else ("data" sets it) */
#define PXM_MATRIX_DATA_PACK_TIGHT 8    /* rows are not padded to a multiple of 16 bytes */
#define PXM_MATRIX_DATA_FLAGS_USE 0x8000 /* pxm_matrix_new keeps the flags 2 and 4 as given */

/* The description of a matrix. Element types: "char" (unsigned 8-bit), "long" (signed 32-bit),
 * "float32", "float64"; "symbol", "object" and "pointer" cells hold pointers. Entries of dim
 * beyond dimcount are 1, of dimstride 0. Strides are in bytes. */
typedef struct pxm_matrix_info {
    int32_t size;      /* bytes of cell data, row padding included */
    t_symbol *type;
    int32_t flags;
    int32_t dimcount;  /* 0 to 32 */
    int32_t dim[PXM_MATRIX_MAX_DIMCOUNT];
    int32_t dimstride[PXM_MATRIX_MAX_DIMCOUNT];
    int32_t planecount; /* 1 to 32 */
} pxm_matrix_info;
typedef pxm_matrix_info t_pxm_matrix_info;

/* The matrix object. Owned data starts at the first 16-byte boundary of the raw block. */
typedef struct pxm_matrix {
    t_object ob;
    pxm_matrix_info info;
    char *data;      /* for handle data: the handle's memory while locked, else null */
    t_handle handle; /* handle data only */
    char *rawdata;   /* the block really allocated */
    int32_t rawsize; /* its size in bytes */
} pxm_matrix;
typedef pxm_matrix t_pxm_matrix;

/* The parameters of "frommatrix". flags: 2 interpolate (bilinear in dimensions 0 and 1), 4 use
 * the source ranges, 8 use the destination ranges. planemap[p] is the source plane of
 * destination plane p (negative: leave that plane alone). Ranges are inclusive; a source range
 * whose end is below its start runs backwards. "frommatrix" clamps the ranges it uses into the
 * matrices, in place. */
typedef struct t_pxm_matrix_conv_info {
    int32_t flags;
    int32_t planemap[PXM_MATRIX_MAX_PLANECOUNT];
    int32_t srcdimstart[PXM_MATRIX_MAX_DIMCOUNT];
    int32_t srcdimend[PXM_MATRIX_MAX_DIMCOUNT];
    int32_t dstdimstart[PXM_MATRIX_MAX_DIMCOUNT];
    int32_t dstdimend[PXM_MATRIX_MAX_DIMCOUNT];
} t_pxm_matrix_conv_info;

#define PXM_MATRIX_CONVERT_INTERP 2
#define PXM_MATRIX_CONVERT_SRCDIM 4
#define PXM_MATRIX_CONVERT_DSTDIM 8

/* Bytes of one element of the description's type: 1 for char, 8 for float64 and for the pointer
 * types ("symbol", "object", "pointer"), 4 for every other type. */
PXM_API int32_t pxm_matrix_info_typesize(pxm_matrix_info *info);
/* size 0, type "char", flags 0, dimcount 2, every dim 1, every dimstride 0, planecount 4.
 * PXM_ERR_INVALID_PTR for a null description. */
PXM_API t_pxm_result pxm_matrix_info_default(pxm_matrix_info *info);
/* The class's constructor (through pxm_object_new): a zero-filled matrix of the description (the
 * default one for null); null when it cannot be allocated or the dimension count lies outside
 * 0..32. */
PXM_API pxm_matrix *pxm_matrix_new(pxm_matrix_info *info);
/* The class's destructor: releases owned data and handles, never reference data. 0. */
PXM_API t_pxm_result pxm_matrix_free(pxm_matrix *x);

PXM_END_DECLS

#endif
