// The pixel buffer object class: a buffer of dim x planecount cells of its type, made at the
// first bind after its attributes change, filled from a matrix, the frame buffer or a texture,
// and copied back into a matrix. Every path that binds the buffer unbinds it again.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "matrix/core/attributes/pxm_attr_class.h"
#include "matrix/core/storage/pxm_cell_swap.h"
#include "matrix/core/attributes/pxm_attr_defaults.h"
#include "matrix/gl/buffer/pxm_gl_buffer.h"
#include "pxm_gl_proctable.h"
#include "pxm_gl_support.h"
#include "pxm_library.h"
#include "pxm_matrix.h"
#include "pxm_object.h"
#include "rux_atom.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace pxm::gl {

namespace {

constexpr long kSettable = 0x8040000;

// Null until pxm_gl_pbo_init has finished; pbo_new makes no object before then.
t_class *g_pbo_class = nullptr;

// Methods return a pointer-sized value, so an error code travels as a pointer and code 0 becomes
// null.
void *word(long r) { return reinterpret_cast<void *>(static_cast<intptr_t>(r)); }
template <typename F> t_method fn(F f) { return reinterpret_cast<t_method>(f); }
t_pxm_glproctable *gl() { return _pxm_gl_get_proctable(); }

int32_t datatype_of(t_symbol *type) {
    if (type == _pxm_sym_float32) return GL_FLOAT;
    if (type == _pxm_sym_long) return GL_UNSIGNED_INT;
    return GL_UNSIGNED_BYTE;
}

int64_t component_bytes(int32_t datatype) { return datatype == GL_FLOAT || datatype == GL_UNSIGNED_INT ? 4 : 1; }

// Any word other than "pixel_pack_buffer" selects the unpack target, which read_into refuses.
int32_t target_of(t_symbol *target) {
    return target == gensym("pixel_pack_buffer") ? GL_PIXEL_PACK_BUFFER : GL_PIXEL_UNPACK_BUFFER;
}

// Rows in the buffer have no padding. The first factor is widened so that the whole product is
// worked out in 64 bits: 320 cells of 4 char planes take 1280 bytes.
int64_t row_bytes(const t_pxm_gl_pbo *x) {
    return static_cast<int64_t>(x->dim[0]) * x->planecount * component_bytes(x->datatype);
}

// Binding name 0 makes later pixel transfers on this target use client memory again. A GL error is
// reported but does not change the result.
long unbind(t_pxm_gl_pbo *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    gl()->glBindBufferARB(static_cast<GLenum>(x->gltarget), 0);
    pxm_gl_report_error("pxm.gl: error unbinding pixel buffer object!");
    return PXM_ERR_NONE;
}

// Returns the object to the state of having no buffer: name -1, size 0 and no pending deletion. It
// leaves reallocate alone, so a requested rebuild still happens at the next bind.
long destroy(t_pxm_gl_pbo *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    // Without a buffer no GL call is made, so repeated calls do no harm.
    if (x->name > 0) {
        unbind(x);
        const auto name = static_cast<GLuint>(x->name);
        gl()->glDeleteBuffersARB(1, &name);
        x->name = -1;
    }
    x->mapped = nullptr;
    x->size = 0;
    x->destroy = 0;
    return PXM_ERR_NONE;
}

// allocate and bind call each other; the name and the two flags keep this from going round
// endlessly.
long bind(t_pxm_gl_pbo *x);

// Gives the buffer storage for the current dim, planecount and type, generating a name if there is
// none. It leaves the target unbound, so callers must bind again before using the buffer.
long allocate(t_pxm_gl_pbo *x) {
    x->datatype = datatype_of(x->type);
    // Sizes are worked out in 64 bits, and a buffer the context could not fill is refused.
    const t_pxm_gl_support *s = pxm_gl_get_support();
    // The texture size limit of the context also bounds the buffer; without valid support data a
    // fixed limit is used.
    const int32_t max = s && s->valid && s->maxtexturesize > 0 ? s->maxtexturesize : 0x40000000;
    // A refusal comes before any GL call and leaves reallocate as it was, so a pending rebuild is
    // tried again at the next bind.
    if (x->dim[0] < 1 || x->dim[1] < 1 || x->planecount < 1 || x->dim[0] > max || x->dim[1] > max) {
        error("pxm.gl.pbo: unable to create pixel buffer of %d x %d cells of %d planes: the context allows 1 to %d",
              static_cast<int>(x->dim[0]), static_cast<int>(x->dim[1]), static_cast<int>(x->planecount),
              static_cast<int>(max));
        return PXM_ERR_GENERIC;
    }
    // For example, 320 x 240 cells of 4 char planes need 1280 * 240 = 307200 bytes.
    const int64_t size = row_bytes(x) * x->dim[1];
    // A buffer of another size is deleted, while one of the same size keeps its name and only gets
    // new storage. The size is stored afterwards because destroy sets it to 0.
    if (size != x->size) destroy(x);
    x->size = size;
    if (x->name < 0) {
        GLuint name = 0;
        gl()->glGenBuffersARB(1, &name);
        x->name = name ? static_cast<int32_t>(name) : -1;
        if (x->name < 0) {
            error("pxm.gl.texture: unable to create pixel buffer object.");
            return PXM_ERR_GENERIC;
        }
    }
    // This must be cleared before bind, which would otherwise call allocate again.
    x->reallocate = 0;
    bind(x);
    // The null pointer reserves the bytes without filling them; the contents are undefined until
    // something is written.
    gl()->glBufferDataARB(static_cast<GLenum>(x->gltarget), static_cast<GLsizeiptrARB>(size), nullptr,
                          static_cast<GLenum>(x->glusage));
    pxm_gl_report_error("pxm.gl: error allocating pixel buffer object!");
    unbind(x);
    return PXM_ERR_NONE;
}

// Applies pending attribute changes first, so setters need no GL context of their own. The old
// buffer is deleted before the new one is made, and each successful bind must be matched by
// unbind.
long bind(t_pxm_gl_pbo *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    if (x->destroy) destroy(x);
    if (x->reallocate || x->name < 0) allocate(x);
    // If allocate made no buffer there is nothing to bind; read_into tests the name again for this
    // reason.
    if (x->name > 0) {
        gl()->glBindBufferARB(static_cast<GLenum>(x->gltarget), static_cast<GLuint>(x->name));
        pxm_gl_report_error("pxm.gl: error binding pixel buffer object!");
    }
    return PXM_ERR_NONE;
}

// Unbinds and answers the error of a path that failed.
long fail_bound(t_pxm_gl_pbo *x, long err) {
    unbind(x);
    return err;
}

// Copies a matrix into the buffer through a write mapping, first taking over the matrix's
// planecount, type and dim if they differ. A matrix of one dimension counts as a single row.
long from_matrix(t_pxm_gl_pbo *x, const pxm_matrix_info *info, const char *data) {
    if (!x || !info || !data) return PXM_ERR_GENERIC;
    // The buffer takes the matrix's cells; it is made again only when their shape changes.
    const int32_t rows = info->dimcount < 2 ? 1 : info->dim[1];
    if (x->planecount != info->planecount || x->type != info->type || x->dim[0] != info->dim[0] ||
        x->dim[1] != rows || x->size <= 0) {
        // The fields are written directly, not through the attribute setters, so no flag is raised
        // and allocate has to be called here. The offset is reset because the old window belonged
        // to the old shape.
        x->planecount = info->planecount;
        x->type = info->type;
        x->offset[0] = x->offset[1] = 0;
        x->dim[0] = info->dim[0];
        x->dim[1] = rows;
        if (const long err = allocate(x)) return err;
    }
    if (const long err = bind(x)) return err;
    t_pxm_glproctable *t = gl();
    // The mapped pointer is valid only until the unmap below, and GL must not use the buffer in
    // between.
    auto *to = static_cast<char *>(t->glMapBufferARB(static_cast<GLenum>(x->gltarget), GL_WRITE_ONLY));
    x->mapped = to;
    if (!to) {
        pxm_gl_report_error("pxm.gl: error mapping pixel buffer object!");
        error("pxm.gl.pbo: unable to allocate pixel buffer: out of memory!");
        return fail_bound(x, PXM_ERR_GENERIC);
    }
    // Padded rows go one by one, each as much as both rows hold.
    const int64_t buffer_row = row_bytes(x);
    // With one dimension there is no row stride to read; taking the buffer's own row sends it to
    // the single copy below.
    const int64_t matrix_row = info->dimcount < 2 ? buffer_row : info->dimstride[1];
    // Equal rows allow one copy of the whole block, limited to the smaller of the two sizes.
    if (matrix_row == buffer_row) {
        std::memcpy(to, data, static_cast<size_t>(std::min<int64_t>(x->size, info->size)));
    } else {
        // For example, 5 cells of 3 char planes fill 15 bytes in the buffer; if the matrix row is
        // 16 bytes, 15 are copied and the padding byte is skipped.
        const auto n = static_cast<size_t>(std::min(buffer_row, matrix_row));
        for (int32_t r = 0; r < x->dim[1]; ++r) std::memcpy(to + r * buffer_row, data + r * matrix_row, n);
    }
    // GL answers false when the storage was lost while mapped. The contents are then undefined, so
    // the copy counts as failed.
    const GLboolean unmapped = t->glUnmapBufferARB(static_cast<GLenum>(x->gltarget));
    x->mapped = nullptr;
    if (!unmapped) {
        pxm_gl_report_error("pxm.gl: error unmapping pixel buffer object!");
        error("pxm.gl.pbo: unable to update pixel buffer object");
        return fail_bound(x, PXM_ERR_GENERIC);
    }
    return unbind(x);
}

// Copies the buffer into the window of the matrix given by offset and dim, clipped to the matrix
// and flipped vertically. Unlike from_matrix it does not adapt: type and planecount must match.
long to_matrix(t_pxm_gl_pbo *x, const pxm_matrix_info *info, char *data) {
    if (!x || !info || !data) return PXM_ERR_GENERIC;
    if (const long err = bind(x)) return err;
    // The buffer is already bound here, so a mismatch has to leave through fail_bound.
    if (info->type != x->type) {
        error("pxm.gl.pbo: matrix and pbo have different types");
        return fail_bound(x, PXM_ERR_GENERIC);
    }
    if (info->planecount != x->planecount) {
        error("pxm.gl.pbo: matrix and pbo have different planecounts");
        return fail_bound(x, PXM_ERR_GENERIC);
    }
    const int32_t width = info->dim[0], height = info->dimcount < 2 ? 1 : info->dim[1];
    const int32_t x0 = std::clamp(x->offset[0], 0, width), y0 = std::clamp(x->offset[1], 0, height);
    // The sum is made in 64 bits because offset plus dim can exceed an int32. With a matrix 320
    // wide, offset 300 and dim 100, x0 is 300 and x1 is 320, so 20 columns are copied.
    const int32_t x1 = static_cast<int32_t>(std::clamp<int64_t>(int64_t{x->offset[0]} + x->dim[0], x0, width));
    const int32_t y1 = static_cast<int32_t>(std::clamp<int64_t>(int64_t{x->offset[1]} + x->dim[1], y0, height));
    pxm_gl_report_error("pxm.gl.pbo: error before mapping data");
    t_pxm_glproctable *t = gl();
    const auto *from = static_cast<const unsigned char *>(t->glMapBuffer(static_cast<GLenum>(x->gltarget), GL_READ_ONLY));
    x->mapped = const_cast<unsigned char *>(from);
    if (!from) {
        error("pxm.gl.pbo: data not mapped in copy to matrix");
        return unbind(x);
    }
    // The buffer's rows from the bottom of the window up: the first lands in the window's last row.
    const int64_t pixel = x->planecount * component_bytes(x->datatype), buffer_row = row_bytes(x);
    // A stride of 0 makes the row term vanish for a matrix of one dimension, which has no second
    // stride.
    const int64_t cell = info->dimstride[0], matrix_row = info->dimcount < 2 ? 0 : info->dimstride[1];
    // Copying the smaller of the two keeps each copy inside both the source pixel and the
    // destination cell.
    const int64_t copy = std::min(pixel, cell);
    // Four char planes: B G R A, as the frame buffer is read, becomes A R G B.
    const bool reverse = x->planecount == 4 && x->datatype == GL_UNSIGNED_BYTE && cell == 4;
    // Row g lands in matrix row height - y0 - g - 1: with height 240 and y0 10, buffer row 0 goes
    // to row 229. An empty window runs no iteration.
    for (int32_t g = 0; x0 < x1 && y0 + g < y1; ++g) {
        const unsigned char *src = from + g * buffer_row;
        auto *dst = reinterpret_cast<unsigned char *>(data + (height - y0 - g - 1) * matrix_row + x0 * cell);
        if (reverse) {
            swap_cells(reinterpret_cast<char *>(dst), reinterpret_cast<const char *>(src), x1 - x0);
            continue;
        }
        // Source and destination advance by their own cell sizes, which may differ.
        for (int32_t i = 0; i < x1 - x0; ++i, src += pixel, dst += cell) std::memcpy(dst, src, static_cast<size_t>(copy));
    }
    pxm_gl_report_error("pxm.gl.pbo: error mapping data");
    // The cells have already been copied, so a failed unmap is posted but does not change the
    // result.
    if (!t->glUnmapBuffer(static_cast<GLenum>(x->gltarget))) error("pxm.gl.pbo: error unmapping buffer");
    x->mapped = nullptr;
    return unbind(x);
}

// Answers 0 for a planecount without a format here, and read_into then skips the transfer.
GLenum read_format(int32_t planecount, bool texture) {
    switch (planecount) {
    case 1: return GL_LUMINANCE;
    case 2: return GL_LUMINANCE_ALPHA;
    case 3: return GL_BGR;
    case 4: return texture ? GL_RGBA : GL_BGRA;
    default: return 0;
    }
}

// The frame buffer (texture 0) or the bound texture of the target into the buffer; only a pack
// buffer takes them (with an unpack buffer GL would write to client memory).
long read_into(t_pxm_gl_pbo *x, GLenum texture) {
    if (!x) return PXM_ERR_INVALID_PTR;
    if (x->gltarget != GL_PIXEL_PACK_BUFFER) return PXM_ERR_GENERIC;
    if (const long err = bind(x)) return err;
    const GLenum format = read_format(x->planecount, texture != 0);
    if (x->name > 0 && format) {
        // The pack settings belong to the context and are shared with other code, so they are
        // saved here and put back after the read.
        GLint align = 4, length = 0;
        glGetIntegerv(GL_PACK_ALIGNMENT, &align);
        glGetIntegerv(GL_PACK_ROW_LENGTH, &length);
        // Alignment 1 makes GL write rows without padding, as row_bytes and to_matrix assume. With
        // an alignment of 4, a row of 5 cells of 3 char planes would take 16 bytes instead of 15
        // and the image would outgrow the buffer.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Row length 0 makes GL take the row length from the width of the image being read.
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        const auto type = static_cast<GLenum>(x->datatype);
        // With a pack buffer bound the last argument is a byte offset into it, so null means its
        // start and not a missing pointer.
        if (texture) glGetTexImage(texture, 0, format, type, nullptr);
        else glReadPixels(x->offset[0], x->offset[1], x->dim[0], x->dim[1], format, type, nullptr);
        glPixelStorei(GL_PACK_ALIGNMENT, align);
        glPixelStorei(GL_PACK_ROW_LENGTH, length);
        pxm_gl_report_error(texture ? "pxm.gl.pbo: error reading texture image" : "pxm.gl.pbo: error reading pixels");
    }
    return unbind(x);
}

// Creates the object with default settings but no GL buffer, which waits for the first bind.
t_pxm_gl_pbo *pbo_new(t_symbol *dest_name) {
    if (!g_pbo_class) return nullptr;
    auto *x = static_cast<t_pxm_gl_pbo *>(pxm_object_alloc(g_pbo_class));
    if (!x) return nullptr;
    if (!pxm_ob3d_new(x, dest_name ? dest_name : _pxm_sym_nothing)) {
        pxm_object_free(x);
        return nullptr;
    }
    // The name has to be negative, not 0, because bind makes a buffer only when it finds a
    // negative name or a raised flag.
    x->name = -1;
    x->planecount = 4;
    x->dim[0] = x->dim[1] = 1;
    // Each word and its GL value are set as a pair, since the setters convert only when the word
    // changes.
    x->type = _pxm_sym_char;
    x->datatype = GL_UNSIGNED_BYTE;
    x->target = gensym("pixel_pack_buffer");
    x->gltarget = GL_PIXEL_PACK_BUFFER;
    x->usage = gensym("stream_draw");
    x->glusage = GL_STREAM_DRAW;
    return x;
}

void pbo_free(t_pxm_gl_pbo *x) {
    if (!x) return;
    // The buffer belongs to the destination's context: it goes only while a context is current.
    if (x->name > 0 && pxm_gl_get_context()) destroy(x);
    pxm_ob3d_free(x);
}

// Attribute setters: a changed value makes the buffer go and come again at the next bind.
void changed(t_pxm_gl_pbo *x) { x->destroy = x->reallocate = 1; }

// Serves any int32 field through the attribute's offset. An unchanged value leaves the buffer and
// its contents alone.
void *long_set(t_pxm_gl_pbo *x, t_pxm_attr_offset *a, long ac, t_atom *av) {
    if (!x || ac < 1 || !av) return nullptr;
    auto *f = reinterpret_cast<int32_t *>(reinterpret_cast<char *>(x) + a->offset);
    const auto v = static_cast<int32_t>(atom_getlong(av));
    if (*f != v) {
        *f = v;
        changed(x);
    }
    return nullptr;
}

// With a single value only the first element is written, so "dim" with one number changes the
// width and keeps the height. A changed offset also rebuilds the buffer.
void *pair_set(t_pxm_gl_pbo *x, t_pxm_attr_offset_array *a, long ac, t_atom *av) {
    if (!x || ac < 1 || !av) return nullptr;
    auto *f = reinterpret_cast<int32_t *>(reinterpret_cast<char *>(x) + a->offset);
    for (long i = 0; i < ac && i < 2; ++i) {
        const auto v = static_cast<int32_t>(atom_getlong(av + i));
        if (f[i] != v) {
            f[i] = v;
            changed(x);
        }
    }
    return nullptr;
}

// A symbol, and the GL value it gives.
template <int32_t (*Value)(t_symbol *), t_symbol *t_pxm_gl_pbo::*Word, int32_t t_pxm_gl_pbo::*Gl>
void *word_set(t_pxm_gl_pbo *x, t_pxm_attr_offset *, long ac, t_atom *av) {
    if (!x || ac < 1 || !av || atom_gettype(av) != A_SYM) return nullptr;
    t_symbol *s = atom_getsym(av);
    // gensym gives one symbol per word, so comparing pointers compares the words.
    if (x->*Word != s) {
        x->*Word = s;
        // "type" passes a null Gl member: its GL value is worked out later, in allocate.
        if (Gl) x->*Gl = Value(s);
        changed(x);
    }
    return nullptr;
}

// Only fills the Value parameter for "type"; the null Gl member keeps it from being called.
int32_t no_value(t_symbol *) { return 0; }

void *m_nothing(t_pxm_gl_pbo *) { return nullptr; }
void *m_destroy(t_pxm_gl_pbo *x) { return word(destroy(x)); }
void *m_bind(t_pxm_gl_pbo *x, t_symbol *, long, t_atom *) { return word(bind(x)); }
void *m_unbind(t_pxm_gl_pbo *x, t_symbol *, long, t_atom *) { return word(unbind(x)); }
void *m_from_matrix(t_pxm_gl_pbo *x, pxm_matrix_info *info, char *data) { return word(from_matrix(x, info, data)); }
void *m_to_matrix(t_pxm_gl_pbo *x, pxm_matrix_info *info, char *data) { return word(to_matrix(x, info, data)); }
// Texture 0 selects the frame buffer as the source.
void *m_readpixels(t_pxm_gl_pbo *x) { return word(read_into(x, 0)); }
void *m_getteximage(t_pxm_gl_pbo *x, long target) { return word(read_into(x, static_cast<GLenum>(target))); }

// Adds an attribute of one value; the offset tells the shared getter, and long_set, which field to
// use.
void add(t_class *c, const char *name, t_symbol *type, size_t offset, t_method set) {
    pxm_class_addattr(c, static_cast<t_object *>(pxm_object_new(gensym("pxm_attr_offset"), name, type, kSettable,
                                                                fn(offset_get), set, static_cast<long>(offset))));
}

// The 2L is the number of elements, matching the two that pair_set writes at most.
void add_pair(t_class *c, const char *name, size_t offset) {
    pxm_class_addattr(c, static_cast<t_object *>(pxm_object_new(gensym("pxm_attr_offset_array"), name, _pxm_sym_long,
                                                                2L, kSettable, fn(offset_array_get), fn(pair_set), 0L,
                                                                static_cast<long>(offset))));
}

// Serves both the lookup below and the registration of the words in pxm_gl_pbo_init.
const std::pair<const char *, int32_t> kUsages[] = {
    {"stream_draw", GL_STREAM_DRAW},   {"stream_read", GL_STREAM_READ},   {"stream_copy", GL_STREAM_COPY},
    {"static_draw", GL_STATIC_DRAW},   {"static_read", GL_STATIC_READ},   {"static_copy", GL_STATIC_COPY},
    {"dynamic_draw", GL_DYNAMIC_DRAW}, {"dynamic_read", GL_DYNAMIC_READ}, {"dynamic_copy", GL_DYNAMIC_COPY},
};

}  // namespace

