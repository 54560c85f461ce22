// The framebuffer object class "pxm_gl_fbo", and the registration of the readback, which
// registers the framebuffer class, the readback class and interns the readback's mode words.
#pragma once

#include "matrix/gl/pxm_gl_fbo_internal.h"
#include "rux_class.h"

namespace pxm::gl {

// Registers "pxm_gl_fbo" once; answers the class.
t_class *pxm_gl_fbo_init();
// The readback's registration: "pxm_gl_fbo", "pxm_gl_readback", then "fbo", "rtt", "ctt".
void pxm_gl_readback_init();

t_pxm_gl_fbo *pxm_gl_fbo_new(t_symbol *dest_name);
// Lets go of the textures it attached by name (they capture through their own framebuffer
// again), then gives its GL objects back.
void pxm_gl_fbo_free(t_pxm_gl_fbo *x);
// The texture leaves the framebuffer object that attached it, if any: the object forgets it and
// the texture's capture framebuffer is cleared. Its readback is left to the caller.
void pxm_gl_fbo_forget_texture(t_object *texture);

}  // namespace pxm::gl
