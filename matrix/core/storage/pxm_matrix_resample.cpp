// The resampling copy. Each destination axis maps its cells to source indexes once (nearest) or
// to two neighbouring indexes and their weights (bilinear); the kernels then walk the rows with
// those tables. Positions advance exactly as the sampling rules say (16.16 fixed point for
// extents up to 2048 cells, else double precision, added cell by cell), so the tables hold the
// same indexes a cell-by-cell walk would find. Rows whose indexes are the identity are copied
// directly with their conversion.
#include "pxm_matrix_resample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pxm_cell_convert.h"
#include "matrix/core/math/pxm_math_convert.h"
#include "pxm_matrix_axis.h"
#include "pxm_matrix_internal.h"

namespace pxm {

namespace {

// Fills one Job from the two matrix descriptions and the optional record, then runs the kernel
// built for that pair of cell types. matrix_frommatrix_ndim removes the highest dimension at each
// recursion until at most two remain, and matrix_frommatrix_2d then resolves ranges, plane map and
// axes for the slice. run_source and run pick the template by source type and by sampling mode.
// nearest tries a straight row copy before it builds offset tables, while bilinear weighs four
// source cells for each value. The kernels take the Job by const reference and write only through
// its dst pointer.
constexpr int32_t kFixedLimit = 2048;

// Cells are reached by byte strides, so p may not be aligned for T. Copying the bytes keeps the
// read well defined where a cast pointer would not be.
template <class T> inline T load(const char *p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class T> inline void store(char *p, T v) { std::memcpy(p, &v, sizeof v); }

// ---- Cell-type conversion of one value: ConvertTo (pxm_cell_convert.h) ----

template <class D> using To = ConvertTo<D>;

// A bilinear sum r of source values of type S (chars taken as 0..255) into the destination type.
template <class D, class S> inline D from_sum(double r) {
    if constexpr (std::is_same<S, uint8_t>::value) {
        // The clamp comes before the narrowing, so a sum of 300 gives 255 and -3 gives 0 instead
        // of wrapping.
        const int32_t t = std::min(std::max(pxm_int32_trunc(r), 0), 255);
        // Char and long take the integer itself. Floating destinations use the same conversion
        // from a char that the nearest kernel applies.
        if constexpr (std::is_same<D, uint8_t>::value || std::is_same<D, int32_t>::value) return static_cast<D>(t);
        else return To<D>::from(static_cast<uint8_t>(t));
    } else if constexpr (std::is_same<D, uint8_t>::value) {
        // A long source keeps only its low eight bits here, so 300 becomes 44; there is no clamp
        // on this path. Floating sources use ConvertTo instead.
        if constexpr (std::is_same<S, int32_t>::value) return static_cast<uint8_t>(pxm_int32_trunc(r));
        else return To<uint8_t>::from(r);
    } else if constexpr (std::is_same<D, int32_t>::value) {
        return pxm_int32_trunc(r);
    } else {
        // Long and floating sources reach a floating destination without any scaling.
        return static_cast<D>(r);
    }
}

// A fixed-point bilinear sum of chars (weights 0..256 on each axis) into the destination type.
template <class D> inline D from_fixed_sum(int32_t s) {
    // Weights of 256 on each axis multiply to 65536, so the shift by 16 brings the sum back to
    // char scale: 200 * 65536 >> 16 is 200. The largest sum, 255 * 65536, still fits in an
    // int32_t. Floating destinations divide instead and so keep the fraction.
    if constexpr (std::is_same<D, uint8_t>::value || std::is_same<D, int32_t>::value) return static_cast<D>(s >> 16);
    else return static_cast<D>(s / kFixedOne / 255.0);
}

// ---- Kernels ----

struct Job {
    char *dst;
    const char *src;
    // Strides are in bytes: 0 steps from cell to cell, 1 from row to row. A source range that runs
    // backwards does not change them; its sign is in the length given to make_axis.
    int64_t dstride0, dstride1, sstride0, sstride1;
    int32_t planes;       // destination planes
    int32_t srcplanes;
    int32_t planemap[PXM_MATRIX_MAX_PLANECOUNT];  // -1: leave the plane alone
    Axis x, y;
    // One choice for both axes: a single extent above kFixedLimit puts the whole job on double
    // precision.
    bool fixedpoint;
};

// Declared ahead of its definition because nearest_cells calls it with an argument that does not
// depend on the template types, so the name must be known there.
bool identity_planes(const Job &j);

template <class D, class S>
void nearest_cells(const Job &j, const std::vector<int64_t> &xo, const std::vector<int64_t> &yo) {
    // Cells of one type, plane for plane: each cell moves whole.
    const bool whole = std::is_same<D, S>::value && identity_planes(j);
    const size_t cellbytes = static_cast<size_t>(j.planes) * sizeof(D);
    for (int32_t y = 0; y < j.y.count; ++y) {
        const char *srow = j.src + yo[static_cast<size_t>(y)];
        char *drow = j.dst + y * j.dstride1;
        // Four char planes, or one plane of long or float32, make a four-byte cell. It moves as a
        // single 32-bit value rather than by a copy of run-time length.
        if (whole && cellbytes == 4) {
            for (int32_t x = 0; x < j.x.count; ++x)
                store<uint32_t>(drow + x * j.dstride0, load<uint32_t>(srow + xo[static_cast<size_t>(x)]));
            continue;
        }
        if (whole) {
            for (int32_t x = 0; x < j.x.count; ++x)
                std::memcpy(drow + x * j.dstride0, srow + xo[static_cast<size_t>(x)], cellbytes);
            continue;
        }
        // Planes are converted one by one. A destination plane mapped to -1 is skipped and keeps
        // the value it had.
        for (int32_t x = 0; x < j.x.count; ++x) {
            const char *sc = srow + xo[static_cast<size_t>(x)];
            char *dc = drow + x * j.dstride0;
            for (int32_t p = 0; p < j.planes; ++p)
                if (j.planemap[p] >= 0)
                    store<D>(dc + p * sizeof(D), To<D>::from(load<S>(sc + j.planemap[p] * sizeof(S))));
        }
    }
}

// A contiguous run of values, converted. The compiler vectorises these loops, except the clamped
// float32-to-char conversion, whose comparisons it keeps as branches: that one is written with
// the vector instructions of every x86-64 processor, computing the same bytes.
template <class D, class S> void convert_contiguous(D *__restrict d, const S *__restrict s, int64_t n) {
    // The arrays must not overlap, as __restrict promises, and must be aligned for their types,
    // which convert_run checks before it calls.
    for (int64_t i = 0; i < n; ++i) d[i] = To<D>::from(s[i]);
}

#if defined(__SSE2__)
// Reads four floats from any address and gives four integers in 0..255. For example 0.5 becomes
// 127.5 and then 127.
inline __m128i clamped_255(const float *p) {
    // max(v, 0) answers 0 for NaN (the second operand wins), then min(.., 1), times 255, truncated.
    const __m128 v = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(p), _mm_setzero_ps()), _mm_set1_ps(1.0f));
    return _mm_cvttps_epi32(_mm_mul_ps(v, _mm_set1_ps(255.0f)));
}

template <> void convert_contiguous<uint8_t, float>(uint8_t *__restrict d, const float *__restrict s, int64_t n) {
    int64_t i = 0;
    for (; i + 16 <= n; i += 16) {
        // Both packing steps saturate, but the values are already within 0..255, so they only
        // narrow. The argument order keeps the sixteen results in source order.
        const __m128i lo = _mm_packs_epi32(clamped_255(s + i), clamped_255(s + i + 4));
        const __m128i hi = _mm_packs_epi32(clamped_255(s + i + 8), clamped_255(s + i + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + i), _mm_packus_epi16(lo, hi));
    }
    // Takes the last 0 to 15 values: with n = 37 the vector loop covers 32 and this one 5.
    for (; i < n; ++i) d[i] = To<uint8_t>::from(s[i]);
}
#endif

template <class D, class S>
void convert_run(char *__restrict dst, const char *__restrict src, int64_t n) {
    // Checking the first element is enough, since the following ones lie sizeof apart. If either
    // pointer is misaligned, the slower loop goes through load and store.
    if (reinterpret_cast<uintptr_t>(dst) % alignof(D) == 0 && reinterpret_cast<uintptr_t>(src) % alignof(S) == 0) {
        convert_contiguous<D, S>(reinterpret_cast<D *>(dst), reinterpret_cast<const S *>(src), n);
        return;
    }
    for (int64_t i = 0; i < n; ++i) store<D>(dst + i * sizeof(D), To<D>::from(load<S>(src + i * sizeof(S))));
}

void swap_planes_run(char *__restrict dst, const char *__restrict src, int64_t cells) {
    // Reversing the bytes of a four-char cell turns planes 0 1 2 3 into 3 2 1 0, which is the map
    // reversed_four_planes looks for.
    for (int64_t i = 0; i < cells; ++i) store<uint32_t>(dst + 4 * i, __builtin_bswap32(load<uint32_t>(src + 4 * i)));
}

bool identity_planes(const Job &j) {
    // The counts must match as well as the map. Two destination planes taken from a four-plane
    // source map to 0 and 1, yet their cells differ in size and cannot be copied as one run.
    if (j.planes != j.srcplanes) return false;
    for (int32_t p = 0; p < j.planes; ++p)
        if (j.planemap[p] != p) return false;
    return true;
}

bool reversed_four_planes(const Job &j) {
    return j.planes == 4 && j.srcplanes == 4 && j.planemap[0] == 3 && j.planemap[1] == 2 && j.planemap[2] == 1 &&
           j.planemap[3] == 0;
}

// Both axes map cell i to source index i: rows copy straight, converted.
template <class D, class S> bool identity_rows(const Job &j) {
    // A row is moved as one run of values, so cells must lie back to back on both sides. Any gap
    // between cells would shift all that follow it.
    const bool packed = j.dstride0 == static_cast<int64_t>(j.planes * sizeof(D)) &&
                        j.sstride0 == static_cast<int64_t>(j.srcplanes * sizeof(S));
    if (!packed) return false;
    const bool straight = identity_planes(j);
    const bool swapped = std::is_same<D, uint8_t>::value && std::is_same<S, uint8_t>::value && reversed_four_planes(j);
    // Returning false has written nothing, so nearest can still take the table route.
    if (!straight && !swapped) return false;
    const int64_t cells = j.x.count;
    // Each row starts from its own stride, so padding at row ends is neither read nor written.
    for (int32_t y = 0; y < j.y.count; ++y) {
        char *d = j.dst + y * j.dstride1;
        const char *s = j.src + y * j.sstride1;
        // The swap is tested first: its types are equal too, and the plain copy would lose the
        // reordering.
        if (swapped) swap_planes_run(d, s, cells);
        else if (std::is_same<D, S>::value) std::memcpy(d, s, static_cast<size_t>(cells * j.planes) * sizeof(D));
        else convert_run<D, S>(d, s, cells * j.planes);
    }
    return true;
}

template <class D, class S> void nearest(const Job &j) {
    if (j.x.identity() && j.y.identity() && identity_rows<D, S>(j)) return;
    nearest_cells<D, S>(j, nearest_offsets(j.x, j.fixedpoint, j.sstride0), nearest_offsets(j.y, j.fixedpoint, j.sstride1));
}

template <class D, class S> void bilinear(const Job &j) {
    // Integer weights serve only char sources within the fixed-point limit. Other types, and chars
    // in larger jobs, use the double weights.
    const bool fixedchar = j.fixedpoint && std::is_same<S, uint8_t>::value;
    const std::vector<Lerp> xs = lerp_samples(j.x, fixedchar, j.sstride0);
    const std::vector<Lerp> ys = lerp_samples(j.y, fixedchar, j.sstride1);
    for (int32_t y = 0; y < j.y.count; ++y) {
        const Lerp &ly = ys[static_cast<size_t>(y)];
        const char *rb = j.src + ly.base;
        const char *rn = j.src + ly.next;
        char *drow = j.dst + y * j.dstride1;
        for (int32_t x = 0; x < j.x.count; ++x) {
            const Lerp &lx = xs[static_cast<size_t>(x)];
            char *dc = drow + x * j.dstride0;
            for (int32_t p = 0; p < j.planes; ++p) {
                const int32_t sp = j.planemap[p];
                if (sp < 0) continue;
                const int64_t po = sp * static_cast<int64_t>(sizeof(S));
                // The first digit is the row (base or next), the second the column.
                const S v00 = load<S>(rb + lx.base + po), v01 = load<S>(rb + lx.next + po);
                const S v10 = load<S>(rn + lx.base + po), v11 = load<S>(rn + lx.next + po);
                D out;
                if constexpr (std::is_same<S, uint8_t>::value) {
                    if (fixedchar) {
                        // With all weights at 128 and columns of 100 and 200, the sum is 600 *
                        // 16384 = 9830400, which shifts down to 150.
                        const int32_t s = v00 * ly.wbase * lx.wbase + v01 * ly.wbase * lx.wnext +
                                          v10 * ly.wnext * lx.wbase + v11 * ly.wnext * lx.wnext;
                        store<D>(dc + p * sizeof(D), from_fixed_sum<D>(s));
                        continue;
                    }
                }
                // Summing in double represents every int32_t source value exactly, which float
                // would not.
                const double r = static_cast<double>(v00) * (ly.fbase * lx.fbase) +
                                 static_cast<double>(v01) * (ly.fbase * lx.fnext) +
                                 static_cast<double>(v10) * (ly.fnext * lx.fbase) +
                                 static_cast<double>(v11) * (ly.fnext * lx.fnext);
                out = from_sum<D, S>(r);
                store<D>(dc + p * sizeof(D), out);
            }
        }
    }
}

template <class D, class S> void run(const Job &j, bool interp) {
    if (interp) bilinear<D, S>(j);
    else nearest<D, S>(j);
}

// The second step of the type choice: D is already fixed by the caller. Other types never get
// here, because matrix_frommatrix_2d returns early for them.
template <class D> void run_source(const Job &j, bool interp, CellType st) {
    switch (st) {
    case CellType::Char: run<D, uint8_t>(j, interp); break;
    case CellType::Long: run<D, int32_t>(j, interp); break;
    case CellType::Float32: run<D, float>(j, interp); break;
    case CellType::Float64: run<D, double>(j, interp); break;
    default: break;
    }
}

// The signed length of a source range: start to end inclusive, negative when it runs backwards.
int32_t range_length(int32_t start, int32_t end) {
    // Never zero: 2 to 5 gives 4, 5 to 2 gives -4, and 3 to 3 gives 1.
    const int32_t diff = end - start;
    return diff >= 0 ? diff + 1 : diff - 1;
}

}  // namespace

