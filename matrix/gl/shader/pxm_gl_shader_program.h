// The shader program class "pxm_gl_shader_program": one program record per stage of a shader,
// its parameter array, the vocabulary of program types, primitives and parameter targets, and
// how a program's text is stored from inline text or read from a file.
#ifndef PXM_GL_SHADER_PROGRAM_H
#define PXM_GL_SHADER_PROGRAM_H

#include "matrix/gl/shader/pxm_gl_shader_internal.h"
#include "rux_class.h"

namespace pxm::gl {

// Registers "pxm_gl_shader_program" once (the shader class's registration calls it) and interns
// the program types, primitives, Cg profile names and "main"; answers the class.
t_class *pxm_gl_shader_program_init();

// A new program, reset. The optional name is ignored.
t_pxm_gl_shader_program *pxm_gl_shader_program_new(t_symbol *unused);
// Frees the text, the parameters and their array, and the compiled text; GL objects are the
// back-ends' to release first.
void pxm_gl_shader_program_free(t_pxm_gl_shader_program *p);
// Every field to its reset value (the geometry settings are kept); frees text, parameters and
// compiled text.
t_pxm_result pxm_gl_shader_program_reset(t_pxm_gl_shader_program *p);

// Frees the parameters, then n slots, each a new parameter when create is set; paramcount n,
// stateflags 0. 0 or 'INVP'.
t_pxm_result pxm_gl_shader_program_allocparams(t_pxm_gl_shader_program *p, long n, long create);
// n slots keeping the first min(n, paramcount) entries (those beyond are freed); 0 or 'INVP'.
t_pxm_result pxm_gl_shader_program_resizeparams(t_pxm_gl_shader_program *p, long n);
// The first parameter of that name, stopping at the first empty slot; null for a null or empty
// name.
t_pxm_gl_shader_param *pxm_gl_shader_program_findparam(t_pxm_gl_shader_program *p, t_symbol *name);

// The program's geometry settings, from the first atom; nothing for no atoms. 0.
t_pxm_result pxm_gl_shader_program_vertices_out(t_pxm_gl_shader_program *p, long ac, t_atom *av);
t_pxm_result pxm_gl_shader_program_input_type(t_pxm_gl_shader_program *p, long ac, t_atom *av);
t_pxm_result pxm_gl_shader_program_output_type(t_pxm_gl_shader_program *p, long ac, t_atom *av);

// Stores inline text as the program's source: leading blanks, tabs, CR and LF skipped, copied
// up to length or a NUL; moddate from the shader's description file ("<null>" without one).
// Nothing for a null text or a zero length. 0, or 'INVP' when memory cannot be had.
t_pxm_result pxm_gl_shader_program_settext(t_pxm_gl_shader *shader, t_pxm_gl_shader_program *p,
                                           const char *text, long length);
// Reads the program's file (found through the search path; the empty name asks with the open
// dialog) into its source. 0, or 'DUVL' after a message.
t_pxm_result pxm_gl_shader_program_readfile(t_pxm_gl_shader *shader, t_pxm_gl_shader_program *p);

// The GL primitive of a geometry primitive name; 0 for any other name.
long pxm_gl_shader_primitive_glenum(t_symbol *name);
// A bind's target text as target symbol and index: "env[0..7]" environment, "local[0..16]"
// local; anything else the text itself with index -1.
void pxm_gl_shader_parse_target(t_symbol *text, t_symbol **target, int32_t *index);
// The program slot of a type name (PXM_GL_SHADER_VERTEX ...), or -1.
int pxm_gl_shader_program_slot(t_symbol *type);

}  // namespace pxm::gl

#endif
