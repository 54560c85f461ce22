// Pbuffers: an offscreen drawing surface with a GL context of its own, which shares the objects
// of the context that made it. Drawing between begin and end lands in the pbuffer; in copy mode
// the end copies the drawing into the pbuffer's texture, which the making context binds. Every
// WGL extension entry goes through the current context's procedure table.
#pragma once

#include <cstdint>

#include "pxm_gl_context.h"
#include "rux_types.h"

struct t_pxm_gl_pbuffer {
    int32_t drawn;  // made current at least once
    int32_t reserved0;
    t_symbol *type;  // cell type of the texture
    int32_t mode;    // kPbufferRenderToTexture or kPbufferCopyToTexture; 0 none
    int32_t bound;   // render-to-texture binding in force
    int32_t target;  // GL_TEXTURE_1D, GL_TEXTURE_2D or GL_TEXTURE_RECTANGLE
    int32_t internal;
    int32_t width, height;  // as made
    int32_t mipmap;
    int32_t share;
    int32_t reserved1, reserved2;
    int32_t buffer;  // named when binding and releasing the texture image
    // The pbuffer's context: a copy of the making context's record with the pbuffer's device and
    // rendering context. Both copies share the making record's procedure table and capability
    // record, and free neither.
    t_pxm_gl_context *context;
    t_pxm_gl_context *previous;  // a copy of the making context's record
    HPBUFFERARB handle;
    int32_t *native;  // the native pixel format
    int32_t texture;  // GL name, -1 none
    // The pixel format and data type the texture's image is defined with in copy mode.
    int32_t glformat, gldatatype;
    // The record that was current when drawing began: current again when it ends.
    t_pxm_gl_context *resume;
};

namespace pxm::gl {

constexpr int32_t kPbufferRenderToTexture = 1;
constexpr int32_t kPbufferCopyToTexture = 2;

// A record in its reset state, or null.
t_pxm_gl_pbuffer *pxm_gl_pbuffer_new();
void pxm_gl_pbuffer_free(t_pxm_gl_pbuffer *x);
// Gives everything the pbuffer holds back: its texture, context, device, pbuffer and copies.
// 'INVP' for null.
long pxm_gl_pbuffer_reset(t_pxm_gl_pbuffer *x);
// Makes the pbuffer for the current context (reset first). Sizes above the context's maximum
// texture size are refused with 'INVP'; other failures post their reason and answer 'EROR',
// leaving the record reset.
long pxm_gl_pbuffer_create(t_pxm_gl_pbuffer *x, t_symbol *colormode, t_symbol *type, int32_t mode, int32_t width,
                           int32_t height, int32_t target, int32_t internal, int32_t buffer, int32_t share,
                           t_pxm_gl_pixelformat *request);
// Makes the pbuffer's context current for drawing / copies the drawing into the texture (copy
// mode) and makes the context of before current again.
long pxm_gl_pbuffer_begin(t_pxm_gl_pbuffer *x);
long pxm_gl_pbuffer_end(t_pxm_gl_pbuffer *x);
// Binds the pbuffer's image to the bound texture (render to texture), or enables the target.
long pxm_gl_pbuffer_bind_texture(t_pxm_gl_pbuffer *x);
long pxm_gl_pbuffer_release_texture(t_pxm_gl_pbuffer *x);

}  // namespace pxm::gl
