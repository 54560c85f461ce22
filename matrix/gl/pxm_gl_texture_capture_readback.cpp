// The readback object a texture captures through: a framebuffer object of its own (or the one a
// "pxm_gl_fbo" attached the texture to), with depth and stencil renderbuffers when asked for.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>
#include <initializer_list>
#include <new>

#include "matrix/gl/pxm_gl_texture_capture.h"
#include "pxm_gl_support.h"
#include "pxm_library.h"
#include "pxm_object.h"
#include "rux_post.h"

namespace pxm::gl {

namespace {

// Set by pxm_gl_readback_class_init. Until then pxm_gl_readback_new answers null, so the class has
// to be registered before the first capture.
t_class *g_readback_class = nullptr;

// A current context whose record has framebuffer objects; the refusal is posted otherwise.
long fbo_support() {
    const t_pxm_gl_support *s = pxm_gl_get_support();
    if (!s || !s->valid) {
        error("pxm.gl.readback: unable to create framebuffer: opengl support uninitialized!");
        return PXM_ERR_GENERIC;
    }
    if (!s->framebufferobject) {
        error("pxm.gl.readback: error initializing framebuffer: framebuffer objects not supported!");
        return PXM_ERR_GENERIC;
    }
    return PXM_ERR_NONE;
}

// The same test as fbo_support but silent, because teardown may well run without a usable context.
bool gl_usable() {
    const t_pxm_gl_support *s = pxm_gl_get_support();
    return s && s->valid && s->framebufferobject;
}

// 16 and 32 are matched exactly; any other count, such as 8 or 24, gets the 24-bit format.
int32_t depth_format(int32_t bits) {
    return bits == 16 ? GL_DEPTH_COMPONENT16 : (bits == 32 ? GL_DEPTH_COMPONENT32 : GL_DEPTH_COMPONENT24);
}

// Counts without a sized format, such as 1, fall to the unsized one, which leaves the size to the
// driver.
int32_t stencil_format(int32_t bits) {
    switch (bits) {
    case 4: return GL_STENCIL_INDEX4_EXT;
    case 8: return GL_STENCIL_INDEX8_EXT;
    case 16: return GL_STENCIL_INDEX16_EXT;
    default: return GL_STENCIL_INDEX;
    }
}

// Makes (when missing) and attaches one renderbuffer of the readback's size.
long add_renderbuffer(t_pxm_gl_readback *x, RenderBuffer *&r, int32_t point, int32_t format) {
    // The reference is the readback's own depth or stencil field, so a record made here is already
    // owned and pxm_gl_readback_destroy frees it if a later step fails.
    if (!r) r = pxm_gl_rbo_new();
    if (!r) return PXM_ERR_INVALID_PTR;
    if (const long err = pxm_gl_rbo_create(r, x->height, x->width, format)) return err;
    return pxm_gl_fbo_attach_renderbuffer(x->fbo, point, r->name);
}

// Without a usable GL only the record is deleted and no GL call is made. The pointers are cleared,
// so a second call finds nothing to free.
void free_renderbuffers(t_pxm_gl_readback *x, bool gl) {
    for (RenderBuffer **r : {&x->depth, &x->stencil}) {
        if (!*r) continue;
        if (gl) pxm_gl_rbo_free(*r);
        else delete *r;
        *r = nullptr;
    }
}

// Mode -1 makes attach, begin, end and flush pass over the readback and keeps create from taking
// it for a match. The attachment point is kept.
void forget(t_pxm_gl_readback *x) {
    x->mode = -1;
    x->width = x->height = x->depthbits = x->stencilbits = 0;
}

}  // namespace

t_pxm_gl_readback *pxm_gl_readback_new() {
    if (!g_readback_class) return nullptr;
    auto *x = static_cast<t_pxm_gl_readback *>(pxm_object_alloc(g_readback_class));
    if (!x) return nullptr;
    x->mode = -1;
    x->point = GL_COLOR_ATTACHMENT0_EXT;
    return x;
}

// Serves as the class's free method: it gives back what the readback holds, not the readback's own
// memory.
void pxm_gl_readback_free(t_pxm_gl_readback *x) {
    if (!x) return;
    pxm_gl_readback_destroy(x);
    if (x->auxiliary) pxm_object_free(x->auxiliary);
    x->auxiliary = nullptr;
}

void pxm_gl_readback_destroy(t_pxm_gl_readback *x) {
    // GL names are given back only where framebuffers can be used; elsewhere the records go.
    const bool gl = gl_usable();
    if (x->fbo) {
        // An owned framebuffer is taken apart and deleted. A borrowed one belongs to its
        // "pxm_gl_fbo", so only the attachment at the readback's point is undone.
        if (x->owns_fbo) {
            if (gl) {
                for (int32_t point : {static_cast<int32_t>(GL_DEPTH_ATTACHMENT_EXT),
                                      static_cast<int32_t>(GL_STENCIL_ATTACHMENT_EXT)})
                    if (x->fbo->attachments[point - kFboFirstPoint]) pxm_gl_fbo_detach(x->fbo, point);
                pxm_gl_fbo_destroy(x->fbo);
            } else {
                pxm_gl_fbo_reset(x->fbo);
            }
            delete x->fbo;
        } else if (gl && x->fbo->attachments[x->point - kFboFirstPoint]) {
            pxm_gl_fbo_detach(x->fbo, x->point);
        }
    }
    // Freed after the framebuffer has let go of them, so no renderbuffer is deleted while still
    // attached.
    free_renderbuffers(x, gl);
    x->fbo = nullptr;
    x->owns_fbo = 0;
    forget(x);
}

// Tears down whatever the readback had and builds it anew, unless the parameters match. A borrowed
// framebuffer survives this, but the texture has to be attached again afterwards.
long pxm_gl_readback_create(t_pxm_gl_readback *x, int32_t depthbits, int32_t stencilbits, int32_t mode,
                            int32_t width, int32_t height) {
    if (!x) return PXM_ERR_INVALID_PTR;
    if (mode < 1 || mode > 3) {
        error("pxm.gl.readback: unable to create readback object: mode invalid!");
        return PXM_ERR_GENERIC;
    }
    if (const long err = fbo_support()) return err;
    // Every mode draws through the framebuffer object.
    mode = 1;
    if (x->fbo && x->mode == mode && x->width == width && x->height == height && x->depthbits == depthbits &&
        x->stencilbits == stencilbits)
        return PXM_ERR_NONE;
    // Set aside because the destroy below clears the pointer; a null here means a framebuffer of
    // its own is to be made.
    t_pxm_gl_fbo *shared = x->owns_fbo ? nullptr : x->fbo;
    const int32_t point = x->point;
    pxm_gl_readback_destroy(x);
    x->point = point;
    if (shared) {
        x->fbo = shared;
    } else {
        x->fbo = new (std::nothrow) t_pxm_gl_fbo{};
        if (!x->fbo) return PXM_ERR_INVALID_PTR;
        // Ownership is noted before generating, so if that fails the record is still deleted by a
        // later destroy.
        x->owns_fbo = 1;
        if (const long err = pxm_gl_fbo_generate(x->fbo)) return err;
    }
    // add_renderbuffer reads the size from the readback, so it is stored before any renderbuffer
    // is made.
    x->width = width;
    x->height = height;
    long err = PXM_ERR_NONE;
    // A borrowed framebuffer gets no renderbuffers from here. For an owned one, 24 depth bits and
    // 0 stencil bits make a single 24-bit depth renderbuffer.
    if (x->owns_fbo && (depthbits > 0 || stencilbits > 0)) {
        pxm_gl_fbo_bind(x->fbo);
        if (depthbits > 0) err = add_renderbuffer(x, x->depth, GL_DEPTH_ATTACHMENT_EXT, depth_format(depthbits));
        if (!err && stencilbits > 0)
            err = add_renderbuffer(x, x->stencil, GL_STENCIL_ATTACHMENT_EXT, stencil_format(stencilbits));
        // Runs even when adding failed, so the earlier binding is back before the cleanup.
        pxm_gl_fbo_restore(x->fbo);
    }
    if (err) {
        pxm_gl_readback_destroy(x);
        return err;
    }
    // Set last: until here the mode is -1, and a half-built readback is not used for drawing.
    x->mode = mode;
    // Records the bits asked for, also with a borrowed framebuffer, so that the same request
    // matches next time.
    x->depthbits = depthbits;
    x->stencilbits = stencilbits;
    return PXM_ERR_NONE;
}

// Works only after a successful create, which sets the mode to 1.
long pxm_gl_readback_attach(t_pxm_gl_readback *x, int32_t target, int32_t texture) {
    if (!x || !x->fbo || x->mode != 1) return PXM_ERR_GENERIC;
    return pxm_gl_fbo_attach_texture(x->fbo, x->point, target, texture, 0, 0);
}

long pxm_gl_readback_begin(t_pxm_gl_readback *x) {
    if (!x || x->mode != 1 || !x->fbo) {
        error("pxm.gl.readback: invalid readback mode!");
        return PXM_ERR_NONE;
    }
    long err = pxm_gl_fbo_bind(x->fbo);
    if (err) error("pxm.gl.readback: error binding framebuffer object!");
    // The GL error state is checked even when the bind itself failed, but the bind's own error is
    // the one answered.
    if (pxm_gl_report_error("pxm.gl.readback: error binding framebuffer object!") && !err) err = PXM_ERR_GENERIC;
    return err;
}

long pxm_gl_readback_end(t_pxm_gl_readback *x) {
    if (!x || x->mode != 1 || !x->fbo) return PXM_ERR_NONE;
    // The binding before the capture comes back, so captures nest.
    return pxm_gl_fbo_restore(x->fbo);
}

// Without a usable target there is nothing to finish, and this counts as success.
long pxm_gl_readback_flush(t_pxm_gl_readback *x) {
    if (!x || x->mode != 1 || !x->fbo) return PXM_ERR_NONE;
    return pxm_gl_fbo_update(x->fbo);
}

t_class *pxm_gl_readback_class_init() {
    if (g_readback_class) return g_readback_class;
    t_class *c = pxm_class_new("pxm_gl_readback", reinterpret_cast<t_method>(pxm_gl_readback_new),
                               reinterpret_cast<t_method>(pxm_gl_readback_free), sizeof(t_pxm_gl_readback), A_CANT, 0);
    // The global stays null on failure, so a later call tries the registration again.
    if (!c) return nullptr;
    pxm_class_register(c);
    g_readback_class = c;
    return c;
}

}  // namespace pxm::gl
