// Cg back-end: the "dump" message, with the text and the parameters as the runtime knows them.
#include <cstdio>
#include <string>

#include "matrix/gl/shader/cg/pxm_gl_shader_cg.h"
#include "matrix/gl/shader/cg/pxm_gl_shader_cg_internal.h"
#include "pxm_library.h"
#include "rux_atom.h"
#include "rux_post.h"

namespace pxm::gl {

using namespace plat::cg;

namespace {

// Posts what the runtime knows of a shader's programs: source, compiled text, or parameters with
// their resources and values. The message's first argument picks one of these, and the slots are
// then visited in order. Parameter values are fetched only for constants and uniforms and printed
// by a helper that reports whether it could lay them out; if not, the heading line is posted
// alone.
const char *text_of(const t_symbol *s) { return shader_has_name(s) ? s->name : "<null>"; }
const char *or_none(const char *s) { return s ? s : "<none>"; }

// The values lines of a parameter: 1 to 4 values on one line, 16 on four; 0 for other counts.
bool post_values(const std::string &head, const double *v, int n) {
    // A 3x3 matrix has 9 values, which fits neither layout, so false is returned before anything
    // is posted and the caller prints the heading itself.
    if (!v || !((n >= 1 && n <= 4) || n == 16)) return false;
    post("%s", head.c_str());
    for (int row = 0; row < (n == 16 ? 4 : 1); ++row) {
        std::string line = "    [";
        for (int i = 0; i < (n == 16 ? 4 : n); ++i) {
            char value[64];
            // Sixteen values are read as four rows of four: row 2, column 1 is v[9]. Shorter lists
            // stay in row 0.
            std::snprintf(value, sizeof value, " %f", v[row * 4 + i]);
            line += value;
        }
        post("%s ]", line.c_str());
    }
    return true;
}

void dump_internal_params(t_pxm_gl_shader *x, const t_pxm_gl_shader_program *p) {
    CgRuntime &cg = cg_runtime();
    CgParameter h = cg.cgGetFirstParameter(static_cast<CgProgram>(p->cgprogram), kProgram);
    if (!h) return;
    const char *language = text_of(x->language), *name = text_of(p->name), *file = text_of(p->file);
    post("-- START INTERNAL PARAMS: %s : %s -> %s --", language, name, file);
    for (; h; h = cg.cgGetNextParameter(h)) {
        const int32_t variability = cg.cgGetParameterVariability(h);
        char head[1024];
        // The runtime may return null strings, which must not reach %s; or_none replaces them. A
        // heading longer than the buffer is cut off.
        std::snprintf(head, sizeof head, "internal param: %s %s %s -> %s[%ld]", or_none(cg.cgGetEnumString(variability)),
                      or_none(cg.cgGetTypeString(cg.cgGetParameterType(h))), or_none(cg.cgGetParameterName(h)),
                      or_none(cg.cgGetResourceString(cg.cgGetParameterResource(h))),
                      cg.cgGetParameterResourceIndex(h));
        int n = 0;
        const double *v = nullptr;
        // Other variabilities, such as varying, keep the null pointer and count of 0, so just
        // their heading is posted.
        if (variability == kConstant || variability == kUniform)
            v = cg.cgGetParameterValues(h, variability == kConstant ? kConstant : kDefault, &n);
        if (!post_values(std::string(head) + " : ", v, n)) post("%s", head);
    }
    post("-- END INTERNAL PARAMS: %s : %s -> %s --", language, name, file);
}

}  // namespace

t_pxm_result pxm_gl_shader_cg_dump(t_pxm_gl_shader *x, long ac, t_atom *av) {
    if (!x) return PXM_ERR_INVALID_PTR;
    const ShaderSyms &y = shader_syms();
    if (x->kind != y.cg || ac < 1 || !av) return PXM_ERR_MISMATCH_TYPE;
    // An argument that is not a symbol, or is the empty symbol, means source. Any other unknown
    // word prints nothing and still returns no error.
    t_symbol *what = atom_gettype(av) == A_SYM ? atom_getsym(av) : y.source;
    if (what == _pxm_sym_nothing) what = y.source;
    CgRuntime &cg = cg_runtime();
    for (int slot = 0; slot < 3; ++slot) {
        t_pxm_gl_shader_program *p = x->programs[slot];
        if (!p) break;
        if (slot == PXM_GL_SHADER_GEOMETRY && !p->key) continue;
        const auto program = static_cast<CgProgram>(p->cgprogram);
        if (what == y.source || what == y.assembly) {
            const bool assembly = what == y.assembly;
            // An uncompiled program has no runtime text, so null is passed on to the dump.
            const char *text = program ? cg.cgGetProgramString(program, assembly ? kCompiledProgram : kProgramSource) : nullptr;
            pxm_gl_shader_dump_text(x, p, assembly, text);
        } else if (what == y.params) {
            // The runtime's list needs a compiled program; the shader's own list is dumped either
            // way.
            if (program) dump_internal_params(x, p);
            pxm_gl_shader_dump_params(x, p);
        }
    }
    return PXM_ERR_NONE;
}

}  // namespace pxm::gl
