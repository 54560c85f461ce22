// The readback object a texture captures through: a framebuffer object of its own (or the one a
// "pxm_gl_fbo" attached the texture to), with depth and stencil renderbuffers when asked for, or a
// pbuffer of the texture's size whose drawing is copied into a texture; and the read of the
// drawing into a matrix.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <new>

#include "matrix/core/storage/pxm_matrix_internal.h"
#include "matrix/gl/capture/pxm_gl_texture_capture.h"
#include "matrix/gl/pxm_gl_internal.h"
#include "matrix/gl/pxm_gl_texture.h"
#include "matrix/gl/pxm_gl_texture_attrs.h"
#include "matrix/gl/pxm_gl_texture_format.h"
#include "matrix/gl/pxm_gl_texture_upload.h"
#include "pxm_gl_proctable.h"
#include "pxm_gl_support.h"
#include "pxm_library.h"
#include "pxm_object.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace pxm::gl {

namespace {

t_class *g_readback_class = nullptr;

constexpr int32_t kRectangle = 0x84F5;

// A current context whose record has framebuffer objects, or pbuffers; the refusal is posted
// otherwise.
long target_support(bool pbuffer) {
    const t_pxm_gl_support *s = pxm_gl_get_support();
    if (!s || !s->valid) {
        error("pxm.gl.readback: unable to create framebuffer: opengl support uninitialized!");
        return PXM_ERR_GENERIC;
    }
    if (pbuffer ? !s->pbuffer : !s->framebufferobject) {
        error(pbuffer ? "pxm.gl.readback: unable to create framebuffer: pbuffers not supported!!"
                      : "pxm.gl.readback: error initializing framebuffer: framebuffer objects not supported!");
        return PXM_ERR_GENERIC;
    }
    return PXM_ERR_NONE;
}

bool fbo_usable() {
    const t_pxm_gl_support *s = pxm_gl_get_support();
    return s && s->valid && s->framebufferobject;
}

bool pbuffer_mode(const t_pxm_gl_readback *x) { return (x->mode == 2 || x->mode == 3) && x->pbuffer; }

int32_t depth_format(int32_t bits) {
    return bits == 16 ? GL_DEPTH_COMPONENT16 : (bits == 32 ? GL_DEPTH_COMPONENT32 : GL_DEPTH_COMPONENT24);
}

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
    if (!r) r = pxm_gl_rbo_new();
    if (!r) return PXM_ERR_INVALID_PTR;
    if (const long err = pxm_gl_rbo_create(r, x->height, x->width, format)) return err;
    return pxm_gl_fbo_attach_renderbuffer(x->fbo, point, r->name);
}

void free_renderbuffers(t_pxm_gl_readback *x, bool gl) {
    for (RenderBuffer **r : {&x->depth, &x->stencil}) {
        if (!*r) continue;
        if (gl) pxm_gl_rbo_free(*r);
        else delete *r;
        *r = nullptr;
    }
}

void forget(t_pxm_gl_readback *x) {
    x->mode = -1;
    x->width = x->height = x->depthbits = x->stencilbits = 0;
}

long create_fbo(t_pxm_gl_readback *x, int32_t depthbits, int32_t stencilbits) {
    t_pxm_gl_fbo *shared = x->owns_fbo ? nullptr : x->fbo;
    const int32_t point = x->point;
    pxm_gl_readback_destroy(x);
    x->point = point;
    if (shared) {
        x->fbo = shared;
    } else {
        x->fbo = new (std::nothrow) t_pxm_gl_fbo{};
        if (!x->fbo) return PXM_ERR_INVALID_PTR;
        x->owns_fbo = 1;
        if (const long err = pxm_gl_fbo_generate(x->fbo)) return err;
    }
    long err = PXM_ERR_NONE;
    if (x->owns_fbo && (depthbits > 0 || stencilbits > 0)) {
        pxm_gl_fbo_bind(x->fbo);
        if (depthbits > 0) err = add_renderbuffer(x, x->depth, GL_DEPTH_ATTACHMENT_EXT, depth_format(depthbits));
        if (!err && stencilbits > 0)
            err = add_renderbuffer(x, x->stencil, GL_STENCIL_ATTACHMENT_EXT, stencil_format(stencilbits));
        pxm_gl_fbo_restore(x->fbo);
    }
    if (err) pxm_gl_readback_destroy(x);
    return err;
}

