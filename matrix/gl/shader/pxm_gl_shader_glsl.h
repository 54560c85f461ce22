// The GLSL back-end: programs' text to GL shader objects and one linked program, bound while the
// shader draws, with the parameters handed over as uniforms and vertex attributes. Every
// operation but the loaders answers 'MSTP' when the shader's kind is not "glsl".
#ifndef PXM_GL_SHADER_GLSL_H
#define PXM_GL_SHADER_GLSL_H

#include <functional>
#include <string>

#include "matrix/gl/shader/pxm_gl_shader_internal.h"

namespace pxm::gl {

// 0 when GLSL runs in the current context; 'INVP' without a capability record, 'HUVL' without
// the shader-object extensions (messages only with "verbose").
t_pxm_result pxm_gl_shader_glsl_check_support(t_pxm_gl_shader *x);

// Inline text as the program of a stage.
t_pxm_result pxm_gl_shader_glsl_vertex_text(t_pxm_gl_shader *x, const char *text, long length);
t_pxm_result pxm_gl_shader_glsl_geometry_text(t_pxm_gl_shader *x, const char *text, long length);
t_pxm_result pxm_gl_shader_glsl_fragment_text(t_pxm_gl_shader *x, const char *text, long length);
// "glslvp", "glslfp": the stage's program from the file named by the first atom.
t_pxm_result pxm_gl_shader_glsl_vertex_file(t_pxm_gl_shader *x, t_symbol *s, long ac, t_atom *av);
t_pxm_result pxm_gl_shader_glsl_fragment_file(t_pxm_gl_shader *x, t_symbol *s, long ac, t_atom *av);
// "glsl": vertex and fragment files.
t_pxm_result pxm_gl_shader_glsl_message(t_pxm_gl_shader *x, t_symbol *s, long ac, t_atom *av);

t_pxm_result pxm_gl_shader_glsl_compile(t_pxm_gl_shader *x);
t_pxm_result pxm_gl_shader_glsl_link(t_pxm_gl_shader *x);
// Compiles and links when needed, uses the program and submits the parameters.
t_pxm_result pxm_gl_shader_glsl_bind(t_pxm_gl_shader *x);
t_pxm_result pxm_gl_shader_glsl_submit_params(t_pxm_gl_shader *x);
t_pxm_result pxm_gl_shader_glsl_unbind(t_pxm_gl_shader *x);
// One program's shader object and the linked program.
t_pxm_result pxm_gl_shader_glsl_delete_program(t_pxm_gl_shader_program *p, t_pxm_gl_shader *x);
// Every shader object and the linked program. 0.
t_pxm_result pxm_gl_shader_glsl_delete(t_pxm_gl_shader *x);
// "dump": "source" (or a non-symbol), "assembly" or "params".
t_pxm_result pxm_gl_shader_glsl_dump(t_pxm_gl_shader *x, long ac, t_atom *av);
// Posts a GL object's info log between START and END lines titled by the title. A log that
// refuses rectangle samplers is not posted: the shader's programs go to the Cg compiler instead.
void pxm_gl_shader_glsl_log(t_pxm_gl_shader *x, uint32_t object, const char *title);
// Tests: the hook sees (and may rewrite) every info log as read from GL; empty: none.
void pxm_gl_shader_glsl_set_log_hook(std::function<void(std::string &)> hook);
// The geometry program's vertices_out, input and output types on the program object.
void pxm_gl_shader_glsl_geometry_params(uint32_t program_object, t_pxm_gl_shader *x);

}  // namespace pxm::gl

#endif
