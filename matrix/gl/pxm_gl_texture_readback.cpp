// Reading a texture back into a matrix ("tomatrix") and loading image and movie files into it
// ("read").
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "matrix/core/storage/pxm_cell_swap.h"
#include "matrix/core/storage/pxm_matrix_internal.h"
#include "matrix/gl/pxm_gl_internal.h"
#include "matrix/gl/pxm_gl_texture.h"
#include "matrix/gl/pxm_gl_texture_format.h"
#include "matrix/gl/pxm_gl_texture_upload.h"
#include "platform/gl/plat_gl.h"
#include "pxm_gl_ob3d.h"
#include "pxm_library.h"
#include "pxm_linklist.h"
#include "pxm_object.h"
#include "rux_atom.h"
#include "rux_atomarray.h"
#include "rux_attr.h"
#include "rux_object.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace pxm::gl {

namespace {

// Moves pictures between a texture, matrices and files. Reading back binds the texture, shapes a
// private capture matrix and the destination to the texture's size, and picks a GL format from the
// destination's plane count and type. The pixels then go straight into the destination, with
// planes reordered in place, or into the capture matrix followed by a converting copy. Loading a
// file fills a temporary matrix wrapper and passes its registered name to the ordinary matrix
// message. The capture wrapper stays with the texture for reuse, while the file wrapper is freed
// before the load returns.
t_symbol *pixmo() { return gensym("pixmo"); }

// The wrapper the texture reads back through, made on first use; null when it cannot be made.
t_pxm_matrix *capture_matrix(t_pxm_gl_texture *x) {
    // A failed creation leaves the field null, so the next call tries again.
    if (!x->capture_wrapper)
        x->capture_wrapper = static_cast<t_object *>(object_new_typed(pixmo(), gensym("pxm_matrix_wrapper"), 0, nullptr));
    return x->capture_wrapper ? static_cast<t_pxm_matrix *>(pxm_object_method(x->capture_wrapper, gensym("getmatrix")))
                              : nullptr;
}

// The GL size of level 0 of the bound texture.
void bound_size(GLenum target, GLint *w, GLint *h, GLint *d) {
    *w = *h = *d = 0;
    // The outputs are zeroed first, so a query that GL rejects leaves a width of 0, which matches
    // no matrix with cells in it.
    glGetTexLevelParameteriv(target, 0, GL_TEXTURE_WIDTH, w);
    glGetTexLevelParameteriv(target, 0, GL_TEXTURE_HEIGHT, h);
    glGetTexLevelParameteriv(target, 0, GL_TEXTURE_DEPTH, d);
}

// Puts the planes of every cell of a matrix in place: plane p takes what plane map[p] held.
template <typename T> void reorder_cells(t_pxm_matrix *m, const int32_t *map) {
    const int32_t planes = m->info.planecount;
    // A 3-D matrix is walked as dim[1] * dim[2] consecutive rows using the row stride alone, so
    // its layers must follow one another without gaps.
    const int32_t rows = m->info.dimcount < 2 ? 1 : m->info.dim[1] * (m->info.dimcount > 2 ? m->info.dim[2] : 1);
    T cell[PXM_MATRIX_MAX_PLANECOUNT];
    for (int32_t r = 0; r < rows; ++r) {
        char *row = m->data + static_cast<int64_t>(r) * (m->info.dimcount < 2 ? 0 : m->info.dimstride[1]);
        for (int32_t c = 0; c < m->info.dim[0]; ++c) {
            T *at = reinterpret_cast<T *>(row + static_cast<int64_t>(c) * m->info.dimstride[0]);
            // The cell is copied out first because writing in place would destroy planes still to
            // be read. With map {3, 0, 1, 2}, a cell R G B A becomes A R G B.
            std::memcpy(cell, at, sizeof(T) * static_cast<size_t>(planes));
            for (int32_t p = 0; p < planes; ++p) at[p] = cell[map[p]];
        }
    }
}

// Turns the rows of a matrix upside down (each plane of a 3-D matrix on its own).
void flip_rows(t_pxm_matrix *m) {
    if (m->info.dimcount < 2 || m->info.dim[1] < 2) return;
    const int32_t rows = m->info.dim[1];
    const int32_t layers = m->info.dimcount > 2 ? m->info.dim[2] : 1;
    // Covers the cells of a row only; padding between rows is neither read nor written.
    const size_t bytes = static_cast<size_t>(m->info.dim[0]) * static_cast<size_t>(m->info.dimstride[0]);
    std::vector<char> swap(bytes);
    for (int32_t l = 0; l < layers; ++l) {
        char *base = m->data + static_cast<int64_t>(l) * (m->info.dimcount > 2 ? m->info.dimstride[2] : 0);
        // The two indices meet in the middle: with five rows, 0 and 4 then 1 and 3 are swapped,
        // and row 2 stays.
        for (int32_t a = 0, b = rows - 1; a < b; ++a, --b) {
            char *ra = base + static_cast<int64_t>(a) * m->info.dimstride[1];
            char *rb = base + static_cast<int64_t>(b) * m->info.dimstride[1];
            std::memcpy(swap.data(), ra, bytes);
            std::memcpy(ra, rb, bytes);
            std::memcpy(rb, swap.data(), bytes);
        }
    }
}

// Works in place and picks the cheapest way: nothing for an identity map, a byte swap for a full
// reversal of four char planes, and a cell-by-cell shuffle otherwise.
void reorder_planes(t_pxm_matrix *m, const int32_t *map) {
    bool same = true;
    for (int32_t p = 0; p < m->info.planecount; ++p) same = same && map[p] == p;
    if (same) return;
    const int32_t rows = m->info.dimcount < 2 ? 1 : m->info.dim[1] * (m->info.dimcount > 2 ? m->info.dim[2] : 1);
    if (m->info.type == _pxm_sym_char && m->info.planecount == 4 && map[0] == 3 && map[1] == 2 && map[2] == 1 &&
        map[3] == 0) {
        // Four bytes reversed: one byte swap of each cell.
        for (int32_t r = 0; r < rows; ++r) {
            char *row = m->data + static_cast<int64_t>(r) * (m->info.dimcount < 2 ? 0 : m->info.dimstride[1]);
            swap_cells(row, row, m->info.dim[0]);
        }
        return;
    }
    // Anything other than char is moved as 32-bit words, so those planes must be four bytes wide.
    // Copying the bits as integers leaves float values untouched.
    if (m->info.type == _pxm_sym_char) reorder_cells<uint8_t>(m, map);
    else reorder_cells<uint32_t>(m, map);
}

}  // namespace

