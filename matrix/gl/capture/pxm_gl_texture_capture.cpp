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
#include "matrix/gl/capture/pxm_gl_texture_capture.h"
#include "matrix/gl/pxm_gl_texture_format.h"
#include "matrix/gl/pxm_gl_texture_upload.h"
#include "matrix/gl/shader/asm/pxm_gl_shader_asm.h"
#include "pxm_gl_support.h"
#include "pxm_library.h"
#include "pxm_object.h"
#include "rux_attr.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace pxm::gl {

namespace {

// What a begin saves for the drawing inside the capture: the matrices it starts from.
struct Saved {
    float clear[4];
    float modelview[16];
    float projection[16];
};

bool has_rectangle(const t_pxm_gl_support *s) {
    return s && (s->rectangletexture || s->nonpoweroftwo) && s->rectangletarget > 0;
}

bool uses_rectangle(const t_pxm_gl_texture *x, const t_pxm_gl_support *s) { return x->rectangle && has_rectangle(s); }

// The size a capture draws at: "dim" as it is for rectangles, else a square power of two.
void capture_size(const t_pxm_gl_texture *x, const t_pxm_gl_support *s, int32_t *w, int32_t *h) {
    *w = std::max(x->dim[0], 0);
    *h = std::max(x->dim[1], 0);
    if (uses_rectangle(x, s)) return;
    *w = *h = std::max(pxm_gl_texture_pow2(*w), pxm_gl_texture_pow2(*h));
}

t_pxm_gl_readback *readback_of(t_pxm_gl_texture *x) { return reinterpret_cast<t_pxm_gl_readback *>(x->readback); }

// A texture attached by a "pxm_gl_fbo" captures into that object's framebuffer at its point.
void follow_framebuffer(t_pxm_gl_texture *x, t_pxm_gl_readback *r) {
    auto *shared = reinterpret_cast<t_pxm_gl_fbo *>(x->capture_fbo);
    const int32_t point = shared ? x->capture_point : static_cast<int32_t>(GL_COLOR_ATTACHMENT0_EXT);
    if (r->fbo && (r->owns_fbo ? shared != nullptr : r->fbo != shared)) pxm_gl_readback_destroy(r);
    if (shared && !r->fbo) {
        r->fbo = shared;
        r->owns_fbo = 0;
    }
    r->point = point;
}

// Gives the texture storage of the capture's size and format, with its parameters, and leaves the
// target's binding as it was.
void allocate_storage(t_pxm_gl_texture *x) {
    const auto target = static_cast<GLenum>(x->gltarget);
    GLint before = 0;
    glGetIntegerv(target == GL_TEXTURE_2D ? GL_TEXTURE_BINDING_2D : GL_TEXTURE_BINDING_RECTANGLE_ARB, &before);
    pxm_gl_texture_bind_target(x);
    pxm_gl_texture_enable_wrap_mode(x);
    pxm_gl_texture_enable_filter_mode(x);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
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
    const int32_t asked = pxm_gl_readback_mode(static_cast<int32_t>(mode), x);
    if (!(r->mode == asked && r->width == w && r->height == h &&
          r->depthbits == x->capture_depthbits)) {
        if (x->capture_depthbits != 0) x->capture_depthbits = s->depthbits;
        // The mode asked for, else a framebuffer object, else a pbuffer, with the context's buffers.
        long err = pxm_gl_readback_create(r, x->capture_depthbits, 0, asked, w, h);
        for (int32_t fallback = 1; err && fallback <= 3; ++fallback)
            err = pxm_gl_readback_create(r, s->depthbits, s->stencilbits, fallback, w, h);
        if (err) {
            error("pxm.gl.texture: error creating readback mechanism for capture!");
            return err;
        }
        x->capture_depthbits = r->depthbits;
    }
    // A GL name keeps the target it was first bound to: another target takes a new name.
    const int32_t target = uses_rectangle(x, s) ? s->rectangletarget : GL_TEXTURE_2D;
    if (x->texture_name > 0 && x->gltarget != target) {
        const auto name = static_cast<GLuint>(x->texture_name);
        glDeleteTextures(1, &name);
        x->texture_name = -1;
    }
    x->gltarget = target;
    TextureFormat f{x->glformat, x->gldatatype, x->glinternal};
    if (const long err = pxm_gl_texture_choose_internal_format(x->type, x->colormode, x->mode, x->format_flags, &f)) {
        error("pxm.gl.readback: unsupported texture format!");
        return err;
    }
    x->glformat = f.glformat;
    x->gldatatype = f.gldatatype;
    x->glinternal = f.glinternal;
    x->gldatasize = static_cast<int32_t>(pxm_gl_get_datasize_from_datatype(x->gldatatype));
    x->rebuild = 0;
    x->capturing = 0;
    // A framebuffer object draws into the texture's own storage; a pbuffer into a texture of its own.
    if (r->mode == 1) {
        pxm_gl_texture_gen(x);
        allocate_storage(x);
    }
    if (const long err = pxm_gl_readback_attach(r, x)) {
        error("pxm.gl.texture: error attaching texture to readback mechanism for capture!");
        return err;
    }
    // A pbuffer bound as the texture, where the driver binds pbuffers only as 2-D textures, made
    // it a square power of two: the drawing takes the size of what it draws into.
    r->width = x->width;
    r->height = x->height;
    x->needs_create = x->dirty = 0;
    pxm_gl_report_error("pxm.gl.texture: error setting up readback mechanism for capture");
    return PXM_ERR_NONE;
}

long pxm_gl_texture_begin_capture(t_pxm_gl_texture *x, long ac, t_atom *av) {
    if (!x) return PXM_ERR_GENERIC;
    long mode = pxm_gl_texture_default_capture_mode();
    if (ac > 0 && av) mode = atom_gettype(av) == A_LONG || atom_gettype(av) == A_FLOAT ? atom_getlong(av) : 0;
    // A mode no readback has binds nothing.
    if (mode < 1 || mode > 3) return PXM_ERR_INVALID_PTR;
    // A texture a "pxm_gl_fbo" attached draws into that object's framebuffer.
    mode = x->capture_fbo ? 1 : pxm_gl_readback_mode(static_cast<int32_t>(mode), x);
    if (!x->readback) x->readback = reinterpret_cast<t_object *>(pxm_gl_readback_new());
    t_pxm_gl_readback *r = readback_of(x);
    if (!r) return PXM_ERR_INVALID_PTR;
    const t_pxm_gl_support *s = pxm_gl_texture_refresh_support(x);
    int32_t w, h;
    capture_size(x, s, &w, &h);
    const bool moved = x->capture_fbo ? r->fbo != reinterpret_cast<t_pxm_gl_fbo *>(x->capture_fbo) : !r->owns_fbo;
    const bool missing = r->mode == 1 ? x->texture_name <= 0 || moved : !r->pbuffer || r->pbuffer->texture <= 0;
    if (r->width != w || r->height != h || r->mode != mode || r->depthbits != x->capture_depthbits || missing ||
        x->needs_create || x->rebuild)
        if (const long err = pxm_gl_texture_setup_capture(x, mode)) return err;
    Saved saved;
    glGetFloatv(GL_COLOR_CLEAR_VALUE, saved.clear);
    glGetFloatv(GL_MODELVIEW_MATRIX, saved.modelview);
    glGetFloatv(GL_PROJECTION_MATRIX, saved.projection);
    glGetIntegerv(GL_DRAW_BUFFER, &r->drawbuffer);
    if (const long err = pxm_gl_readback_begin(r)) {
        error("pxm.gl.texture: error binding readback mechanism for capture!");
        return err;
    }
    if (x->capturing != 3) {
        x->capturing = 3;
        glGetIntegerv(GL_VIEWPORT, r->viewport);
        glViewport(0, 0, r->width, r->height);
        pxm_gl_report_error("pxm.gl.readback: error setting up viewport!");
        glClearColor(saved.clear[0], saved.clear[1], saved.clear[2], saved.clear[3]);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        pxm_gl_report_error("pxm.gl.readback: error clearing viewport!");
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadMatrixf(saved.projection);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadMatrixf(saved.modelview);
        // Float captures draw their textures through the plain texture program.
        r->program = x->gldatatype == GL_HALF_FLOAT_ARB || (x->gldatatype == GL_FLOAT && x->capture_wrapper);
        if (r->program) pxm_gl_shader_default_program_bind(x->rectangle);
    }
    pxm_gl_report_error("pxm.gl.texture: error binding readback mechanism for capture");
    return PXM_ERR_NONE;
}

long pxm_gl_texture_end_capture(t_pxm_gl_texture *x, long, t_atom *) {
    if (!x) return PXM_ERR_GENERIC;
    t_pxm_gl_readback *r = readback_of(x);
    if (r && x->capturing == 3) {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        pxm_gl_report_error("pxm.gl.texture: error readback pop matrix");
        glViewport(r->viewport[0], r->viewport[1], r->viewport[2], r->viewport[3]);
        if (pxm_gl_readback_flush(r)) error("pxm.gl.texture: error updating readback mechanism for capture!");
        if (x->capture_wrapper)
            pxm_gl_readback_tomatrix(r, object_attr_getsym(x->capture_wrapper, gensym("name")));
        // The program goes with the capture that bound it, whether or not it was read.
        if (r->program) glDisable(GL_FRAGMENT_PROGRAM_ARB);
        r->program = 0;
        // Followers grab while the capture's target is still bound.
        pxm_object_notify(x, gensym("capture_complete"), nullptr);
        pxm_gl_readback_end(r);
        x->capturing = 2;
    }
    pxm_gl_report_error("pxm.gl.texture: error disabling readback mechanism for capture");
    return PXM_ERR_NONE;
}

bool pxm_gl_texture_capture_image(const t_pxm_gl_texture *x, int32_t *target, int32_t *name) {
    const t_pxm_gl_readback *r = reinterpret_cast<const t_pxm_gl_readback *>(x->readback);
    if (x->capturing != 2 || !r || r->mode == 1 || !r->pbuffer || r->pbuffer->texture <= 0) return false;
    *target = r->pbuffer->target;
    *name = r->pbuffer->texture;
    return true;
}

void pxm_gl_texture_release_readback(t_pxm_gl_texture *x) {
    if (!x || !x->readback) return;
    // A capture in progress stops drawing there first.
    if (x->capturing == 3) pxm_gl_readback_end(readback_of(x));
    pxm_object_free(x->readback);
    x->readback = nullptr;
    if (x->capturing == 2 || x->capturing == 3) x->capturing = 0;
}

}  // namespace pxm::gl
