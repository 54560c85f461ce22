// Reading a matrix file. Everything the matrix chunk says is checked before the matrix takes its
// shape, so a damaged or hostile file leaves the matrix as it was; only a read that fails inside
// the cells leaves it resized and partly filled.
#include <vector>

#include "matrix/core/pxf/pxm_bin_internal.h"
#include "matrix/ops/pxm_matrix_hold.h"
#include "rux_symbol.h"

namespace pxm::pxf {

namespace {

// Matrices reach at most this many bytes (the matrix's own limit).
constexpr uint64_t kMaxMatrixBytes = uint64_t{1} << 30;
constexpr uint32_t kMaxDim = 0x7FFFFFFFu;

// Reads up to `count` bytes: the file call's error, else the count read.
t_pxm_result read_some(t_sysfile *f, void *bytes, size_t count, size_t *got) {
    t_ptr_size n = static_cast<t_ptr_size>(count);
    const t_rux_err err = sysfile_read(f, &n, bytes);
    *got = n;
    return static_cast<t_pxm_result>(err);
}

// Reads exactly `count` bytes: the file call's error, EROR when the file ends first.
t_pxm_result read_all(t_sysfile *f, void *bytes, size_t count) {
    size_t got = 0;
    if (const t_pxm_result r = read_some(f, bytes, count, &got)) return r;
    return got == count ? PXM_ERR_NONE : PXM_ERR_GENERIC;
}

// The bytes a matrix of this description allocates (rows padded to 16 bytes unless packed
// tight), or kMaxMatrixBytes when it would reach the limit.
uint64_t matrix_bytes(const pxm_matrix_info &in, int32_t size, int32_t flags) {
    uint64_t r = static_cast<uint64_t>(in.planecount) * static_cast<uint64_t>(size);
    for (int32_t k = 0; k < in.dimcount; ++k) {
        r *= static_cast<uint64_t>(in.dim[k]);
        if (k == 0 && !(flags & PXM_MATRIX_DATA_PACK_TIGHT)) r = (r + 15) & ~uint64_t{15};
        if (r >= kMaxMatrixBytes) return kMaxMatrixBytes;
    }
    return r;
}

bool same_shape(const pxm_matrix_info &a, const pxm_matrix_info &b) {
    if (a.type != b.type || a.planecount != b.planecount || a.dimcount != b.dimcount) return false;
    for (int32_t d = 0; d < a.dimcount; ++d)
        if (a.dim[d] != b.dim[d]) return false;
    return true;
}

// The bytes from the position to the end of the file.
bool bytes_left(t_sysfile *f, uint64_t *left) {
    t_ptr_size pos = 0, eof = 0;
    if (sysfile_getpos(f, &pos) != 0 || sysfile_geteof(f, &eof) != 0) return false;
    *left = eof > pos ? static_cast<uint64_t>(eof - pos) : 0;
    return true;
}

}  // namespace

}  // namespace pxm::pxf

using namespace pxm::pxf;

