// The flags of the state names and the three passes that refresh state parameters before each
// submission.
#include "matrix/gl/shader/pxm_gl_shader_state.h"

#include "matrix/gl/shader/pxm_gl_shader_param.h"
#include "rux_atom.h"

namespace pxm::gl {

namespace {

// Calls f(param) for every parameter of every program, in slot order, each stopping at its
// first empty slot; stops early when f answers non-zero and answers that.
template <typename F> t_pxm_result each_param(t_pxm_gl_shader *x, F f) {
    if (!x) return PXM_ERR_INVALID_PTR;
    for (t_pxm_gl_shader_program *p : x->programs) {
        if (!p) break;
        // A program without parameters is passed over and does not end the walk, unlike an empty
        // slot.
        if (!p->params) continue;
        for (int32_t i = 0; i < p->paramcount && p->params[i]; ++i)
            if (const t_pxm_result r = f(p->params[i])) return r;
    }
    return PXM_ERR_NONE;
}

// The empty symbol counts as no state, just like a null pointer.
bool has_state(const t_pxm_gl_shader_param *p) { return p->state && p->state->name && p->state->name[0]; }

}  // namespace

t_pxm_result pxm_gl_shader_state_flag(t_symbol *state, long *flags) {
    if (!state || !flags) return PXM_ERR_INVALID_PTR;
    *flags = 0;
    if (!state->name || !state->name[0]) return PXM_ERR_NONE;
    const ShaderSyms &y = shader_syms();
    // The table is built on each call because its symbols are run-time values. It does not list
    // all states that the passes refresh: NORMAL_MATRIX, for example, ends in the mismatch below.
    const struct {
        t_symbol *name;
        long flag;
    } table[] = {{y.MODELVIEW_MATRIX, 0x1},
                 {y.PROJECTION_MATRIX, 0x2},
                 {y.MODELVIEW_PROJECTION_MATRIX, 0x4},
                 {y.TEXTURE_MATRIX, 0x8},
                 {y.POSITION, 0x20},
                 {y.NORMAL, 0x40},
                 {y.TANGENT, 0x80},
                 {y.BITANGENT, 0x100},
                 {y.BLENDWEIGHT, 0x200},
                 {y.COLOR0, 0x400},
                 {y.COLOR1, 0x800},
                 {y.DIFFUSE, 0x1000},
                 {y.SPECULAR, 0x2000},
                 {y.FOGCOORD, 0x4000}};
    for (const auto &e : table) {
        if (e.name == state) {
            *flags = e.flag;
            return PXM_ERR_NONE;
        }
    }
    // The eight texture coordinate sets take the bits just above the table's highest, 0x4000: set
    // 0 is 0x8000 and set 7 is 0x400000.
    for (int i = 0; i < 8; ++i) {
        if (y.TEXCOORDn[i] == state) {
            *flags = 0x8000L << i;
            return PXM_ERR_NONE;
        }
    }
    return PXM_ERR_MISMATCH_TYPE;
}

// Visits each parameter that has both a state and storage. States that are not matrices pass
// through pxm_gl_shader_matrix_state with their values unchanged. A failure there, such as having
// no current context, ends the whole walk.
t_pxm_result pxm_gl_shader_update_matrix_states(t_pxm_gl_shader *x) {
    return each_param(x, [](t_pxm_gl_shader_param *p) -> t_pxm_result {
        if (!has_state(p) || !p->floats) return PXM_ERR_NONE;
        if (const t_pxm_result r = pxm_gl_shader_matrix_state(p)) return r;
        // The transform works in place, so it must follow the read. For a matrix state the read
        // replaces the last pass's transformed values, which would otherwise be transformed a
        // second time.
        if (p->transform) pxm_gl_shader_param_transform(p);
        return PXM_ERR_NONE;
    });
}

t_pxm_result pxm_gl_shader_update_texdim_states(t_pxm_gl_shader *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    const ShaderSyms &y = shader_syms();
    // Kept outside the walk because the callback answers 0 even after a failed lookup, so that one
    // missing texture does not stop the others from being refreshed. A later successful lookup
    // sets it back to 0.
    t_pxm_result last = PXM_ERR_NONE;
    each_param(x, [&](t_pxm_gl_shader_param *p) -> t_pxm_result {
        long index = 0;
        // The index is 1-based and 0 means the state is not a texture size. The plain name and the
        // first numbered one both mean texture 1, while TEXDIMn[3] gives 4.
        if (p->state == y.TEXDIM || p->state == y.TEXDIMn[0]) {
            index = 1;
        } else {
            for (int i = 1; i < 8 && !index; ++i)
                if (p->state == y.TEXDIMn[i]) index = i + 1;
        }
        if (!index) return PXM_ERR_NONE;
        long w = 0, h = 0, d = 0;
        last = pxm_gl_shader_texdim(x, index, &w, &h, &d);
        // A failed lookup keeps the parameter's own value.
        if (last) return PXM_ERR_NONE;
        t_atom a[4];
        atom_setfloat(a + 0, static_cast<double>(w));
        atom_setfloat(a + 1, static_cast<double>(h));
        atom_setfloat(a + 2, static_cast<double>(d));
        atom_setfloat(a + 3, 1.0);
        // Clamps the atom count to 1 through 4: an elemsize of 2 passes width and height only, 0
        // still passes the width, and 16 passes all four atoms.
        const long n = p->elemsize < 4 ? (p->elemsize > 0 ? p->elemsize : 1) : 4;
        pxm_gl_shader_param_setdefaults(p, n, a);
        return PXM_ERR_NONE;
    });
    return last;
}

t_pxm_result pxm_gl_shader_update_light_states(t_pxm_gl_shader *x) {
    return each_param(x, [x](t_pxm_gl_shader_param *p) -> t_pxm_result {
        // The result is dropped, so this pass fails only for a null shader. Parameters with matrix
        // or texture size states get here too, and pxm_gl_shader_light_state leaves them alone
        // when it does not recognise the name.
        if (has_state(p) && p->floats) pxm_gl_shader_light_state(p, x);
        return PXM_ERR_NONE;
    });
}

// The matrix pass goes first, so a missing GL context is reported before the light pass makes its
// own GL queries, provided some parameter has a state and storage.
t_pxm_result pxm_gl_shader_update_states(t_pxm_gl_shader *x) {
    if (const t_pxm_result err = pxm_gl_shader_update_matrix_states(x)) return err;
    if (const t_pxm_result err = pxm_gl_shader_update_texdim_states(x)) return err;
    return pxm_gl_shader_update_light_states(x);
}

}  // namespace pxm::gl