int32_t pxm_gl_pbo_usage_from_symbol(t_symbol *s) {
    for (const auto &[name, usage] : kUsages)
        if (s == gensym(name)) return usage;
    return GL_STREAM_DRAW;
}

// A second call answers the class already made.
t_class *pxm_gl_pbo_init() {
    if (g_pbo_class) return g_pbo_class;
    t_class *c = pxm_class_new("pxm_gl_pbo", fn(pbo_new), fn(pbo_free), sizeof(t_pxm_gl_pbo), A_DEFSYM, 0);
    if (!c) return nullptr;
    pxm_ob3d_setup(c, offsetof(t_pxm_gl_pbo, ob3d), 0x478F);
    for (const char *m : {"ob3d_draw", "dest_changed"}) pxm_class_addmethod(c, fn(m_nothing), m, A_CANT, 0);
    // When the destination closes only the GL buffer goes. The object stays usable, because the
    // name -1 makes the next bind create a new one.
    for (const char *m : {"dest_closing", "destroy"}) pxm_class_addmethod(c, fn(m_destroy), m, A_CANT, 0);
    pxm_class_addmethod(c, fn(m_bind), "bind", A_DEFER_LOW, 0);
    pxm_class_addmethod(c, fn(m_unbind), "unbind", A_DEFER_LOW, 0);
    pxm_class_addmethod(c, fn(m_from_matrix), "from_matrix", A_CANT, 0);
    pxm_class_addmethod(c, fn(m_to_matrix), "to_matrix", A_CANT, 0);
    pxm_class_addmethod(c, fn(m_readpixels), "readpixels", A_CANT, 0);
    pxm_class_addmethod(c, fn(m_getteximage), "getteximage", A_CANT, 0);
    using T = t_pxm_gl_pbo;
    add(c, "planecount", _pxm_sym_long, offsetof(T, planecount), fn(long_set));
    add(c, "type", _pxm_sym_symbol, offsetof(T, type), fn(word_set<no_value, &T::type, nullptr>));
    add_pair(c, "offset", offsetof(T, offset));
    add_pair(c, "dim", offsetof(T, dim));
    add(c, "target", _pxm_sym_symbol, offsetof(T, target), fn(word_set<target_of, &T::target, &T::gltarget>));
    add(c, "usage", _pxm_sym_symbol, offsetof(T, usage),
        fn(word_set<pxm_gl_pbo_usage_from_symbol, &T::usage, &T::glusage>));
    pxm_class_register(c);
    for (const char *w : {"pixel_pack_buffer", "pixel_unpack_buffer"}) gensym(w);
    for (const auto &u : kUsages) gensym(u.first);
    // Stored last, so a failed attempt leaves it null and a later call tries again.
    g_pbo_class = c;
    return c;
}

}  // namespace pxm::gl
