// Framebuffer and renderbuffer objects: the records and the operations the readback object and
// the framebuffer class use. Every extension call goes through the current context's procedure
// table; every operation first checks that the context has framebuffer objects.
#ifndef PXM_GL_FBO_INTERNAL_H
#define PXM_GL_FBO_INTERNAL_H

#include <cstdint>

#include "pxm_gl_ob3d.h"
#include "rux_types.h"

namespace pxm::gl {

struct RenderBuffer {
    int32_t name = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t internal = -1;
};

RenderBuffer *pxm_gl_rbo_new();
void pxm_gl_rbo_free(RenderBuffer *r);
void pxm_gl_rbo_reset(RenderBuffer *r);
// Refuses sizes beyond the context's maximum with a message.
long pxm_gl_rbo_create(RenderBuffer *r, int32_t height, int32_t width, int32_t internal);
void pxm_gl_rbo_bind(RenderBuffer *r);
void pxm_gl_rbo_unbind(RenderBuffer *r);

struct FboAttachment {
    int32_t point, target, level, zoffset, object;
};

// Attachment points from GL_COLOR_ATTACHMENT0_EXT to GL_STENCIL_ATTACHMENT_EXT.
constexpr int kFboPoints = 65;
constexpr int32_t kFboFirstPoint = 0x8CE0;

}  // namespace pxm::gl

struct t_pxm_gl_fbo {
    t_object ob;
    t_pxm_ob3d *ob3d;
    t_symbol *depthtex;
    pxm::gl::FboAttachment *attachments[pxm::gl::kFboPoints];
    pxm::gl::RenderBuffer *renderbuffers[pxm::gl::kFboPoints];
    int32_t attachedcount;
    int32_t previous;
    int32_t framebuffer;
    int32_t depth;
    int32_t stencil;
    t_symbol *color_attachment[16];
    // Binds in progress: only the outermost saves the previous binding and restores it.
    int32_t bind_depth;
    // The texture objects that the class attached by name ("color_attachment", "depthtex"), by
    // point: each points back here (its capture framebuffer), so the two let go of each other
    // whichever is freed first.
    t_object *textures[pxm::gl::kFboPoints];
};

namespace pxm::gl {

long pxm_gl_fbo_support(t_pxm_gl_fbo *x);
// 0 unless the bound framebuffer is incomplete: then the reason and the label are posted.
long pxm_gl_fbo_status(t_pxm_gl_fbo *x, const char *label);
void pxm_gl_fbo_reset(t_pxm_gl_fbo *x);
long pxm_gl_fbo_generate(t_pxm_gl_fbo *x);
long pxm_gl_fbo_destroy(t_pxm_gl_fbo *x);
long pxm_gl_fbo_bind(t_pxm_gl_fbo *x);
// Binds like pxm_gl_fbo_bind without asking whether the framebuffer is complete: a framebuffer
// about to get its first attachment is incomplete until it has it.
long pxm_gl_fbo_bind_unchecked(t_pxm_gl_fbo *x);
long pxm_gl_fbo_restore(t_pxm_gl_fbo *x);
long pxm_gl_fbo_unbind_all(t_pxm_gl_fbo *x);
long pxm_gl_fbo_attach_texture(t_pxm_gl_fbo *x, int32_t point, int32_t target, int32_t texture, int32_t level,
                               int32_t zoffset);
long pxm_gl_fbo_attach_renderbuffer(t_pxm_gl_fbo *x, int32_t point, int32_t renderbuffer);
long pxm_gl_fbo_detach(t_pxm_gl_fbo *x, int32_t point);
long pxm_gl_fbo_attachment_type(t_pxm_gl_fbo *x, int32_t point, int32_t *type);
long pxm_gl_fbo_attachment_name(t_pxm_gl_fbo *x, int32_t point, int32_t *name);
long pxm_gl_fbo_update(t_pxm_gl_fbo *x);

}  // namespace pxm::gl

#endif
