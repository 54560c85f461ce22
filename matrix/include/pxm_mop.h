/* Matrix operator descriptions. A matrix operator class carries one "pxm_mop" as its adornment
 * (pxm_class_addadornment; found again with pxm_class_adornment_get(c, gensym("pxm_mop"))): its
 * inputs and outputs, each a "pxm_mop_io" that says which cell types, dimension counts,
 * dimensions and plane counts it accepts, whether it follows the first input, and how an
 * incoming matrix is copied into it (its io procedure).
 *
 * A mop is made with pxm_object_new(gensym("pxm_mop"), inputcount, outputcount); a negative count
 * makes a variable list that "addinputs"/"addoutputs" fill. Messages (pxm_object_method):
 *   mop: "getinput"/"getoutput" (1-based index), "getinputlist", "getoutputlist", "special",
 *        "getspecial", "newcopy", "addinputs"/"addoutputs" (count), "matrix_calc" (object);
 *   io:  "newcopy", "restrict_type"/"restrict_dim"/"restrict_planecount" (pxm_matrix_info *:
 *        0 unchanged, PXM_ERR_GENERIC when the description was bent into range), "special",
 *        "getspecial", "matrix", "getmatrix", "ioproc", "getioproc", "decorator".
 * Attributes: mop "inputcount", "outputcount", "caninplace", "adapt", "outputmode"; io "types",
 * "mindim", "maxdim", "mindimcount", "maxdimcount" (0..32), "minplanecount", "maxplanecount",
 * "typelink", "dimlink", "planelink", "ioname", "matrixname". */
#ifndef PXM_MOP_H
#define PXM_MOP_H

#include <stdint.h>

#include "pxm_export.h"
#include "pxm_linklist.h"
#include "pxm_matrix.h"
#include "pxm_object.h"
#include "rux_types.h"

PXM_BEGIN_DECLS

#define PXM_MOP_IO_MAX_TYPES 16

typedef struct pxm_mop {
    t_object ob;
    t_method special;          /* box-side calculation that replaces "matrix_calc" */
    int32_t inputcount;        /* negative: a variable list not yet filled */
    int32_t outputcount;
    t_pxm_linklist *inputs;    /* pxm_mop_io objects, first input first */
    t_pxm_linklist *outputs;
    char caninplace;
    char adapt;                /* outputs and inputs follow the first input */
    char outputmode;           /* 0 none, 1 normal, 2 pass input, 3 pass output */
} pxm_mop;
typedef pxm_mop t_pxm_mop;

struct pxm_mop_io;

/* How an incoming matrix is copied into an io's matrix. The result is not read by callers. */
typedef t_pxm_result (*t_pxm_mop_ioproc)(pxm_mop *mop, struct pxm_mop_io *io, void *matrix);

typedef struct pxm_mop_io {
    t_object ob;
    intptr_t special;          /* free for the io's user */
    t_symbol *ioname;          /* "in", "in2", ... or "out", "out2", ... */
    t_symbol *matrixname;      /* registered name of the attached matrix */
    void *matrix;              /* the attached matrix (not owned) */
    t_symbol *types[PXM_MOP_IO_MAX_TYPES];
    int32_t mindim[PXM_MATRIX_MAX_DIMCOUNT]; /* 0: no bound */
    int32_t maxdim[PXM_MATRIX_MAX_DIMCOUNT];
    int32_t typescount;
    int32_t mindimcount;       /* 0..32; also the count of mindim */
    int32_t maxdimcount;       /* 0..32; also the count of maxdim */
    int32_t minplanecount;
    int32_t maxplanecount;
    char typelink;             /* follow the first input's type */
    char dimlink;              /* ... its dimensions */
    char planelink;            /* ... its plane count */
    t_pxm_mop_ioproc ioproc;   /* null: resample into the io matrix as it stands */
} pxm_mop_io;
typedef pxm_mop_io t_pxm_mop_io;

/* The io procedures: the io matrix takes the incoming shape within the io's limits and its cells
 * ("adapt"); keeps its shape and takes the overlapping cells ("trunc"); the same after clearing
 * ("trunc_zero"). Each answers 0; nothing happens without an incoming or an io matrix. */
PXM_API t_pxm_result pxm_mop_ioproc_copy_adapt(pxm_mop *mop, pxm_mop_io *io, void *matrix);
PXM_API t_pxm_result pxm_mop_ioproc_copy_trunc(pxm_mop *mop, pxm_mop_io *io, void *matrix);
PXM_API t_pxm_result pxm_mop_ioproc_copy_trunc_zero(pxm_mop *mop, pxm_mop_io *io, void *matrix);
/* "resamp" for null, "adapt", "trunc" or "trunc_zero" for the procedures above, else "custom". */
PXM_API t_symbol *pxm_mop_ioproc_tosym(t_pxm_mop_ioproc ioproc);

/* The selector with the same arguments (up to sixteen words) to every input, then every output. 0. */
PXM_API t_pxm_result pxm_mop_methodall(pxm_mop *mop, t_symbol *s, ...);
/* Every io accepts the one type, or the one plane count. 0. */
PXM_API t_pxm_result pxm_mop_single_type(pxm_mop *mop, t_symbol *type);
PXM_API t_pxm_result pxm_mop_single_planecount(pxm_mop *mop, long planecount);
/* The index-th (1-based) input or output follows the first input in nothing. 0. */
PXM_API t_pxm_result pxm_mop_input_nolink(pxm_mop *mop, long index);
PXM_API t_pxm_result pxm_mop_output_nolink(pxm_mop *mop, long index);

PXM_END_DECLS

#endif
