// Pbuffers: made on a native pixel format of the current device, with a context of their own
// that shares the making context's objects, and a texture of the pbuffer's size that the drawing
// is copied into.
#include "matrix/gl/capture/pxm_gl_pbuffer.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <initializer_list>

#include "matrix/gl/pxm_gl_internal.h"
#include "matrix/gl/pxm_gl_texture_format.h"
#include "pxm_gl_proctable.h"
#include "pxm_gl_support.h"
#include "pxm_library.h"
#include "pxm_object.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"

namespace pxm::gl {

namespace {

// Creates offscreen WGL pbuffers and moves the current GL context into and out of them. Create
// builds the pbuffer, its device and rendering contexts and a texture in the making context; begin
// and end then bracket the drawing, and bind_texture and release_texture govern the use of the
// result. Reset takes a record in any partly built state, which is why creation failures go
// through it. The global current record, g_current, has to be kept in step, because each pbuffer
// owns two context records that must not stay current once freed.
constexpr GLenum kRectangle = 0x84F5;

// A byte copy: pointers inside it still lead to what the source record points to, so only the copy
// itself is released, with sysmem_freeptr.
t_pxm_gl_context *copy_of(const t_pxm_gl_context *c) {
    auto *copy = reinterpret_cast<t_pxm_gl_context *>(sysmem_newptr(sizeof(t_pxm_gl_context)));
    if (copy) std::memcpy(copy, c, sizeof *copy);
    return copy;
}

GLenum binding_of(int32_t target) {
    switch (target) {
    case GL_TEXTURE_1D: return GL_TEXTURE_BINDING_1D;
    case kRectangle: return GL_TEXTURE_BINDING_RECTANGLE_ARB;
    default: return GL_TEXTURE_BINDING_2D;
    }
}

// True only after a creation that went through; a failed one is reset, which nulls all three
// pointers.
bool valid(const t_pxm_gl_pbuffer *x) { return x && x->handle && x->context && x->previous; }

// The native format of the default list: RGBA of 8 bits a channel, a 16-bit depth buffer, single
// buffered, bindable as an RGBA texture where the context can bind pbuffers at all.
int32_t *default_native(const t_pxm_gl_support *s, HDC dc) {
    // At most ten pairs are written, counting the closing zeros, so 20 of the 24 words are used.
    int32_t list[24];
    int n = 0;
    auto add = [&](int32_t name, int32_t value) {
        list[n++] = name;
        list[n++] = value;
    };
    add(WGL_SUPPORT_OPENGL_ARB, 1);
    add(WGL_DRAW_TO_PBUFFER_ARB, 1);
    if (s->rendertexture) add(WGL_BIND_TO_TEXTURE_RGBA_ARB, 1);
    add(WGL_RED_BITS_ARB, 8);
    add(WGL_GREEN_BITS_ARB, 8);
    add(WGL_BLUE_BITS_ARB, 8);
    add(WGL_ALPHA_BITS_ARB, 8);
    add(WGL_DEPTH_BITS_ARB, 16);
    add(WGL_DOUBLE_BUFFER_ARB, 0);
    add(0, 0);
    return pxm_gl_pixelformat_create_native_from_attributes(list, dc);
}

// The pbuffer's attribute list: the largest pbuffer that fits, and in render-to-texture mode
// what the texture is bound as. `list` holds at least 16 words.
void pbuffer_attributes(const t_pxm_gl_pbuffer *x, const t_pxm_gl_support *s, const t_pxm_gl_pixelformat *request,
                        int32_t *list) {
    // The fullest list is five pairs and the closing zeros, 12 words, which fits the caller's 16.
    int n = 0;
    auto add = [&](int32_t name, int32_t value) {
        list[n++] = name;
        list[n++] = value;
    };
    add(WGL_PBUFFER_LARGEST_ARB, 1);
    if (x->mode == kPbufferRenderToTexture && s->rendertexture) {
        // The rectangle target needs both the request and the driver's support; in other cases the
        // image is bound as a 2-D texture.
        add(WGL_TEXTURE_TARGET_ARB, x->target == static_cast<int32_t>(kRectangle) && s->rendertexturerectangle
                                        ? s->rendertexturerectangle_target
                                        : WGL_TEXTURE_2D_ARB);
        if (x->mipmap) add(WGL_MIPMAP_TEXTURE_ARB, 1);
        int32_t format = WGL_TEXTURE_RGBA_ARB;
        if (request) {
            static const int32_t kNvFloat[] = {WGL_TEXTURE_FLOAT_R_NV, WGL_TEXTURE_FLOAT_RG_NV, WGL_TEXTURE_FLOAT_RGB_NV,
                                               WGL_TEXTURE_FLOAT_RGBA_NV};
            const int32_t cf = request->colorformat;
            // Float formats are indexed by the colour format less one: 3 takes entry 2, the RGB
            // format. Without float support only colour format 4 keeps alpha, and with no request
            // at all the format stays RGBA.
            if (request->floatpixels && request->floatkind == 2 && s->floatpbuffer && cf >= 1 && cf <= 4)
                format = kNvFloat[cf - 1];
            else format = cf == 4 ? WGL_TEXTURE_RGBA_ARB : WGL_TEXTURE_RGB_ARB;
        }
        add(WGL_TEXTURE_FORMAT_ARB, format);
        if (request && (request->options & 0x20) && s->renderdepthtexture)
            add(WGL_DEPTH_TEXTURE_FORMAT_NV, WGL_TEXTURE_DEPTH_COMPONENT_NV);
    }
    add(0, 0);
}

// A failed pbuffer request for float pixels steps its float kind down, the last step to fixed
// point; false once there is nothing left to step.
bool step_float(t_pxm_gl_pixelformat *request) {
    // Starting from float kind 1, three calls answer true (kind 2, kind 4, then floatpixels 0) and
    // the fourth answers false, which ends the caller's loop. The caller's request itself is
    // changed.
    if (!request || !request->floatpixels) return false;
    if (request->floatkind == 1) request->floatkind = 2;
    else if (request->floatkind == 2) request->floatkind = 4;
    else request->floatpixels = 0;
    return true;
}

// Lets the pbuffer's GL objects be given back: while it lives, a context that shares them is
// current (the making one, made current for the while when another is).
class SharingScope {
public:
    // Notes both the global record and the native WGL pair, since the two are restored separately.
    // Without a making context ok() stays false, and reset then leaves the shared objects alone.
    explicit SharingScope(t_pxm_gl_pbuffer *x) {
        was_ = g_current.load(std::memory_order_relaxed);
        was_rc_ = plat::wglGetCurrentContext();
        was_dc_ = plat::wglGetCurrentDC();
        if (!x->previous) return;
        // The making context is already current, so nothing is switched and the destructor has
        // nothing to undo.
        if (was_rc_ && was_rc_ == x->previous->rc) {
            ok_ = true;
            return;
        }
        // Set before the attempt, so the destructor puts the former state back even when the
        // switch fails.
        switched_ = true;
        ok_ = pxm_gl_set_context(x->previous) != 0;
    }
    ~SharingScope() {
        if (!switched_) return;
        // Stored directly, not through pxm_gl_set_context, because forget_if may have left no
        // record to pass.
        g_current.store(was_, std::memory_order_relaxed);
        plat::wglMakeCurrent(was_dc_, was_rc_);
    }
    bool ok() const { return ok_; }
    // The record current before is going away: nothing of it is made current again.
    void forget_if(const t_pxm_gl_context *gone) {
        if (was_ == gone) was_ = nullptr;
    }

private:
    t_pxm_gl_context *was_ = nullptr;
    HGLRC was_rc_ = nullptr;
    HDC was_dc_ = nullptr;
    bool switched_ = false, ok_ = false;
};

// Releases nothing: whatever the fields own has to be given back before this, or it is lost. The
// -1 values stand for unset, and texture is tested with > 0 elsewhere.
void reset_fields(t_pxm_gl_pbuffer *x) {
    x->drawn = 0;
    x->type = nullptr;
    x->mode = 0;
    x->bound = 0;
    x->target = -1;
    x->internal = -1;
    x->width = x->height = 0;
    x->mipmap = 0;
    x->share = 0;
    x->reserved1 = 0;
    x->reserved2 = -1;
    x->buffer = GL_FRONT;
    x->context = x->previous = nullptr;
    x->handle = nullptr;
    x->native = nullptr;
    x->texture = -1;
    x->glformat = x->gldatatype = 0;
    x->resume = nullptr;
}

// Posts a failure of creation and gives back what was made so far.
long fail(t_pxm_gl_pbuffer *x, const char *report, const char *message, long code = PXM_ERR_GENERIC) {
    // The GL error is reported before the reset, whose own GL calls could raise further errors.
    // Either text may be null to skip that post.
    if (report) pxm_gl_report_error(report);
    if (message) error("%s", message);
    pxm_gl_pbuffer_reset(x);
    return code;
}

}  // namespace

t_pxm_gl_pbuffer *pxm_gl_pbuffer_new() {
    auto *x = reinterpret_cast<t_pxm_gl_pbuffer *>(sysmem_newptr(sizeof(t_pxm_gl_pbuffer)));
    if (!x) return nullptr;
    // Covers the fields reset_fields does not touch, such as reserved0.
    std::memset(x, 0, sizeof *x);
    reset_fields(x);
    return x;
}

void pxm_gl_pbuffer_free(t_pxm_gl_pbuffer *x) {
    if (!x) return;
    pxm_gl_pbuffer_reset(x);
    sysmem_freeptr(x);
}

// Each step tests for what it releases, so a half-built record, a full one and an empty one all go
// through here. The order matters: end the drawing, release GL and WGL objects, free the record
// copies, then the native format.
long pxm_gl_pbuffer_reset(t_pxm_gl_pbuffer *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    // Drawing still going on in the pbuffer ends first.
    const t_pxm_gl_context *current = g_current.load(std::memory_order_relaxed);
    // End makes another context current, so the pbuffer's own is not in use when it is deleted
    // below.
    if (current && current == x->context && valid(x)) pxm_gl_pbuffer_end(x);
    // A record that holds no GL or WGL object skips the context switch entirely.
    if (x->texture > 0 || x->handle || (x->context && x->context->rc)) {
        SharingScope scope(x);
        // Both copies are freed below, and the scope's destructor must not store a pointer to
        // either in g_current.
        scope.forget_if(x->context);
        scope.forget_if(x->previous);
        // The texture was generated in the making context, so its name is only meaningful while
        // that context is current.
        if (scope.ok() && x->texture > 0) {
            const auto name = static_cast<GLuint>(x->texture);
            glDeleteTextures(1, &name);
        }
        // When creation fails before the pbuffer exists, the copy still holds the making context's
        // rendering context; this comparison keeps that one from being deleted.
        if (x->context && x->context->rc && x->context->rc != (x->previous ? x->previous->rc : nullptr))
            plat::wglDeleteContext(x->context->rc);
        // The procedure table comes from the current context, so it is fetched only when the
        // switch succeeded. The device context is released before the pbuffer it came from is
        // destroyed.
        if (scope.ok() && x->handle) {
            t_pxm_glproctable *t = _pxm_gl_get_proctable();
            if (x->context && x->context->dc) t->wglReleasePbufferDCARB(x->handle, x->context->dc);
            t->wglDestroyPbufferARB(x->handle);
        }
    }
    for (t_pxm_gl_context *copy : {x->context, x->previous}) {
        if (!copy) continue;
        // A local is needed because compare_exchange overwrites its first argument on a mismatch.
        // g_current is cleared only if it is this very copy; any other record stays current.
        t_pxm_gl_context *expected = copy;
        g_current.compare_exchange_strong(expected, nullptr, std::memory_order_relaxed);
        sysmem_freeptr(copy);
    }
    // The pbuffer's context record pointed to the same format as its pixelformat; it is freed
    // once, here.
    if (x->native) pxm_gl_pixelformat_destroy_native(x->native);
    reset_fields(x);
    return PXM_ERR_NONE;
}

long pxm_gl_pbuffer_create(t_pxm_gl_pbuffer *x, t_symbol *colormode, t_symbol *type, int32_t mode, int32_t width,
                           int32_t height, int32_t target, int32_t internal, int32_t buffer, int32_t share,
                           t_pxm_gl_pixelformat *request) {
    if (!x) return PXM_ERR_INVALID_PTR;
    // Comes before the current context is read, because giving an older pbuffer back can change
    // which one is current.
    pxm_gl_pbuffer_reset(x);
    t_pxm_gl_context *current = pxm_gl_get_context();
    if (!current) {
        error("pxm.gl.pbuffer: unable to get current render context!");
        return PXM_ERR_GENERIC;
    }
    const t_pxm_gl_support *s = current->support;
    if (!s || !s->valid || !s->pbuffer) {
        error("pxm.gl.pbuffer: hardware does not support pbuffers!");
        return PXM_ERR_GENERIC;
    }
    // With a maximum of 4096, 4096 by 4096 passes and 4097 by 16 is refused. A maximum of 0 or
    // less turns the check off.
    if (s->maxtexturesize > 0 && (width > s->maxtexturesize || height > s->maxtexturesize)) {
        error("pxm.gl.pbuffer: pbuffer size exceeds system capabilities: [%d,%d] > %d", static_cast<int>(width),
              static_cast<int>(height), static_cast<int>(s->maxtexturesize));
        return PXM_ERR_INVALID_PTR;
    }
    // Filled and read only in copy mode. Choosing the format this early means an unsupported one
    // is refused before anything is allocated.
    TextureFormat f;
    if (mode == kPbufferCopyToTexture &&
        pxm_gl_texture_choose_internal_format(type, colormode, gensym("static"), 0, &f) != PXM_ERR_NONE) {
        error("pxm.gl.pbuffer: unable to find suitable internal format for copy to texture!");
        return PXM_ERR_GENERIC;
    }
    // From here on the record owns something, so failures return through fail and not directly.
    x->context = copy_of(current);
    if (!x->context) return fail(x, nullptr, "pxm.gl.pbuffer: unable to create current render context: out of memory!");
    x->previous = copy_of(current);
    if (!x->previous)
        return fail(x, nullptr, "pxm.gl.pbuffer: unable to create copy of current render context: out of memory!");
    // The choice posts why it found no format.
    x->native = request ? pxm_gl_pixelformat_create_native(request, current->dc) : default_native(s, current->dc);
    if (!x->native)
        return fail(x, request ? "pxm.gl.pbuffer: error creating native pixel format"
                               : "pxm.gl.pbuffer: error creating default pixel format",
                    nullptr);
    x->mode = mode;
    x->target = target;
    int32_t attributes[16];
    pbuffer_attributes(x, s, request, attributes);
    t_pxm_glproctable *t = _pxm_gl_get_proctable();
    // The copy still carries the making context's device here, which is the device the native
    // format was chosen for.
    x->handle = t->wglCreatePbufferARB(x->context->dc, *x->native, width, height, attributes);
    while (!x->handle && step_float(request))
        x->handle = t->wglCreatePbufferARB(x->context->dc, *x->native, width, height, nullptr);
    if (!x->handle)
        return fail(x, "pxm.gl.pbuffer: error creating pbuffer", "pxm.gl.pbuffer: unable to create pbuffer!");
    // From here the copy is the pbuffer's context; until it has its own, it must not look like
    // the making one (reset deletes the pbuffer context's rendering context).
    x->context->rc = nullptr;
    // Replaces the device copied from the making context; reset later releases it through the
    // pbuffer's handle.
    x->context->dc = t->wglGetPbufferDCARB(x->handle);
    if (!x->context->dc)
        return fail(x, "pxm.gl.pbuffer: error creating pbuffer device context",
                    "pxm.gl.pbuffer: unable to create pbuffer device context!");
    // Created on the pbuffer's device, so the context takes the pbuffer's pixel format.
    x->context->rc = plat::wglCreateContext(x->context->dc);
    if (!x->context->rc)
        return fail(x, "pxm.gl.pbuffer: error creating pbuffer rendering context",
                    "pxm.gl.pbuffer: unable to create pbuffer rendering context!");
    // A copy-mode pbuffer always shares: the texture its end copies into belongs to the making
    // context.
    if ((share || mode == kPbufferCopyToTexture) && x->previous->rc && x->previous->rc != x->context->rc &&
        !plat::wglShareLists(x->previous->rc, x->context->rc))
        return fail(x, "pxm.gl.pbuffer: error sharing existing objects",
                    "pxm.gl.pbuffer: unable to share existing objects!");
    // The pbuffer may be smaller than asked, as the attribute list allows the largest that fits.
    // The real size is read back because the texture and the copy in end both use it.
    int w = 0, h = 0;
    t->wglQueryPbufferARB(x->handle, WGL_PBUFFER_WIDTH_ARB, &w);
    t->wglQueryPbufferARB(x->handle, WGL_PBUFFER_HEIGHT_ARB, &h);
    x->width = w;
    x->height = h;
    x->type = type;
    x->internal = internal;
    x->buffer = buffer;
    x->share = share;
    x->bound = x->drawn = 0;
    // Borrowed from x->native, not a second copy, so it must not be freed through the context
    // record.
    x->context->pixelformat = x->native;
    x->context->target_type = PXM_GL_TARGET_PBUFFER;
    // The texture below has to be generated with the making context current, since that is where
    // reset deletes it.
    if (!pxm_gl_set_context(current))
        return fail(x, "pxm.gl.pbuffer: error restoring previous context", nullptr);

    GLint before = 0;
    glGetIntegerv(binding_of(x->target), &before);
    GLuint name = 0;
    glGenTextures(1, &name);
    // Recorded at once, so that a reset finds it. In render-to-texture mode the name gets no
    // storage here.
    x->texture = static_cast<int32_t>(name);
    glBindTexture(static_cast<GLenum>(x->target), name);
    if (mode == kPbufferCopyToTexture) {
        x->glformat = f.glformat;
        x->gldatatype = f.gldatatype;
        const auto fmt = static_cast<GLenum>(f.glformat), data = static_cast<GLenum>(f.gldatatype);
        // The null data only reserves storage, at the size read back above; glCopyTexSubImage in
        // end writes into an existing image and cannot define one.
        if (x->target == GL_TEXTURE_1D) glTexImage1D(GL_TEXTURE_1D, 0, f.glinternal, x->width, 0, fmt, data, nullptr);
        else glTexImage2D(static_cast<GLenum>(x->target), 0, f.glinternal, x->width, x->height, 0, fmt, data, nullptr);
    }
    // The making context gets its former texture binding back.
    glBindTexture(static_cast<GLenum>(x->target), static_cast<GLuint>(before));
    return PXM_ERR_NONE;
}

long pxm_gl_pbuffer_begin(t_pxm_gl_pbuffer *x) {
    if (!valid(x)) {
        error("pxm.gl.pbuffer: error binding invalid pbuffer!");
        return PXM_ERR_GENERIC;
    }
    t_pxm_gl_context *now = pxm_gl_get_context();
    // A repeated begin finds the pbuffer's record already current and keeps the earlier resume;
    // storing it would make end return to the pbuffer itself.
    if (now != x->context) x->resume = now;
    if (!pxm_gl_set_context(x->context)) {
        pxm_gl_report_error("pxm.gl.pbuffer: error setting pbuffer context");
        error("pxm.gl.pbuffer: unable to set current pbuffer context!");
    }
    x->drawn = 1;
    return PXM_ERR_NONE;
}

long pxm_gl_pbuffer_end(t_pxm_gl_pbuffer *x) {
    if (!valid(x)) {
        error("pxm.gl.pbuffer: error unbinding invalid pbuffer!");
        return PXM_ERR_GENERIC;
    }
    // Runs while the pbuffer's context is still current, since the copy reads from its
    // framebuffer. The texture is reachable there because copy mode always shares objects, and
    // binding it leaves the making context's bindings alone.
    if (x->mode == kPbufferCopyToTexture && x->texture > 0) {
        const auto target = static_cast<GLenum>(x->target);
        glBindTexture(target, static_cast<GLuint>(x->texture));
        if (target == GL_TEXTURE_1D) glCopyTexSubImage1D(target, 0, 0, 0, 0, x->width);
        else glCopyTexSubImage2D(target, 0, 0, 0, 0, 0, x->width, x->height);
        pxm_gl_report_error("pxm.gl.pbuffer: error updating bound texture");
    }
    // The record current at the begin, when there was one; else the copy of the making one.
    t_pxm_gl_context *back = x->resume ? x->resume : x->previous;
    // The pointer is borrowed and good for one return only; an end without a new begin falls back
    // to the making context's copy.
    x->resume = nullptr;
    if (!pxm_gl_set_context(back)) {
        pxm_gl_report_error("pxm.gl.pbuffer: error restoring previous context");
        return PXM_ERR_GENERIC;
    }
    return PXM_ERR_NONE;
}

long pxm_gl_pbuffer_bind_texture(t_pxm_gl_pbuffer *x) {
    if (!valid(x)) {
        error("pxm.gl.pbuffer: error binding texture for invalid pbuffer!");
        return PXM_ERR_GENERIC;
    }
    // The flag keeps a repeated call from binding an image that is already bound. The image goes
    // to whichever texture the caller has bound to the target.
    if (x->mode == kPbufferRenderToTexture && !x->bound) {
        if (!_pxm_gl_get_proctable()->wglBindTexImageARB(x->handle, x->buffer)) {
            pxm_gl_report_error("pxm.gl.pbuffer: error binding texture");
            return PXM_ERR_GENERIC;
        }
        pxm_gl_report_error("pxm.gl.pbuffer: error after binding texture");
        x->bound = 1;
    } else if (x->mode == kPbufferCopyToTexture) {
        // Only enables the target; binding x->texture is left to the caller.
        glEnable(static_cast<GLenum>(x->target));
    }
    return PXM_ERR_NONE;
}

long pxm_gl_pbuffer_release_texture(t_pxm_gl_pbuffer *x) {
    if (!valid(x)) {
        error("pxm.gl.pbuffer: error unbinding texture for invalid pbuffer!");
        return PXM_ERR_GENERIC;
    }
    // WGL wants the image released before the pbuffer is drawn into again. If the release fails,
    // bound stays 1 and a later call tries once more; in copy mode there is nothing to release.
    if (x->mode == kPbufferRenderToTexture && x->bound) {
        if (!_pxm_gl_get_proctable()->wglReleaseTexImageARB(x->handle, x->buffer)) {
            pxm_gl_report_error("pxm.gl.pbuffer: error releasing bound texture");
            return PXM_ERR_GENERIC;
        }
        x->bound = 0;
    }
    return PXM_ERR_NONE;
}

}  // namespace pxm::gl
