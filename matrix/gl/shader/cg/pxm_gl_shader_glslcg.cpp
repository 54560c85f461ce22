// GLSL compiled by the Cg runtime: the loaders, and the conversion of the compiled text into ARB
// programs that the assembly back-end builds and runs.
#include "matrix/gl/shader/asm/pxm_gl_shader_asm.h"
#include "matrix/gl/shader/cg/pxm_gl_shader_cg.h"
#include "rux_atom.h"

namespace pxm::gl {

namespace {

// Sends GLSL through the Cg loaders and turns the compiled result into ARB programs for the
// assembly back-end. The loaders first mark the shader as GLSL of the Cg kind, which makes the
// shared loading code pick the option list below. Conversion runs at the end of a Cg compile: it
// drops the runtime objects, reloads the compiled texts as assembly, then compiles and links them.
t_pxm_gl_shader *as_glsl(t_pxm_gl_shader *x) {
    if (x) {
        x->language = shader_syms().glsl;
        x->kind = shader_syms().cg;
    }
    return x;
}

t_pxm_result file_load(t_pxm_gl_shader *x, t_atom *file,
                       t_pxm_result (*load)(t_pxm_gl_shader *, t_symbol *, long, t_atom *)) {
    // The source symbol makes the loader read the file as text. A null file is passed as zero
    // arguments, giving an empty file name.
    return load(as_glsl(x), shader_syms().source, file ? 1 : 0, file);
}

}  // namespace

char **pxm_gl_shader_glslcg_args() {
    // The runtime finds the end of the list by the closing null. The array is static and shared by
    // every program, so it must be neither freed nor changed.
    static const char *args[] = {"-oglsl", "-D__GLSL_CG_DATA_TYPES", "-D__GLSL_CG_STDLIB", nullptr};
    return const_cast<char **>(args);
}

t_pxm_result pxm_gl_shader_glslcg_vertex_text(t_pxm_gl_shader *x, long length, const char *text) {
    return pxm_gl_shader_cg_vertex_text(as_glsl(x), text, length);
}

t_pxm_result pxm_gl_shader_glslcg_geometry_text(t_pxm_gl_shader *x, long length, const char *text) {
    return pxm_gl_shader_cg_geometry_text(as_glsl(x), text, length);
}

t_pxm_result pxm_gl_shader_glslcg_fragment_text(t_pxm_gl_shader *x, long length, const char *text) {
    return pxm_gl_shader_cg_fragment_text(as_glsl(x), text, length);
}

t_pxm_result pxm_gl_shader_glslcg_vertex_file(t_pxm_gl_shader *x, t_atom *file) {
    return file_load(x, file, pxm_gl_shader_cg_vertex_file);
}

t_pxm_result pxm_gl_shader_glslcg_geometry_file(t_pxm_gl_shader *x, t_atom *file) {
    return file_load(x, file, pxm_gl_shader_cg_geometry_file);
}

t_pxm_result pxm_gl_shader_glslcg_fragment_file(t_pxm_gl_shader *x, t_atom *file) {
    return file_load(x, file, pxm_gl_shader_cg_fragment_file);
}

t_pxm_result pxm_gl_shader_glslcg_convert(t_pxm_gl_shader *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    // Has to run while the kind is still Cg, as deletion refuses any other. It destroys the
    // context and programs but leaves each program's compiled text, which is read next.
    pxm_gl_shader_cg_delete(x);
    t_pxm_gl_shader_program *vertex = x->programs[PXM_GL_SHADER_VERTEX];
    t_pxm_gl_shader_program *fragment = x->programs[PXM_GL_SHADER_FRAGMENT];
    // The compiled text is stored whole, its NUL counted. A stage that compiled to nothing (a
    // shader of one stage) loads nothing.
    if (vertex && vertex->compiled)
        if (const t_pxm_result err = pxm_gl_shader_asm_vertex_text(x, vertex->compiled, vertex->compiledsize))
            return err;
    if (fragment && fragment->compiled)
        if (const t_pxm_result err = pxm_gl_shader_asm_fragment_text(x, fragment->compiled, fragment->compiledsize))
            return err;
    pxm_gl_shader_parse_glsl_asm(x, fragment);
    // From here on the Cg bind and load functions see another kind and leave the shader alone.
    x->kind = shader_syms().asm_;
    // A shader without a fragment program keeps the language it had.
    if (fragment) x->language = fragment->language;
    if (const t_pxm_result err = pxm_gl_shader_asm_compile(x)) return err;
    return pxm_gl_shader_asm_link(x);
}

}  // namespace pxm::gl
