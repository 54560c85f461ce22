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
void pxm_gl_fbo_free(t_pxm_gl_fbo *x);

}  // namespace pxm::gl
