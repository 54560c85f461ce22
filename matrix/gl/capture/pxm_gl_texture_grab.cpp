// Filling a texture from what is drawn: grabbing the colour or depth buffer of the current
// context, copying another texture by drawing it through a capture, and following another
// texture's captures ("capture_source").
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

#include "matrix/gl/capture/pxm_gl_texture_capture.h"
#include "matrix/gl/capture/pxm_gl_texture_grab.h"
#include "matrix/gl/pxm_gl_internal.h"
#include "matrix/gl/pxm_gl_texture.h"
#include "matrix/gl/pxm_gl_texture_attrs.h"
#include "matrix/gl/pxm_gl_texture_format.h"
#include "matrix/gl/pxm_gl_texture_upload.h"
#include "platform/gl/plat_gl.h"
#include "pxm_attr.h"
#include "pxm_gl_support.h"
#include "pxm_library.h"
#include "pxm_object.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace pxm::gl {

namespace {

// Fills a texture with pixels from the current GL context. The two grabs check the size, set
// "dim", let use_buffer switch the texture to the wanted buffer's format, then bind it and copy
// from the framebuffer. Copying from another texture draws that source as a quad between
// begin_capture and end_capture instead. A capture notification from the followed object ends in
// one of the two grabs. The paths share capture_buffer and adapt: choosing a capture format turns
// adapt on, so code that must keep its old value saves it first.
t_symbol *sym(const char *s) { return gensym(s); }

// Sizes the context cannot hold are refused before "dim" takes them.
bool fits(const t_pxm_gl_texture *x, long w, long h) {
    // Without valid support data the limit falls back to 0x40000000. Only the upper bound is
    // tested here, so a size of 0 passes and is dealt with by the caller.
    const t_pxm_gl_support *s = x->support;
    const long max = s && s->valid && s->maxtexturesize > 0 ? s->maxtexturesize : 0x40000000L;
    if (w <= max && h <= max) return true;
    error("pxm.gl.texture: grab size exceeds system capabilities: [%ld,%ld] > %ld", w, h, max);
    return false;
}

void set_dim(t_pxm_gl_texture *x, long w, long h) {
    const t_atom_long dim[2] = {static_cast<t_atom_long>(w), static_cast<t_atom_long>(h)};
    pxm_attr_setlong_array(x, sym("dim"), 2, dim);
}

// Makes the texture hold the given capture buffer, when it holds another.
long use_buffer(t_pxm_gl_texture *x, t_symbol *buffer) {
    // Repeated grabs of the same buffer stop here, which spares them choosing the formats and
    // generating the texture again. The name is stored before the call below because
    // pxm_gl_texture_capture_format reads it from x.
    if (x->capture_buffer == buffer) return PXM_ERR_NONE;
    x->capture_buffer = buffer;
    return pxm_gl_texture_capture_format(x);
}

bool is_texture(void *o) { return o && pxm_object_classname(o) == sym("pxm_gl_texture"); }

}  // namespace

long pxm_gl_texture_capture_format(t_pxm_gl_texture *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    x->adapt = 1;
    x->recache = x->rebuild = 1;
    x->flip = 0;
    // Any other buffer name leaves colormode, type and format_flags as they were, and the GL
    // formats are then chosen from those values.
    if (x->capture_buffer == sym("depth")) {
        x->colormode = sym("depth");
        x->type = sym("long");
        x->format_flags = PXM_GL_DEPTH;
    } else if (x->capture_buffer == sym("color")) {
        x->colormode = sym("argb");
        x->type = sym("char");
        x->format_flags = PXM_GL_RGBA;
    }
    // The choice works on a copy that is written back only after success, so a refused format
    // leaves the texture's three GL format fields untouched.
    TextureFormat f{x->glformat, x->gldatatype, x->glinternal};
    const long err = pxm_gl_texture_choose_internal_format(x->type, x->colormode, x->mode, x->format_flags, &f);
    // Without a context the formats are chosen when the texture is next made.
    if (err == PXM_ERR_INVALID_PTR) return PXM_ERR_NONE;
    if (err) {
        error("pxm.gl.texture: unsupported texture format!");
        return err;
    }
    x->glformat = f.glformat;
    x->gldatatype = f.gldatatype;
    x->glinternal = f.glinternal;
    pxm_gl_texture_gen(x);
    return PXM_ERR_NONE;
}

