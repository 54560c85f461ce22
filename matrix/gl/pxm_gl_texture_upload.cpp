// Filling the texture's cache matrix from matrices: the description adapted to what the texture
// and the context hold, the planes put in the order the GL format reads, a "dynamic" texture
// reading a matrix of unchanged shape straight from its memory, regions into the sub-image
// cache, the default image, and the cache re-made at a new size.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

#include "matrix/core/storage/pxm_matrix_internal.h"
#include "matrix/core/pxm_settings.h"
#include "matrix/gl/pxm_gl_texture.h"
#include "matrix/gl/pxm_gl_texture_attrs.h"
#include "matrix/gl/capture/pxm_gl_texture_capture.h"
#include "matrix/gl/capture/pxm_gl_texture_grab.h"
#include "matrix/gl/pxm_gl_texture_format.h"
#include "matrix/gl/pxm_gl_texture_upload.h"
#include "pxm_attr.h"
#include "pxm_library.h"
#include "pxm_object.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace pxm::gl {

namespace {

// Brings matrices into the texture's CPU-side cache. A matrix message finds the matrix by name and
// hands it to the central copy, which asks the format step for the cache's type, shape and plane
// order, then borrows the matrix's memory, converts it or copies it. Regions take the same format
// step but land in a separate sub-image cache. Shared fields tell the rest of the texture what
// changed: dirty for new content, needs_create for a new shape, and borrow for which memory to
// read. Borrowing lasts only while the source matrix stays unchanged, so its notifications end it.
bool verbose() { return pxm::settings().texture_verbose.load(std::memory_order_relaxed) != 0; }

bool is(t_symbol *s, const char *word) { return s == gensym(word); }
bool has_word(t_symbol *s) { return s && s->name && s->name[0]; }

// Dimensions past dimcount count as 1, which makes a 1-D matrix of 64 equal in shape to a 2-D one
// of 64 by 1.
int32_t extent(const pxm_matrix_info &info, int d) { return d < info.dimcount ? info.dim[d] : 1; }

// The matrix cell type a texture type word holds.
t_symbol *cell_of_type(t_symbol *type) {
    if (is(type, "long")) return _pxm_sym_long;
    // Half precision has no matrix cell type of its own here, so it is cached as 32-bit floats;
    // any unlisted word falls through to char.
    if (is(type, "half") || is(type, "float16") || is(type, "float") || is(type, "float32")) return _pxm_sym_float32;
    return _pxm_sym_char;
}

// Describes how a colour mode is cached: the number of planes, the flag stored in format_flags,
// and whether the planes have to be rearranged.
struct Layout {
    int32_t planes;
    int32_t flag;
    bool reorder;  // four planes put in the order the GL format reads
};

// Searched in both directions, by word and by flag, so each flag should stay in one row only. Uyvy
// has three planes because the converter has already turned it into colour.
constexpr struct {
    const char *word;
    Layout layout;
} kModes[] = {{"alpha", {1, PXM_GL_ALPHA, false}},         {"depth", {1, PXM_GL_DEPTH, false}},
              {"intensity", {1, PXM_GL_INTENSITY, false}}, {"luminance", {1, PXM_GL_LUMINANCE, false}},
              {"lumalpha", {2, PXM_GL_LUMINANCE_ALPHA, false}}, {"rgb", {3, PXM_GL_RGB, false}},
              {"argb", {4, PXM_GL_RGBA, true}},            {"uyvy", {3, PXM_GL_UYVY, false}}};

// Planes and format flag by colour mode; false for a word that changes nothing. `planes` is the
// source's plane count (colour mode auto).
bool layout_of(t_symbol *colormode, int32_t planes, Layout *out) {
    if (is(colormode, "auto")) {
        static const Layout kAuto[] = {{1, PXM_GL_LUMINANCE, false},
                                       {2, PXM_GL_LUMINANCE_ALPHA, false},
                                       {3, PXM_GL_RGB, false},
                                       {4, PXM_GL_RGBA, true}};
        *out = kAuto[std::clamp(planes, 1, 4) - 1];
        return true;
    }
    for (const auto &m : kModes)
        if (is(colormode, m.word)) {
            *out = m.layout;
            return true;
        }
    // The output is left untouched on failure, and callers rely on that by filling in a default
    // beforehand.
    return false;
}

// The layout of a format flag; false for none.
bool layout_of_flag(int32_t flag, Layout *out) {
    for (const auto &m : kModes)
        if (m.layout.flag == flag) {
            *out = m.layout;
            return true;
        }
    return false;
}

// The order four planes take in the cache: B G R A for integer cells, R G B A for floats, and
// the matrix's own A R G B where the GL reads packed 8888 words.
void four_plane_map(const t_pxm_gl_texture *x, t_symbol *cell, int32_t *map) {
    static const int32_t kBgra[4] = {3, 2, 1, 0}, kRgba[4] = {1, 2, 3, 0}, kArgb[4] = {0, 1, 2, 3};
    // Entry p names the source plane that cache plane p takes. From A R G B, {3, 2, 1, 0} gives B
    // G R A and {1, 2, 3, 0} gives R G B A.
    const int32_t *m = cell == _pxm_sym_float32 ? kRgba : (x->mode == gensym("dynamic") && cell == _pxm_sym_char ? kArgb : kBgra);
    std::copy(m, m + 4, map);
}

void identity(t_pxm_matrix_conv_info *conv) {
    for (int32_t i = 0; i < PXM_MATRIX_MAX_PLANECOUNT; ++i) conv->planemap[i] = i;
}

// Returns the previous lock state, which must be handed back to this function to undo the lock.
long lock(void *m, long state) {
    return static_cast<long>(reinterpret_cast<intptr_t>(pxm_object_method(m, _pxm_sym_lock, state)));
}

// Compares type, plane count and extents but not strides or flags, so matrices of equal shape can
// still differ in row padding.
bool same_shape(const pxm_matrix_info &a, const pxm_matrix_info &b) {
    if (a.type != b.type || a.planecount != b.planecount) return false;
    const int32_t n = std::max(a.dimcount, b.dimcount);
    for (int d = 0; d < n; ++d)
        if (extent(a, d) != extent(b, d)) return false;
    return true;
}

void set_dim_attr(t_pxm_gl_texture *x, const pxm_matrix_info &info) {
    t_atom_long d[3];
    // Unused dimensions are reported as 0, not 1, which is why code that builds a matrix from
    // x->dim raises each value to at least 1.
    for (int i = 0; i < 3; ++i) d[i] = i < info.dimcount ? info.dim[i] : 0;
    pxm_attr_setlong_array(x, gensym("dim"), 3, d);
}

// The converter from two-pixel uyvy cells to three-plane colour, made on first use.
void *converter(t_pxm_gl_texture *x) {
    if (!x->converter) {
        // Stays null if the object cannot be made, so callers test the result and the next use
        // tries again.
        x->converter = static_cast<t_object *>(pxm_object_new(gensym("pxm_uyvy2argb")));
        if (x->converter) pxm_attr_setlong(x->converter, gensym("noalpha"), 1);
    }
    return x->converter;
}

void attach_to(t_pxm_gl_texture *x, t_symbol *name) {
    if (x->attached_name == name) return;
    // Detaching also clears the borrowed pointer and size, so a caller must fill those in after
    // this call, not before.
    pxm_gl_texture_detach(x);
    pxm_object_attach(name, x);
    x->attached_name = name;
}

const char *flag_name(int32_t flag) {
    switch (flag) {
    case PXM_GL_LUMINANCE: return "PXM_GL_LUMINANCE";
    case PXM_GL_INTENSITY: return "PXM_GL_INTENSITY";
    case PXM_GL_ALPHA: return "PXM_GL_ALPHA";
    case PXM_GL_LUMINANCE_ALPHA: return "PXM_GL_LUMINANCE_ALPHA";
    case PXM_GL_RGB: return "PXM_GL_RGB";
    case PXM_GL_RGBA: return "PXM_GL_RGBA";
    case PXM_GL_DEPTH: return "PXM_GL_DEPTH";
    default: return "PXM_GL_UYVY";
    }
}

// The colour layout chosen for a matrix, as texture-verbose posts it.
void trace_layout(t_symbol *colormode, const Layout &layout, const int32_t *map, bool regular) {
    if (is(colormode, "auto")) {
        post("colormode auto");
        post("planecount %d, flags %s", static_cast<int>(layout.planes), flag_name(layout.flag));
        // The first map entry tells the orders apart: 0 is the matrix's own order, 1 the float
        // order and 3 the reversed one.
        if (layout.planes == 4)
            post(regular || map[0] == 0 ? "regular planemapping" : (map[0] == 1 ? "float32 planemapping" : "reverse planemapping"));
    } else if (layout.flag == PXM_GL_UYVY) {
        post("colormode uyvy, planecount %d, flags PXM_GL_UYVY", static_cast<int>(layout.planes));
    } else {
        post("colormode %s, m planecount %d, flags %s", colormode->name, static_cast<int>(layout.planes),
             flag_name(layout.flag));
    }
}

}  // namespace

