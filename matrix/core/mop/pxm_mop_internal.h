// The matrix operator description classes as the library's other parts see them.
#pragma once

#include "pxm_mop.h"

namespace pxm {

// Registers "pxm_mop_io" and "pxm_mop" and interns the io procedure names (once).
void mop_initclasses();

// A new io with the defaults, or null.
pxm_mop_io *mop_io_new();

// The restrictions of an io applied to a description: 0 unchanged, PXM_ERR_GENERIC changed,
// PXM_ERR_INVALID_PTR for a null io or description.
t_pxm_result mop_io_restrict_type(pxm_mop_io *io, pxm_matrix_info *info);
t_pxm_result mop_io_restrict_dim(pxm_mop_io *io, pxm_matrix_info *info);
t_pxm_result mop_io_restrict_planecount(pxm_mop_io *io, pxm_matrix_info *info);

// Symbols of the descriptions, interned on first use.
struct MopSyms {
    t_symbol *types, *minplanecount, *maxplanecount, *typelink, *dimlink, *planelink, *matrix_calc, *type;
    t_symbol *resamp, *adapt, *trunc, *trunc_zero, *custom;
};
const MopSyms &mop_syms();

}  // namespace pxm
