// Capturing a drawing into a texture. The texture owns a readback object while it captures; the
// readback draws through a framebuffer object with the texture as its colour attachment (mode 1),
// or through a pbuffer whose drawing is copied into a texture of the pbuffer's (modes 2 and 3:
// without render to texture, 2 works as 3). The texture then binds that texture instead of its
// own.
#pragma once

#include <cstdint>

#include "matrix/gl/capture/pxm_gl_pbuffer.h"
#include "matrix/gl/pxm_gl_fbo_internal.h"
#include "matrix/gl/pxm_gl_texture_internal.h"
#include "rux_atom.h"
#include "rux_class.h"

struct t_pxm_gl_readback {
    t_object ob;
    int32_t mode;  // -1 none, 1 framebuffer object, 2 pbuffer bound as the texture, 3 pbuffer copied into its texture
    int32_t width, height;
    int32_t depthbits, stencilbits;
    int32_t reserved;
    t_object *auxiliary;
    t_pxm_gl_fbo *fbo;
    t_pxm_gl_pbuffer *pbuffer;
    pxm::gl::RenderBuffer *depth, *stencil;
    int32_t point;  // where the texture is attached
    int32_t owns_fbo;
    int32_t drawbuffer;
    int32_t viewport[4];
    int32_t program;  // a capture in progress bound the plain texture program
};

namespace pxm::gl {

// Registers "pxm_gl_readback" once; answers the class.
t_class *pxm_gl_readback_class_init();
t_pxm_gl_readback *pxm_gl_readback_new();
void pxm_gl_readback_free(t_pxm_gl_readback *x);

// The mode a readback works in for a mode asked for: 2 (the pbuffer bound as the texture) is 3
// (copied into it) where the current context cannot bind pbuffers as textures; with a texture,
// a pbuffer mode is 1 (a framebuffer object) where no pbuffer holds the texture's float cells
// and the context has framebuffer objects.
int32_t pxm_gl_readback_mode(int32_t mode, t_pxm_gl_texture *texture);
// Makes the offscreen target (same parameters: nothing to do). 0, 'INVP' or 'EROR' after a message.
long pxm_gl_readback_create(t_pxm_gl_readback *x, int32_t depthbits, int32_t stencilbits, int32_t mode,
                            int32_t width, int32_t height);
// Makes the texture the target of the drawing: its GL texture attached to the framebuffer
// (mode 1), or a pbuffer of its size and format made (modes 2 and 3; nothing to do when the
// pbuffer already fits).
long pxm_gl_readback_attach(t_pxm_gl_readback *x, t_pxm_gl_texture *texture);
// Makes the target current for drawing / puts the previous one back / finishes the drawing.
long pxm_gl_readback_begin(t_pxm_gl_readback *x);
long pxm_gl_readback_end(t_pxm_gl_readback *x);
long pxm_gl_readback_flush(t_pxm_gl_readback *x);
// The pbuffer's image bound to / released from the bound texture (pbuffer modes only).
long pxm_gl_readback_bind_image(t_pxm_gl_readback *x);
long pxm_gl_readback_release_image(t_pxm_gl_readback *x);
// Reads the drawing into the matrix registered under the name: as much as both hold, rows from
// the bottom of the drawing up. 'EROR' without a message for a name nothing is registered under.
long pxm_gl_readback_tomatrix(t_pxm_gl_readback *x, t_symbol *name);
// Gives the GL objects back (in the current context) and forgets them.
void pxm_gl_readback_destroy(t_pxm_gl_readback *x);

// The mode of the library setting "glreadback": "fbo" 1, "rtt" 2, any other word 3.
int32_t pxm_gl_texture_default_capture_mode();
// "setup_capture" mode, "begin_capture" [mode], "end_capture".
long pxm_gl_texture_setup_capture(t_pxm_gl_texture *x, long mode);
long pxm_gl_texture_begin_capture(t_pxm_gl_texture *x, long ac, t_atom *av);
long pxm_gl_texture_end_capture(t_pxm_gl_texture *x, long ac, t_atom *av);
// The pbuffer's texture a captured texture binds instead of its own: false when it binds its own.
bool pxm_gl_texture_capture_image(const t_pxm_gl_texture *x, int32_t *target, int32_t *name);
// Frees the readback object (its GL objects only when a context with framebuffers is current);
// a held capture is dropped.
void pxm_gl_texture_release_readback(t_pxm_gl_texture *x);

}  // namespace pxm::gl
