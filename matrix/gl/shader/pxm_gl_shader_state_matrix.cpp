// Matrix states read from GL, and the transforms applied to them.
#include <GL/gl.h>
#include <GL/glext.h>

#include "matrix/gl/shader/pxm_gl_shader_state.h"
#include "pxm_geometry.h"
#include "pxm_gl_context.h"
#include "pxm_gl_proctable.h"
#include "pxm_gl_support.h"

namespace pxm::gl {

namespace {

// The elements of the inverse of the modelview's upper-left 3 x 3 block, in array order.
void normal_matrix(float out[9]) {
    float mv[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    t_pxm_mat4 m4;
    pxm_mat4_from_array(&m4, mv);
    t_pxm_mat3 m3, inv;
    // Only the 3 x 3 block is taken, so the modelview's translation has no part in the result.
    pxm_mat3_from_mat4(&m3, &m4);
    pxm_mat3_get_inverse(&inv, &m3);
    pxm_mat3_to_array(&inv, out);
}

// GL_TEXTURE_MATRIX is answered for the active texture unit only, so the parameter's unit is made
// active for the read. The caller has already checked that there is room for 16 floats. Without
// multitexture support the values stay as they are.
void texture_matrix(t_pxm_gl_shader_param *p) {
    const t_pxm_gl_support *s = pxm_gl_get_support();
    if (!s || !s->multitexture) return;
    GLint active = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    if (p->unit >= 0 && p->unit < s->textureunits) {
        _pxm_gl_get_proctable()->glActiveTextureARB(GL_TEXTURE0 + static_cast<GLenum>(p->unit));
        glGetFloatv(GL_TEXTURE_MATRIX, p->floats);
    }
    // Puts the earlier unit back, since later texture calls would otherwise act on the parameter's
    // unit. This also runs when the unit was out of range and nothing was read.
    _pxm_gl_get_proctable()->glActiveTextureARB(static_cast<GLenum>(active));
}

}  // namespace

// Reads the matrix named by the state into p->floats. The context is checked before anything else
// about the parameter, so without one even a state that is no matrix fails. With a context, an
// unknown state or an unsuitable size answers 0 and changes nothing.
t_pxm_result pxm_gl_shader_matrix_state(t_pxm_gl_shader_param *p) {
    if (!p) return PXM_ERR_INVALID_PTR;
    if (!pxm_gl_get_context()) return PXM_ERR_GENERIC;
    if (!p->floats) return PXM_ERR_NONE;
    const ShaderSyms &y = shader_syms();
    const int32_t n = p->elemsize;
    // Values are written only where the array holds them all.
    const bool fits = p->floatcount >= n;
    t_symbol *s = p->state;
    if (n == 16 && fits) {
        if (s == y.MODELVIEW_MATRIX) {
            glGetFloatv(GL_MODELVIEW_MATRIX, p->floats);
        } else if (s == y.PROJECTION_MATRIX) {
            glGetFloatv(GL_PROJECTION_MATRIX, p->floats);
        } else if (s == y.MODELVIEW_PROJECTION_MATRIX) {
            // GL has no query for the product, so both matrices are read and multiplied here. The
            // projection is the first operand, and the order matters because matrix multiplication
            // does not commute.
            float mv[16], pr[16];
            glGetFloatv(GL_MODELVIEW_MATRIX, mv);
            glGetFloatv(GL_PROJECTION_MATRIX, pr);
            t_pxm_mat4 a, b, r;
            pxm_mat4_from_array(&a, pr);
            pxm_mat4_from_array(&b, mv);
            pxm_mat4_mult(&r, &a, &b);
            pxm_mat4_to_array(&r, p->floats);
        } else if (s == y.TEXTURE_MATRIX) {
            texture_matrix(p);
        } else {
            // The loop only recognises the name. The unit that is read comes from p->unit, not
            // from the position in the list.
            for (t_symbol *t : y.TEXTUREn_MATRIX)
                if (t == s) texture_matrix(p);
        }
    }
    // Unlike the states above, this one takes three sizes. The 9 values are stored tightly, as
    // three groups of four with a zero at the end of each, or in the corner of a 4 x 4 array.
    if (s == y.NORMAL_MATRIX && fits && (n == 9 || n == 12 || n == 16)) {
        float inv[9];
        normal_matrix(inv);
        float *f = p->floats;
        if (n == 9) {
            for (int i = 0; i < 9; ++i) f[i] = inv[i];
        } else if (n == 12) {
            for (int r = 0; r < 3; ++r) {
                // The stride changes from 3 to 4, so inv[3] to inv[5] land in f[4] to f[6] and
                // f[7] becomes 0.
                for (int c = 0; c < 3; ++c) f[r * 4 + c] = inv[r * 3 + c];
                f[r * 4 + 3] = 0.f;
            }
        } else {
            // Clearing first leaves zeros in each place that the nine values do not cover, f[15]
            // included.
            for (int i = 0; i < 16; ++i) f[i] = 0.f;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) f[r * 4 + c] = inv[r * 3 + c];
        }
    }
    return PXM_ERR_NONE;
}

// The size test is on floatcount, so an array of two matrices with 32 floats is left alone. An
// unknown transform also keeps the values and still answers 0.
t_pxm_result pxm_gl_shader_param_transform(t_pxm_gl_shader_param *p) {
    if (!p || !p->transform) return PXM_ERR_INVALID_PTR;
    // Only a single 4 x 4 value is a matrix to transform; anything else keeps its values.
    if (!p->floats || p->floatcount != 16) return PXM_ERR_NONE;
    const ShaderSyms &y = shader_syms();
    t_pxm_mat4 m, r;
    pxm_mat4_from_array(&m, p->floats);
    if (p->transform == y.INVERSE) {
        pxm_mat4_get_inverse(&r, &m);
    } else if (p->transform == y.TRANSPOSE) {
        pxm_mat4_get_transpose(&r, &m);
    } else if (p->transform == y.INVERSE_TRANSPOSE) {
        // The inverse goes to a matrix of its own, so the transpose never reads from the matrix it
        // is writing.
        t_pxm_mat4 inv;
        pxm_mat4_get_inverse(&inv, &m);
        pxm_mat4_get_transpose(&r, &inv);
    } else {
        return PXM_ERR_NONE;
    }
    pxm_mat4_to_array(&r, p->floats);
    return PXM_ERR_NONE;
}

}  // namespace pxm::gl