bool pxm_gl_texture_keeps_argb(const t_pxm_gl_texture *x) {
    // Must agree with the A R G B case in four_plane_map; if the two differed, colour channels
    // would be read in the wrong order.
    return x->mode == gensym("dynamic") && cell_of_type(x->type) == _pxm_sym_char;
}

// Ends both the subscription and the borrowing. The borrowed pointer is dropped without being
// freed because the memory belongs to the matrix.
void pxm_gl_texture_detach(t_pxm_gl_texture *x) {
    if (has_word(x->attached_name)) pxm_object_detach(x->attached_name, x);
    x->attached_name = _pxm_sym_nothing;
    x->borrow = 0;
    x->borrowed_data = nullptr;
    x->borrowed_size = 0;
}

void pxm_gl_texture_notify(t_pxm_gl_texture *x, t_symbol *sender, t_symbol *msg, void *from, void *) {
    // Capture handling hears every notification, including those from senders other than the
    // attached matrix, so it runs before the filter below.
    pxm_gl_texture_capture_notify(x, sender, msg, from);
    if (!x || !has_word(x->attached_name) || sender != x->attached_name) return;
    // Any of these can make the borrowed pointer or its content stale, so borrowing stops at once.
    // The next matrix message can set it up again.
    if (msg == _pxm_sym_rebuilding || msg == _pxm_sym_modified || msg == gensym("free")) pxm_gl_texture_detach(x);
}