long pxm_gl_texture_depth_grab(t_pxm_gl_texture *x, long w, long h) {
    if (!x) return PXM_ERR_INVALID_PTR;
    // The support record has to be refreshed first, since fits reads the maximum size from it.
    pxm_gl_texture_refresh_support(x);
    if (!fits(x, w, h)) return PXM_ERR_INVALID_PTR;
    // Saved because use_buffer may reach pxm_gl_texture_capture_format, which sets adapt to 1. It
    // is put back on failure too.
    const int32_t adapt = x->adapt;
    set_dim(x, w, h);
    long err = use_buffer(x, sym("depth"));
    if (!err) {
        glFlush();
        err = pxm_gl_texture_bind(x, 0, nullptr);
        if (!err) {
            // This call specifies level 0 anew, so it needs no earlier storage, unlike the
            // sub-image copies of the screen grab. The depth internal format makes GL read the
            // depth buffer, and the size is the texture's own width and height after "dim" was
            // set.
            glCopyTexImage2D(static_cast<GLenum>(x->gltarget), 0, static_cast<GLenum>(x->glinternal), 0, 0, x->width,
                             x->height, 0);
            pxm_gl_report_error("pxm.gl.texture: error grabbing depth buffer");
            pxm_gl_texture_unbind(x, 0, nullptr);
        }
    }
    x->adapt = adapt;
    return err;
}

long pxm_gl_texture_screen_grab(t_pxm_gl_texture *x, long w, long h, long left, long bottom) {
    if (!x) return PXM_ERR_INVALID_PTR;
    pxm_gl_texture_refresh_support(x);
    if (!fits(x, w, h)) return PXM_ERR_INVALID_PTR;
    // The inner max keeps the upper bound at 0 or more, as std::clamp needs ordered bounds. With w
    // = 320 a left of 400 becomes 319, leaving one column; with w = 0 left becomes 0 and the area
    // is empty.
    left = std::clamp(left, 0L, std::max(w - 1, 0L));
    bottom = std::clamp(bottom, 0L, std::max(h - 1, 0L));
    // The area from (left, bottom) to (w, h).
    const long aw = std::max(w - left, 0L), ah = std::max(h - bottom, 0L);
    // Tested before use_buffer, whose format change turns adapt on; after it, a texture with adapt
    // off would still be resized when it switches to colour.
    if (x->adapt) {
        const bool rectangle = x->rectangle != 0;
        set_dim(x, rectangle ? aw : pxm_gl_texture_pow2(static_cast<int32_t>(aw)),
                rectangle ? ah : pxm_gl_texture_pow2(static_cast<int32_t>(ah)));
    }
    if (const long err = use_buffer(x, sym("color"))) return err;
    glFlush();
    if (const long err = pxm_gl_texture_bind(x, 0, nullptr)) return err;
    // An area larger than the texture gives its middle; a smaller one lands at the texture's
    // lower left corner.
    const long cw = std::min<long>(x->width, aw), ch = std::min<long>(x->height, ah);
    // With left = 0, an area 640 wide and a texture 512 wide, sx is (640 - 512) / 2 = 64 and
    // columns 64 to 575 are copied. With an area 300 wide the difference is negative, sx stays 0
    // and 300 columns are copied.
    const long sx = left + std::max((aw - x->width) / 2, 0L), sy = bottom + std::max((ah - x->height) / 2, 0L);
    GLint read_buffer = 0, draw_buffer = 0;
    glGetIntegerv(GL_READ_BUFFER, &read_buffer);
    glGetIntegerv(GL_DRAW_BUFFER, &draw_buffer);
    // Reading is pointed at the buffer being drawn to, so the grab sees the current drawing. The
    // read buffer is context state, so the earlier one is restored below, also when the area is
    // empty.
    glReadBuffer(static_cast<GLenum>(draw_buffer));
    if (cw > 0 && ch > 0) {
        const auto target = static_cast<GLenum>(x->gltarget);
        const auto gx = static_cast<GLint>(sx), gy = static_cast<GLint>(sy);
        if (target == GL_TEXTURE_1D) glCopyTexSubImage1D(target, 0, 0, gx, gy, static_cast<GLsizei>(cw));
        else if (target == GL_TEXTURE_2D || target == GL_TEXTURE_RECTANGLE_ARB)
            glCopyTexSubImage2D(target, 0, 0, 0, gx, gy, static_cast<GLsizei>(cw), static_cast<GLsizei>(ch));
        pxm_gl_report_error("pxm.gl.texture: error grabbing screen");
    } else {
        post("pxm.gl.texture: warning attempting to grab empty region");
    }
    glReadBuffer(static_cast<GLenum>(read_buffer));
    const long err = pxm_gl_texture_unbind(x, 0, nullptr);
    // Cleared here as well because use_buffer leaves flip alone when the buffer has not changed.
    x->flip = 0;
    return err;
}

