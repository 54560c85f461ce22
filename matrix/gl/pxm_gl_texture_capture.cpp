// The texture's side of capturing: setting the readback up for the texture's size and format,
// and the begin and end that the drawing cycle sends around the drawing of an object whose
// "capture" names the texture.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>

#include "matrix/core/pxm_settings.h"
#include "matrix/gl/pxm_gl_internal.h"
#include "matrix/gl/pxm_gl_texture.h"
#include "matrix/gl/pxm_gl_texture_attrs.h"
#include "matrix/gl/pxm_gl_texture_capture.h"
#include "matrix/gl/pxm_gl_texture_format.h"
#include "matrix/gl/pxm_gl_texture_upload.h"
#include "pxm_gl_support.h"
#include "pxm_library.h"
#include "pxm_object.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace pxm::gl {

namespace {

// What a begin saves for the drawing inside the capture: the matrices it starts from.
struct Saved {
    float modelview[16];
    float projection[16];
};

// Needs rectangle or non-power-of-two support and a positive target to bind. A null record answers
// false, so without a context the callers fall back to the power-of-two size.
bool has_rectangle(const t_pxm_gl_support *s) {
    return s && (s->rectangletexture || s->nonpoweroftwo) && s->rectangletarget > 0;
}

// Both the texture's attribute and the context must agree. capture_size and the target choice in
// setup share this test, so a size that is no power of two goes only with the rectangle target.
bool uses_rectangle(const t_pxm_gl_texture *x, const t_pxm_gl_support *s) { return x->rectangle && has_rectangle(s); }

// The size a capture draws at: "dim" as it is for rectangles, else a square power of two.
void capture_size(const t_pxm_gl_texture *x, const t_pxm_gl_support *s, int32_t *w, int32_t *h) {
    *w = std::max(x->dim[0], 0);
    *h = std::max(x->dim[1], 0);
    if (uses_rectangle(x, s)) return;
    *w = *h = std::max(pxm_gl_texture_pow2(*w), pxm_gl_texture_pow2(*h));
}

// The texture holds its readback as a plain object pointer; the result is null until a begin has
// made one.
t_pxm_gl_readback *readback_of(t_pxm_gl_texture *x) { return reinterpret_cast<t_pxm_gl_readback *>(x->readback); }

// A texture attached by a "pxm_gl_fbo" captures into that object's framebuffer at its point.
void follow_framebuffer(t_pxm_gl_texture *x, t_pxm_gl_readback *r) {
    auto *shared = reinterpret_cast<t_pxm_gl_fbo *>(x->capture_fbo);
    const int32_t point = shared ? x->capture_point : static_cast<int32_t>(GL_COLOR_ATTACHMENT0_EXT);
    // An owned framebuffer goes once a shared one is named, and a borrowed one goes when the
    // texture names another or none. Destroying also resets the mode to -1, which makes the setup
    // create the target again.
    if (r->fbo && (r->owns_fbo ? shared != nullptr : r->fbo != shared)) pxm_gl_readback_destroy(r);
    if (shared && !r->fbo) {
        r->fbo = shared;
        r->owns_fbo = 0;
    }
    // Stored only now because pxm_gl_readback_destroy detaches the texture from a borrowed
    // framebuffer at the old point.
    r->point = point;
}

// Gives the texture storage of the capture's size and format, with its parameters, and leaves the
// target's binding as it was.
void allocate_storage(t_pxm_gl_texture *x) {
    const auto target = static_cast<GLenum>(x->gltarget);
    GLint before = 0;
    // Each target has a binding of its own, so the query has to match the target bound below.
    glGetIntegerv(target == GL_TEXTURE_2D ? GL_TEXTURE_BINDING_2D : GL_TEXTURE_BINDING_RECTANGLE_ARB, &before);
    pxm_gl_texture_bind_target(x);
    pxm_gl_texture_enable_wrap_mode(x);
    pxm_gl_texture_enable_filter_mode(x);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // With null data the GL only reserves storage and its contents are undefined; the clear in
    // begin_capture gives it a first image.
    pxm_gl_texture_submit(x, nullptr);
    glBindTexture(target, static_cast<GLuint>(before));
}

}  // namespace

int32_t pxm_gl_texture_default_capture_mode() {
    t_symbol *word = settings().glreadback.load();
    if (word == gensym("fbo")) return 1;
    if (word == gensym("rtt")) return 2;
    return 3;
}

