// GLSL back-end: using the linked program while the shader draws and handing it the parameters
// as uniforms and vertex attributes.
#include <GL/gl.h>
#include <GL/glext.h>

#include "matrix/gl/mesh/pxm_gl_mesh.h"
#include "matrix/gl/shader/pxm_gl_shader_glsl.h"
#include "matrix/gl/shader/pxm_gl_shader_state.h"
#include "pxm_gl_proctable.h"
#include "pxm_gl_support.h"
#include "pxm_library.h"
#include "rux_atom.h"

namespace pxm::gl {

namespace {

// Elements the arrays really hold: never more than count, never past the array.
GLsizei elements(const t_pxm_gl_shader_param *p, int32_t have) {
    // Also guards the division below against a zero elemsize.
    if (p->elemsize <= 0 || have <= 0) return 0;
    // The division drops an incomplete last element: 10 values with elemsize 4 and count 3 give 2
    // elements, not 3.
    const int32_t n = have / p->elemsize;
    return n < p->count ? n : p->count;
}

bool is_vertex_data(const t_symbol *state) {
    const ShaderSyms &y = shader_syms();
    return state && (state == y.POSITION || state == y.NORMAL || state == y.TEXCOORD || state == y.TANGENT ||
                     state == y.BITANGENT || state == y.VERTEX_ATTR);
}

// The drawing mesh's geometry cache of a vertex-data state, rebuilt first when it has no data;
// null when the drawing object is no mesh or the cache stays empty.
t_pxm_gl_cache *mesh_cache(t_pxm_gl_shader *x, t_symbol *state) {
    const ShaderSyms &y = shader_syms();
    // The null test comes first, so the class name is asked only of an object that is there.
    if (!x->drawobject || !is_vertex_data(state) || pxm_object_classname(x->drawobject) != y.pxm_gl_mesh) return nullptr;
    t_atom a;
    atom_setsym(&a, state);
    auto cache = [&] {
        return static_cast<t_pxm_gl_cache *>(pxm_object_method(x->drawobject, y.get_cache, y.get_cache, 1L, &a));
    };
    t_pxm_gl_cache *c = cache();
    // Only a cache that exists but is empty triggers the rebuild. It is then fetched again instead
    // of relying on the earlier pointer.
    if (c && !holds_data(c)) {
        pxm_object_method(x->drawobject, y.rebuild);
        c = cache();
    }
    return holds_data(c) && c->capacity ? c : nullptr;
}

// Feeds the attribute from the cache's block, and remembers the array for the unbind.
void attribute_array(t_pxm_gl_shader *x, GLuint index, const t_pxm_gl_cache *c) {
    // attribarrays has one bit per index. An index of 64 or more would make the shift below
    // undefined, and the unbind could not find the array to disable it.
    if (index >= 64) return;
    t_pxm_glproctable *t = _pxm_gl_get_proctable();
    // The block is client memory: no vertex buffer may be bound while its pointer is given.
    GLint bound = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &bound);
    // With a buffer bound, GL would take c->data as an offset into that buffer instead of an
    // address.
    if (bound) t->glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    t->glEnableVertexAttribArrayARB(index);
    t->glVertexAttribPointerARB(index, c->components, static_cast<GLenum>(c->datatype), GL_FALSE, c->stride, c->data);
    // Index 3 sets the bit of value 8; the unbind reads the mask to disable exactly these arrays.
    x->attribarrays |= uint64_t(1) << index;
}

// Sends a parameter as a generic vertex attribute, from the mesh's array if there is one, and as
// constant values. Those values are context state, not part of the program object, and unlike
// submit_uniform this leaves p->dirty set.
void submit_attribute(t_pxm_gl_shader *x, GLhandleARB program, t_pxm_gl_shader_param *p) {
    t_pxm_glproctable *t = _pxm_gl_get_proctable();
    // The location is kept in p->index and asked for again only when it is negative or the whole
    // set is dirty. GL answers -1 for a name that is not an active attribute of the linked
    // program.
    if (p->index < 0 || x->paramsdirty) p->index = t->glGetAttribLocationARB(program, p->name->name);
    if (p->index < 0) {
        pxm_object_error(x, "pxm.gl.shader: GLSL attribute name not valid: '%s'", p->name->name);
        return;
    }
    // The constant values below are still sent when an array is set, but a draw reads the array
    // for as long as it is enabled.
    if (const t_pxm_gl_cache *c = mesh_cache(x, p->state)) attribute_array(x, static_cast<GLuint>(p->index), c);
    if (p->kind != PXM_GL_SHADER_PARAM_FLOAT) {
        pxm_object_error(x, "pxm.gl.shader: invalid vertex attribute for GLSL.");
        return;
    }
    if (p->rows != 1) {
        pxm_object_error(x, "pxm.gl.shader: invalid vertex attribute for GLSL uniform.");
        return;
    }
    const GLuint index = static_cast<GLuint>(p->index);
    const GLsizei n = elements(p, p->floatcount);
    for (GLsizei k = 0; k < n; ++k) {
        // Elements lie back to back, columns floats each: with 3 columns, element 2 starts at
        // floats[6].
        const float *v = p->floats + static_cast<ptrdiff_t>(k) * p->columns;
        switch (p->columns) {
        case 1: t->glVertexAttrib1fvARB(index, v); break;
        case 2: t->glVertexAttrib2fvARB(index, v); break;
        case 3: t->glVertexAttrib3fvARB(index, v); break;
        case 4: t->glVertexAttrib4fvARB(index, v); break;
        default: break;
        }
    }
}

// Picks the GL call by kind, rows and columns. These calls write to the program in use, not to the
// `program` argument, which serves only the location lookup; the linked program must therefore be
// in use already.
void submit_uniform(t_pxm_gl_shader *x, GLhandleARB program, t_pxm_gl_shader_param *p) {
    t_pxm_glproctable *t = _pxm_gl_get_proctable();
    if (p->index < 0 || x->paramsdirty) p->index = t->glGetUniformLocationARB(program, p->name->name);
    if (p->index < 0) {
        pxm_object_error(x, "pxm.gl.shader: unable to bind GLSL uniform param: '%s'", p->name->name);
        // Clearing the flag keeps a stateless parameter with an unknown name from posting this
        // error on every draw; it is tried again once it or the whole set is marked dirty.
        p->dirty = 0;
        return;
    }
    const GLint index = p->index;
    if (p->kind != PXM_GL_SHADER_PARAM_FLOAT) {
        // n counts vectors, not single ints: 6 ints with elemsize 3 and count 4 give 2.
        const GLsizei n = elements(p, p->intcount);
        if (p->rows != 1) {
            pxm_object_error(x, "pxm.gl.shader: invalid matrix parameter for GLSL uniform.");
        } else if (n > 0) {
            switch (p->columns) {
            case 1: t->glUniform1ivARB(index, n, p->ints); break;
            case 2: t->glUniform2ivARB(index, n, p->ints); break;
            case 3: t->glUniform3ivARB(index, n, p->ints); break;
            case 4: t->glUniform4ivARB(index, n, p->ints); break;
            default: break;
            }
        }
    } else {
        const GLsizei n = elements(p, p->floatcount);
        // A state matrix had its transform applied when it was refreshed: sending it with the
        // transpose flag as well would undo a "TRANSPOSE".
        const bool transformed = p->state && p->state->name[0] && p->floatcount == 16;
        // A 16-float matrix with transform TRANSPOSE goes out with GL_TRUE when it has no state
        // and with GL_FALSE when it has one.
        const GLboolean transpose = p->transform == shader_syms().TRANSPOSE && !transformed ? GL_TRUE : GL_FALSE;
        if (p->rows == 1) {
            if (n > 0) {
                switch (p->columns) {
                case 1: t->glUniform1fvARB(index, n, p->floats); break;
                case 2: t->glUniform2fvARB(index, n, p->floats); break;
                case 3: t->glUniform3fvARB(index, n, p->floats); break;
                case 4: t->glUniform4fvARB(index, n, p->floats); break;
                default: break;
                }
            }
        } else if (p->rows == p->columns && p->rows >= 2 && p->rows <= 4) {
            // Only square matrices of 2, 3 or 4 rows get here; other shapes end in the error
            // below.
            if (n > 0) {
                if (p->rows == 2) t->glUniformMatrix2fvARB(index, n, transpose, p->floats);
                if (p->rows == 3) t->glUniformMatrix3fvARB(index, n, transpose, p->floats);
                if (p->rows == 4) t->glUniformMatrix4fvARB(index, n, transpose, p->floats);
            }
        } else {
            pxm_object_error(x, "pxm.gl.shader: invalid matrix parameter for GLSL uniform.");
        }
    }
    // Uniform values stay in the program object between draws, so a clean parameter without a
    // state can be skipped next time.
    p->dirty = 0;
    pxm_gl_report_error("setting GLSL param");
}

}  // namespace