long pxm_gl_texture_copy(t_pxm_gl_texture *x, long ac, t_atom *av) {
    if (!x) return PXM_ERR_INVALID_PTR;
    void *found = ac > 0 && av && atom_gettype(av) == A_SYM ? pxm_object_findregistered(atom_getsym(av)) : nullptr;
    if (!is_texture(found)) {
        error("pxm.gl.texture: couldn't get source texture object for copy!");
        return PXM_ERR_GENERIC;
    }
    auto *source = static_cast<t_pxm_gl_texture *>(found);
    // Copying a texture onto itself counts as done; going on would draw from the texture that is
    // being captured into.
    if (source == x) return PXM_ERR_NONE;
    const t_pxm_gl_context *current = pxm_gl_get_context();
    if (!current || !current->support) return PXM_ERR_GENERIC;
    if (x->adapt) {
        pxm_attr_setlong(x, sym("rectangle"), source->rectangle);
        pxm_attr_setsym(x, sym("type"), source->type);
        const t_atom_long dim[3] = {source->dim[0], source->dim[1], source->dim[2]};
        pxm_attr_setlong_array(x, sym("dim"), 3, dim);
        x->gltarget = source->gltarget;
    }
    if (const long err = pxm_gl_texture_begin_capture(x, 0, nullptr)) return err;
    pxm_gl_texture_unit_projection();
    long err = pxm_gl_texture_bind(source, 0, nullptr);
    if (!err) {
        pxm_gl_texture_draw_quad(0, 0, 1, 1);
        err = pxm_gl_texture_unbind(source, 0, nullptr);
    }
    // The capture has begun, so it is ended even when binding the source failed. The first error
    // is the one returned.
    const long ended = pxm_gl_texture_end_capture(x, 0, nullptr);
    return err ? err : ended;
}

void pxm_gl_texture_capture_source_set(t_pxm_gl_texture *x, t_symbol *name) {
    if (!x || !name) return;
    // The old source is released before its name is overwritten, since the name is what the
    // detaching needs. An empty new name simply ends the following.
    if (x->capture_source && x->capture_source->name[0]) pxm_object_detach(x->capture_source, x);
    x->capture_source = name;
    x->capture_source_attached = name->name[0] && pxm_object_attach(name, x) ? 1 : 0;
}

void pxm_gl_texture_capture_notify(t_pxm_gl_texture *x, t_symbol *sender, t_symbol *msg, void *from) {
    if (!x || !sender || sender != x->capture_source || !sender->name[0]) return;
    if (msg == sym("free")) {
        x->capture_source_attached = 0;
    } else if (msg == sym("capture_complete") && from) {
        const long w = static_cast<long>(pxm_attr_getlong(from, sym("width")));
        const long h = static_cast<long>(pxm_attr_getlong(from, sym("height")));
        if (x->capture_buffer == sym("depth")) {
            pxm_gl_texture_depth_grab(x, w, h);
        } else if (x->capture_buffer == sym("color")) {
            // Adapt is forced on so that the texture takes the source's size, then restored
            // whatever the grab did to it. The depth branch needs no such step: that grab sets
            // "dim" regardless and restores adapt itself.
            const int32_t adapt = x->adapt;
            x->adapt = 1;
            pxm_gl_texture_screen_grab(x, w, h, 0, 0);
            x->adapt = adapt;
        }
    }
}

}  // namespace pxm::gl