long pxm_gl_texture_matrix_format(t_pxm_matrix_conv_info *conv, pxm_matrix_info *info, t_pxm_gl_texture *x,
                                  void *, bool regular) {
    // Rewrites info from the source's description into the one the cache should have and fills the
    // plane map in conv. It also sets the texture's gltarget and format_flags, and sometimes its
    // type word. With regular set, the source is taken to be in cache order already, so planes are
    // not rearranged and uyvy width is not doubled.
    if (!conv || !info || !x) return PXM_ERR_INVALID_PTR;
    const t_pxm_gl_support *s = x->support;
    // Read before planecount is overwritten, and never below 1 because it is used as a divisor
    // further down.
    const int32_t source_planes = std::max(info->planecount, 1);
    const bool trace = verbose();
    auto say = [trace](const char *line) {
        if (trace) post("%s", line);
    };
    say("* pxm_gl_texture_matrix_format");
    if (x->adapt || is(x->type, "auto")) {
        say("adapting texture, auto-type");
        if (info->type == _pxm_sym_float32 || info->type == _pxm_sym_float64) {
            say("mtype float32 or float64");
            // Either feature is enough to keep floats; with neither, the cells are converted to
            // char.
            const bool floats = s && (s->floattexture || s->halffloatpixel);
            if (!floats) say("no support for floats");
            say(floats ? "mtype and texture type set to float32" : "mtype and texture type set to char");
            info->type = floats ? _pxm_sym_float32 : _pxm_sym_char;
            x->type = floats ? gensym("float32") : gensym("char");
        } else {
            say("texture type set to char");
            x->type = gensym("char");
        }
    } else {
        static const struct {
            const char *word, *line;
        } kTypes[] = {{"char", "mtype char"},
                      {"long", "mtype long"},
                      {"half", "mtype float32 from half"},
                      {"float16", "mtype float32 from half"},
                      {"float", "mtype float32 from float"},
                      {"float32", "mtype float32 from float32"}};
        for (const auto &t : kTypes)
            if (is(x->type, t.word)) {
                say(t.line);
                // Without adapting, the texture's type word wins over the matrix's cell type, and
                // the copy does the conversion.
                info->type = cell_of_type(x->type);
            }
    }

    if (info->dimcount <= 1) {
        say("1D texture");
        x->gltarget = GL_TEXTURE_1D;
    } else if (info->dimcount == 2) {
        say("2D texture");
        // All of these must hold to keep the matrix's exact size; otherwise both dimensions go
        // through pxm_gl_texture_pow2.
        if (x->rectangle && s && (s->rectangletexture || s->nonpoweroftwo) && s->rectangletarget > 0) {
            say("rectangular texture target");
            x->gltarget = s->rectangletarget;
        } else {
            say("power of two texture target");
            x->gltarget = GL_TEXTURE_2D;
            for (int d = 0; d < 2; ++d) info->dim[d] = pxm_gl_texture_pow2(info->dim[d]);
        }
    } else {
        if (!s || !s->texture3d) {
            error("pxm.gl.texture: 3D textures not supported by hardware");
            return PXM_ERR_GENERIC;
        }
        say("3D texture");
        // A matrix with more than three dimensions is cut down to its first three.
        info->dimcount = 3;
        x->gltarget = GL_TEXTURE_3D;
        for (int d = 0; d < 3; ++d) info->dim[d] = pxm_gl_texture_pow2(info->dim[d]);
    }

    Layout layout;
    // A colour mode word outside the list keeps the layout in effect, planes included: the GL
    // reads as many planes as the kept format flag says, and a cache with fewer would be read
    // past its end.
    if (!layout_of(x->colormode, info->planecount, &layout) && !layout_of_flag(x->format_flags, &layout))
        return PXM_ERR_NONE;
    identity(conv);
    // This has to come after the type choice above, since integer and float cells use different
    // orders.
    if (layout.reorder && !regular) four_plane_map(x, info->type, conv->planemap);
    // Wraps the map so it never names a plane the source lacks: with a one-plane source, {3, 2, 1,
    // 0} becomes all zeros and every channel takes that plane.
    for (int32_t i = 0; i < layout.planes; ++i) conv->planemap[i] %= source_planes;
    // One uyvy cell holds two pixels, so 320 cells make a texture 640 wide.
    if (layout.flag == PXM_GL_UYVY && !regular) info->dim[0] *= 2;
    if (trace) trace_layout(x->colormode, layout, conv->planemap, regular);
    info->planecount = layout.planes;
    x->format_flags = layout.flag;
    return PXM_ERR_NONE;
}

