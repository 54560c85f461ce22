// Cg back-end: binding the programs while the shader draws, handing them the parameters by name,
// and unbinding.
#include <GL/gl.h>
#include <GL/glext.h>

#include "matrix/gl/shader/cg/pxm_gl_shader_cg.h"
#include "matrix/gl/shader/cg/pxm_gl_shader_cg_internal.h"
#include "matrix/gl/shader/pxm_gl_shader_state.h"
#include "pxm_gl_proctable.h"
#include "pxm_library.h"
#include "rux_post.h"

namespace pxm::gl {

using namespace plat::cg;

namespace {

// Draws with a shader's Cg programs: it gets them compiled and loaded, enables their profiles,
// hands over parameter values by name, binds them, and later unbinds them. Binding is the entry
// point and calls parameter submission itself, after the profiles are enabled and before any
// program is bound. Submission walks each program's list, caches the runtime's handle in each
// entry and sends floats, samplers or state matrices. The dirty flags and cached handles carry
// over from one bind to the next, so a static value is sent once. A GLSL shader leaves this path
// during compilation, when its kind changes.
CgProgram program_of(const t_pxm_gl_shader_program *p) { return static_cast<CgProgram>(p->cgprogram); }

// The state matrix of a state name, or -1.
int32_t state_matrix(const t_symbol *state) {
    const ShaderSyms &y = shader_syms();
    if (state == y.MODELVIEW_MATRIX) return kModelviewMatrix;
    if (state == y.PROJECTION_MATRIX) return kProjectionMatrix;
    if (state == y.TEXTURE_MATRIX) return kTextureMatrix;
    if (state == y.MODELVIEW_PROJECTION_MATRIX) return kModelviewProjectionMatrix;
    return -1;
}

// Anything but the three named transforms counts as identity, so an unset or unknown transform
// sends the matrix down the ordinary value path.
int32_t matrix_transform(const t_symbol *transform) {
    const ShaderSyms &y = shader_syms();
    if (transform == y.TRANSPOSE) return kMatrixTranspose;
    if (transform == y.INVERSE) return kMatrixInverse;
    if (transform == y.INVERSE_TRANSPOSE) return kMatrixInverseTranspose;
    return kMatrixIdentity;
}

// The texture unit of a sampler's state, or -1.
int texture_unit(const t_symbol *state) {
    // Symbols are compared by pointer: a state equal to TEXUNITn[3] gives 3, which the caller
    // turns into GL_TEXTURE0_ARB + 3. A null state matches no unit.
    for (int i = 0; i < 8; ++i)
        if (state && state == shader_syms().TEXUNITn[i]) return i;
    return -1;
}

// The default case stands for the cube map, the one remaining target that
// pxm_gl_enabled_texture_target can return. A target added there needs a case here, or the wrong
// binding is queried.
GLenum binding_of(GLenum target) {
    switch (target) {
    case GL_TEXTURE_1D: return GL_TEXTURE_BINDING_1D;
    case GL_TEXTURE_2D: return GL_TEXTURE_BINDING_2D;
    case GL_TEXTURE_RECTANGLE_ARB: return GL_TEXTURE_BINDING_RECTANGLE_ARB;
    case GL_TEXTURE_3D: return GL_TEXTURE_BINDING_3D;
    default: return GL_TEXTURE_BINDING_CUBE_MAP;
    }
}

void submit_floats(CgRuntime &cg, CgParameter h, const t_pxm_gl_shader_param *p) {
    const float *v = p->floats;
    if (!v) return;
    // The type comes from the runtime and not from the count, so an array of one element still
    // goes through the array calls.
    const bool array = cg.cgGetParameterType(h) == kArray;
    const long n = p->count;
    // One row means a scalar or vector. With 3 columns and a count of 5, an array parameter takes
    // 5 elements from v, that is 15 floats; a plain one takes the first 3.
    if (p->rows == 1) {
        switch (p->columns) {
        case 1: array ? cg.cgGLSetParameterArray1f(h, 0, n, v) : cg.cgGLSetParameter1fv(h, v); break;
        case 2: array ? cg.cgGLSetParameterArray2f(h, 0, n, v) : cg.cgGLSetParameter2fv(h, v); break;
        case 3: array ? cg.cgGLSetParameterArray3f(h, 0, n, v) : cg.cgGLSetParameter3fv(h, v); break;
        case 4: array ? cg.cgGLSetParameterArray4f(h, 0, n, v) : cg.cgGLSetParameter4fv(h, v); break;
        default: break;
        }
    } else if (p->rows == 2) {
        error("pxm.gl.shader: 2x2 matrix parameters not supported for CG.");
    } else if (p->rows == 3) {
        error("pxm.gl.shader: 3x3 matrix parameters not supported for CG.");
    } else if (p->rows == 4) {
        // The values are not rearranged here. TRANSPOSE only picks the row-order call in place of
        // the column-order one, which has the runtime read the same 16 floats the other way round.
        const bool rows = p->transform == shader_syms().TRANSPOSE;
        if (array) rows ? cg.cgGLSetMatrixParameterArrayfr(h, 0, n, v) : cg.cgGLSetMatrixParameterArrayfc(h, 0, n, v);
        else rows ? cg.cgGLSetMatrixParameterfr(h, v) : cg.cgGLSetMatrixParameterfc(h, v);
    }
}

// A sampler: the texture bound to its unit's enabled target; the active unit is kept.
void submit_sampler(CgRuntime &cg, CgParameter h, const t_pxm_gl_shader_param *p) {
    GLint active = GL_TEXTURE0_ARB;
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
    const int unit = texture_unit(p->state);
    // Every parameter that is neither bool nor float arrives here, so a plain integer is told from
    // a sampler by its lack of a texture unit. Returning here needs no restore, as the active unit
    // has not been changed yet.
    if (unit < 0) {
        error("pxm.gl.shader: integer parameters not supported by CG");
        return;
    }
    t_pxm_glproctable *t = _pxm_gl_get_proctable();
    t->glActiveTextureARB(static_cast<GLenum>(GL_TEXTURE0_ARB + unit));
    // The enabled targets and the texture binding are state of the active unit, so the unit has to
    // be selected before either is queried.
    const GLenum target = pxm_gl_enabled_texture_target();
    if (!target) {
        error("no texture currently bound to unit %s", p->state->name);
    } else {
        GLint texture = 0;
        glGetIntegerv(binding_of(target), &texture);
        cg.cgGLSetTextureParameter(h, static_cast<uint32_t>(texture));
        cg.cgGLEnableTextureParameter(h);
    }
    _pxm_gl_get_proctable()->glActiveTextureARB(static_cast<GLenum>(active));
}

void submit_program(CgRuntime &cg, t_pxm_gl_shader_program *prog) {
    for (int i = 0; i < prog->paramcount; ++i) {
        t_pxm_gl_shader_param *p = prog->params[i];
        // The first null entry ends the list, even if paramcount is larger.
        if (!p) break;
        auto h = static_cast<CgParameter>(p->cghandle);
        // The handle is looked up by name on first use and then kept. A failed lookup leaves it
        // null, so the name is tried again at the next submission.
        if (!h) {
            if (!shader_has_name(p->name)) {
                error("pxm.gl.shader: given parameter must have a name!");
                continue;
            }
            h = cg.cgGetNamedParameter(program_of(prog), p->name->name);
            if (!h) {
                error("pxm.gl.shader: given parameter name not present in CG program: '%s'", p->name->name);
                continue;
            }
            p->cghandle = h;
        }
        // A value without a state is sent only after it changed. One tied to a state is sent each
        // time, since GL state can change without marking the parameter dirty.
        if (!p->dirty && !p->state) continue;
        if (cg.cgGetParameterVariability(h) == kVarying) cg.cgGLEnableClientState(h);
        const int32_t matrix = state_matrix(p->state);
        const int32_t transform = matrix_transform(p->transform);
        // A transformed state matrix is the runtime's to compute, on every bind.
        if (matrix >= 0 && transform != kMatrixIdentity) {
            cg.cgGLSetStateMatrixParameter(h, matrix, transform);
            continue;
        }
        if (p->kind == PXM_GL_SHADER_PARAM_BOOL) error("pxm.gl.shader: bool parameters not supported by CG");
        else if (p->kind == PXM_GL_SHADER_PARAM_FLOAT) submit_floats(cg, h, p);
        else submit_sampler(cg, h, p);
        // Cleared for bool parameters too, so without a state their error is posted once per
        // change and not on every draw.
        p->dirty = 0;
    }
}

}  // namespace

// Answers for the active texture unit only, so callers select the unit first. Returns 0 when no
// target is enabled there.
GLenum pxm_gl_enabled_texture_target() {
    static const GLenum targets[] = {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_3D,
                                     GL_TEXTURE_CUBE_MAP};
    for (GLenum target : targets) {
        GLboolean on = GL_FALSE;
        glGetBooleanv(target, &on);
        if (on) return target;
    }
    return 0;
}

// Works in passes over the three slots: compile and load what is missing, enable the profiles,
// refresh the parameters, then bind. No GL profile is enabled until every used slot has been
// through the first pass.
t_pxm_result pxm_gl_shader_cg_bind(t_pxm_gl_shader *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    const ShaderSyms &y = shader_syms();
    if (x->kind != y.cg) return PXM_ERR_MISMATCH_TYPE;
    if (!x->cgcontext)
        if (const t_pxm_result err = pxm_gl_shader_cg_compile(x)) return err;
    // Compiling a GLSL shader converts it to ARB programs and changes its kind, so there is
    // nothing left for Cg to bind. The same test follows the compile in the loop below.
    if (x->kind != y.cg) return PXM_ERR_NONE;
    CgRuntime &cg = cg_runtime();
    for (int slot = 0; slot < 3; ++slot) {
        if (!cg_slot_used(x, slot)) continue;
        t_pxm_gl_shader_program *p = x->programs[slot];
        if (!p->cgprogram || !p->profileid)
            if (const t_pxm_result err = pxm_gl_shader_cg_compile(x)) return err;
        if (x->kind != y.cg) return PXM_ERR_NONE;
        if (!cg.cgGLIsProgramLoaded(program_of(p)))
            if (const t_pxm_result err = pxm_gl_shader_cg_load(x)) return err;
    }
    bool enabled[3] = {false, false, false};
    for (int slot = 0; slot < 3; ++slot) {
        if (!cg_slot_used(x, slot)) continue;
        t_pxm_gl_shader_program *p = x->programs[slot];
        if (!p->cgprogram || !p->profileid) {
            error("pxm.gl.shader: failed to bind CG program");
            pxm_gl_shader_dispose(x);
            return PXM_ERR_GENERIC;
        }
        cg.cgGLEnableProfile(*p->profileid);
        if (const t_pxm_result err = pxm_gl_shader_cg_check_error("pxm.gl.shader: error enabling profile for CG program"))
            return err;
        enabled[slot] = true;
    }
    // Dropping the handles forces a new lookup by name, and the dirty marks make every value go
    // out again in the submission that follows.
    if (x->paramsdirty) {
        for (t_pxm_gl_shader_program *p : x->programs) {
            if (!p || !p->cgprogram) continue;
            for (int i = 0; i < p->paramcount && p->params[i]; ++i) {
                p->params[i]->dirty = 1;
                p->params[i]->cghandle = nullptr;
            }
        }
        x->paramsdirty = 0;
    }
    if (const t_pxm_result err = pxm_gl_shader_cg_submit_params(x)) return err;
    for (int slot = 0; slot < 3; ++slot)
        if (enabled[slot]) cg.cgGLBindProgram(program_of(x->programs[slot]));
    return PXM_ERR_NONE;
}

t_pxm_result pxm_gl_shader_cg_submit_params(t_pxm_gl_shader *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    if (x->kind != shader_syms().cg) return PXM_ERR_MISMATCH_TYPE;
    if (const t_pxm_result err = pxm_gl_shader_update_states(x)) return err;
    CgRuntime &cg = cg_runtime();
    for (int slot = 0; slot < 3; ++slot) {
        t_pxm_gl_shader_program *p = x->programs[slot];
        // Unlike binding, this asks only for a runtime program and not for its text or file.
        if (!p || !p->cgprogram || (slot == PXM_GL_SHADER_GEOMETRY && !p->key)) continue;
        submit_program(cg, p);
    }
    return PXM_ERR_NONE;
}

t_pxm_result pxm_gl_shader_cg_unbind(t_pxm_gl_shader *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    if (x->kind != shader_syms().cg) return PXM_ERR_MISMATCH_TYPE;
    CgRuntime &cg = cg_runtime();
    for (int slot = 0; slot < 3; ++slot) {
        const t_pxm_gl_shader_program *p = x->programs[slot];
        if (!p || !p->cgprogram || !p->profileid || (slot == PXM_GL_SHADER_GEOMETRY && !p->key)) continue;
        // The profile is disabled even when its program is not loaded, since binding enables
        // profiles before it binds programs.
        if (cg.cgGLIsProgramLoaded(program_of(p))) cg.cgGLUnbindProgram(*p->profileid);
        cg.cgGLDisableProfile(*p->profileid);
    }
    return PXM_ERR_NONE;
}

}  // namespace pxm::gl