// Works in a fixed order: choose the framebuffer, size the target, pick GL target and format,
// allocate storage, then attach. It needs a current context and an existing readback;
// begin_capture makes the readback before calling here.
long pxm_gl_texture_setup_capture(t_pxm_gl_texture *x, long mode) {
    if (!x) return PXM_ERR_INVALID_PTR;
    t_pxm_gl_context *current = g_current.load(std::memory_order_relaxed);
    const t_pxm_gl_support *s = pxm_gl_texture_refresh_support(x);
    if (!current || !s || !s->valid) {
        error("pxm.gl.texture: unable to setup readback mechanism: opengl support uninitialized!");
        return PXM_ERR_GENERIC;
    }
    t_pxm_gl_readback *r = readback_of(x);
    if (!r) {
        error("pxm.gl.texture: error allocating readback mechanism for capture!");
        return PXM_ERR_INVALID_PTR;
    }
    follow_framebuffer(x, r);
    int32_t w, h;
    capture_size(x, s, &w, &h);
    x->width = w;
    x->height = h;
    x->depth = 1;
    // Stencil bits are left out of this test on purpose of reuse: a target made by the fallback
    // below carries the context's stencil bits and would otherwise be rebuilt at each setup.
    if (!(r->mode == 1 && r->width == w && r->height == h && r->depthbits == x->capture_depthbits)) {
        // Any depth asked for becomes the context's own: 16 turns into 24 where the context has
        // 24. Zero stays zero and means no depth buffer.
        if (x->capture_depthbits != 0) x->capture_depthbits = s->depthbits;
        long err = pxm_gl_readback_create(r, x->capture_depthbits, 0, static_cast<int32_t>(mode), w, h);
        // Second try, with the context's own depth and stencil sizes, for drivers that refuse the
        // first combination.
        if (err) err = pxm_gl_readback_create(r, s->depthbits, s->stencilbits, 1, w, h);
        if (err) {
            error("pxm.gl.texture: error creating readback mechanism for capture!");
            return err;
        }
        // Takes over what was really made, since the fallback may have added depth to a request
        // for 0. Without this begin_capture would see a difference and run the setup every time.
        x->capture_depthbits = r->depthbits;
    }
    // A GL name keeps the target it was first bound to: another target takes a new name.
    const int32_t target = uses_rectangle(x, s) ? s->rectangletarget : GL_TEXTURE_2D;
    if (x->texture_name > 0 && x->gltarget != target) {
        const auto name = static_cast<GLuint>(x->texture_name);
        glDeleteTextures(1, &name);
        // pxm_gl_texture_gen makes a name only when the current one is not positive.
        x->texture_name = -1;
    }
    x->gltarget = target;
    TextureFormat f{x->glformat, x->gldatatype, x->glinternal};
    if (const long err = pxm_gl_texture_choose_internal_format(x->type, x->colormode, x->mode, x->format_flags, &f)) {
        error("pxm.gl.readback: unsupported texture format!");
        return err;
    }
    // Copied back only after the choice succeeded, so an unsupported format leaves the texture's
    // format fields as they were.
    x->glformat = f.glformat;
    x->gldatatype = f.gldatatype;
    x->glinternal = f.glinternal;
    x->gldatasize = static_cast<int32_t>(pxm_gl_get_datasize_from_datatype(x->gldatatype));
    pxm_gl_texture_gen(x);
    x->rebuild = 0;
    x->capturing = 0;
    allocate_storage(x);
    // Comes last because it needs the framebuffer and mode set by the create step and the texture
    // name generated above.
    if (const long err = pxm_gl_readback_attach(r, x->gltarget, x->texture_name)) {
        error("pxm.gl.texture: error attaching texture to readback mechanism for capture!");
        return err;
    }
    // Reached only when each step worked. After a failure a needs_create that was set stays set,
    // and the next begin tries the setup again.
    x->needs_create = x->dirty = 0;
    pxm_gl_report_error("pxm.gl.texture: error setting up readback mechanism for capture");
    return PXM_ERR_NONE;
}

