// "fromgworld" and "togworld": an offscreen world's pixels are a two-dimensional grid of 4-byte
// cells (a 16-bit world's words each hold two pixels), copied into a matrix or out of it with the
// sampling model of "frommatrix": regions on both sides, a plane map, nearest sampling in 16.16
// fixed point, bilinear sampling in fixed point with 8-bit weights for char matrices (and for
// long matrices filled from a world) and in floating point otherwise. Each destination axis maps
// its cells to source byte offsets once; the kernels then walk the rows with those tables. A
// 4-plane char matrix with the plane map 0 1 2 3 or 3 2 1 0 and a horizontal step of 1 moves
// whole 32-bit cells, byte-swapped for the reversed map.
#include "pxm_matrix_gworld.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pxm_cell_swap.h"
#include "matrix/core/math/pxm_math_convert.h"
#include "pxm_matrix_axis.h"
#include "pxm_matrix_internal.h"
#include "matrix/movie/pxm_qt_framework.h"
#include "matrix/movie/pxm_qt_utils_internal.h"

namespace pxm {

namespace {

constexpr int32_t kCellBytes = 4;

template <class T> inline T load(const char *p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class T> inline void store(char *p, T v) { std::memcpy(p, &v, sizeof v); }

// ---- One transfer ----

// One side of a transfer: cell (0, 0), the bytes between cells and rows, the extents.
struct Grid {
    char *base;
    int64_t col, row;
    int32_t width, height;
};

struct Plan {
    const char *src;  // at the source region's origin
    int64_t srow;
    char *dst;        // at the destination region's origin
    int64_t dcol, drow;
    Axis ax, ay;
    int64_t scol;
    int32_t sp[4], dp[4];  // byte offsets of pixel byte k's value in a source and a destination cell
};

template <class S, class D, class Conv> void run_nearest(const Plan &p, Conv conv) {
    const std::vector<int64_t> xs = nearest_offsets(p.ax, true, p.scol);
    const std::vector<int64_t> ys = nearest_offsets(p.ay, true, p.srow);
    for (int32_t y = 0; y < p.ay.count; ++y) {
        const char *sr = p.src + ys[static_cast<size_t>(y)];
        char *dr = p.dst + y * p.drow;
        for (int32_t x = 0; x < p.ax.count; ++x) {
            const char *sc = sr + xs[static_cast<size_t>(x)];
            char *dc = dr + x * p.dcol;
            // Byte order 0..3: where two bytes share a plane the later one stays.
            for (int k = 0; k < 4; ++k) store<D>(dc + p.dp[k], conv(load<S>(sc + p.sp[k])));
        }
    }
}

// Bilinear sampling: chars weighted with 8-bit weights (conv takes the sum shifted right by 16),
// or values weighted in floating point (conv takes the weighted sum).
template <class S, class D, bool Fixed, class Conv> void run_bilinear(const Plan &p, Conv conv) {
    const std::vector<Lerp> xs = lerp_samples(p.ax, Fixed, p.scol);
    const std::vector<Lerp> ys = lerp_samples(p.ay, Fixed, p.srow);
    for (int32_t y = 0; y < p.ay.count; ++y) {
        const Lerp &ly = ys[static_cast<size_t>(y)];
        const char *r0 = p.src + ly.base;
        const char *r1 = p.src + ly.next;
        char *dr = p.dst + y * p.drow;
        for (int32_t x = 0; x < p.ax.count; ++x) {
            const Lerp &lx = xs[static_cast<size_t>(x)];
            char *dc = dr + x * p.dcol;
            for (int k = 0; k < 4; ++k) {
                const int32_t o = p.sp[k];
                const char *c00 = r0 + lx.base + o, *c01 = r0 + lx.next + o;
                const char *c10 = r1 + lx.base + o, *c11 = r1 + lx.next + o;
                if constexpr (Fixed) {
                    const int32_t sum = load<uint8_t>(c00) * ly.wbase * lx.wbase + load<uint8_t>(c01) * ly.wbase * lx.wnext +
                                        load<uint8_t>(c10) * ly.wnext * lx.wbase + load<uint8_t>(c11) * ly.wnext * lx.wnext;
                    store<D>(dc + p.dp[k], conv(sum >> 16));
                } else {
                    const double r = static_cast<double>(load<S>(c00)) * (ly.fbase * lx.fbase) +
                                     static_cast<double>(load<S>(c01)) * (ly.fbase * lx.fnext) +
                                     static_cast<double>(load<S>(c10)) * (ly.fnext * lx.fbase) +
                                     static_cast<double>(load<S>(c11)) * (ly.fnext * lx.fnext);
                    store<D>(dc + p.dp[k], conv(r));
                }
            }
        }
    }
}

// Whole 32-bit cells, row by row, when both sides hold packed 4-byte cells, the map is 0 1 2 3
// or 3 2 1 0 and the horizontal step is exactly 1.
bool run_cells(const Plan &p) {
    const bool identity = p.sp[0] == 0 && p.sp[1] == 1 && p.sp[2] == 2 && p.sp[3] == 3 && p.dp[0] == 0 &&
                          p.dp[1] == 1 && p.dp[2] == 2 && p.dp[3] == 3;
    const bool reversed = (p.sp[0] == 0 && p.sp[1] == 1 && p.sp[2] == 2 && p.sp[3] == 3 && p.dp[0] == 3 &&
                           p.dp[1] == 2 && p.dp[2] == 1 && p.dp[3] == 0) ||
                          (p.dp[0] == 0 && p.dp[1] == 1 && p.dp[2] == 2 && p.dp[3] == 3 && p.sp[0] == 3 &&
                           p.sp[1] == 2 && p.sp[2] == 1 && p.sp[3] == 0);
    if (!(identity || reversed) || p.scol != kCellBytes || p.dcol != kCellBytes || p.ax.step != 1.0) return false;
    const std::vector<int64_t> ys = nearest_offsets(p.ay, true, p.srow);
    const size_t bytes = static_cast<size_t>(p.ax.count) * kCellBytes;
    for (int32_t y = 0; y < p.ay.count; ++y) {
        const char *sr = p.src + ys[static_cast<size_t>(y)];
        char *dr = p.dst + y * p.drow;
        if (identity) {
            std::memmove(dr, sr, bytes);
        } else {
            swap_cells(dr, sr, p.ax.count);
        }
    }
    return true;
}

// ---- Value conversions ----

struct Same {
    uint8_t operator()(uint8_t v) const { return v; }
};
struct ByteToLong {
    int32_t operator()(int32_t v) const { return v; }
};
struct ByteToFloat32 {
    float operator()(uint8_t v) const { return g_char_to_float32[v]; }
    float operator()(double r) const { return static_cast<float>(r / 255.0); }
};
struct ByteToFloat64 {
    double operator()(uint8_t v) const { return g_char_to_float64[v]; }
    double operator()(double r) const { return r / 255.0; }
};
struct SumToByte {
    uint8_t operator()(int32_t s) const { return static_cast<uint8_t>(s); }
};
struct LongToByte {
    uint8_t operator()(int32_t v) const { return static_cast<uint8_t>(v); }  // the low 8 bits
    uint8_t operator()(double r) const { return static_cast<uint8_t>(pxm_int32_trunc(r)); }
};
// Clamped to 0..1 (NaN to 0), times 255, truncated.
struct FloatToByte {
    uint8_t operator()(double v) const {
        const double c = v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0;
        return static_cast<uint8_t>(static_cast<int32_t>(c * 255.0));
    }
};

void from_world(const Plan &p, CellType t, bool interp) {
    switch (t) {
    case CellType::Char:
        if (interp) run_bilinear<uint8_t, uint8_t, true>(p, SumToByte{});
        else if (!run_cells(p)) run_nearest<uint8_t, uint8_t>(p, Same{});
        break;
    case CellType::Long:
        if (interp) run_bilinear<uint8_t, int32_t, true>(p, ByteToLong{});
        else run_nearest<uint8_t, int32_t>(p, [](uint8_t v) { return static_cast<int32_t>(v); });
        break;
    case CellType::Float32:
        if (interp) run_bilinear<uint8_t, float, false>(p, [](double r) { return ByteToFloat32{}(r); });
        else run_nearest<uint8_t, float>(p, [](uint8_t v) { return ByteToFloat32{}(v); });
        break;
    case CellType::Float64:
        if (interp) run_bilinear<uint8_t, double, false>(p, [](double r) { return ByteToFloat64{}(r); });
        else run_nearest<uint8_t, double>(p, [](uint8_t v) { return ByteToFloat64{}(v); });
        break;
    default:
        break;  // other cell types move nothing
    }
}

void to_world(const Plan &p, CellType t, bool interp) {
    switch (t) {
    case CellType::Char:
        if (interp) run_bilinear<uint8_t, uint8_t, true>(p, SumToByte{});
        else if (!run_cells(p)) run_nearest<uint8_t, uint8_t>(p, Same{});
        break;
    case CellType::Long:
        if (interp) run_bilinear<int32_t, uint8_t, false>(p, [](double r) { return LongToByte{}(r); });
        else run_nearest<int32_t, uint8_t>(p, [](int32_t v) { return LongToByte{}(v); });
        break;
    case CellType::Float32:
        if (interp) run_bilinear<float, uint8_t, false>(p, FloatToByte{});
        else run_nearest<float, uint8_t>(p, [](float v) { return FloatToByte{}(v); });
        break;
    case CellType::Float64:
        if (interp) run_bilinear<double, uint8_t, false>(p, FloatToByte{});
        else run_nearest<double, uint8_t>(p, FloatToByte{});
        break;
    default:
        break;
    }
}

void clamp_into(int16_t &v, int32_t hi) { v = static_cast<int16_t>(std::max(0, std::min<int32_t>(v, hi))); }

// Rows (top, bottom) into 0 .. height - 1, columns (left, right) into 0 .. width - 1, in place.
void clamp_rect(int16_t (&r)[4], const Grid &g) {
    clamp_into(r[0], g.height - 1);
    clamp_into(r[2], g.height - 1);
    clamp_into(r[1], g.width - 1);
    clamp_into(r[3], g.width - 1);
}

int32_t signed_length(int32_t diff) { return diff >= 0 ? diff + 1 : diff - 1; }

// The plane of each pixel byte: the record's entry modulo the plane count, clamped into 0..3;
// without a record byte k goes with plane k modulo the plane count.
void plane_map(const t_pxm_matrix_gworld_info *info, int32_t planecount, int32_t (&map)[4]) {
    const int32_t n = std::max(planecount, 1);
    for (int k = 0; k < 4; ++k) map[k] = info ? std::max(0, std::min(info->planemap[k] % n, 3)) : k % n;
}

// Copies between the grids: `src` into `dst` (one of them the world), over the regions of the
// record, converting the matrix's cells of type t.
void transfer(const Grid &src, const Grid &dst, t_pxm_matrix_gworld_info *info, const int32_t (&sp)[4],
              const int32_t (&dp)[4], CellType t, bool to_pixels) {
    // An empty grid has no cell to clamp a region into.
    if (src.width <= 0 || src.height <= 0 || dst.width <= 0 || dst.height <= 0) return;
    const int32_t flags = info ? info->flags : 0;
    int32_t dx0 = 0, dy0 = 0, cw = dst.width, ch = dst.height;
    if (flags & PXM_GWORLD_USEDSTRECT) {
        int16_t(&r)[4] = info->dstrect;
        clamp_rect(r, dst);
        dy0 = std::min(r[0], r[2]);
        dx0 = std::min(r[1], r[3]);
        ch = std::abs(r[2] - r[0]) + 1;
        cw = std::abs(r[3] - r[1]) + 1;
    }
    int32_t sx0 = 0, sy0 = 0, lw = src.width, lh = src.height;
    if (flags & PXM_GWORLD_USESRCRECT) {
        int16_t(&r)[4] = info->srcrect;
        clamp_rect(r, src);
        sy0 = r[0];
        sx0 = r[1];
        lh = signed_length(r[2] - r[0]);
        lw = signed_length(r[3] - r[1]);
    }
    const bool interp = (flags & PXM_GWORLD_INTERP) != 0;
    Plan p{};
    p.src = src.base + sy0 * src.row + sx0 * src.col;
    p.scol = src.col;
    p.srow = src.row;
    p.dst = dst.base + dy0 * dst.row + dx0 * dst.col;
    p.dcol = dst.col;
    p.drow = dst.row;
    p.ax = make_axis(cw, lw, interp);
    p.ay = make_axis(ch, lh, interp);
    std::copy(std::begin(sp), std::end(sp), p.sp);
    std::copy(std::begin(dp), std::end(dp), p.dp);
    if (to_pixels) to_world(p, t, interp);
    else from_world(p, t, interp);
}

t_pxm_result gworld_transfer(pxm_matrix *x, t_pxm_qt_gworld world, t_pxm_matrix_gworld_info *info, bool to_pixels) {
    if (!x || !world) return PXM_ERR_INVALID_PTR;
    mv::PixMap *pm = qt().world_pixmap(qt_of(world));
    if (!pm) return PXM_ERR_GENERIC;
    qt().pixels_lock(pm);
    const long was = matrix_lock(x, 1);
    char *data = x->data;
    auto *pixels = static_cast<char *>(qt().pixels_base(pm));
    t_pxm_result r = PXM_ERR_GENERIC;
    if (data && pixels) {
        r = PXM_ERR_NONE;
        const pxm_matrix_info &mi = x->info;
        t_pxm_qt_rect port{};
        pxm_qt_port_getbounds(world, &port);
        int32_t width = port.right - port.left;
        if (pm->pixelsize == 16) width /= 2;
        const Grid pix{pixels, kCellBytes, pm->rowbytes & mv::kRowBytesMask, width, port.bottom - port.top};
        const Grid mat{data, mi.dimstride[0], mi.dimstride[1], mi.dim[0], mi.dim[1]};
        const CellType t = cell_type(mi.type);
        const int32_t size = cell_size(t);
        int32_t map[4];
        plane_map(info, mi.planecount, map);
        int32_t bytes[4], planes[4];
        for (int k = 0; k < 4; ++k) {
            bytes[k] = k;
            planes[k] = map[k] * size;
        }
        if (to_pixels) transfer(mat, pix, info, planes, bytes, t, true);
        else transfer(pix, mat, info, bytes, planes, t, false);
    }
    qt().pixels_unlock(pm);
    matrix_lock(x, was);
    return r;
}

}  // namespace

t_pxm_result matrix_fromgworld(pxm_matrix *x, t_pxm_qt_gworld world, t_pxm_matrix_gworld_info *info) {
    return gworld_transfer(x, world, info, false);
}

t_pxm_result matrix_togworld(pxm_matrix *x, t_pxm_qt_gworld world, t_pxm_matrix_gworld_info *info) {
    return gworld_transfer(x, world, info, true);
}

}  // namespace pxm