long pxm_gl_texture_tomatrix(t_pxm_gl_texture *x, long ac, t_atom *av) {
    if (!x || ac < 1 || !av) return PXM_ERR_GENERIC;
    t_pxm_gl_context *current = g_current.load(std::memory_order_relaxed);
    // GL calls act on the context current on this thread, so the call is refused unless that is
    // the very context the program has recorded.
    if (!current || !current->support || plat::wglGetCurrentContext() != current->rc) return PXM_ERR_GENERIC;
    pxm_ob3d_set_context(x);
    // The name and target are checked only after this bind and unbind, so the test sees the
    // texture as binding leaves it.
    pxm_gl_texture_bind(x, 0, nullptr);
    pxm_gl_texture_unbind(x, 0, nullptr);
    if (x->texture_name <= 0 || x->gltarget < 0) return PXM_ERR_GENERIC;

    // The destination may be given as an object or by its registered name; either way it must
    // prove to be a matrix before the cast.
    void *dest = atom_gettype(av) == A_OBJ ? atom_getobj(av) : pxm_object_findregistered(atom_getsym(av));
    if (!dest || !pxm::is_matrix(dest)) return PXM_ERR_GENERIC;
    auto *out = static_cast<t_pxm_matrix *>(dest);
    // A lasting side effect: the texture's type word becomes the destination's cell type, even if
    // a later step fails.
    x->type = out->info.type;
    t_pxm_matrix *m = capture_matrix(x);
    if (!m) return PXM_ERR_GENERIC;

    pxm_matrix_info mi;
    pxm_matrix_info_default(&mi);
    mi.flags = PXM_MATRIX_DATA_PACK_TIGHT;
    mi.planecount = out->info.planecount;
    mi.type = out->info.type;
    // Counts only dimensions larger than 1: 640 by 480 by 1 gives two, and 640 by 1 by 1 gives
    // one.
    mi.dimcount = x->depth > 1 ? 3 : (x->height > 1 ? 2 : 1);
    mi.dim[0] = std::max(x->width, 1);
    mi.dim[1] = std::max(x->height, 1);
    mi.dim[2] = std::max(x->depth, 1);
    pxm_object_method(m, _pxm_sym_setinfo_ex, &mi);
    // The destination is resized to the texture but keeps its own type, plane count and flags,
    // because only the dimensions are replaced in this copy.
    pxm_matrix_info oi = out->info;
    oi.dimcount = m->info.dimcount;
    for (int d = 0; d < 3; ++d) oi.dim[d] = m->info.dim[d];
    pxm_object_method(out, _pxm_sym_setinfo, &oi);

    t_pxm_matrix_conv_info conv{};
    // Starts as the identity map; only the four-plane case below changes it.
    for (int32_t i = 0; i < PXM_MATRIX_MAX_PLANECOUNT; ++i) conv.planemap[i] = i;
    t_symbol *colormode = x->colormode;
    int32_t flag = x->format_flags;
    // The destination's plane count decides which colour format is requested, not the texture's
    // own colour mode. Counts outside 1 to 4 keep the texture's settings.
    switch (m->info.planecount) {
    case 1: colormode = gensym("luminance"), flag = PXM_GL_LUMINANCE; break;
    case 2: colormode = gensym("lumalpha"), flag = PXM_GL_LUMINANCE_ALPHA; break;
    case 3: colormode = gensym("rgb"), flag = PXM_GL_RGB; break;
    case 4: {
        colormode = gensym("argb");
        flag = PXM_GL_RGBA;
        // Back from the texture's plane order to A R G B; packed 8888 words already are.
        static const int32_t kFromRgba[4] = {3, 0, 1, 2}, kFromBgra[4] = {3, 2, 1, 0};
        const bool packed = x->mode == gensym("dynamic") && m->info.type == _pxm_sym_char;
        // Float pixels arrive as R G B A and integer ones as B G R A. Only the first four map
        // entries are overwritten, since the size is that of the four-entry table.
        if (!packed) std::memcpy(conv.planemap, m->info.type == _pxm_sym_float32 ? kFromRgba : kFromBgra, sizeof kFromRgba);
        break;
    }
    default: break;
    }
    if (!m->info.type) return PXM_ERR_NONE;
    // A captured image lies in the texture itself, its first row at the bottom of the drawing.
    const bool captured = x->readback && x->capturing == 2;
    // A local copy, so choosing a read format does not disturb the formats the texture itself
    // uses.
    TextureFormat f{x->glformat, x->gldatatype, x->glinternal};
    if (pxm_gl_texture_choose_internal_format(m->info.type == _pxm_sym_float32 ? gensym("float32") : m->info.type,
                                              colormode, x->mode, flag, &f))
        return PXM_ERR_GENERIC;
    // A destination of the capture matrix's shape whose rows are whole numbers of cells takes the
    // pixels itself, its planes put back in order where it stands; any other goes through the
    // capture matrix and a copy.
    const bool direct = out->data && out->info.type == m->info.type && out->info.planecount == m->info.planecount &&
                        out->info.dimcount == m->info.dimcount && out->info.dimstride[0] > 0 &&
                        out->info.dimstride[1] % out->info.dimstride[0] == 0 &&
                        std::equal(out->info.dim, out->info.dim + 3, m->info.dim);
    t_pxm_matrix *into = direct ? out : m;
    if (pxm_gl_texture_bind(x, 0, nullptr)) return PXM_ERR_GENERIC;
    // The GL writes the whole level: read only into a matrix of exactly its size.
    GLint w, h, d;
    bound_size(static_cast<GLenum>(x->gltarget), &w, &h, &d);
    const bool fits = w == into->info.dim[0] && (into->info.dimcount < 2 ? h <= 1 : h == into->info.dim[1]) &&
                      (into->info.dimcount < 3 ? d <= 1 : d == into->info.dim[2]) && into->data;
    // Holds the destination while GL writes into it; the earlier lock state is put back
    // afterwards.
    const long was = direct ? reinterpret_cast<intptr_t>(pxm_object_method(out, _pxm_sym_lock, 1L)) : 0;
    if (fits) {
        // A captured image comes upright straight from the GL where it can hand rows over top first.
        const bool invert = captured && into->info.dimcount <= 2 &&
                            pxm_gl_is_extension_supported(pxm_gl_get_context(), "GL_MESA_pack_invert");
        // GL counts row length in pixels, so the byte stride is divided by the cell size: 2560
        // bytes at 4 bytes a cell gives 640.
        glPixelStorei(GL_PACK_ROW_LENGTH, into->info.dimstride[0] ? into->info.dimstride[1] / into->info.dimstride[0] : 0);
        // With alignment 1 GL adds no padding of its own at the end of a row.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        if (invert) glPixelStorei(GL_PACK_INVERT_MESA, GL_TRUE);
        glGetTexImage(static_cast<GLenum>(x->gltarget), 0, static_cast<GLenum>(f.glformat),
                      static_cast<GLenum>(f.gldatatype), into->data);
        // Pack state belongs to the context, not the texture, so an inversion left on would turn
        // later reads upside down.
        if (invert) glPixelStorei(GL_PACK_INVERT_MESA, GL_FALSE);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Flips here only when GL has not already done so; doing both would cancel out.
        if (captured && !invert) flip_rows(into);
        // Only the direct path reorders here; the other passes the same map to the copy below.
        if (direct) reorder_planes(out, conv.planemap);
    }
    if (direct) pxm_object_method(out, _pxm_sym_lock, was);
    // The unbind is evaluated first, so the texture is released even when the sizes did not match.
    if (pxm_gl_texture_unbind(x, 0, nullptr) || !fits) return PXM_ERR_GENERIC;
    if (!direct) {
        conv.flags = 0;
        pxm_object_method(out, _pxm_sym_frommatrix, m, &conv);
    }
    return PXM_ERR_NONE;
}

