// What the Cg back-end's sources share besides its operations: the last context made by any
// shader (whose listing goes with errors) and the profile table.
#ifndef PXM_GL_SHADER_CG_INTERNAL_H
#define PXM_GL_SHADER_CG_INTERNAL_H

#include "matrix/gl/shader/pxm_gl_shader_internal.h"
#include "platform/gl/plat_cg.h"

namespace pxm::gl {

// The last context made by any shader; null once a shader destroyed its context.
plat::cg::CgContext &cg_last_context();
// The profile symbol of a profile number (null outside the table), and the number of a profile
// symbol (kProfileUnknown outside it).
t_symbol *cg_profile_symbol(int32_t number);
int32_t cg_profile_number(t_symbol *profile);
// Whether the program in the slot takes part: it has text or a compiled file, and a geometry
// program was read from a description.
bool cg_slot_used(const t_pxm_gl_shader *x, int slot);

}  // namespace pxm::gl

#endif
