// Making the GL texture: its size and formats from the cache matrix and the attributes, the data
// prepared (a half-precision copy where the texture holds 16-bit floats), the GL parameters, and
// the whole upload; later uploads of new data go into the texture's existing storage.
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <new>

#include "matrix/core/math/pxm_half_internal.h"
#include "matrix/core/pxm_settings.h"
#include "matrix/gl/pxm_gl_internal.h"
#include "matrix/gl/pxm_gl_texture.h"
#include "matrix/gl/pxm_gl_texture_attrs.h"
#include "matrix/gl/pxm_gl_texture_format.h"
#include "matrix/gl/capture/pxm_gl_texture_capture.h"
#include "matrix/gl/pxm_gl_texture_upload.h"
#include "pxm_gl_proctable.h"
#include "pxm_gl_support.h"
#include "pxm_library.h"
#include "pxm_object.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace pxm::gl {

namespace {

constexpr GLenum kHalfFloat = 0x140B;
constexpr GLenum kRectangle = 0x84F5;

bool verbose() { return pxm::settings().texture_verbose.load(std::memory_order_relaxed) != 0; }

void trace_dims(const char *where, const t_pxm_gl_texture *x, const t_pxm_matrix *m) {
    if (!verbose()) return;
    post("%s: texture dim = %d %d %d", where, static_cast<int>(x->dim[0]), static_cast<int>(x->dim[1]),
         static_cast<int>(x->dim[2]));
    if (m)
        post("%s: matrix dim = %d %d %d; planecount = %d", where, static_cast<int>(m->info.dim[0]),
             static_cast<int>(m->info.dim[1]), static_cast<int>(m->info.dim[2]), static_cast<int>(m->info.planecount));
}

bool half_type(t_symbol *type) { return type == gensym("half") || type == gensym("float16"); }

int32_t extent(const pxm_matrix_info &info, int d) { return d < info.dimcount ? info.dim[d] : 1; }

// Bytes the GL reads for one texel in the texture's upload format and data type.
int64_t texel_bytes(const t_pxm_gl_texture *x) {
    int64_t components = 4;
    switch (static_cast<GLenum>(x->glformat)) {
    case GL_ALPHA:
    case GL_LUMINANCE:
    case GL_INTENSITY:
    case GL_DEPTH_COMPONENT:
    case GL_RED: components = 1; break;
    case GL_LUMINANCE_ALPHA: components = 2; break;
    case GL_RGB:
    case GL_BGR: components = 3; break;
    default: break;
    }
    return components * std::max<int64_t>(x->gldatasize, 1);
}

// The bytes that lie at `data`: the half-precision copy, the borrowed matrix, or the matrix
// described by `info`.
int64_t bytes_at(const t_pxm_gl_texture *x, const pxm_matrix_info &info, const char *data) {
    if (data && data == reinterpret_cast<const char *>(x->conversion_buffer)) return x->conversion_size;
    if (x->borrow && data == x->borrowed_data) return x->borrowed_size;
    return info.size;
}

// Whether the GL's read of a w x h x d region with the texture's unpack settings stays within
// `bytes`: an upload never reads past the data it is given, whatever the matrix and the
// attributes made of the texture's format and region.
bool read_fits(const t_pxm_gl_texture *x, int64_t w, int64_t h, int64_t d, int64_t bytes) {
    w = std::max<int64_t>(w, 0);
    h = std::max<int64_t>(h, 1);
    d = std::max<int64_t>(d, 1);
    if (w == 0) return true;
    const int64_t texel = texel_bytes(x);
    const int64_t align = std::max<int64_t>(x->unpack_alignment, 1);
    const int64_t row = ((x->unpack_rowlength > 0 ? x->unpack_rowlength : w) * texel + align - 1) / align * align;
    return row * (h * d - 1) + w * texel <= bytes;
}

void refuse_upload() { error("pxm.gl.texture: the matrix data does not cover the texture region; nothing uploaded"); }

// The region a sub-image upload writes: offset and size in each of three dimensions.
void subimage_region(t_pxm_gl_texture *x, int32_t off[3], int32_t size[3]) {
    off[0] = off[1] = off[2] = 0;
    size[0] = x->width;
    size[1] = x->height;
    size[2] = x->depth;
    if (!x->subtex) return;
    const int32_t ext[3] = {x->width, std::max(x->height, 1), std::max(x->depth, 1)};
    for (int i = 0; i < 3; ++i) {
        off[i] = std::clamp(x->dstdimstart[i], 0, std::max(ext[i] - 1, 0));
        size[i] = std::clamp(pxm_gl_texture_dstspan(x, i) + 1, 1, std::max(ext[i] - off[i], 1));
        // A matrix of fewer dimensions than the region fills only what it has (a row of a 1-D
        // matrix in a 2-D texture).
        if (x->subtex_cache) size[i] = std::min(size[i], std::max(extent(x->subtex_cache->info, i), 1));
        x->offset[i] = off[i];
    }
}

// Converts a float32 region into a fresh buffer of w x h x d cells (the part the data covers;
// the rest stays 0). Null when the buffer cannot be had.
long convert_to_half(t_pxm_gl_texture *x, const pxm_matrix_info *info, char *data, int32_t w, int32_t h, int32_t d) {
    const int64_t planes = info->planecount;
    const int64_t slices = std::max(d, 1);
    const int64_t count = static_cast<int64_t>(std::max(w, 0)) * std::max(h, 0) * slices * planes;
    delete[] x->conversion_buffer;
    x->conversion_buffer = new (std::nothrow) uint16_t[static_cast<size_t>(count)]();
    x->conversion_size = x->conversion_buffer ? count * 2 : 0;
    if (!x->conversion_buffer) {
        error("pxm.gl.texture: unable to create float16 texture: out of memory!");
        return PXM_ERR_INVALID_PTR;
    }
    // Only the part of the data inside the texture is read: the buffer is never written past.
    pxm_matrix_info view = *info;
    view.dimcount = 2;
    view.dim[0] = std::min(extent(*info, 0), w);
    view.dim[1] = std::min(extent(*info, 1), h);
    const int64_t zs = std::min<int64_t>(extent(*info, 2), slices);
    for (int64_t z = 0; z < zs; ++z)
        pxm::float_rows_to_halves(&view, data + z * (info->dimcount > 2 ? info->dimstride[2] : 0),
                                  x->conversion_buffer + z * w * h * planes, static_cast<int64_t>(w) * planes);
    return PXM_ERR_NONE;
}

// The data to upload for a region of w x h x d cells described by `info`, and its unpack values.
long prepare_region(t_pxm_gl_texture *x, const pxm_matrix_info *info, char *data, int32_t w, int32_t h, int32_t d,
                    char **out) {
    if (!x || !info || !out) return PXM_ERR_INVALID_PTR;
    const t_pxm_gl_support *s = x->support;
    const bool half = info->type == _pxm_sym_float32 && s && s->valid && s->halffloatpixel && half_type(x->type);
    if (half && static_cast<GLenum>(x->gldatatype) == kHalfFloat) {
        if (const long err = convert_to_half(x, info, data, w, h, d)) return err;
        x->unpack_alignment = 2;
        x->unpack_rowlength = w;
        *out = reinterpret_cast<char *>(x->conversion_buffer);
        return PXM_ERR_NONE;
    }
    *out = data;
    x->unpack_alignment = 1;
    if (x->borrow && data == x->borrowed_data) x->unpack_rowlength = x->borrowed_rowlength;
    else x->unpack_rowlength = info->dimstride[0] > 0 ? info->dimstride[1] / info->dimstride[0] : 0;
    return PXM_ERR_NONE;
}

void set_unpack(const t_pxm_gl_texture *x) {
    glPixelStorei(GL_UNPACK_ROW_LENGTH, x->unpack_rowlength);
    glPixelStorei(GL_UNPACK_ALIGNMENT, x->unpack_alignment);
}

// The first step of the two that fails.
long first(long a, long b) { return a ? a : b; }

}  // namespace

