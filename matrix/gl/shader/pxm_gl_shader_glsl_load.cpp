// GLSL back-end: the support test and the loaders of program text and files.
#include "matrix/gl/shader/pxm_gl_shader_glsl.h"
#include "matrix/gl/shader/pxm_gl_shader_program.h"
#include "pxm_gl_context.h"
#include "pxm_gl_support.h"
#include "pxm_library.h"
#include "rux_atom.h"

namespace pxm::gl {

namespace {

// The common first steps of every load: support, the stage's program, its old GL objects, the
// shader's kind; the program's name and file become empty and its type the stage.
t_pxm_gl_shader_program *begin_load(t_pxm_gl_shader *x, int slot, t_symbol *stage, t_pxm_result *err) {
    if ((*err = pxm_gl_shader_glsl_check_support(x))) return nullptr;
    t_pxm_gl_shader_program *p = x->programs[slot];
    if (!p) {
        *err = PXM_ERR_INVALID_OBJ;
        return nullptr;
    }
    const ShaderSyms &y = shader_syms();
    // Done while kind still tells what the shader was: the old stage object and the linked program
    // belong to GLSL only in that case.
    if (x->kind == y.glsl) pxm_gl_shader_glsl_delete_program(p, x);
    x->language = y.glsl;
    x->kind = y.glsl;
    // Clearing both keeps a name or file from an earlier load from being reported for the new
    // text.
    p->name = _pxm_sym_nothing;
    p->file = _pxm_sym_nothing;
    p->type = stage;
    return p;
}

// Replaces a stage's text from memory. Nothing is compiled here; the stage is left without a
// shader object, which makes the next link compile.
t_pxm_result load_text(t_pxm_gl_shader *x, int slot, t_symbol *stage, const char *text, long length) {
    t_pxm_result err = PXM_ERR_NONE;
    t_pxm_gl_shader_program *p = begin_load(x, slot, stage, &err);
    if (!p) return err;
    return pxm_gl_shader_program_settext(x, p, text, length);
}

t_pxm_result load_file(t_pxm_gl_shader *x, int slot, t_symbol *stage, long ac, t_atom *av) {
    t_pxm_result err = PXM_ERR_NONE;
    t_pxm_gl_shader_program *p = begin_load(x, slot, stage, &err);
    if (!p) return err;
    // Set after begin_load, which empties the field. Without a symbol as first atom the file stays
    // empty when the read is tried.
    if (ac > 0 && av && atom_gettype(av) == A_SYM) p->file = atom_getsym(av);
    return pxm_gl_shader_program_readfile(x, p) ? PXM_ERR_DATA_UNAVAILABLE : PXM_ERR_NONE;
}

}  // namespace

// Accepts a null shader, which only silences the messages. PXM_ERR_INVALID_PTR means that support
// could not be determined, PXM_ERR_HW_UNAVAILABLE that a needed feature is absent. Geometry
// shaders are not part of the test.
t_pxm_result pxm_gl_shader_glsl_check_support(t_pxm_gl_shader *x) {
    t_pxm_gl_context *c = pxm_gl_get_context();
    const t_pxm_gl_support *s = c ? c->support : nullptr;
    const bool verbose = x && x->verbose;
    if (!s || !s->valid) {
        if (verbose) pxm_object_error(x, "pxm.gl.shader: unable to verify system support for GLSL");
        return PXM_ERR_INVALID_PTR;
    }
    if (!s->shaderobjects || !s->vertexshader || !s->fragmentshader || !s->shadinglanguage100) {
        if (verbose) pxm_object_error(x, "pxm.gl.shader: GLSL not supported for current hardware config");
        return PXM_ERR_HW_UNAVAILABLE;
    }
    return PXM_ERR_NONE;
}

t_pxm_result pxm_gl_shader_glsl_vertex_text(t_pxm_gl_shader *x, const char *text, long length) {
    // The check belongs here because begin_load reads the shader's fields without testing the
    // pointer.
    if (!x) return PXM_ERR_INVALID_PTR;
    return load_text(x, PXM_GL_SHADER_VERTEX, shader_syms().vertex, text, length);
}

t_pxm_result pxm_gl_shader_glsl_geometry_text(t_pxm_gl_shader *x, const char *text, long length) {
    if (!x) return PXM_ERR_INVALID_PTR;
    return load_text(x, PXM_GL_SHADER_GEOMETRY, shader_syms().geometry, text, length);
}

t_pxm_result pxm_gl_shader_glsl_fragment_text(t_pxm_gl_shader *x, const char *text, long length) {
    if (!x) return PXM_ERR_INVALID_PTR;
    return load_text(x, PXM_GL_SHADER_FRAGMENT, shader_syms().fragment, text, length);
}

t_pxm_result pxm_gl_shader_glsl_vertex_file(t_pxm_gl_shader *x, t_symbol *, long ac, t_atom *av) {
    if (!x) return PXM_ERR_INVALID_PTR;
    return load_file(x, PXM_GL_SHADER_VERTEX, shader_syms().vertex, ac, av);
}

t_pxm_result pxm_gl_shader_glsl_fragment_file(t_pxm_gl_shader *x, t_symbol *, long ac, t_atom *av) {
    if (!x) return PXM_ERR_INVALID_PTR;
    return load_file(x, PXM_GL_SHADER_FRAGMENT, shader_syms().fragment, ac, av);
}

// Loads files by position or by trial. Two names are the vertex file and then the fragment file,
// with the second skipped if the first fails; further atoms are ignored.
t_pxm_result pxm_gl_shader_glsl_message(t_pxm_gl_shader *x, t_symbol *s, long ac, t_atom *av) {
    if (!x) return PXM_ERR_INVALID_PTR;
    // A negative count or a missing list becomes 0, so no atom is read.
    if (ac < 0 || !av) ac = 0;
    if (ac >= 2) {
        t_pxm_result err = pxm_gl_shader_glsl_vertex_file(x, s, 1, av);
        if (!err) err = pxm_gl_shader_glsl_fragment_file(x, s, 1, av + 1);
        return err;
    }
    // A single name is tried as a vertex file first and as a fragment file only if that load
    // fails; the error returned is then that of the fragment attempt.
    const t_pxm_result err = pxm_gl_shader_glsl_vertex_file(x, s, ac, av);
    if (!err) return err;
    return pxm_gl_shader_glsl_fragment_file(x, s, ac, av);
}

}  // namespace pxm::gl