// Fills the cache from a matrix, or borrows the matrix's memory. A missing name marks an internal
// call whose planes are already in cache order; such a call never borrows or runs the uyvy
// converter.
long pxm_gl_texture_domatrix(t_pxm_gl_texture *x, void *matrix, t_symbol *name) {
    if (!x) return PXM_ERR_INVALID_PTR;
    if (!matrix || !pxm::is_matrix(matrix)) {
        error("pxm.gl.texture: couldn't get matrix object!");
        return PXM_ERR_INVALID_PTR;
    }
    const auto *src = static_cast<t_pxm_matrix *>(matrix);
    if (verbose()) {
        post("pxm_gl_texture_domatrix(start): texture dim = %d %d %d", static_cast<int>(x->dim[0]),
             static_cast<int>(x->dim[1]), static_cast<int>(x->dim[2]));
        post("pxm_gl_texture_domatrix(start): matrix dim = %d %d %d; planecount = %d",
             static_cast<int>(src->info.dim[0]), static_cast<int>(src->info.dim[1]), static_cast<int>(src->info.dim[2]),
             static_cast<int>(src->info.planecount));
    }
    const t_pxm_gl_support *s = pxm_gl_texture_refresh_support(x);
    const bool named = name && has_word(name);

    if (!s) {
        // No context to ask: the cache takes the matrix (or the texture's own shape) as it is.
        if (matrix == x->cache) return PXM_ERR_NONE;
        // Starts with a single cell because setinfo below gives the cache its real shape.
        if (!x->cache) {
            pxm_matrix_info one;
            pxm_matrix_info_default(&one);
            one.dim[0] = one.dim[1] = 1;
            one.flags = PXM_MATRIX_DATA_PACK_TIGHT;
            x->cache = pxm_matrix_new(&one);
            if (!x->cache) {
                error("pxm.gl.texture: unable to create cache: out of memory!");
                return PXM_ERR_GENERIC;
            }
        }
        const long was_src = lock(matrix, 1), was_cache = lock(x->cache, 1);
        pxm_matrix_info info = src->info;
        if (!x->adapt) {
            // Derived from the dim attribute: {640, 480, 0} gives two dimensions and {640, 0, 0}
            // gives one.
            info.dimcount = x->dim[1] <= 1 ? 1 : (x->dim[2] > 1 ? 3 : 2);
            for (int d = 0; d < 3; ++d) info.dim[d] = std::max(x->dim[d], 1);
            info.type = cell_of_type(x->type);
            Layout layout{4, PXM_GL_RGBA, true};
            // An unknown colour word leaves the four-plane default in place. Uyvy is given four
            // planes here because no conversion takes place in this branch.
            layout_of(x->colormode, 4, &layout);
            info.planecount = is(x->colormode, "uyvy") ? 4 : layout.planes;
        }
        info.flags = PXM_MATRIX_DATA_PACK_TIGHT;
        pxm_object_method(x->cache, _pxm_sym_setinfo, &info);
        pxm_object_method(x->cache, _pxm_sym_frommatrix, matrix, nullptr);
        lock(x->cache, was_cache);
        lock(matrix, was_src);
        // The recache flag also keeps a later matrix from skipping the copy, since keep_cache
        // below requires it to be clear.
        x->dirty = x->rebuild = x->recache = 1;
        return PXM_ERR_NONE;
    }

    const long was = lock(matrix, 1);
    pxm_matrix_info info = src->info;
    t_pxm_matrix_conv_info conv{};
    if (const long err = pxm_gl_texture_matrix_format(&conv, &info, x, matrix, !named)) {
        // The lock has to be undone on each way out once it has been taken.
        lock(matrix, was);
        return err;
    }

    // A "dynamic" texture reads a named matrix of the cache's shape from the matrix itself, when
    // the GL can read the matrix's memory as it lies: cells of the cache's type and planes in the
    // cache's order, and rows that are whole numbers of cells.
    bool borrowing = false;
    // Borrowing also needs an existing GL texture and cache, and it is ruled out for uyvy, whose
    // cells must go through the converter.
    if (x->cache && x->mode == gensym("dynamic") && x->adapt && x->texture_name > 0 && named &&
        same_shape(x->cache->info, info) && !is(x->colormode, "uyvy")) {
        const pxm_matrix_info &own = src->info;
        bool in_order = own.type == info.type && own.planecount == info.planecount;
        for (int32_t i = 0; in_order && i < info.planecount; ++i) in_order = conv.planemap[i] == i;
        // GL takes its row length in pixels, so a stride that is not a multiple of the cell size
        // could not be expressed.
        const bool whole_rows = own.dimstride[0] > 0 && (own.dimcount < 2 || own.dimstride[1] % own.dimstride[0] == 0);
        if (in_order && whole_rows && src->data) {
            // Attach first: switching to another matrix clears the borrowed fields that the next
            // lines set.
            attach_to(x, name);
            x->borrowed_data = src->data;
            x->borrowed_size = own.size;
            // Counted in cells: a stride of 2560 bytes with 4-byte cells gives 640, padding
            // included.
            x->borrowed_rowlength = own.dimcount < 2 ? own.dim[0] : own.dimstride[1] / own.dimstride[0];
            x->borrow = 1;
            borrowing = true;
        }
    }
    if (!borrowing) x->borrow = 0;
    // While this holds, the cache is neither reshaped nor refilled, so its content may be older
    // than the matrix being shown.
    const bool keep_cache = x->borrow && !x->recache;

    // Only an adapting texture lets the matrix resize its cache. A new shape means the GL texture
    // has to be created again.
    if (x->cache && x->adapt && !keep_cache && !same_shape(x->cache->info, info)) {
        pxm_matrix_info want = info;
        want.flags = PXM_MATRIX_DATA_PACK_TIGHT;
        pxm_object_method(x->cache, _pxm_sym_setinfo_ex, &want);
        x->needs_create = 1;
    }
    if (!x->cache) {
        if (!x->adapt) {
            if (!x->rectangle)
                for (int32_t &d : x->dim) d = pxm_gl_texture_pow2(d);
            // A fixed-size texture takes its own dimensions, not the matrix's, and unused ones
            // stored as 0 are raised to 1.
            for (int d = 0; d < 3; ++d) info.dim[d] = std::max(x->dim[d], 1);
        }
        info.flags = PXM_MATRIX_DATA_PACK_TIGHT;
        x->cache = pxm_matrix_new(&info);
        x->needs_create = 1;
        // A matrix object can exist without its data. Freeing it and clearing the pointer keeps
        // x->cache either usable or null, which pxm_gl_texture_recache depends on.
        if (!x->cache || !x->cache->data) {
            if (x->cache) pxm_object_free(x->cache);
            x->cache = nullptr;
            error("pxm.gl.texture: unable to create cache: out of memory!");
            lock(matrix, was);
            return PXM_ERR_GENERIC;
        }
    }

    // Only a named matrix still holds raw uyvy cells; an unnamed call passes the old cache,
    // already converted, and takes the plain copy.
    if (is(x->colormode, "uyvy") && named) {
        if (void *c = converter(x)) pxm_object_method(c, gensym("matrix_calc"), matrix, x->cache);
    } else if (!keep_cache) {
        conv.flags = 0;
        pxm_object_method(x->cache, _pxm_sym_frommatrix, matrix, &conv);
    }
    // The dim attribute follows the size the cache really has, which may differ from the matrix's
    // after rounding or uyvy widening.
    set_dim_attr(x, x->cache->info);
    lock(matrix, was);
    x->dirty = 1;
    if (verbose()) {
        post("pxm_gl_texture_domatrix(end): texture dim = %d %d %d", static_cast<int>(x->dim[0]),
             static_cast<int>(x->dim[1]), static_cast<int>(x->dim[2]));
        post("pxm_gl_texture_domatrix(end): matrix dim = %d %d %d; planecount = %d",
             static_cast<int>(x->cache->info.dim[0]), static_cast<int>(x->cache->info.dim[1]),
             static_cast<int>(x->cache->info.dim[2]), static_cast<int>(x->cache->info.planecount));
    }
    return PXM_ERR_NONE;
}