int32_t pxm_gl_texture_pow2(int32_t n) {
    if (n <= 1) return n < 0 ? 0 : n;
    uint32_t v = static_cast<uint32_t>(n) - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v >= 0x7FFFFFFFu ? 0x40000000 : static_cast<int32_t>(v + 1);
}

void pxm_gl_texture_gen(t_pxm_gl_texture *x) {
    if (x->texture_name > 0) return;
    GLuint name = 0;
    glGenTextures(1, &name);
    x->texture_name = static_cast<int32_t>(name);
    x->owner_context = g_current.load(std::memory_order_relaxed);
}

long pxm_gl_texture_prepare_data(t_pxm_gl_texture *x, const pxm_matrix_info *info, char *data, char **out) {
    if (!x) return PXM_ERR_INVALID_PTR;
    return prepare_region(x, info, data, x->width, x->height, x->depth, out);
}

long pxm_gl_texture_create(t_pxm_gl_texture *x, t_pxm_matrix *m) {
    if (!x) return PXM_ERR_INVALID_PTR;
    if (verbose()) post("*** verbose_texture: pxm_gl_texture_create");
    trace_dims("pxm_gl_texture_create(start)", x, m);
    const int32_t old_w = x->width, old_h = x->height, old_d = x->depth;
    t_symbol *old_type = x->type;
    const t_pxm_gl_support *s = pxm_gl_texture_refresh_support(x);
    if (s && s->valid && !s->rectangletexture && !s->nonpoweroftwo) {
        x->rectangle = 0;
        x->mode = gensym("static");
        if (verbose()) post("rectangular textures not supported");
    } else if (verbose()) {
        post("rectangular textures supported");
    }
    if (!x->rectangle)
        for (int32_t &d : x->dim) d = pxm_gl_texture_pow2(d);

    char *upload = nullptr;
    if (x->capturing == 0) {
        if (!m) return PXM_ERR_INVALID_PTR;
        if (verbose()) post("using matrix data for texture");
        if (x->borrow && !x->borrowed_data) x->borrow = 0;
        pxm_matrix_info info = m->info;
        char *data = x->borrow ? x->borrowed_data : m->data;
        if (x->borrow && verbose()) post("reusing previous cached data");
        auto unusable = [&] { return !data || info.dimcount > 3 || info.planecount > 4; };
        if (unusable()) return PXM_ERR_INVALID_PTR;
        x->height = x->dim[1];
        x->width = x->dim[0];
        x->depth = x->dim[2];
        if (x->adapt) {
            x->type = info.type;
            const bool differs = info.dim[0] != x->dim[0] || extent(info, 1) != x->dim[1] ||
                                 (info.dimcount >= 3 && x->dim[2] > 1 && info.dim[2] != x->dim[2]);
            if (differs) {
                if (verbose()) post("adapting to matrix dimensions");
                pxm_matrix_info want = info;
                want.dimcount = x->dim[2] > 1 ? 3 : (x->dim[1] > 1 || info.dimcount >= 2 ? 2 : 1);
                for (int d = 0; d < 3; ++d) want.dim[d] = std::max(x->dim[d], 1);
                want.flags = PXM_MATRIX_DATA_PACK_TIGHT;
                pxm_object_method(m, _pxm_sym_setinfo_ex, &want);
                info = m->info;
                data = x->borrow ? x->borrowed_data : m->data;
                if (unusable()) return PXM_ERR_INVALID_PTR;
            }
        }
        if (x->width != old_w || x->depth != old_d || x->height != old_h || x->type != old_type) x->rebuild = 1;
        // Sizes the context cannot hold are refused here, before any storage is asked for.
        if (s && s->valid && s->maxtexturesize > 0 &&
            (x->width > s->maxtexturesize || x->height > s->maxtexturesize || x->depth > s->maxtexturesize)) {
            error("pxm.gl.texture: texture size exceeds system capabilities: [%d,%d,%d] > %d",
                  static_cast<int>(x->width), static_cast<int>(x->height), static_cast<int>(x->depth),
                  static_cast<int>(s->maxtexturesize));
            return PXM_ERR_GENERIC;
        }
        TextureFormat f{x->glformat, x->gldatatype, x->glinternal};
        if (const long err =
                pxm_gl_texture_choose_internal_format(x->type, x->colormode, x->mode, x->format_flags, &f)) {
            error("pxm.gl.texture: unsupported texture format!");
            return err;
        }
        x->glformat = f.glformat;
        x->gldatatype = f.gldatatype;
        x->glinternal = f.glinternal;
        if (const long err = pxm_gl_texture_check_compress(x)) return err;
        x->gldatasize = static_cast<int32_t>(pxm_gl_get_datasize_from_datatype(x->gldatatype));
        const int64_t size = static_cast<int64_t>(std::max(x->width, 0)) * std::max(x->height, 0) *
                             std::max(x->depth, 1) * x->gldatasize * info.planecount;
        if (x->rebuild || size != x->data_size) {
            if (verbose()) post("destroying data.");
            pxm_gl_texture_destroy_gl(x);
        }
        x->data_size = size;
        if (const long err = pxm_gl_texture_prepare_data(x, &info, data, &upload)) return err;
    } else if (x->rebuild) {
        x->recache = 0;
        pxm_gl_texture_rebuild(x);
    }

    if (x->gltarget != GL_TEXTURE_CUBE_MAP) {
        pxm_gl_texture_gen(x);
        pxm_gl_texture_bind_target(x);
    }
    if (x->gltarget == 0) {
        error("pxm.gl.texture: unable to enable invalid texture target");
        return PXM_ERR_GENERIC;
    }
    glEnable(static_cast<GLenum>(x->gltarget));
    pxm_gl_report_error("pxm.gl.texture: error enabling texture target");
    pxm_gl_texture_enable_apply_mode(x);
    pxm_gl_texture_enable_texgen(x);
    pxm_gl_texture_enable_wrap_mode(x);
    pxm_gl_texture_enable_filter_mode(x);
    int32_t image_target, image_name;
    if (pxm_gl_texture_capture_image(x, &image_target, &image_name))
        if (const long err = pxm_gl_readback_bind_image(reinterpret_cast<t_pxm_gl_readback *>(x->readback))) {
            x->rebuild = 1;
            return err;
        }
    if (x->capturing == 0) {
        set_unpack(x);
        // Storage is made even when the data falls short; only the read is left out.
        if (upload && m && !read_fits(x, x->width, x->height, x->depth, bytes_at(x, m->info, upload))) {
            refuse_upload();
            upload = nullptr;
        }
        pxm_gl_texture_submit(x, upload);
        if (verbose() && x->mode == gensym("dynamic")) post("creating the dynamic cache");
    }
    pxm_gl_texture_enable_priority(x);
    pxm_gl_texture_enable_border(x);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    pxm_gl_report_error("pxm.gl.texture: error restoring unpack alignment.");
    x->needs_create = x->rebuild = x->dirty = 0;
    trace_dims("pxm_gl_texture_create(end)", x, m);
    return PXM_ERR_NONE;
}

