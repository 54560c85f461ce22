// The texture class: construction, registration, and binding to texture units.
#pragma once

#include "matrix/gl/pxm_gl_texture_internal.h"
#include "rux_atom.h"
#include "rux_class.h"

namespace pxm::gl {

// Registers "pxm_gl_texture" once; answers the class.
t_class *pxm_gl_texture_init();

// A texture drawing into the named destination, with every attribute at its default.
t_pxm_gl_texture *pxm_gl_texture_new(t_symbol *dest_name);
void pxm_gl_texture_free(t_pxm_gl_texture *x);

// Deletes the GL texture name (in the current context) and the half-precision buffer.
void pxm_gl_texture_destroy_gl(t_pxm_gl_texture *x);
// Deletes them only when the texture's destination makes its context current.
void pxm_gl_texture_release_gl(t_pxm_gl_texture *x);
// The destination changed or is closing: the GL texture is made again at the next bind.
void pxm_gl_texture_dest_changed(t_pxm_gl_texture *x);
void pxm_gl_texture_dest_closing(t_pxm_gl_texture *x);

// "bind" and "unbind" with an optional unit (one long atom). Units 0-31 keep a bind count; a
// negative unit or one past the counted range binds with no unit, counted in slot 0. An unbind
// finding its count at 0 does nothing.
long pxm_gl_texture_bind(t_pxm_gl_texture *x, long ac, t_atom *av);
long pxm_gl_texture_unbind(t_pxm_gl_texture *x, long ac, t_atom *av);

// Binds the texture's GL name to its target and records it as the bound name.
long pxm_gl_texture_bind_target(t_pxm_gl_texture *x);
// A quad from (x0, y0) to (x1, y1) with texture coordinates 0..1, in the current context.
void pxm_gl_texture_draw_quad(float x0, float y0, float x1, float y1);
// Projects the unit square onto the whole viewport (modelview identity, lighting off), as
// textures are drawn over a whole target.
void pxm_gl_texture_unit_projection();
// Pushes the texture matrix that maps the drawing's 0..1 coordinates onto the texture.
void pxm_gl_texture_enable_transform(t_pxm_gl_texture *x);

}  // namespace pxm::gl