long pxm_gl_texture_default_image(t_pxm_gl_texture *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    pxm_matrix_info info;
    pxm_matrix_info_default(&info);
    // Sizes below 1 leave the default from pxm_matrix_info_default in place.
    for (int d = 0; d < 3; ++d)
        if (x->dim[d] >= 1) info.dim[d] = x->dim[d];
    if (x->dim[2] > 1) info.dimcount = 3;
    info.type = cell_of_type(x->type);
    // Used as it stands when the colour word is unknown, and format_flags is then left unchanged.
    Layout layout{4, PXM_GL_RGBA, true};
    if (layout_of(x->colormode, 4, &layout)) {
        x->format_flags = layout.flag;
        if (layout.flag == PXM_GL_UYVY) info.dim[0] *= 2;
    }
    info.planecount = layout.planes;
    info.flags = PXM_MATRIX_DATA_PACK_TIGHT;
    if (x->cache) pxm_object_method(x->cache, _pxm_sym_setinfo_ex, &info);
    else x->cache = pxm_matrix_new(&info);
    x->needs_create = 1;
    if (!x->cache || !x->cache->data) {
        if (x->cache) pxm_object_free(x->cache);
        x->cache = nullptr;
        error("pxm.gl.texture: unable to create cache: out of memory!");
        return PXM_ERR_GENERIC;
    }
    x->width = info.dim[0];
    x->height = info.dim[1];
    x->depth = info.dim[2];

    pxm_matrix_info small = info;
    small.dimcount = 2;
    // The picture is generated at 64 by 64 whatever the texture's size and then carried over to
    // the cache.
    small.dim[0] = small.dim[1] = 64;
    small.dim[2] = 1;
    t_pxm_matrix *image = pxm_matrix_new(&small);
    if (!image) {
        error("pxm.gl.texture: unable to create cache: out of memory!");
        return PXM_ERR_GENERIC;
    }
    // The checker formula is an exclusive or of the two axes. At 64 cells, x % 16 >= 8 alternates
    // every 8 cells, so cell (3, 3) gives 0.5 and cell (10, 3) gives 1.5.
    const char *fill = "0.";
    if (x->defaultimage == gensym("checker"))
        fill = "((((cell[0]%(dim[0]/4))>=(dim[0]/8))||((cell[1]%(dim[1]/4))>=(dim[1]/8)))&&(((cell[0]%(dim[0]/"
               "4))<(dim[0]/8))||((cell[1]%(dim[1]/4))<(dim[1]/8))))+0.5";
    else if (x->defaultimage == gensym("white"))
        fill = "1.";
    pxm::matrix_exprfill_text(image, -1, fill);
    // Runs after the general fill so that plane 0, alpha in A R G B order, ends at 1 and the
    // picture is opaque even when the fill is black.
    pxm::matrix_exprfill_text(image, 0, "1.");
    t_pxm_matrix_conv_info conv{};
    identity(&conv);
    if (info.planecount == 4 || layout.reorder) four_plane_map(x, info.type, conv.planemap);
    for (int32_t i = 0; i < info.planecount; ++i) conv.planemap[i] %= small.planecount;
    pxm_object_method(x->cache, _pxm_sym_frommatrix, image, &conv);
    pxm_object_free(image);
    return PXM_ERR_NONE;
}

