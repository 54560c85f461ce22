// The Cg back-end: programs compiled by the shader compiler runtime (platform/gl/plat_cg.h) for a
// profile, loaded and bound through its GL side, with the parameters handed over by name. It is
// the implementation of the language "cg", and the compiler of GLSL programs that the driver does
// not compile: their compiled text then runs through the assembly back-end. Every operation but
// the loaders answers 'MSTP' when the shader's kind is not "cg".
#ifndef PXM_GL_SHADER_CG_H
#define PXM_GL_SHADER_CG_H

#include <GL/gl.h>

#include "matrix/gl/shader/pxm_gl_shader_internal.h"

namespace pxm::gl {

// Posts the runtime's pending error under the label, then the last context's compiler listing;
// 0 or 'EROR'.
t_pxm_result pxm_gl_shader_cg_check_error(const char *label);
// 0 when the runtime takes the ARB vertex and fragment profiles; else 'HUVL' after messages.
t_pxm_result pxm_gl_shader_cg_check_support(t_pxm_gl_shader *x);
// Makes the shader's context once. 0 or a code.
t_pxm_result pxm_gl_shader_cg_create_context(t_pxm_gl_shader *x);
// Chooses the profile of the program in the slot (falling back to the latest of its class).
// 0, 'EROR', 'INVP' or 'HUVL'.
t_pxm_result pxm_gl_shader_cg_choose_profile(long slot, t_pxm_gl_shader *x);

// Inline text as the program of a stage.
t_pxm_result pxm_gl_shader_cg_vertex_text(t_pxm_gl_shader *x, const char *text, long length);
t_pxm_result pxm_gl_shader_cg_geometry_text(t_pxm_gl_shader *x, const char *text, long length);
t_pxm_result pxm_gl_shader_cg_fragment_text(t_pxm_gl_shader *x, const char *text, long length);
// "cgvp", "cgfp": the stage's program from the file named by the first atom. With the selector
// "object" the file names a compiled program that the runtime reads itself.
t_pxm_result pxm_gl_shader_cg_vertex_file(t_pxm_gl_shader *x, t_symbol *s, long ac, t_atom *av);
t_pxm_result pxm_gl_shader_cg_geometry_file(t_pxm_gl_shader *x, t_symbol *s, long ac, t_atom *av);
t_pxm_result pxm_gl_shader_cg_fragment_file(t_pxm_gl_shader *x, t_symbol *s, long ac, t_atom *av);
// "cg": vertex and fragment files.
t_pxm_result pxm_gl_shader_cg_message(t_pxm_gl_shader *x, t_symbol *s, long ac, t_atom *av);

// One runtime program per loaded program, its compiled text kept and cached; a "glsl" shader
// goes on as ARB programs.
t_pxm_result pxm_gl_shader_cg_compile(t_pxm_gl_shader *x);
// Loads every program into GL; built 1.
t_pxm_result pxm_gl_shader_cg_load(t_pxm_gl_shader *x);
// Compiles and loads when needed, enables the profiles, submits the parameters and binds.
t_pxm_result pxm_gl_shader_cg_bind(t_pxm_gl_shader *x);
t_pxm_result pxm_gl_shader_cg_submit_params(t_pxm_gl_shader *x);
t_pxm_result pxm_gl_shader_cg_unbind(t_pxm_gl_shader *x);
// One program's runtime program and profile.
t_pxm_result pxm_gl_shader_cg_delete_program(t_pxm_gl_shader *x, t_pxm_gl_shader_program *p);
// Every runtime program and the context.
t_pxm_result pxm_gl_shader_cg_delete(t_pxm_gl_shader *x);
// "dump": "source", "assembly" or "params" as the runtime knows them.
t_pxm_result pxm_gl_shader_cg_dump(t_pxm_gl_shader *x, long ac, t_atom *av);

// The first enabled texture target of the active unit, 0 when none is.
GLenum pxm_gl_enabled_texture_target();

// GLSL programs compiled by the runtime: the shader's language becomes "glsl" and its kind
// "cg", then the stage's Cg loader runs with the GLSL option list.
t_pxm_result pxm_gl_shader_glslcg_vertex_text(t_pxm_gl_shader *x, long length, const char *text);
t_pxm_result pxm_gl_shader_glslcg_geometry_text(t_pxm_gl_shader *x, long length, const char *text);
t_pxm_result pxm_gl_shader_glslcg_fragment_text(t_pxm_gl_shader *x, long length, const char *text);
t_pxm_result pxm_gl_shader_glslcg_vertex_file(t_pxm_gl_shader *x, t_atom *file);
t_pxm_result pxm_gl_shader_glslcg_geometry_file(t_pxm_gl_shader *x, t_atom *file);
t_pxm_result pxm_gl_shader_glslcg_fragment_file(t_pxm_gl_shader *x, t_atom *file);
// The option list of GLSL programs (null-terminated).
char **pxm_gl_shader_glslcg_args();
// After the runtime compiled a GLSL shader: its context goes, the compiled text loads as ARB
// programs with their "#var" parameters, and they build. The shader's kind is then "asm".
t_pxm_result pxm_gl_shader_glslcg_convert(t_pxm_gl_shader *x);
// Reads the "#var" lines of every program's compiled text into local parameters. 0 or 'INVP'.
t_pxm_result pxm_gl_shader_parse_glsl_asm(t_pxm_gl_shader *x, t_pxm_gl_shader_program *fragment);

}  // namespace pxm::gl

#endif
