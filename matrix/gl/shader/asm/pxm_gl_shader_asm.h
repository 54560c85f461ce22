// The assembly back-end: vertex and fragment programs in the ARB and NV program languages,
// loaded from text or files, made into GL programs and bound while the shader draws, with the
// parameters handed over as local and environment parameters. It also runs the ARB text the
// shader compiler makes of GLSL programs, and holds the default texture fragment programs.
// Every shader-level operation but the loaders and support checks answers 'MSTP' when the
// shader's kind is not "asm"; the per-program ones answer 'MSTP' for a program of another
// language.
#ifndef PXM_GL_SHADER_ASM_H
#define PXM_GL_SHADER_ASM_H

#include "matrix/gl/shader/pxm_gl_shader_internal.h"

namespace pxm::gl {

// 0 when the current context runs ARB (NV) programs; 'INVP' without a capability record,
// 'HUVL' without the extensions (messages only with "verbose").
t_pxm_result pxm_gl_shader_asm_check_arb(t_pxm_gl_shader *x);
t_pxm_result pxm_gl_shader_asm_check_nv(t_pxm_gl_shader *x);
// The check of each loaded program's language, in slot order; the first failure.
t_pxm_result pxm_gl_shader_asm_check_support(t_pxm_gl_shader *x);

// Whether the text (of that many bytes) begins with the prefix.
bool pxm_gl_shader_prefix_match(const char *prefix, const char *text, long length);

// Inline text as the vertex or fragment program; the header decides language and GL target.
t_pxm_result pxm_gl_shader_asm_vertex_text(t_pxm_gl_shader *x, const char *text, long length);
t_pxm_result pxm_gl_shader_asm_fragment_text(t_pxm_gl_shader *x, const char *text, long length);
// "arbvp", "arbfp": the program from the file named by the first atom.
t_pxm_result pxm_gl_shader_asm_vertex_file(t_pxm_gl_shader *x, t_symbol *s, long ac, t_atom *av);
t_pxm_result pxm_gl_shader_asm_fragment_file(t_pxm_gl_shader *x, t_symbol *s, long ac, t_atom *av);
// "arb": vertex and fragment files; one file that is no vertex program is tried as a fragment
// program.
t_pxm_result pxm_gl_shader_asm_message(t_pxm_gl_shader *x, t_symbol *s, long ac, t_atom *av);

// Instructions of the ARB vertex (fragment) program language in the text, one per line at most,
// comments skipped.
long pxm_gl_shader_asm_count_vertex(const char *text, long length);
long pxm_gl_shader_asm_count_fragment(const char *text, long length);

t_pxm_result pxm_gl_shader_asm_compile(t_pxm_gl_shader *x);
t_pxm_result pxm_gl_shader_asm_link(t_pxm_gl_shader *x);
// Links when needed, binds every program and submits the parameters.
t_pxm_result pxm_gl_shader_asm_bind(t_pxm_gl_shader *x);
t_pxm_result pxm_gl_shader_asm_submit_params(t_pxm_gl_shader *x);
t_pxm_result pxm_gl_shader_asm_unbind(t_pxm_gl_shader *x);
// Every GL program; built 0.
t_pxm_result pxm_gl_shader_asm_delete(t_pxm_gl_shader *x);
// "dump": "source" or "assembly" (the same text) or "params".
t_pxm_result pxm_gl_shader_asm_dump(t_pxm_gl_shader *x, long ac, t_atom *av);

// One program: its GL program made from its text, bound, its parameters handed over, deleted.
t_pxm_result pxm_gl_shader_arb_load(t_pxm_gl_shader_program *p);
t_pxm_result pxm_gl_shader_nv_load(t_pxm_gl_shader_program *p);
t_pxm_result pxm_gl_shader_arb_bind(t_pxm_gl_shader_program *p);
t_pxm_result pxm_gl_shader_nv_bind(t_pxm_gl_shader_program *p);
t_pxm_result pxm_gl_shader_arb_submit_params(t_pxm_gl_shader_program *p);
t_pxm_result pxm_gl_shader_nv_submit_params(t_pxm_gl_shader_program *p);
t_pxm_result pxm_gl_shader_arb_delete(t_pxm_gl_shader_program *p);
t_pxm_result pxm_gl_shader_nv_delete(t_pxm_gl_shader_program *p);
// Unbinds the shader's programs, then deletes this one's GL program.
t_pxm_result pxm_gl_shader_asm_delete_program(t_pxm_gl_shader *x, t_pxm_gl_shader_program *p);

// Posts a load error at a byte position of the text: line and column, the driver's string, then
// the offending line.
void pxm_gl_shader_asm_error(const char *errorstring, const char *text, long length, long position);

// Binds the current context's default texture fragment program for rectangle (non-zero) or 2-D
// textures and enables fragment programs; the caller disables them. Each context makes its own
// two programs at its first call.
t_pxm_result pxm_gl_shader_default_program_bind(long rectangle);

}  // namespace pxm::gl

#endif