long pxm_gl_texture_recache(t_pxm_gl_texture *x) {
    if (!x || !x->cache) return PXM_ERR_NONE;
    t_pxm_matrix *old = x->cache;
    // With no cache in place, the call below has to build a new one instead of reusing the old.
    x->cache = nullptr;
    const int32_t adapt = x->adapt;
    t_symbol *mode = x->mode;
    // Not adapting makes the new cache take its size from x->dim; otherwise it would copy the old
    // cache's size and nothing would change.
    x->adapt = 0;
    x->mode = gensym("static");
    // The null name matters: it keeps planes that are already in GL order from being rearranged a
    // second time and rules out borrowing from the old cache.
    pxm_gl_texture_domatrix(x, old, nullptr);
    x->adapt = adapt;
    x->mode = mode;
    if (!x->cache) {
        // On failure the texture gets its previous cache back, so the picture survives.
        x->cache = old;
        return PXM_ERR_GENERIC;
    }
    // Freed only now because the copy above read from it.
    pxm_object_free(old);
    return PXM_ERR_NONE;
}

long pxm_gl_texture_matrix_message(t_pxm_gl_texture *x, long ac, t_atom *av) {
    if (!x) return PXM_ERR_INVALID_PTR;
    t_symbol *name = ac > 0 && av && atom_gettype(av) == A_SYM ? atom_getsym(av) : _pxm_sym_nothing;
    void *matrix = pxm_object_findregistered(name);
    // A name that matches no object is ignored and counts as success; the texture keeps its
    // picture.
    if (!matrix) return PXM_ERR_NONE;
    // A matrix takes the place of any captured image, so capturing ends before the new content
    // arrives.
    pxm_gl_texture_release_readback(x);
    x->capturing = 0;
    const long err = pxm_gl_texture_domatrix(x, matrix, name);
    // The full picture replaces any region still waiting in the sub-image cache.
    x->subtex = 0;
    return err;
}

