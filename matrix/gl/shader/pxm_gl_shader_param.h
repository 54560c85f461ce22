// The shader parameter class "pxm_gl_shader_param": a parameter's record, its type table and
// "setvalueof", which turns an atom list into the shaped arrays.
#ifndef PXM_GL_SHADER_PARAM_H
#define PXM_GL_SHADER_PARAM_H

#include "matrix/gl/shader/pxm_gl_shader_internal.h"
#include "rux_class.h"

namespace pxm::gl {

// Registers "pxm_gl_shader_param" once (the shader class's registration calls it) and interns
// the type names and targets; answers the class.
t_class *pxm_gl_shader_param_init();

// A new parameter, reset, named by the symbol (a null or missing name keeps "<none>").
t_pxm_gl_shader_param *pxm_gl_shader_param_new(t_symbol *name);
void pxm_gl_shader_param_free(t_pxm_gl_shader_param *x);

// Every field to its reset value; the arrays freed. 0.
t_pxm_result pxm_gl_shader_param_reset(t_pxm_gl_shader_param *x);
// Frees defaults, values, floats and ints; their counts 0.
void pxm_gl_shader_param_clear(t_pxm_gl_shader_param *x);
// Shapes the parameter from its type, state and target and stores the atoms as its value;
// dirty 1. 0, or 'INVP' when memory cannot be had (the counts then equal the arrays left).
t_pxm_result pxm_gl_shader_param_setvalueof(t_pxm_gl_shader_param *x, t_symbol *s, long ac, t_atom *av);
// Replaces the defaults by a copy of the atoms, then applies them as the value. 0 or 'INVP'.
t_pxm_result pxm_gl_shader_param_setdefaults(t_pxm_gl_shader_param *x, long ac, t_atom *av);
// Replaces the value atoms by a copy of the atoms, unshaped (stored settings). 0 or 'INVP'.
t_pxm_result pxm_gl_shader_param_setatoms(t_pxm_gl_shader_param *x, long ac, t_atom *av);

// The element shape a parameter of this type, state and target takes.
struct ParamShape {
    int32_t columns, rows, kind, unit;
};
ParamShape pxm_gl_shader_param_shape(t_symbol *type, t_symbol *state, t_symbol *target);

}  // namespace pxm::gl

#endif
