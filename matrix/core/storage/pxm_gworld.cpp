// Offscreen worlds beside matrices: filling a world with one colour, comparing its size with a
// matrix's, and letting the movie framework draw straight into a matrix's memory.
#include "pxm_gworld.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "pxm_matrix_internal.h"
#include "matrix/movie/pxm_qt_framework.h"
#include "matrix/movie/pxm_qt_utils_internal.h"

using namespace pxm;

namespace {

// The longest row a pixel map can describe (row bytes have 14 bits, kept even).
constexpr int32_t kMaxRowBytes = 16382;

// The matrix's description, read with its handle locked; the lock state is given back.
pxm_matrix_info locked_info(pxm_matrix *m) {
    const long was = matrix_lock(m, 1);
    const pxm_matrix_info info = m->info;
    matrix_lock(m, was);
    return info;
}

// Bytes of one row of the matrix as a world: its row stride, or the packed cells of a single row.
int32_t row_bytes(const pxm_matrix_info &info) { return info.dim[1] == 1 ? info.dim[0] * 4 : info.dimstride[1]; }

// 4-plane char cells whose rows and extents a pixel map can describe.
bool world_layout(const pxm_matrix_info &info) {
    return cell_type(info.type) == CellType::Char && info.planecount == 4 && info.dim[0] <= INT16_MAX &&
           info.dim[1] <= INT16_MAX && row_bytes(info) <= kMaxRowBytes;
}

}  // namespace

extern "C" {

PXM_API void pxm_gworld_clear(t_pxm_qt_gworld world, uint32_t color) {
    if (!world) return;
    mv::PixMap *pm = qt().world_pixmap(qt_of(world));
    if (!pm) return;
    qt().pixels_lock(pm);
    if (auto *base = static_cast<unsigned char *>(qt().pixels_base(pm))) {
        t_pxm_qt_rect port{};
        pxm_qt_port_getbounds(world, &port);
        const int32_t rowbytes = pm->rowbytes & mv::kRowBytesMask;
        const int32_t width = port.right - port.left;
        // A 16-bit world holds two pixels in each word.
        const int32_t words = rowbytes < width * 4 ? width / 2 : width;
        const unsigned char bytes[4] = {static_cast<unsigned char>(color >> 24), static_cast<unsigned char>(color >> 16),
                                        static_cast<unsigned char>(color >> 8), static_cast<unsigned char>(color)};
        // The first row is filled word by word, every other row copied from it.
        unsigned char *first = base;
        for (int32_t x = 0; x < words && port.bottom > port.top; ++x) std::memcpy(first + static_cast<int64_t>(x) * 4, bytes, 4);
        for (int32_t y = port.top + 1; y < port.bottom; ++y)
            std::memcpy(base + static_cast<int64_t>(y - port.top) * rowbytes, first, static_cast<size_t>(std::max(words, 0)) * 4);
    }
    qt().pixels_unlock(pm);
}

PXM_API long pxm_gworld_matrix_equal_dim(t_pxm_qt_gworld world, void *matrix) {
    if (!world || !matrix) return 0;
    mv::PixMap *pm = qt().world_pixmap(qt_of(world));
    t_pxm_qt_rect port{};
    if (!pm || !pxm_qt_port_getbounds(world, &port)) return 0;
    int32_t width = port.right - port.left;
    if (pm->pixelsize == 16) width /= 2;
    const pxm_matrix_info info = locked_info(static_cast<pxm_matrix *>(matrix));
    return width == info.dim[0] && std::abs(port.bottom - port.top) == info.dim[1] ? 1 : 0;
}

PXM_API long pxm_gworld_can_coerce_matrix(t_pxm_matrix_gworld_info *info, void *matrix) {
    if (!matrix) return 0;
    if (!world_layout(locked_info(static_cast<pxm_matrix *>(matrix)))) return 0;
    if (info) {
        if (info->flags & (PXM_GWORLD_INTERP | PXM_GWORLD_USESRCRECT | PXM_GWORLD_USEDSTRECT)) return 0;
        for (int k = 0; k < 4; ++k)
            if (info->planemap[k] != k) return 0;
    }
    return 1;
}

// Refuses what it cannot describe as 32-bit pixels: a pixel map over a 1-plane or float matrix
// would let the framework write past its memory.
PXM_API t_pxm_result pxm_coerce_matrix_pixmap(void *matrix, t_pxm_qt_pixmap *pixmap) {
    if (!matrix || !pixmap) return PXM_ERR_GENERIC;
    auto *m = static_cast<pxm_matrix *>(matrix);
    const pxm_matrix_info &info = m->info;
    if (!m->data || !world_layout(info)) return PXM_ERR_GENERIC;
    *pixmap = t_pxm_qt_pixmap{};
    pixmap->baseaddr = m->data;
    pixmap->rowbytes = static_cast<int16_t>(row_bytes(info) | mv::kPixMapFlag);
    pixmap->bounds = t_pxm_qt_rect{0, 0, static_cast<int16_t>(info.dim[1]), static_cast<int16_t>(info.dim[0])};
    pixmap->hres = 0x480000;
    pixmap->vres = 0x480000;
    pixmap->pixeltype = 16;
    pixmap->pixelsize = 32;
    pixmap->cmpcount = 3;
    pixmap->cmpsize = 8;
    pixmap->pixelformat = 0x20;
    return PXM_ERR_NONE;
}

}  // extern "C"