// Whether the current context's pixel format is fully accelerated: a pbuffer is asked to be as
// accelerated as the context it serves.
bool context_accelerated() {
    const t_pxm_gl_context *c = pxm_gl_get_context();
    if (!c || !c->pixelformat) return false;
    const int name = WGL_ACCELERATION_ARB;
    int value = 0;
    return _pxm_gl_get_proctable()->wglGetPixelFormatAttribivARB(c->dc, *c->pixelformat, 0, 1, &name, &value) &&
           value == WGL_FULL_ACCELERATION_ARB;
}

// The type the texture's cells have, or will have: "auto" follows its matrix.
t_symbol *cell_type(const t_pxm_gl_texture *tex) {
    return tex->type == gensym("auto") ? (tex->cache ? tex->cache->info.type : _pxm_sym_char) : tex->type;
}

// Whether the texture's cells are floats, of half or full precision.
bool float_cells(const t_pxm_gl_texture *tex) {
    t_symbol *type = cell_type(tex);
    for (const char *w : {"half", "float16", "float", "float32"})
        if (type == gensym(w)) return true;
    return false;
}

// The pixel-format request of the texture's pbuffer, in the readback mode (2 asks for a pixel
// format that binds as a texture where the context can bind pbuffers). Float cells ask for float
// pixels where pbuffers have them; without, the pixels are fixed point, 8 bits a channel, and the
// drawing is copied into the float texture all the same.
long pbuffer_request(int32_t mode, int32_t depthbits, int32_t stencilbits, t_pxm_gl_texture *tex,
                     const t_pxm_gl_support *s, t_pxm_gl_pixelformat *request) {
    if (const long err = pxm_gl_texture_choose_pixelformat(tex, request)) return err;
    request->kind = 2;
    request->depthbits = depthbits;
    request->stencilbits = stencilbits;
    request->doublebuffer = 0;
    request->accelerated = context_accelerated() ? 1 : 0;
    if (mode == 2 && s->rendertexture) request->options |= 0x40;
    if (s->floatpbuffer && float_cells(tex)) {
        request->floatpixels = 1;
    } else if (!s->floatpbuffer) {
        request->floatpixels = 0;
        for (int32_t *c : {&request->redbits, &request->greenbits, &request->bluebits, &request->alphabits})
            if (*c > 8) *c = 8;
    }
    return PXM_ERR_NONE;
}

// Whether a pbuffer can hold the texture's cells as they are: float cells need a pbuffer pixel
// format of floats as wide as theirs.
bool pbuffer_holds(int32_t mode, t_pxm_gl_texture *tex, const t_pxm_gl_support *s) {
    if (!float_cells(tex)) return true;
    if (!s->floatpbuffer) return false;
    const t_pxm_gl_context *c = pxm_gl_get_context();
    t_pxm_gl_pixelformat *request = pxm_gl_pixelformat_new();
    if (!c || !request) {
        pxm_gl_pixelformat_free(request);
        return false;
    }
    // The request follows the data type the texture's cells will have, which a changed type
    // has not given it yet.
    t_symbol *type = cell_type(tex);
    TextureFormat f{tex->glformat, tex->gldatatype, tex->glinternal};
    const int32_t datatype = tex->gldatatype;
    if (pxm_gl_texture_choose_internal_format(type, tex->colormode, tex->mode, tex->format_flags, &f) == PXM_ERR_NONE)
        tex->gldatatype = f.gldatatype;
    int32_t *list = nullptr;
    int found = 0;
    UINT count = 0;
    const long made = pbuffer_request(mode, 0, 0, tex, s, request);
    tex->gldatatype = datatype;
    if (made == PXM_ERR_NONE && pxm_gl_pixelformat_create_attributes(request, &list, nullptr) == 0) {
        static const FLOAT no_floats[2] = {0.f, 0.f};
        if (!_pxm_gl_get_proctable()->wglChoosePixelFormatARB(c->dc, list, no_floats, 1, &found, &count)) count = 0;
        sysmem_freeptr(list);
    }
    pxm_gl_pixelformat_free(request);
    return count >= 1 && found > 0;
}