void matrix_frommatrix_2d(const t_pxm_matrix_conv_info *rec, const pxm_matrix_info &dinfo, char *dst,
                          const pxm_matrix_info &sinfo, const char *src) {
    const CellType dt = cell_type(dinfo.type), st = cell_type(sinfo.type);
    const auto known = [](CellType t) {
        return t == CellType::Char || t == CellType::Long || t == CellType::Float32 || t == CellType::Float64;
    };
    // Leaves the destination untouched. The plane check also protects the modulo by srcplanes
    // below from dividing by zero.
    if (!known(dt) || !known(st) || sinfo.planecount < 1) return;

    // With no record the flags are 0, so the range branches that read rec are not entered.
    const int32_t flags = rec ? rec->flags : 0;
    const bool interp = flags & PXM_MATRIX_CONVERT_INTERP;
    int32_t w = dinfo.dim[0], h = dinfo.dim[1];
    int32_t ls0 = sinfo.dim[0], ls1 = sinfo.dim[1];
    // The direction of a destination range is dropped: 7 to 4 and 4 to 7 both write four cells
    // from cell 4 upwards. Mirroring comes from the source range alone.
    if (flags & PXM_MATRIX_CONVERT_DSTDIM) {
        w = std::abs(rec->dstdimend[0] - rec->dstdimstart[0]) + 1;
        h = std::abs(rec->dstdimend[1] - rec->dstdimstart[1]) + 1;
        dst += std::min(rec->dstdimstart[0], rec->dstdimend[0]) * static_cast<int64_t>(dinfo.dimstride[0]) +
               std::min(rec->dstdimstart[1], rec->dstdimend[1]) * static_cast<int64_t>(dinfo.dimstride[1]);
    }
    // The source pointer goes to the start cell even when it is the higher one. For 5 to 2 it
    // points at cell 5 with length -4, and the axis walks back from there.
    if (flags & PXM_MATRIX_CONVERT_SRCDIM) {
        ls0 = range_length(rec->srcdimstart[0], rec->srcdimend[0]);
        ls1 = range_length(rec->srcdimstart[1], rec->srcdimend[1]);
        src += rec->srcdimstart[0] * static_cast<int64_t>(sinfo.dimstride[0]) +
               rec->srcdimstart[1] * static_cast<int64_t>(sinfo.dimstride[1]);
    }

    Job j;
    j.dst = dst;
    j.src = src;
    j.dstride0 = dinfo.dimstride[0];
    j.dstride1 = dinfo.dimstride[1];
    j.sstride0 = sinfo.dimstride[0];
    j.sstride1 = sinfo.dimstride[1];
    // Limits the planes to the size of planemap; a negative count gives none.
    j.planes = std::min(std::max(dinfo.planecount, 0), PXM_MATRIX_MAX_PLANECOUNT);
    j.srcplanes = sinfo.planecount;
    // Source planes wrap round: a one-plane source feeds all destination planes, and a map entry
    // of 5 on four planes means plane 1. Negative entries become -1.
    for (int32_t p = 0; p < j.planes; ++p) {
        if (!rec) j.planemap[p] = p % j.srcplanes;
        else j.planemap[p] = rec->planemap[p] < 0 ? -1 : rec->planemap[p] % j.srcplanes;
    }
    j.x = make_axis(w, ls0, interp);
    j.y = make_axis(h, ls1, interp);
    j.fixedpoint = std::abs(ls0) <= kFixedLimit && std::abs(ls1) <= kFixedLimit && w <= kFixedLimit && h <= kFixedLimit;

    switch (dt) {
    case CellType::Char: run_source<uint8_t>(j, interp, st); break;
    case CellType::Long: run_source<int32_t>(j, interp, st); break;
    case CellType::Float32: run_source<float>(j, interp, st); break;
    case CellType::Float64: run_source<double>(j, interp, st); break;
    default: break;
    }
}

