// The table of back-end operations chosen by the loaded implementation kind: "asm" (ARB and NV
// programs), "glsl" and "cg".
#ifndef PXM_GL_SHADER_LANG_H
#define PXM_GL_SHADER_LANG_H

#include "matrix/gl/shader/pxm_gl_shader_internal.h"

namespace pxm::gl {

// What a back-end does for the shader object.
struct ShaderBackend {
    t_pxm_result (*compile)(t_pxm_gl_shader *);
    t_pxm_result (*link)(t_pxm_gl_shader *);
    t_pxm_result (*bind)(t_pxm_gl_shader *);
    t_pxm_result (*unbind)(t_pxm_gl_shader *);
    t_pxm_result (*destroy)(t_pxm_gl_shader *);
    t_pxm_result (*dump)(t_pxm_gl_shader *, long, t_atom *);
};
// The back-end of an implementation kind; null for a kind that has none (its operations answer
// 'MSTP').
const ShaderBackend *pxm_gl_shader_backend(t_symbol *kind);

}  // namespace pxm::gl

#endif
