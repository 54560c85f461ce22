// Capturing a drawing into a texture. The texture owns a readback object while it captures; the
// readback draws through a framebuffer object with the texture as its colour attachment, so the
// texture itself holds the captured image. Every capture mode a texture is asked for ("fbo",
// "rtt", "ctt", or a number) takes this path.
#pragma once

#include <cstdint>

#include "matrix/gl/pxm_gl_fbo_internal.h"
#include "matrix/gl/pxm_gl_texture_internal.h"
#include "rux_atom.h"
#include "rux_class.h"

struct t_pxm_gl_readback {
    t_object ob;
    int32_t mode;  // -1 none, 1 framebuffer object
    int32_t width, height;
    int32_t depthbits, stencilbits;
    int32_t reserved;
    t_object *auxiliary;
    t_pxm_gl_fbo *fbo;
    void *pbuffer;  // never made: every mode draws through the framebuffer object
    pxm::gl::RenderBuffer *depth, *stencil;
    int32_t point;  // where the texture is attached
    int32_t owns_fbo;
    int32_t drawbuffer;
    int32_t viewport[4];
};

namespace pxm::gl {

// Registers "pxm_gl_readback" once; answers the class.
t_class *pxm_gl_readback_class_init();
t_pxm_gl_readback *pxm_gl_readback_new();
void pxm_gl_readback_free(t_pxm_gl_readback *x);

// Makes the offscreen target (same parameters: nothing to do). 0, 'INVP' or 'EROR' after a message.
long pxm_gl_readback_create(t_pxm_gl_readback *x, int32_t depthbits, int32_t stencilbits, int32_t mode,
                            int32_t width, int32_t height);
// Attaches a GL texture as the colour target at the readback's attachment point.
long pxm_gl_readback_attach(t_pxm_gl_readback *x, int32_t target, int32_t texture);
// Makes the target current for drawing / puts the previous one back / finishes the drawing.
long pxm_gl_readback_begin(t_pxm_gl_readback *x);
long pxm_gl_readback_end(t_pxm_gl_readback *x);
long pxm_gl_readback_flush(t_pxm_gl_readback *x);
// Gives the GL objects back (in the current context) and forgets them.
void pxm_gl_readback_destroy(t_pxm_gl_readback *x);

// The mode of the library setting "glreadback": "fbo" 1, "rtt" 2, any other word 3.
int32_t pxm_gl_texture_default_capture_mode();
// "setup_capture" mode, "begin_capture" [mode], "end_capture".
long pxm_gl_texture_setup_capture(t_pxm_gl_texture *x, long mode);
long pxm_gl_texture_begin_capture(t_pxm_gl_texture *x, long ac, t_atom *av);
long pxm_gl_texture_end_capture(t_pxm_gl_texture *x, long ac, t_atom *av);
// Frees the readback object (its GL objects only when a context with framebuffers is current);
// a held capture is dropped.
void pxm_gl_texture_release_readback(t_pxm_gl_texture *x);

}  // namespace pxm::gl
