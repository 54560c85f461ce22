// Parameters bound to GL or scene state: the flag of each state name and the three passes that
// refresh such parameters before every submission (matrices, texture sizes, lights/materials/
// camera).
#ifndef PXM_GL_SHADER_STATE_H
#define PXM_GL_SHADER_STATE_H

#include "matrix/gl/shader/pxm_gl_shader_internal.h"

namespace pxm::gl {

// The flag of a state name: 0 for the empty symbol; 0 and 'MSTP' for a name outside the table;
// 'INVP' without a state or result pointer.
t_pxm_result pxm_gl_shader_state_flag(t_symbol *state, long *flags);

// The passes, over the programs in slot order and their parameters in order (each stopping at
// the first empty slot). 0 or the first failure (the texture pass: the last lookup's result).
t_pxm_result pxm_gl_shader_update_matrix_states(t_pxm_gl_shader *x);
t_pxm_result pxm_gl_shader_update_texdim_states(t_pxm_gl_shader *x);
t_pxm_result pxm_gl_shader_update_light_states(t_pxm_gl_shader *x);
// The three passes in that order; the first failure ends them.
t_pxm_result pxm_gl_shader_update_states(t_pxm_gl_shader *x);

// One matrix-state parameter from GL; 'EROR' unless the library's current context is current.
t_pxm_result pxm_gl_shader_matrix_state(t_pxm_gl_shader_param *p);
// The parameter's transform over its 16 floats; values of another size are left alone.
// 0, 'INVP' without a parameter or transform.
t_pxm_result pxm_gl_shader_param_transform(t_pxm_gl_shader_param *p);
// The size of the drawing object's texture number index (1-based); 'EROR' when there is none.
t_pxm_result pxm_gl_shader_texdim(t_pxm_gl_shader *x, long index, long *width, long *height, long *depth);
// One light, material or camera parameter. 0, 'INVP' without a parameter or state.
t_pxm_result pxm_gl_shader_light_state(t_pxm_gl_shader_param *p, t_pxm_gl_shader *x);

}  // namespace pxm::gl

#endif