extern "C" {

PXM_API t_pxm_result pxm_bin_read_header(t_sysfile *f, uint32_t *version, uint32_t *filesize) {
    if (version) *version = 0;
    if (filesize) *filesize = 0;
    if (!f) return PXM_ERR_INVALID_PTR;
    if (const t_rux_err err = sysfile_setpos(f, SYSFILE_POS_START, 0)) return static_cast<t_pxm_result>(err);
    unsigned char header[kHeaderBytes];
    size_t got = 0;
    if (const t_pxm_result r = read_some(f, header, sizeof header, &got)) return r;
    if (got < sizeof header) return PXM_ERR_NONE;
    if (get32(header) != kForm && get32(header + 8) != kPxm) return PXM_ERR_GENERIC;
    if (filesize) *filesize = get32(header + 4);
    if (get32(header + 12) != kFver && get32(header + 16) != kVersionChunkBytes) return PXM_ERR_GENERIC;
    if (version) *version = get32(header + 20);
    return PXM_ERR_NONE;
}

PXM_API t_pxm_result pxm_bin_read_chunk_info(t_sysfile *f, uint32_t *tag, uint32_t *size) {
    if (tag) *tag = 0;
    if (size) *size = 0;
    if (!f) return PXM_ERR_INVALID_PTR;
    t_ptr_size at = 0;
    if (const t_rux_err err = sysfile_getpos(f, &at)) return static_cast<t_pxm_result>(err);
    unsigned char bytes[8];
    size_t got = 0;
    const t_pxm_result r = read_some(f, bytes, sizeof bytes, &got);
    if (got == sizeof bytes) {
        if (tag) *tag = get32(bytes);
        if (size) *size = get32(bytes + 4);
    }
    // Back to where the call found the file, however much was read.
    sysfile_setpos(f, SYSFILE_POS_START, static_cast<long>(at));
    return r;
}

PXM_API t_pxm_result pxm_bin_read_matrix(t_sysfile *f, void *matrix) {
    if (!f || !matrix) return PXM_ERR_INVALID_PTR;
    t_ptr_size chunk = 0;
    if (const t_rux_err err = sysfile_getpos(f, &chunk)) return static_cast<t_pxm_result>(err);
    unsigned char head[kHeaderBytes];
    if (const t_pxm_result r = read_all(f, head, sizeof head)) return r;
    if (get32(head) != kMtrx) return PXM_ERR_GENERIC;
    const CellFormat *format = format_of_tag(get32(head + 12));
    const uint32_t planes = get32(head + 16), dims = get32(head + 20);
    if (!format || planes < 1 || planes > PXM_MATRIX_MAX_PLANECOUNT || dims < 1 || dims > PXM_MATRIX_MAX_DIMCOUNT)
        return PXM_ERR_GENERIC;
    unsigned char dimbytes[4 * PXM_MATRIX_MAX_DIMCOUNT];
    if (const t_pxm_result r = read_all(f, dimbytes, 4 * static_cast<size_t>(dims))) return r;

    pxm_matrix_info want;
    pxm_matrix_info_default(&want);
    want.type = gensym(format->type);
    want.flags = 0;
    want.planecount = static_cast<int32_t>(planes);
    want.dimcount = static_cast<int32_t>(dims);
    uint64_t cellbytes = static_cast<uint64_t>(planes) * static_cast<uint64_t>(format->size);
    for (uint32_t d = 0; d < dims; ++d) {
        const uint32_t n = get32(dimbytes + 4 * d);
        if (n < 1 || n > kMaxDim) return PXM_ERR_GENERIC;
        want.dim[d] = static_cast<int32_t>(n);
        // Bounded by the limit below before it could wrap.
        if (cellbytes < kMaxMatrixBytes) cellbytes *= n;
    }
    // The cells lie where the chunk's offset says, after its header and dimensions and within
    // the file.
    const uint64_t offset = get32(head + 8);
    if (offset < kHeaderBytes + 4 * uint64_t{dims}) return PXM_ERR_GENERIC;
    t_ptr_size eof = 0;
    if (sysfile_geteof(f, &eof) != 0 || uint64_t{chunk} + offset > uint64_t{eof}) return PXM_ERR_GENERIC;
    if (const t_rux_err err = sysfile_setpos(f, SYSFILE_POS_START, static_cast<long>(chunk + offset)))
        return static_cast<t_pxm_result>(err);
    uint64_t left = 0;
    if (cellbytes >= kMaxMatrixBytes || !bytes_left(f, &left) || cellbytes > left) return PXM_ERR_GENERIC;

    pxm::MatrixHold held(matrix);
    held.lock();
    const pxm_matrix_info before = held.info();
    if (matrix_bytes(want, format->size, before.flags) >= kMaxMatrixBytes) return PXM_ERR_GENERIC;
    if (!same_shape(before, want)) {
        // Data that belongs to someone else cannot take another shape.
        if (before.flags & PXM_MATRIX_DATA_REFERENCE) return PXM_ERR_GENERIC;
        static t_symbol *const setinfo = gensym("setinfo");
        const auto r = static_cast<t_pxm_result>(reinterpret_cast<intptr_t>(pxm_object_method(matrix, setinfo, &want)));
        if (r != PXM_ERR_NONE) return r;
        held.refresh();
        if (!same_shape(held.info(), want)) return PXM_ERR_GENERIC;
    }
    const pxm_matrix_info &info = held.info();
    char *data = held.data();
    if (!data) return PXM_ERR_GENERIC;

    const size_t rowbytes = row_bytes(info, format->size);
    const int32_t rows = slice_rows(info);
    const ptrdiff_t stride = rows > 1 ? info.dimstride[1] : static_cast<ptrdiff_t>(rowbytes);
    const bool packed = stride == static_cast<ptrdiff_t>(rowbytes);
    const size_t values = rowbytes / static_cast<size_t>(format->size);
    return each_slice(info, data, [&](char *slice) -> t_pxm_result {
        // The rows straight into the matrix (a packed slice in one read), then the values of
        // the slice put in host order where they lie.
        if (packed) {
            if (const t_pxm_result r = read_all(f, slice, rowbytes * static_cast<size_t>(rows))) return r;
        } else {
            for (int32_t r = 0; r < rows; ++r)
                if (const t_pxm_result e = read_all(f, slice + r * stride, rowbytes)) return e;
        }
        if (format->size > 1) {
            if (packed) {
                to_file_order(slice, slice, values * static_cast<size_t>(rows), format->size);
            } else {
                for (int32_t r = 0; r < rows; ++r)
                    to_file_order(slice + r * stride, slice + r * stride, values, format->size);
            }
        }
        return PXM_ERR_NONE;
    });
}

}  // extern "C"