long pxm_gl_texture_read(t_pxm_gl_texture *x, long ac, t_atom *av) {
    if (!x) return PXM_ERR_INVALID_PTR;
    void *wrapper = object_new_typed(pixmo(), gensym("pxm_matrix_wrapper"), 0, nullptr);
    if (!wrapper) {
        error("pxm.gl.texture: unable to load file: out of memory!");
        return PXM_ERR_GENERIC;
    }
    t_symbol *file = ac > 0 && av && atom_gettype(av) == A_SYM ? atom_getsym(av) : _pxm_sym_nothing;
    // The suffix test is case-sensitive, and the length check keeps the pointer from starting
    // before the name does. A name ending in ".EXR" goes to the movie import instead.
    const size_t n = std::strlen(file->name);
    bool loaded = false;
    if (n >= 4 && std::strcmp(file->name + n - 4, ".exr") == 0) {
        void *reader = pxm_object_new(gensym("pxm_openexr"));
        if (!reader) {
            object_free(wrapper);
            error("pxm.gl.texture: unable to load OpenEXR file. requires pxm.openexr in search path");
            return PXM_ERR_GENERIC;
        }
        pxm_object_method(reader, gensym("verbose"), 0L);
        pxm_object_method_typed(reader, gensym("read"), ac, av, nullptr);
        t_pxm_linklist *in = pxm_linklist_new();
        t_pxm_linklist *outs = pxm_linklist_new();
        if (!in || !outs) {
            if (in) pxm_linklist_chuck(in);
            object_free(wrapper);
            pxm_object_free(reader);
            error("pxm.gl.texture: unable to load file: out of memory!");
            return PXM_ERR_GENERIC;
        }
        // The reader writes into the wrapper's own matrix, which is still needed after the lists
        // are dropped.
        pxm_linklist_append(outs, pxm_object_method(wrapper, gensym("getmatrix")));
        // A zero result from matrix_calc means success; this call decides whether the file counts
        // as loaded.
        loaded = !pxm_object_method(reader, gensym("matrix_calc"), in, outs);
        pxm_linklist_chuck(in);
        pxm_linklist_chuck(outs);
        pxm_object_free(reader);
    } else {
        t_atom back;
        // Set beforehand so that an import that returns nothing fails the type test below.
        back.a_type = A_NOTHING;
        object_method_typed(wrapper, gensym("importmovie"), ac, av, &back);
        if (back.a_type == A_OBJ && back.a_w.w_obj) {
            long count = 0;
            t_atom *got = nullptr;
            // Success is the second returned value being 1, so at least two are needed. They are
            // read before the array holding them is freed.
            if (atomarray_getatoms(reinterpret_cast<t_atomarray *>(back.a_w.w_obj), &count, &got) == 0 && count > 1)
                loaded = atom_getlong(got + 1) == 1;
            object_free(back.a_w.w_obj);
        }
    }
    // A file that could not be read leaves the texture as it was, instead of an empty picture.
    if (!loaded) {
        object_free(wrapper);
        return PXM_ERR_GENERIC;
    }
    t_symbol *mode = x->mode;
    // Static mode keeps the texture from borrowing the wrapper's memory, which is freed a few
    // lines below; the cache receives a copy instead. The caller's mode is restored straight
    // after.
    x->mode = gensym("static");
    t_symbol *name = object_attr_getsym(wrapper, gensym("name"));
    t_atom a;
    atom_setsym(&a, name ? name : _pxm_sym_nothing);
    pxm_gl_texture_matrix_message(x, 1, &a);
    x->mode = mode;
    object_free(wrapper);
    // The file name is recorded only once loading has succeeded, so a failed read keeps the old
    // one.
    if (ac > 0 && av) x->file = atom_gettype(av) == A_SYM ? atom_getsym(av) : _pxm_sym_nothing;
    return PXM_ERR_NONE;
}

}  // namespace pxm::gl