void pxm_gl_texture_rebuild(t_pxm_gl_texture *x) {
    if (verbose()) post("destroying data...");
    pxm_gl_texture_destroy_gl(x);
    if (x->recache) {
        pxm_gl_texture_recache(x);
        if (x->cache) pxm_gl_texture_create(x, x->cache);
    }
    x->needs_create = x->dirty = x->rebuild = x->recache = x->borrow = 0;
}

long pxm_gl_texture_submit(t_pxm_gl_texture *x, const void *data) {
    const auto t = static_cast<GLenum>(x->gltarget);
    const GLint internal = x->glinternal;
    const auto format = static_cast<GLenum>(x->glformat);
    const auto type = static_cast<GLenum>(x->gldatatype);
    switch (t) {
    case GL_TEXTURE_1D: glTexImage1D(t, 0, internal, x->width, 0, format, type, data); break;
    case GL_TEXTURE_2D:
    case kRectangle: glTexImage2D(t, 0, internal, x->width, x->height, 0, format, type, data); break;
    case GL_TEXTURE_3D:
        _pxm_gl_get_proctable()->glTexImage3D(t, 0, internal, x->width, x->height, x->depth, 0, format, type, data);
        break;
    case GL_TEXTURE_CUBE_MAP:
        gluBuild2DMipmaps(static_cast<GLenum>(x->cubemap_face), internal, x->width, x->height, format, type, data);
        break;
    default: break;
    }
    pxm_gl_report_error("pxm.gl.texture: error submitting texture data");
    return PXM_ERR_NONE;
}