t_pxm_result pxm_gl_shader_glsl_submit_params(t_pxm_gl_shader *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    const ShaderSyms &y = shader_syms();
    if (x->kind != y.glsl) return PXM_ERR_MISMATCH_TYPE;
    if (!x->built) return PXM_ERR_INVALID_OBJ;
    // Must come before the loop, which sends whatever values the state parameters then hold. A
    // failure returns with paramsdirty still set, so the next submission covers the full set
    // again.
    if (const t_pxm_result err = pxm_gl_shader_update_states(x)) return err;
    const GLhandleARB program = static_cast<GLhandleARB>(x->built);
    for (t_pxm_gl_shader_program *prog : x->programs) {
        // The first null program ends the loop, whereas a program without parameters is merely
        // passed over.
        if (!prog) break;
        if (!prog->params) continue;
        for (int32_t i = 0; i < prog->paramcount && prog->params[i]; ++i) {
            t_pxm_gl_shader_param *p = prog->params[i];
            const bool stated = p->state && p->state->name[0];
            // Parameters with a state are sent on every submission, dirty or not, because their
            // values were just refreshed.
            if (!x->paramsdirty && !p->dirty && !stated) continue;
            if (!p->name || !p->name->name[0]) {
                pxm_object_error(x, "pxm.gl.shader: invalid glsl unnamed uniform parameter!");
                p->dirty = 0;
                continue;
            }
            if (p->target == y.attribute)
                submit_attribute(x, program, p);
            else
                submit_uniform(x, program, p);
        }
    }
    // Cleared only after the loop, since the flag makes each parameter sent there look up its
    // location afresh.
    x->paramsdirty = 0;
    return PXM_ERR_NONE;
}

