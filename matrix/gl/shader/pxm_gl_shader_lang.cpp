// Support checks of the languages that do not run here, and the back-end table by kind.
#include "matrix/gl/shader/pxm_gl_shader_lang.h"

#include "matrix/gl/shader/pxm_gl_shader_glsl.h"
#include "pxm_gl_context.h"
#include "pxm_gl_support.h"
#include "rux_post.h"

namespace pxm::gl {

namespace {

constexpr t_pxm_result kUnsupported = PXM_ERR_HW_UNAVAILABLE;

bool have_support() {
    t_pxm_gl_context *c = pxm_gl_get_context();
    return c && c->support && c->support->valid;
}

// Assembly programs are checked alike: without a capability record nothing can be said; with
// one, the language does not run here.
t_pxm_result check_asm(t_pxm_gl_shader *x, const char *unsupported) {
    const bool verbose = x && x->verbose;
    if (!have_support()) {
        if (verbose) error("pxm.gl.shader: unable to verify system support for ARB ASM programs");
        return PXM_ERR_INVALID_PTR;
    }
    if (verbose) error("%s", unsupported);
    return kUnsupported;
}

}  // namespace

t_pxm_result pxm_gl_shader_asm_check_arb(t_pxm_gl_shader *x) {
    return check_asm(x, "pxm.gl.shader: ARB not supported for current hardware config");
}

t_pxm_result pxm_gl_shader_asm_check_nv(t_pxm_gl_shader *x) {
    return check_asm(x, "pxm.gl.shader: NV not supported for current hardware config");
}

t_pxm_result pxm_gl_shader_cg_check_support(t_pxm_gl_shader *) {
    error("pxm.gl.shader: graphics hardware is not capable of running CG vertex programs.");
    error("pxm.gl.shader: graphics hardware is not capable of running CG fragment programs.");
    error("pxm.gl.shader: CG not supported for current hardware config.");
    return kUnsupported;
}

t_pxm_result pxm_gl_shader_asm_message(t_pxm_gl_shader *x, t_symbol *, long, t_atom *) {
    if (!x) return PXM_ERR_INVALID_PTR;
    return pxm_gl_shader_asm_check_arb(x);
}

t_pxm_result pxm_gl_shader_cg_message(t_pxm_gl_shader *x, t_symbol *, long, t_atom *) {
    if (!x) return PXM_ERR_INVALID_PTR;
    return pxm_gl_shader_cg_check_support(x);
}

const ShaderBackend *pxm_gl_shader_backend(t_symbol *kind) {
    static const ShaderBackend glsl = {
        pxm_gl_shader_glsl_compile, pxm_gl_shader_glsl_link,   pxm_gl_shader_glsl_bind,
        pxm_gl_shader_glsl_unbind,  pxm_gl_shader_glsl_delete, pxm_gl_shader_glsl_dump,
    };
    if (kind && kind == shader_syms().glsl) return &glsl;
    return nullptr;
}

}  // namespace pxm::gl
