// GLSL back-end: the "dump" message.
#include <GL/gl.h>
#include <GL/glext.h>

#include <vector>

#include "matrix/gl/shader/pxm_gl_shader_glsl.h"
#include "pxm_gl_proctable.h"
#include "pxm_library.h"
#include "rux_atom.h"

namespace pxm::gl {

namespace {

// Answers the dump message by posting the source, assembly or parameters of each program in slot
// order. For source, the text held by the driver's shader object is preferred, and the text kept
// in the program is used when there is no such object or it reports no source.
void dump_source(t_pxm_gl_shader *x, t_pxm_gl_shader_program *p) {
    GLint length = 0;
    if (p->globject > 0)
        _pxm_gl_get_proctable()->glGetObjectParameterivARB(static_cast<GLhandleARB>(p->globject),
                                                           GL_OBJECT_SHADER_SOURCE_LENGTH_ARB, &length);
    if (length >= 1) {
        // GL counts the terminating NUL in the source length; the extra zeroed element ends the
        // text in any case.
        std::vector<GLcharARB> text(static_cast<size_t>(length) + 1, 0);
        GLsizei got = 0;
        _pxm_gl_get_proctable()->glGetShaderSourceARB(static_cast<GLhandleARB>(p->globject), length, &got,
                                                      text.data());
        if (got > 0) pxm_gl_shader_dump_text(x, p, false, text.data());
        return;
    }
    // A null text makes the dump post its error that the program has none.
    pxm_gl_shader_dump_text(x, p, false, p->sourcelength >= 1 && p->source ? *p->source : nullptr);
}

}  // namespace

t_pxm_result pxm_gl_shader_glsl_dump(t_pxm_gl_shader *x, long ac, t_atom *av) {
    if (!x) return PXM_ERR_INVALID_PTR;
    const ShaderSyms &y = shader_syms();
    if (x->kind != y.glsl || ac < 1 || !av) return PXM_ERR_MISMATCH_TYPE;
    // A first atom that is not a symbol counts as no word and so selects the source; an unknown
    // word posts nothing and still returns PXM_ERR_NONE.
    t_symbol *what = atom_gettype(av) == A_SYM ? atom_getsym(av) : _pxm_sym_nothing;
    if (what == _pxm_sym_nothing) what = y.source;
    for (t_pxm_gl_shader_program *p : x->programs) {
        if (!p) break;
        if (what == y.source) {
            dump_source(x, p);
        } else if (what == y.assembly) {
            pxm_gl_shader_dump_text(x, p, true, nullptr);
        } else if (what == y.params) {
            pxm_gl_shader_dump_params(x, p);
        }
    }
    return PXM_ERR_NONE;
}

}  // namespace pxm::gl