// Makes the readback on first use, runs the setup only when size, depth, framebuffer or texture
// state changed, then binds the target and prepares viewport and matrices. Each successful begin
// needs an end to restore them.
long pxm_gl_texture_begin_capture(t_pxm_gl_texture *x, long ac, t_atom *av) {
    if (!x) return PXM_ERR_GENERIC;
    // Any mode asked for (a number, or the setting's word) captures through a framebuffer object.
    (void)ac;
    (void)av;
    const long mode = 1;
    if (!x->readback) x->readback = reinterpret_cast<t_object *>(pxm_gl_readback_new());
    t_pxm_gl_readback *r = readback_of(x);
    if (!r) return PXM_ERR_INVALID_PTR;
    const t_pxm_gl_support *s = pxm_gl_texture_refresh_support(x);
    int32_t w, h;
    capture_size(x, s, &w, &h);
    // With a shared framebuffer, moved means the readback uses a different one; without, it means
    // the readback has none of its own. A new readback counts as moved too.
    const bool moved = x->capture_fbo ? r->fbo != reinterpret_cast<t_pxm_gl_fbo *>(x->capture_fbo) : !r->owns_fbo;
    if (r->width != w || r->height != h || r->mode != mode || r->depthbits != x->capture_depthbits || moved ||
        x->needs_create || x->rebuild || x->texture_name <= 0)
        if (const long err = pxm_gl_texture_setup_capture(x, mode)) return err;
    Saved saved;
    glGetFloatv(GL_MODELVIEW_MATRIX, saved.modelview);
    glGetFloatv(GL_PROJECTION_MATRIX, saved.projection);
    glGetIntegerv(GL_DRAW_BUFFER, &r->drawbuffer);
    // When no capture is open, a failed bind returns before anything is pushed and before
    // capturing becomes 3, so a later end pops nothing.
    if (const long err = pxm_gl_readback_begin(r)) {
        error("pxm.gl.texture: error binding readback mechanism for capture!");
        return err;
    }
    // 3 marks an open capture. A second begin only binds again: another push would have no
    // matching pop, and reading the viewport again would replace the saved one with the capture's
    // own.
    if (x->capturing != 3) {
        x->capturing = 3;
        glGetIntegerv(GL_VIEWPORT, r->viewport);
        glViewport(0, 0, r->width, r->height);
        pxm_gl_report_error("pxm.gl.readback: error setting up viewport!");
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        pxm_gl_report_error("pxm.gl.readback: error clearing viewport!");
        glMatrixMode(GL_PROJECTION);
        // Both stacks are pushed so the drawing may change them freely; loading the saved matrices
        // starts the capture from the caller's view.
        glPushMatrix();
        glLoadMatrixf(saved.projection);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadMatrixf(saved.modelview);
    }
    pxm_gl_report_error("pxm.gl.texture: error binding readback mechanism for capture");
    return PXM_ERR_NONE;
}

long pxm_gl_texture_end_capture(t_pxm_gl_texture *x, long, t_atom *) {
    if (!x) return PXM_ERR_GENERIC;
    t_pxm_gl_readback *r = readback_of(x);
    // Only an open capture is undone, so an end without a begin, or a second end, leaves the
    // matrix stacks and viewport alone.
    if (r && x->capturing == 3) {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        pxm_gl_report_error("pxm.gl.texture: error readback pop matrix");
        glViewport(r->viewport[0], r->viewport[1], r->viewport[2], r->viewport[3]);
        // Flushed before the notification so that followers find a finished image. A failure is
        // posted, but the binding must still be put back, so the end carries on.
        if (pxm_gl_readback_flush(r)) error("pxm.gl.texture: error updating readback mechanism for capture!");
        // Followers grab while the capture's target is still bound.
        pxm_object_notify(x, gensym("capture_complete"), nullptr);
        pxm_gl_readback_end(r);
        // 2 marks a finished image held by the texture. pxm_gl_texture_create takes matrix data
        // only at 0, so the captured image is not overwritten.
        x->capturing = 2;
    }
    pxm_gl_report_error("pxm.gl.texture: error disabling readback mechanism for capture");
    return PXM_ERR_NONE;
}

void pxm_gl_texture_release_readback(t_pxm_gl_texture *x) {
    if (!x || !x->readback) return;
    pxm_object_free(x->readback);
    x->readback = nullptr;
    // The held capture is given up, and at 0 the texture accepts matrix data again.
    if (x->capturing == 2) x->capturing = 0;
}

}  // namespace pxm::gl