int32_t pxm_gl_texture_dstroom(const t_pxm_gl_texture *x, int d) {
    const int32_t now[3] = {x->width, x->height, x->depth};
    // Takes the larger of the current size and the size derived from dim, and at least 1, so a
    // texture not yet created still gives a usable extent.
    const int32_t extent = std::max({now[d], pxm_gl_texture_pow2(x->dim[d]), 1});
    const int32_t start = std::clamp(x->dstdimstart[d], 0, extent - 1);
    // Always at least 1: with an extent of 512, a start of 500 leaves 12, while a start of 600 is
    // clamped to 511 and leaves 1.
    return extent - start;
}

long pxm_gl_texture_subtex_matrix(t_pxm_gl_texture *x, long ac, t_atom *av) {
    if (!x) return PXM_ERR_INVALID_PTR;
    t_symbol *name = ac > 0 && av && atom_gettype(av) == A_SYM ? atom_getsym(av) : _pxm_sym_nothing;
    void *matrix = pxm_object_findregistered(name);
    if (!matrix || !pxm::is_matrix(matrix)) {
        error("pxm.gl.texture: couldn't get matrix object!");
        return PXM_ERR_INVALID_PTR;
    }
    // The region needs a whole picture beneath it, so a texture without a cache first gets its
    // default image.
    if (!x->cache) pxm_gl_texture_default_image(x);
    if (!x->cache) {
        error("pxm.gl.texture: couldn't create cached matrix!");
        return PXM_ERR_GENERIC;
    }
    if (!pxm_gl_texture_refresh_support(x)) return PXM_ERR_NONE;
    t_pxm_matrix_conv_info conv{};
    identity(&conv);
    conv.flags = PXM_MATRIX_CONVERT_DSTDIM | (x->usesrcdim ? PXM_MATRIX_CONVERT_SRCDIM : 0);
    // The region is cut at the texture's edge, as a matrix copy cuts a region at the matrix's:
    // the source is stretched over the part that lands on the texture.
    int32_t span[3];
    for (int d = 0; d < 3; ++d) {
        // Holds the last index, not a count: a span of 99 with 12 cells of room becomes 11,
        // meaning 12 cells.
        span[d] = std::min(pxm_gl_texture_dstspan(x, d), pxm_gl_texture_dstroom(x, d) - 1);
        conv.srcdimstart[d] = x->srcdimstart[d];
        conv.srcdimend[d] = x->srcdimend[d];
        // The sub-image cache holds only the region, so it is filled from 0; the position on the
        // texture stays in x->dstdimstart.
        conv.dstdimstart[d] = 0;
        conv.dstdimend[d] = span[d];
    }
    const long was = lock(matrix, 1);
    pxm_matrix_info info = static_cast<t_pxm_matrix *>(matrix)->info;
    const int32_t target = x->gltarget;
    const long err = pxm_gl_texture_matrix_format(&conv, &info, x, matrix, false);
    // The format step sets the target from the incoming matrix's dimensions, but a region must go
    // to the texture's own target. It is put back before the error test so that a failure restores
    // it too.
    x->gltarget = target;
    if (err) {
        lock(matrix, was);
        return err;
    }
    pxm_matrix_info sub = info;
    // The region has as many dimensions as the texture, even when the matrix has fewer; the
    // missing ones are given one cell below.
    sub.dimcount = target == GL_TEXTURE_1D ? 1 : (target == GL_TEXTURE_3D ? 3 : 2);
    const int32_t given = std::min(static_cast<t_pxm_matrix *>(matrix)->info.dimcount, 3);
    for (int d = 0; d < 3; ++d)
        sub.dim[d] = d < given ? std::max(span[d] + 1, 0) : 1;
    sub.flags = PXM_MATRIX_DATA_PACK_TIGHT;
    pxm_object_method(x->subtex_cache, _pxm_sym_setinfo_ex, &sub);
    x->unpack_alignment = 1;
    // Rows in the tightly packed region follow one another directly, so the row length is simply
    // its width.
    x->unpack_rowlength = sub.dim[0];
    if (is(x->colormode, "uyvy")) {
        if (void *c = converter(x)) pxm_object_method(c, gensym("matrix_calc"), matrix, x->subtex_cache);
    } else {
        // This conv carries both the region set above and the plane order added by the format
        // step.
        pxm_object_method(x->subtex_cache, _pxm_sym_frommatrix, matrix, &conv);
    }
    lock(matrix, was);
    x->dirty = 1;
    x->subtex = 1;
    // The pending content is now the region, so an earlier borrowed matrix must no longer be used
    // as the source.
    x->borrow = 0;
    return PXM_ERR_NONE;
}

}  // namespace pxm::gl