long pxm_gl_texture_submit_subimage(t_pxm_gl_texture *x, const void *data) {
    if (!data) return PXM_ERR_NONE;
    const t_pxm_gl_support *s = x->support;
    const auto t = static_cast<GLenum>(x->gltarget);
    const auto format = static_cast<GLenum>(x->glformat);
    const auto type = static_cast<GLenum>(x->gldatatype);
    if (s && s->valid && (s->glmajor > 1 || s->glminor > 3)) {
        int32_t off[3], size[3];
        subimage_region(x, off, size);
        switch (t) {
        case GL_TEXTURE_1D: glTexSubImage1D(t, 0, off[0], size[0], format, type, data); break;
        case GL_TEXTURE_2D:
        case kRectangle: glTexSubImage2D(t, 0, off[0], off[1], size[0], size[1], format, type, data); break;
        case GL_TEXTURE_3D:
            _pxm_gl_get_proctable()->glTexSubImage3D(t, 0, off[0], off[1], off[2], size[0], size[1], size[2], format,
                                                     type, data);
            break;
        default: break;
        }
        pxm_gl_report_error("pxm.gl.texture: setting subteximage during submission.");
    } else {
        if (!x->subtex && t != GL_TEXTURE_CUBE_MAP) pxm_gl_texture_submit(x, data);
        pxm_gl_report_error("pxm.gl.texture: setting teximage during submission.");
    }
    x->dirty = 0;
    return PXM_ERR_NONE;
}

