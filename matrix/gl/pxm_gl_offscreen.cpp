// Type-1 contexts draw offscreen into a char matrix: the context draws into a bottom-up 32-bit
// bitmap of the matrix's size, and each swap copies that bitmap into the matrix.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "matrix/core/storage/pxm_cell_swap.h"
#include "matrix/gl/pxm_gl_internal.h"
#include "pxm_matrix.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace pxm::gl {

namespace {

bool is_matrix(void *object) {
    static t_symbol *const s = gensym("class_pxm_matrix");
    return method_of(object, s) && pxm_object_method(object, s);
}

// Copies `count` 32-bit pixels with their bytes reversed (B, G, R, reserved becomes reserved, R,
// G, B), the destination pixels `step` bytes apart.
void reverse_pixels(const unsigned char *src, unsigned char *dst, int32_t count, int32_t step) {
    if (step == 4) {
        swap_cells(reinterpret_cast<char *>(dst), reinterpret_cast<const char *>(src), count);
        return;
    }
    for (int32_t x = 0; x < count; ++x, src += 4, dst += step) {
        dst[0] = src[3];
        dst[1] = src[2];
        dst[2] = src[1];
        dst[3] = src[0];
    }
}

}  // namespace

HDC offscreen_begin(void *matrix, HBITMAP *bitmap) {
    *bitmap = nullptr;
    if (!is_matrix(matrix)) {
        post("pxm.gl.context: invalid matrix for offscreen context");
        return nullptr;
    }
    pxm_matrix_info info{};
    pxm_object_method(matrix, gensym("getinfo"), &info);
    HDC dc = plat::CreateCompatibleDC(nullptr);
    if (!dc) {
        post("pxm.gl.context: no device for new gl context!");
        return nullptr;
    }
    const plat::BITMAPINFOHEADER header{sizeof(plat::BITMAPINFOHEADER), info.dim[0], info.dim[1], 1, 32, plat::BI_RGB};
    *bitmap = plat::CreateDIBSection(dc, &header, plat::DIB_RGB_COLORS, nullptr, nullptr, 0);
    if (!*bitmap) {
        post("pxm.gl.context: couldn't create bitmap for new gl context!");
        plat::DeleteDC(dc);
        return nullptr;
    }
    plat::SelectObject(dc, *bitmap);
    return dc;
}

}  // namespace pxm::gl

void copyDIBtoMatrix(t_pxm_gl_context *c) {
    using pxm::gl::is_matrix;
    using pxm::gl::reverse_pixels;
    auto section = static_cast<HBITMAP>(c ? c->native : nullptr);
    // The target may have been changed to something else since creation.
    if (!section || !is_matrix(c->target)) return;
    plat::BITMAP bm{};
    if (!plat::GetObjectA(section, sizeof bm, &bm)) {
        error("copyDIBtoMatrix: GetObject %d", static_cast<int>(plat::GetLastError()));
        return;
    }
    void *matrix = c->target;
    static t_symbol *const lock = gensym("lock");
    const auto was = reinterpret_cast<intptr_t>(pxm_object_method(matrix, lock, static_cast<intptr_t>(1)));
    pxm_matrix_info info{};
    char *data = nullptr;
    pxm_object_method(matrix, gensym("getinfo"), &info);
    pxm_object_method(matrix, gensym("getdata"), &data);
    if (info.type != gensym("char")) {
        error("copyDIBtoMatrix: invalid matrix type");
    } else if (info.planecount != 4) {
        error("copyDIBtoMatrix: invalid matrix planecount");
    } else if (!bm.bmBits || !data) {
        error("copyDIBtoMatrix: invalid pointer");
    } else {
        const int32_t width = std::min(bm.bmWidth, info.dim[0]);
        const int32_t rows = std::min(bm.bmHeight, info.dim[1]);
        const auto *bits = static_cast<const unsigned char *>(bm.bmBits);
        for (int32_t r = 0; r < rows; ++r) {
            // The bitmap is stored bottom-up: matrix row r is the bitmap's row counted from the top.
            const unsigned char *src = bits + static_cast<ptrdiff_t>(rows - 1 - r) * bm.bmWidthBytes;
            auto *dst = reinterpret_cast<unsigned char *>(data) + static_cast<ptrdiff_t>(r) * info.dimstride[1];
            reverse_pixels(src, dst, width, info.dimstride[0]);
        }
    }
    pxm_object_method(matrix, lock, was);
}
