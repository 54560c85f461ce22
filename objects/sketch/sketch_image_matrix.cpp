// Pixels between a sketch image and a named matrix of the matrix library (4-plane "char"
// matrices: planes alpha, red, green, blue), through the runtime's bridge to the library.
#include "kernel/objects/pixmo_bridge.h"
#include "matrix/include/pxm_matrix.h"
#include "objects/sketch/sketch_image.h"

namespace rux::sketch {

namespace {

void *as_result(long r) { return reinterpret_cast<void *>(static_cast<intptr_t>(r)); }

// The registered matrix of the name, or null without the library or the matrix.
void *find_matrix(t_symbol *name) {
    if (!pixmo_bridge_resolve()) return nullptr;
    return pixmo_bridge().object_findregistered(name);
}

void *send(void *matrix, const char *selector, void *arg) {
    return pixmo_bridge().object_method(matrix, gensym(selector), arg);
}

// Runs fn(info, data) with the matrix locked, restoring its lock state afterwards.
template <typename F> long locked(void *matrix, F fn) {
    void *was = send(matrix, "lock", reinterpret_cast<void *>(intptr_t(1)));
    pxm_matrix_info info{};
    char *data = nullptr;
    send(matrix, "getinfo", &info);
    send(matrix, "getdata", &data);
    long r = -1;
    if (data && info.type == gensym("char") && info.planecount == 4) r = fn(info, data);
    send(matrix, "lock", was);
    return r;
}

void *image_fromnamedmatrix(t_sketch_image *x, t_symbol *, long ac, t_atom *av) {
    void *matrix = find_matrix(sym_arg(ac, av, 0));
    if (!matrix) return as_result(-1);
    return as_result(locked(matrix, [x](const pxm_matrix_info &info, char *data) -> long {
        x->width = info.dim[0];
        x->height = info.dimcount > 1 ? info.dim[1] : 1;
        sketch_image_blank(x);
        Geometry g;
        if (!sketch_dib_geometry(x->bitmap, &g)) return -1;
        for (int32_t i = 0; i < g.height; ++i) {
            const auto *cell = reinterpret_cast<const unsigned char *>(data) + static_cast<ptrdiff_t>(i) * info.dimstride[1];
            sketch_row_reversed(cell, g.row(i), g.width);
        }
        return 0;
    }));
}

void *image_tonamedmatrix(t_sketch_image *x, t_symbol *, long ac, t_atom *av) {
    void *matrix = find_matrix(sym_arg(ac, av, 0));
    Geometry g;
    if (!matrix || !sketch_dib_geometry(x->bitmap, &g)) return as_result(-1);
    pxm_matrix_info info{};
    send(matrix, "getinfo", &info);
    // A matrix of another plane count would lose its cells to the resizing for nothing.
    if (info.planecount != 4) return as_result(-1);
    info.dim[0] = g.width;
    info.dim[1] = g.height;
    info.dimcount = 2;
    info.type = gensym("char");
    send(matrix, "setinfo", &info);
    return as_result(locked(matrix, [&g](const pxm_matrix_info &m, char *data) -> long {
        if (m.dim[0] != g.width || m.dim[1] != g.height) return -1;
        for (int32_t i = 0; i < g.height; ++i) {
            auto *cell = reinterpret_cast<unsigned char *>(data) + static_cast<ptrdiff_t>(i) * m.dimstride[1];
            sketch_row_reversed(g.row(i), cell, g.width);
        }
        return 0;
    }));
}

}  // namespace

void sketch_image_matrix_setup(t_class *c) {
    class_addmethod(c, m(image_fromnamedmatrix), "fromnamedmatrix", A_GIMME, 0);
    class_addmethod(c, m(image_tonamedmatrix), "tonamedmatrix", A_GIMME, 0);
}

}  // namespace rux::sketch
