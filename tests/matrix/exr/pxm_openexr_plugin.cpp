// A test build of the outside reader plug-in "pxm.openexr", made as such a plug-in is: a shared
// module that links pxmlib, whose "main" defines the box class "pxm.openexr" and the library
// class "pxm_openexr" that the texture makes to read ".exr" files.
//
// It does NOT read real OpenEXR files. Its file format is a stand-in of the tests' own, enough
// to show pictures of float cells reaching a texture through the plug-in:
//   the text line "pxmexrtest <width> <height>\n", then width * height cells, row by row from
//   the top, each four little-endian float32 values in the matrix's plane order (alpha, red,
//   green, blue).
// A file that does not hold that is refused with a message, leaving the output matrix alone.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pxm_library.h"
#include "pxm_linklist.h"
#include "pxm_matrix.h"
#include "pxm_object.h"
#include "rux_atom.h"
#include "rux_class.h"
#include "rux_object.h"
#include "rux_post.h"
#include "rux_symbol.h"

extern "C" __attribute__((visibility("default"))) void pxm_openexr_main(void *module) __asm__("main");

namespace {

// The largest picture the stand-in format takes, in cells per side.
constexpr long kMaxSide = 4096;

struct t_openexr {
    t_object ob;
    void *obex;
    long verbose;
    t_symbol *file;
};

struct t_openexr_box {
    t_object ob;
};

t_class *g_reader = nullptr;
t_class *g_box = nullptr;

void *reader_new() {
    auto *x = static_cast<t_openexr *>(pxm_object_alloc(g_reader));
    if (!x) return nullptr;
    x->verbose = 1;
    x->file = gensym("");
    return x;
}

void *reader_read(t_openexr *x, t_symbol *, long ac, t_atom *av) {
    x->file = ac > 0 && av && atom_gettype(av) == A_SYM ? atom_getsym(av) : gensym("");
    return nullptr;
}

void *reader_verbose(t_openexr *x, long v) {
    x->verbose = v;
    return nullptr;
}

// The cells of the file, alpha red green blue each; false after a message.
bool load(const t_openexr *x, long *width, long *height, std::vector<float> *cells) {
    FILE *f = std::fopen(x->file->name, "rb");
    if (!f) {
        error("pxm.openexr: unable to open file '%s'", x->file->name);
        return false;
    }
    bool ok = std::fscanf(f, "pxmexrtest %ld %ld", width, height) == 2 && std::fgetc(f) == '\n' && *width > 0 &&
              *height > 0 && *width <= kMaxSide && *height <= kMaxSide;
    if (ok) {
        cells->resize(static_cast<size_t>(*width) * static_cast<size_t>(*height) * 4);
        ok = std::fread(cells->data(), sizeof(float), cells->size(), f) == cells->size();
    }
    std::fclose(f);
    if (!ok) error("pxm.openexr: '%s' is not a picture this reader knows", x->file->name);
    else if (x->verbose) post("pxm.openexr: read %ld x %ld from '%s'", *width, *height, x->file->name);
    return ok;
}

// Fills the first output matrix with the file's picture: 4 planes of float32.
void *reader_calc(t_openexr *x, void *, void *outputs) {
    auto *m = static_cast<pxm_matrix *>(pxm_linklist_getindex(static_cast<t_pxm_linklist *>(outputs), 0));
    if (!m) return reinterpret_cast<void *>(static_cast<intptr_t>(PXM_ERR_INVALID_PTR));
    long width = 0, height = 0;
    std::vector<float> cells;
    if (!load(x, &width, &height, &cells)) return reinterpret_cast<void *>(static_cast<intptr_t>(PXM_ERR_GENERIC));
    pxm_matrix_info info;
    pxm_matrix_info_default(&info);
    info.type = _pxm_sym_float32;
    info.planecount = 4;
    info.dimcount = 2;
    info.dim[0] = static_cast<int32_t>(width);
    info.dim[1] = static_cast<int32_t>(height);
    pxm_object_method(m, _pxm_sym_setinfo, &info);
    const long was = reinterpret_cast<intptr_t>(pxm_object_method(m, _pxm_sym_lock, 1L));
    const bool fits = m->data && m->info.type == _pxm_sym_float32 && m->info.planecount == 4 &&
                      m->info.dim[0] == width && m->info.dim[1] == height;
    if (fits) {
        const size_t row = static_cast<size_t>(width) * 4;
        for (long y = 0; y < height; ++y)
            std::memcpy(m->data + y * m->info.dimstride[1], cells.data() + static_cast<size_t>(y) * row,
                        row * sizeof(float));
    }
    pxm_object_method(m, _pxm_sym_lock, was);
    return fits ? nullptr : reinterpret_cast<void *>(static_cast<intptr_t>(PXM_ERR_OUT_OF_MEM));
}

// The box does nothing of its own: making one is how the texture learns the plug-in is there.
void *box_new(t_symbol *, long, t_atom *) { return object_alloc(g_box); }

}  // namespace

void pxm_openexr_main(void *) {
    if (!pxm_class_findbyname(gensym("pxm_openexr"))) {
        g_reader = pxm_class_new("pxm_openexr", reinterpret_cast<t_method>(reader_new), nullptr, sizeof(t_openexr),
                                 A_CANT, 0);
        class_obexoffset_set(g_reader, offsetof(t_openexr, obex));
        pxm_class_addmethod(g_reader, reinterpret_cast<t_method>(reader_read), "read", A_GIMME, 0);
        pxm_class_addmethod(g_reader, reinterpret_cast<t_method>(reader_verbose), "verbose", A_CANT, 0);
        pxm_class_addmethod(g_reader, reinterpret_cast<t_method>(reader_calc), "matrix_calc", A_CANT, 0);
        pxm_class_register(g_reader);
    }
    g_box = class_new("pxm.openexr", reinterpret_cast<t_method>(box_new), nullptr, sizeof(t_openexr_box), nullptr,
                      A_GIMME, 0);
    class_register(gensym("box"), g_box);
}