void matrix_frommatrix_ndim(int32_t n, const t_pxm_matrix_conv_info *rec, const pxm_matrix_info &dinfo, char *dst,
                            const pxm_matrix_info &sinfo, const char *src) {
    if (n < 1) return;
    // dim[1] has no meaning in a one-dimensional copy, so a local description sets the height to 1
    // and the caller's stays unchanged.
    if (n == 1) {
        pxm_matrix_info one = dinfo;
        one.dim[1] = 1;
        matrix_frommatrix_2d(rec, one, dst, sinfo, src);
        return;
    }
    if (n == 2) {
        matrix_frommatrix_2d(rec, dinfo, dst, sinfo, src);
        return;
    }
    // Dimensions 2 and up: nearest index, slice by slice.
    const int32_t d = n - 1;
    const int32_t flags = rec ? rec->flags : 0;
    int32_t count = dinfo.dim[d], length = sinfo.dim[d];
    // Only the range of dimension d is applied here. The record is passed on whole, and the lower
    // levels apply theirs.
    if (flags & PXM_MATRIX_CONVERT_DSTDIM) {
        count = std::abs(rec->dstdimend[d] - rec->dstdimstart[d]) + 1;
        dst += std::min(rec->dstdimstart[d], rec->dstdimend[d]) * static_cast<int64_t>(dinfo.dimstride[d]);
    }
    if (flags & PXM_MATRIX_CONVERT_SRCDIM) {
        length = range_length(rec->srcdimstart[d], rec->srcdimend[d]);
        src += rec->srcdimstart[d] * static_cast<int64_t>(sinfo.dimstride[d]);
    }
    // The step carries the sign of the source length, and the test avoids dividing by a zero
    // count. Length 4 over 8 slices gives 0.5 and indexes 0 0 1 1 2 2 3 3; length -4 over 4 gives
    // 0 -1 -2 -3 from the start slice.
    const double step = (count && length) ? static_cast<double>(length) / count : 0.0;
    for (int32_t i = 0; i < count; ++i) {
        // Multiplied afresh for each slice, so rounding errors do not add up; the cast truncates
        // towards zero.
        const int64_t si = static_cast<int64_t>(i * step);
        matrix_frommatrix_ndim(n - 1, rec, dinfo, dst + i * static_cast<int64_t>(dinfo.dimstride[d]), sinfo,
                               src + si * static_cast<int64_t>(sinfo.dimstride[d]));
    }
}

}  // namespace pxm