t_pxm_result pxm_gl_shader_glsl_bind(t_pxm_gl_shader *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    if (x->kind != shader_syms().glsl) return PXM_ERR_MISMATCH_TYPE;
    // Only a shader without a linked program pays for compiling and linking; later binds go
    // straight to using it.
    if (!x->built) {
        if (const t_pxm_result err = pxm_gl_shader_glsl_compile(x)) return err;
        // Compiling can change the shader's kind, as when a log refusing rectangle samplers sends
        // the programs to the Cg compiler; linking as GLSL would then be wrong.
        if (x->kind != shader_syms().glsl) return PXM_ERR_MISMATCH_TYPE;
        if (const t_pxm_result err = pxm_gl_shader_glsl_link(x)) return err;
    }
    // Has to precede the submission, because uniform calls act on the program in use.
    _pxm_gl_get_proctable()->glUseProgramObjectARB(static_cast<GLhandleARB>(x->built));
    // The submission refreshes the state parameters (matrices first) before it hands them over.
    return pxm_gl_shader_glsl_submit_params(x);
}

// Returns GL to fixed function and empties the array mask by shifting it down to zero: a mask of
// binary 1010 disables indices 1 and 3. The next bind thus starts with no arrays recorded.
t_pxm_result pxm_gl_shader_glsl_unbind(t_pxm_gl_shader *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    if (x->kind != shader_syms().glsl) return PXM_ERR_MISMATCH_TYPE;
    t_pxm_glproctable *t = _pxm_gl_get_proctable();
    t->glUseProgramObjectARB(0);
    // The arrays a bind enabled for a mesh: a later fixed-function draw must not read them.
    for (GLuint index = 0; x->attribarrays; ++index, x->attribarrays >>= 1)
        if (x->attribarrays & 1) t->glDisableVertexAttribArrayARB(index);
    return PXM_ERR_NONE;
}

}  // namespace pxm::gl
