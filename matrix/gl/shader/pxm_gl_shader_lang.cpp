// The back-end table by implementation kind.
#include "matrix/gl/shader/pxm_gl_shader_lang.h"

#include "matrix/gl/shader/asm/pxm_gl_shader_asm.h"
#include "matrix/gl/shader/cg/pxm_gl_shader_cg.h"
#include "matrix/gl/shader/pxm_gl_shader_glsl.h"

namespace pxm::gl {

// Maps an implementation kind to one of three constant tables of function pointers, compared as
// symbol pointers, so that callers can run an operation without knowing the language, provided
// they test for the null that a null or unlisted kind gives.
const ShaderBackend *pxm_gl_shader_backend(t_symbol *kind) {
    static const ShaderBackend glsl = {
        pxm_gl_shader_glsl_compile, pxm_gl_shader_glsl_link,   pxm_gl_shader_glsl_bind,
        pxm_gl_shader_glsl_unbind,  pxm_gl_shader_glsl_delete, pxm_gl_shader_glsl_dump,
    };
    static const ShaderBackend assembly = {
        pxm_gl_shader_asm_compile, pxm_gl_shader_asm_link,   pxm_gl_shader_asm_bind,
        pxm_gl_shader_asm_unbind,  pxm_gl_shader_asm_delete, pxm_gl_shader_asm_dump,
    };
    // The link entry here is the Cg load function, so a link call on a Cg shader arrives there.
    static const ShaderBackend cg = {
        pxm_gl_shader_cg_compile, pxm_gl_shader_cg_load,   pxm_gl_shader_cg_bind,
        pxm_gl_shader_cg_unbind,  pxm_gl_shader_cg_delete, pxm_gl_shader_cg_dump,
    };
    if (!kind) return nullptr;
    const ShaderSyms &y = shader_syms();
    if (kind == y.glsl) return &glsl;
    if (kind == y.asm_) return &assembly;
    if (kind == y.cg) return &cg;
    return nullptr;
}

}  // namespace pxm::gl
