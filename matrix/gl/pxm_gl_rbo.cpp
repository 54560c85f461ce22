// Renderbuffer records: one GL renderbuffer with its size and internal format.
#include "matrix/gl/pxm_gl_fbo_internal.h"
#include "pxm_gl_proctable.h"
#include "pxm_gl_support.h"
#include "pxm_object.h"
#include "rux_post.h"

namespace pxm::gl {

RenderBuffer *pxm_gl_rbo_new() { return new RenderBuffer(); }

void pxm_gl_rbo_free(RenderBuffer *r) {
    if (!r) return;
    // Must come before the delete, as the record holds the name needed to delete the GL
    // renderbuffer.
    pxm_gl_rbo_reset(r);
    delete r;
}

// Needs a current GL context when the record has a name. The unbind clears the renderbuffer
// binding whichever object holds it.
void pxm_gl_rbo_reset(RenderBuffer *r) {
    if (!r) return;
    if (r->name) {
        pxm_gl_rbo_unbind(r);
        const GLuint name = static_cast<GLuint>(r->name);
        _pxm_gl_get_proctable()->glDeleteRenderbuffersEXT(1, &name);
    }
    *r = RenderBuffer();
}

// Height comes before width here, the reverse of the GL storage call.
long pxm_gl_rbo_create(RenderBuffer *r, int32_t height, int32_t width, int32_t internal) {
    if (!r) return PXM_ERR_INVALID_PTR;
    // Starts at 0, so a failed query refuses any positive size.
    GLint max = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE_EXT, &max);
    if (max < width || max < height) {
        error("pxm.gl.rbo: unable to create renderbuffer, requested size exceeds system capabilites: [%d,%d] > [%d,%d]",
              static_cast<int>(width), static_cast<int>(height), static_cast<int>(max), static_cast<int>(max));
        return PXM_ERR_GENERIC;
    }
    if (width <= 0 || height <= 0) {
        error("pxm.gl.rbo: unable to create renderbuffer of size [%d,%d]", static_cast<int>(width),
              static_cast<int>(height));
        return PXM_ERR_GENERIC;
    }
    // Done only after the size checks, so a refused size leaves the existing renderbuffer as it
    // was.
    pxm_gl_rbo_reset(r);
    GLuint name = 0;
    t_pxm_glproctable *t = _pxm_gl_get_proctable();
    t->glGenRenderbuffersEXT(1, &name);
    r->name = static_cast<int32_t>(name);
    // The storage call works on whatever is bound, so the new name has to be bound first.
    // Afterwards the binding is 0, not the one found on entry.
    pxm_gl_rbo_bind(r);
    _pxm_gl_get_proctable()->glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, internal, width, height);
    pxm_gl_rbo_unbind(r);
    r->internal = internal;
    r->width = width;
    r->height = height;
    return PXM_ERR_NONE;
}

// Asks GL for the binding and skips a bind that would change nothing. Unlike reset and create, it
// needs a record that isn't null.
void pxm_gl_rbo_bind(RenderBuffer *r) {
    GLint bound = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING_EXT, &bound);
    if (bound != r->name) {
        _pxm_gl_get_proctable()->glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, static_cast<GLuint>(r->name));
        pxm_gl_report_error("pxm.gl: error binding renderbuffer object!");
    }
}

// The argument is ignored: the binding goes to 0 for any record.
void pxm_gl_rbo_unbind(RenderBuffer *) { _pxm_gl_get_proctable()->glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0); }

}  // namespace pxm::gl
