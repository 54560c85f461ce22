// Assembly back-end: binding the programs while the shader draws, handing them the parameters as
// local and environment parameters, unbinding, and the "dump" message.
#include <GL/gl.h>
#include <GL/glext.h>

#include "matrix/gl/shader/asm/pxm_gl_shader_asm.h"
#include "matrix/gl/shader/pxm_gl_shader_state.h"
#include "pxm_gl_proctable.h"
#include "pxm_gl_support.h"
#include "pxm_library.h"
#include "rux_atom.h"
#include "rux_post.h"

namespace pxm::gl {

namespace {

// Puts a shader's ARB and NV assembly programs to work for drawing: bind links the shader first if
// it is not built, binds and enables its programs one by one, then sends their float parameters to
// GL in groups of four. A program's language picks the family of GL calls, and its globject tells
// whether it has a GL program yet. Unbind disables the targets again, and dump hands the text or
// the parameters on for posting.
bool is_arb(const t_pxm_gl_shader_program *p) { return p && p->language == shader_syms().arb; }
bool is_nv(const t_pxm_gl_shader_program *p) { return p && p->language == shader_syms().nv; }

// Calls send(register, four floats) for each group of four components of each element, the
// registers counted on from the parameter's index. A parameter of fewer than four components per
// element, or without an index, sends nothing.
template <class Send> void each_group(const t_pxm_gl_shader_param *p, Send send) {
    // With index 5, elemsize 8, count 2 and 16 floats, the offsets 0, 4, 8 and 12 go to registers
    // 5, 6, 7 and 8. With elemsize 6 one group per element is sent, as 6 / 4 is 1.
    const int c = p->elemsize;
    if (p->index < 0 || c < 4) return;
    GLuint k = 0;
    for (int e = 0; e < p->count; ++e) {
        for (int g = 0; g < c / 4; ++g) {
            const long at = static_cast<long>(e) * c + 4L * g;
            // Keeps the reads inside the stored floats: with 10 floats instead of 16, the groups
            // at 0 and 4 are sent, and the one at 8 ends the call because 12 > 10.
            if (at + 4 > p->floatcount) return;
            send(static_cast<GLuint>(p->index) + k++, p->floats + at);
        }
    }
}

}  // namespace

t_pxm_result pxm_gl_shader_arb_bind(t_pxm_gl_shader_program *p) {
    if (!is_arb(p)) return PXM_ERR_MISMATCH_TYPE;
    // A program without a GL object is loaded on demand; the loader stores the new name in
    // globject, which the bind below reads.
    if (p->globject <= 0)
        if (const t_pxm_result err = pxm_gl_shader_arb_load(p)) return err;
    const GLenum target = static_cast<GLenum>(p->gltarget);
    glEnable(target);
    _pxm_gl_get_proctable()->glBindProgramARB(target, static_cast<GLuint>(p->globject));
    return PXM_ERR_NONE;
}

t_pxm_result pxm_gl_shader_nv_bind(t_pxm_gl_shader_program *p) {
    if (!is_nv(p)) return PXM_ERR_MISMATCH_TYPE;
    if (p->globject <= 0)
        if (const t_pxm_result err = pxm_gl_shader_nv_load(p)) return err;
    const GLenum target = static_cast<GLenum>(p->gltarget);
    _pxm_gl_get_proctable()->glBindProgramNV(target, static_cast<GLuint>(p->globject));
    glEnable(target);
    return PXM_ERR_NONE;
}

t_pxm_result pxm_gl_shader_asm_bind(t_pxm_gl_shader *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    if (x->kind != shader_syms().asm_) return PXM_ERR_MISMATCH_TYPE;
    // Link sets built, so later binds skip this until the flag is cleared.
    if (!x->built)
        if (const t_pxm_result err = pxm_gl_shader_asm_link(x)) return err;
    t_pxm_result result = PXM_ERR_NONE;
    for (t_pxm_gl_shader_program *p : x->programs) {
        // The programs are packed from the front: the first null slot ends the walk.
        if (!p) break;
        if (p->sourcelength <= 0 || !(is_arb(p) || is_nv(p))) continue;
        // Loading new text deletes the old GL program and sets globject to -1 while built may
        // still be 1. Link is then skipped above, and the program gets compiled here.
        if (p->globject < 0 && pxm_gl_shader_asm_compile(x)) {
            pxm_gl_shader_dispose(x);
            return PXM_ERR_GENERIC;
        }
        if (const t_pxm_result err = is_arb(p) ? pxm_gl_shader_arb_bind(p) : pxm_gl_shader_nv_bind(p)) return err;
        // A GL error is remembered but does not end the loop, so the remaining programs are still
        // bound.
        if (pxm_gl_report_error("pxm.gl.shader: error binding ASM program")) result = PXM_ERR_GENERIC;
    }
    // A compile inside the loop clears built by way of pxm_gl_shader_asm_delete; the parameters
    // then wait for the next bind, which links first.
    if (result || !x->built) return result;
    return pxm_gl_shader_asm_submit_params(x);
}

t_pxm_result pxm_gl_shader_asm_submit_params(t_pxm_gl_shader *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    if (x->kind != shader_syms().asm_) return PXM_ERR_MISMATCH_TYPE;
    if (const t_pxm_result err = pxm_gl_shader_update_states(x)) return err;
    for (t_pxm_gl_shader_program *p : x->programs) {
        if (!p) break;
        if (p->globject <= 0) continue;
        t_pxm_result err = PXM_ERR_NONE;
        if (is_arb(p)) err = pxm_gl_shader_arb_submit_params(p);
        else if (is_nv(p)) err = pxm_gl_shader_nv_submit_params(p);
        if (err) return err;
    }
    return PXM_ERR_NONE;
}

t_pxm_result pxm_gl_shader_arb_submit_params(t_pxm_gl_shader_program *p) {
    if (!is_arb(p)) return PXM_ERR_MISMATCH_TYPE;
    t_pxm_glproctable *t = _pxm_gl_get_proctable();
    const GLenum target = static_cast<GLenum>(p->gltarget);
    glEnable(target);
    // Local parameters belong to the program bound to the target, so it has to be bound before
    // they are sent. Environment parameters are shared by the programs of that target.
    t->glBindProgramARB(target, static_cast<GLuint>(p->globject));
    for (int i = 0; i < p->paramcount; ++i) {
        const t_pxm_gl_shader_param *q = p->params[i];
        if (!q) break;
        const bool environment = q->target == shader_syms().environment;
        // A parameter of another kind, or without values, is reported and passed over; those after
        // it are still sent.
        if (q->kind != PXM_GL_SHADER_PARAM_FLOAT || !q->floats) {
            error(environment ? "pxm.gl.shader: invalid uninitialized environment parameter type for ARB program."
                              : "pxm.gl.shader: invalid uninitialized local parameter type for ARB program.");
        } else if (environment) {
            each_group(q, [&](GLuint r, const float *v) { t->glProgramEnvParameter4fvARB(target, r, v); });
        } else {
            each_group(q, [&](GLuint r, const float *v) { t->glProgramLocalParameter4fvARB(target, r, v); });
        }
        if (pxm_gl_report_error("pxm.gl.shader: error submitting ARB params")) return PXM_ERR_GENERIC;
    }
    return PXM_ERR_NONE;
}

t_pxm_result pxm_gl_shader_nv_submit_params(t_pxm_gl_shader_program *p) {
    if (!is_nv(p)) return PXM_ERR_MISMATCH_TYPE;
    t_pxm_glproctable *t = _pxm_gl_get_proctable();
    const GLenum target = static_cast<GLenum>(p->gltarget);
    t->glBindProgramNV(target, static_cast<GLuint>(p->globject));
    glEnable(target);
    for (int i = 0; i < p->paramcount; ++i) {
        const t_pxm_gl_shader_param *q = p->params[i];
        if (!q) break;
        // The parameter's own target is not looked at here: NV parameters go to the registers of
        // the GL target, with no split into local and environment.
        if (q->kind != PXM_GL_SHADER_PARAM_FLOAT || !q->floats)
            error("pxm.gl.shader: invalid parameter type for NV program.");
        else
            each_group(q, [&](GLuint r, const float *v) { t->glProgramParameter4fvNV(target, r, v); });
        if (pxm_gl_report_error("pxm.gl.shader: error submitting NV params")) return PXM_ERR_GENERIC;
    }
    return PXM_ERR_NONE;
}

t_pxm_result pxm_gl_shader_asm_unbind(t_pxm_gl_shader *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    if (x->kind != shader_syms().asm_) return PXM_ERR_MISMATCH_TYPE;
    for (t_pxm_gl_shader_program *p : x->programs) {
        if (!p) break;
        // Disabling the target leaves the program's name bound and globject as it is, so a later
        // bind needs no new load.
        if (p->globject > 0 && (is_arb(p) || is_nv(p))) glDisable(static_cast<GLenum>(p->gltarget));
    }
    return pxm_gl_report_error("pxm.gl.shader: error unbinding ASM program") ? PXM_ERR_GENERIC : PXM_ERR_NONE;
}

t_pxm_result pxm_gl_shader_asm_dump(t_pxm_gl_shader *x, long ac, t_atom *av) {
    if (!x) return PXM_ERR_INVALID_PTR;
    const ShaderSyms &y = shader_syms();
    if (x->kind != y.asm_ || ac < 1 || !av) return PXM_ERR_MISMATCH_TYPE;
    // A first atom that is not a symbol counts as a request for the source.
    t_symbol *what = atom_gettype(av) == A_SYM ? atom_getsym(av) : y.source;
    if (what == _pxm_sym_nothing) what = y.source;
    for (t_pxm_gl_shader_program *p : x->programs) {
        if (!p) break;
        const char *text = p->source && p->sourcelength > 0 ? *p->source : nullptr;
        // The stored text is already assembly, so both words pass the same text and differ in the
        // flag. An unknown word dumps nothing and still answers PXM_ERR_NONE.
        if (what == y.source || what == y.assembly) pxm_gl_shader_dump_text(x, p, what == y.assembly, text);
        else if (what == y.params) pxm_gl_shader_dump_params(x, p);
    }
    return PXM_ERR_NONE;
}

}  // namespace pxm::gl
