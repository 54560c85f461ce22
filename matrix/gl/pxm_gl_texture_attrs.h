// The texture class's attribute set and the capability lookup its setters share.
#pragma once

#include "matrix/gl/pxm_gl_texture_internal.h"
#include "rux_class.h"

namespace pxm::gl {

// Adds every texture attribute to the class, in the order users see them.
void pxm_gl_texture_add_attributes(t_class *c);

// The capability record of the current context (null without one), kept in the texture.
const t_pxm_gl_support *pxm_gl_texture_refresh_support(t_pxm_gl_texture *x);

}  // namespace pxm::gl