// The pbuffer for the texture, with the texture's size and formats; nothing to do when the
// present one has them.
long attach_pbuffer(t_pxm_gl_readback *x, t_pxm_gl_texture *tex) {
    t_pxm_gl_pbuffer *pb = x->pbuffer;
    const t_pxm_gl_support *s = pxm_gl_texture_refresh_support(tex);
    if (!s || !s->valid) return PXM_ERR_GENERIC;
    t_symbol *type = tex->type;
    if (type == gensym("auto")) type = tex->cache ? tex->cache->info.type : _pxm_sym_char;
    if (pb->handle && pb->width == x->width && pb->height == x->height && pb->target == tex->gltarget &&
        pb->internal == tex->glinternal && pb->type == type)
        return PXM_ERR_NONE;
    pxm_gl_pbuffer_reset(pb);
    tex->type = type;
    TextureFormat f{tex->glformat, tex->gldatatype, tex->glinternal};
    if (const long err = pxm_gl_texture_choose_internal_format(type, tex->colormode, tex->mode, tex->format_flags, &f)) {
        error("pxm.gl.readback: unsupported texture format!");
        return err;
    }
    tex->glformat = f.glformat;
    tex->gldatatype = f.gldatatype;
    tex->glinternal = f.glinternal;
    t_pxm_gl_pixelformat *request = pxm_gl_pixelformat_new();
    if (!request) return PXM_ERR_INVALID_PTR;
    long err = pbuffer_request(x->mode, x->depthbits, x->stencilbits, tex, s, request);
    int32_t target = kRectangle, mode = kPbufferCopyToTexture, buffer = -1;
    if (x->mode == 2 && s->rendertexture) {
        mode = kPbufferRenderToTexture;
        buffer = WGL_FRONT_LEFT_ARB;
        if (!(tex->rectangle && s->rendertexturerectangle)) target = GL_TEXTURE_2D;
    } else {
        target = tex->rectangle && s->rectangletexture ? s->rectangletarget : GL_TEXTURE_2D;
    }
    if (target != kRectangle) {
        target = GL_TEXTURE_2D;
        tex->rectangle = 0;
        tex->width = tex->height = std::max(pxm_gl_texture_pow2(tex->width), pxm_gl_texture_pow2(tex->height));
    }
    tex->gltarget = target;
    if (!err) {
        // The texture shows the pbuffer's texture from now on: its own goes.
        if (tex->texture_name > 0) {
            const auto name = static_cast<GLuint>(tex->texture_name);
            glDeleteTextures(1, &name);
        }
        tex->texture_name = -1;
        tex->gldatasize = static_cast<int32_t>(pxm_gl_get_datasize_from_datatype(tex->gldatatype));
        err = pxm_gl_pbuffer_create(pb, tex->colormode, type, mode, tex->width, tex->height, target, tex->glinternal,
                                    buffer, tex->share ? 1 : 0, request);
    }
    pxm_gl_pixelformat_free(request);
    pxm_gl_report_error("pxm.gl.readback.pbuffer: error creating pbuffer");
    if (err) return err;
    // A fresh pbuffer starts black and opaque.
    pxm_gl_pbuffer_begin(pb);
    glViewport(0, 0, pb->width, pb->height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFlush();
    return pxm_gl_pbuffer_end(pb);
}

// The colour layout of a matrix of that many planes, as the texture words name it.
bool layout_of(int32_t planes, t_symbol **colormode, int32_t *flag) {
    switch (planes) {
    case 1: *colormode = gensym("luminance"), *flag = PXM_GL_LUMINANCE; return true;
    case 2: *colormode = gensym("lumalpha"), *flag = PXM_GL_LUMINANCE_ALPHA; return true;
    case 3: *colormode = gensym("rgb"), *flag = PXM_GL_RGB; return true;
    case 4: *colormode = gensym("argb"), *flag = PXM_GL_RGBA; return true;
    default: return false;
    }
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

void pxm_gl_readback_free(t_pxm_gl_readback *x) {
    if (!x) return;
    pxm_gl_readback_destroy(x);
    if (x->auxiliary) pxm_object_free(x->auxiliary);
    x->auxiliary = nullptr;
}

void pxm_gl_readback_destroy(t_pxm_gl_readback *x) {
    // GL names are given back only where framebuffers can be used; elsewhere the records go.
    const bool gl = fbo_usable();
    if (x->fbo) {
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
    free_renderbuffers(x, gl);
    x->fbo = nullptr;
    x->owns_fbo = 0;
    // The pbuffer gives its objects back in the context that made it.
    pxm_gl_pbuffer_free(x->pbuffer);
    x->pbuffer = nullptr;
    forget(x);
}

int32_t pxm_gl_readback_mode(int32_t mode, t_pxm_gl_texture *tex) {
    const t_pxm_gl_support *s = pxm_gl_get_support();
    const bool valid = s && s->valid;
    if (mode == 2 && !(valid && s->rendertexture)) mode = 3;
    // A pbuffer that would clamp or narrow the texture's floats is no target where a framebuffer
    // object holds them as they are.
    if ((mode == 2 || mode == 3) && tex && valid && s->framebufferobject && !pbuffer_holds(mode, tex, s)) return 1;
    return mode;
}

long pxm_gl_readback_create(t_pxm_gl_readback *x, int32_t depthbits, int32_t stencilbits, int32_t mode,
                            int32_t width, int32_t height) {
    if (!x) return PXM_ERR_INVALID_PTR;
    if (mode < 1 || mode > 3) {
        error("pxm.gl.readback: unable to create readback object: mode invalid!");
        return PXM_ERR_GENERIC;
    }
    const bool pbuffer = mode != 1;
    if (const long err = target_support(pbuffer)) return err;
    mode = pxm_gl_readback_mode(mode, nullptr);
    if ((pbuffer ? x->pbuffer != nullptr : x->fbo != nullptr) && x->mode == mode && x->width == width &&
        x->height == height && x->depthbits == depthbits && x->stencilbits == stencilbits)
        return PXM_ERR_NONE;
    if (pbuffer) {
        // The pbuffer itself is made when a texture is attached.
        pxm_gl_readback_destroy(x);
        x->pbuffer = pxm_gl_pbuffer_new();
        if (!x->pbuffer) return PXM_ERR_INVALID_PTR;
    } else {
        x->width = width;
        x->height = height;
        if (const long err = create_fbo(x, depthbits, stencilbits)) return err;
    }
    x->mode = mode;
    x->width = width;
    x->height = height;
    x->depthbits = depthbits;
    x->stencilbits = stencilbits;
    return PXM_ERR_NONE;
}

long pxm_gl_readback_attach(t_pxm_gl_readback *x, t_pxm_gl_texture *tex) {
    if (!x || !tex) return PXM_ERR_INVALID_PTR;
    if (pbuffer_mode(x)) return attach_pbuffer(x, tex);
    if (x->mode != 1 || !x->fbo) return PXM_ERR_GENERIC;
    return pxm_gl_fbo_attach_texture(x->fbo, x->point, tex->gltarget, tex->texture_name, 0, 0);
}

long pxm_gl_readback_begin(t_pxm_gl_readback *x) {
    if (x && pbuffer_mode(x)) {
        long err = pxm_gl_pbuffer_begin(x->pbuffer);
        if (pxm_gl_report_error("pxm.gl.readback: error binding pbuffer!") && !err) err = PXM_ERR_GENERIC;
        return err;
    }
    if (!x || x->mode != 1 || !x->fbo) {
        error("pxm.gl.readback: invalid readback mode!");
        return PXM_ERR_NONE;
    }
    long err = pxm_gl_fbo_bind(x->fbo);
    if (err) error("pxm.gl.readback: error binding framebuffer object!");
    if (pxm_gl_report_error("pxm.gl.readback: error binding framebuffer object!") && !err) err = PXM_ERR_GENERIC;
    return err;
}

long pxm_gl_readback_end(t_pxm_gl_readback *x) {
    if (x && pbuffer_mode(x)) return pxm_gl_pbuffer_end(x->pbuffer);
    if (!x || x->mode != 1 || !x->fbo) return PXM_ERR_NONE;
    // The binding before the capture comes back, so captures nest.
    return pxm_gl_fbo_restore(x->fbo);
}

long pxm_gl_readback_flush(t_pxm_gl_readback *x) {
    if (x && pbuffer_mode(x)) {
        glFlush();
        return PXM_ERR_NONE;
    }
    if (!x || x->mode != 1 || !x->fbo) return PXM_ERR_NONE;
    return pxm_gl_fbo_update(x->fbo);
}

long pxm_gl_readback_bind_image(t_pxm_gl_readback *x) {
    if (!x || !pbuffer_mode(x)) return PXM_ERR_GENERIC;
    return pxm_gl_pbuffer_bind_texture(x->pbuffer);
}

long pxm_gl_readback_release_image(t_pxm_gl_readback *x) {
    if (!x || !pbuffer_mode(x)) {
        error("pxm.gl.readback: unable to unbind attachment: mode invalid!");
        return PXM_ERR_GENERIC;
    }
    return pxm_gl_pbuffer_release_texture(x->pbuffer);
}

long pxm_gl_readback_tomatrix(t_pxm_gl_readback *x, t_symbol *name) {
    const t_pxm_gl_support *s = pxm_gl_get_support();
    if (!x || !s || !s->valid || !pxm_gl_get_context()) return PXM_ERR_GENERIC;
    void *found = name ? pxm_object_findregistered(name) : nullptr;
    if (!found) return PXM_ERR_GENERIC;
    if (!is_matrix(found)) {
        error("pxm.gl.readback:: unable to find matrix %s", name->name);
        return PXM_ERR_GENERIC;
    }
    auto *m = static_cast<t_pxm_matrix *>(found);
    if (!m->data) return PXM_ERR_INVALID_PTR;
    const pxm_matrix_info &info = m->info;
    t_symbol *colormode = nullptr;
    int32_t flag = 0;
    if (!layout_of(info.planecount, &colormode, &flag)) return PXM_ERR_GENERIC;
    TextureFormat f;
    if (pxm_gl_texture_choose_internal_format(info.type, colormode, gensym("static"), flag, &f)) return PXM_ERR_GENERIC;
    // As much as both the drawing and the matrix hold; each row read into the matrix's own row.
    const int32_t width = std::min(info.dim[0], x->width);
    const int32_t height = std::min(info.dimcount < 2 ? 1 : info.dim[1], x->height);
    if (width <= 0 || height <= 0) return PXM_ERR_NONE;
    const int64_t cell = info.dimstride[0], row = info.dimcount < 2 ? 0 : info.dimstride[1];
    GLint read_buffer = 0, draw_buffer = 0;
    glGetIntegerv(GL_READ_BUFFER, &read_buffer);
    glGetIntegerv(GL_DRAW_BUFFER, &draw_buffer);
    glReadBuffer(x->mode == 1 ? static_cast<GLenum>(x->point) : static_cast<GLenum>(draw_buffer));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const auto format = static_cast<GLenum>(f.glformat), type = static_cast<GLenum>(f.gldatatype);
    if (cell > 0 && row % cell == 0) {
        glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(row / cell));
        glReadPixels(0, 0, width, height, format, type, m->data);
    } else {
        // Rows padded to other than whole cells: one row at a time.
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        for (int32_t y = 0; y < height; ++y) glReadPixels(0, y, width, 1, format, type, m->data + y * row);
    }
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(static_cast<GLenum>(read_buffer));
    return PXM_ERR_NONE;
}

t_class *pxm_gl_readback_class_init() {
    if (g_readback_class) return g_readback_class;
    t_class *c = pxm_class_new("pxm_gl_readback", reinterpret_cast<t_method>(pxm_gl_readback_new),
                               reinterpret_cast<t_method>(pxm_gl_readback_free), sizeof(t_pxm_gl_readback), A_CANT, 0);
    if (!c) return nullptr;
    pxm_class_register(c);
    g_readback_class = c;
    return c;
}

}  // namespace pxm::gl
