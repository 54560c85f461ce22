// Least forms of the shader object's operations that the GLSL back-end calls, so that the benchmark
// runs the back-end on its own, without the shader object.
#include <cstring>
#include <string>

#include "matrix/gl/shader/cg/pxm_gl_shader_cg.h"
#include "matrix/gl/shader/pxm_gl_shader_glsl.h"
#include "matrix/gl/shader/pxm_gl_shader_program.h"
#include "pxm_library.h"
#include "rux_post.h"

namespace pxm::gl {

__attribute__((weak)) t_pxm_result pxm_gl_shader_dispose(t_pxm_gl_shader *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    if (x->kind == shader_syms().glsl) pxm_gl_shader_glsl_delete(x);
    for (t_pxm_gl_shader_program *p : x->programs) pxm_gl_shader_program_reset(p);
    x->reload = 0;
    x->file = nullptr;
    x->drawobject = nullptr;
    x->kind = nullptr;
    x->language = nullptr;
    x->built = 0;
    x->paramsdirty = 1;
    return PXM_ERR_NONE;
}

__attribute__((weak)) void pxm_gl_shader_post_text(const char *text) {
    if (!text) return;
    std::string line;
    for (const char *c = text;; ++c) {
        if (*c == 0 || *c == '\n' || *c == '\r') {
            // The end of the text closes no further line.
            if (*c != 0 || !line.empty()) error("%s", line.substr(0, 1023).c_str());
            line.clear();
            if (*c == 0) break;
            continue;
        }
        if (*c == '\t')
            line += "    ";
        else
            line += *c;
    }
}

__attribute__((weak)) void pxm_gl_shader_dump_params(t_pxm_gl_shader *, t_pxm_gl_shader_program *) {}

__attribute__((weak)) void pxm_gl_shader_dump_text(t_pxm_gl_shader *, const t_pxm_gl_shader_program *, bool,
                                                    const char *) {}

// Without the Cg compiler a handed-over shader stays unbuilt.
__attribute__((weak)) t_pxm_result pxm_gl_shader_cg_compile(t_pxm_gl_shader *) { return PXM_ERR_HW_UNAVAILABLE; }

}  // namespace pxm::gl