// New data at bind: the sub-image cache after "subtex_matrix", else the cache (or the borrowed
// matrix), converted to half precision where the texture holds halves.
long pxm_gl_texture_upload_dirty(t_pxm_gl_texture *x) {
    char *upload = nullptr;
    long err = PXM_ERR_NONE;
    if (x->subtex && x->subtex_cache) {
        const pxm_matrix_info &i = x->subtex_cache->info;
        err = prepare_region(x, &i, x->subtex_cache->data, extent(i, 0), extent(i, 1), extent(i, 2), &upload);
        // The region's own rows: one cell after another.
        if (!err && upload == x->subtex_cache->data) x->unpack_rowlength = extent(i, 0);
    } else if (x->cache) {
        err = pxm_gl_texture_prepare_data(x, &x->cache->info, x->borrow ? x->borrowed_data : x->cache->data, &upload);
    }
    if (err) return err;
    if (upload) {
        const bool sub = x->subtex && x->subtex_cache;
        const pxm_matrix_info &info = sub ? x->subtex_cache->info : x->cache->info;
        int32_t off[3], size[3];
        subimage_region(x, off, size);
        if (!read_fits(x, size[0], size[1], size[2], bytes_at(x, info, upload))) {
            // The new data is dropped; the texture keeps what it holds and binds as it is.
            refuse_upload();
            x->dirty = 0;
            return PXM_ERR_NONE;
        }
    }
    set_unpack(x);
    pxm_gl_report_error("pxm.gl.texture: error setting unpack alignment!");
    if (x->capturing == 0 && !x->readback) err = first(err, pxm_gl_texture_submit_subimage(x, upload));
    return err;
}

}  // namespace pxm::gl
