// The languages of a shader besides GLSL, and the table of back-end operations chosen by the
// loaded implementation kind. Assembly (ARB, NV) programs and Cg are not run here: their support
// checks answer 'HUVL', so a description's element of such a language is passed over for the
// next one.
#ifndef PXM_GL_SHADER_LANG_H
#define PXM_GL_SHADER_LANG_H

#include "matrix/gl/shader/pxm_gl_shader_internal.h"

namespace pxm::gl {

// 'INVP' without a capability record of the current context, else 'HUVL' (messages only with
// "verbose").
t_pxm_result pxm_gl_shader_asm_check_arb(t_pxm_gl_shader *x);
t_pxm_result pxm_gl_shader_asm_check_nv(t_pxm_gl_shader *x);
// Posts why Cg programs cannot run and answers 'HUVL'.
t_pxm_result pxm_gl_shader_cg_check_support(t_pxm_gl_shader *x);

// The messages that load assembly ("arb", "arbvp", "arbfp") and Cg ("cg", "cgvp", "cgfp")
// program files: the language's support check answers.
t_pxm_result pxm_gl_shader_asm_message(t_pxm_gl_shader *x, t_symbol *s, long ac, t_atom *av);
t_pxm_result pxm_gl_shader_cg_message(t_pxm_gl_shader *x, t_symbol *s, long ac, t_atom *av);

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
