// Writing a matrix file: the container header and the matrix chunk, its cells row by row without
// the padding rows have in memory, every value big-endian.
#include <algorithm>
#include <vector>

#include "matrix/core/pxf/pxm_bin_internal.h"
#include "matrix/ops/pxm_matrix_hold.h"
#include "pxm_memory.h"

namespace pxm::pxf {

namespace {

// Rows are swapped into a buffer of about this many bytes (at least one row) before each write.
constexpr size_t kBufferBytes = size_t{1} << 18;

// Writes every byte: the file call's error, EROR when it stores fewer bytes than asked.
t_pxm_result write_all(t_sysfile *f, const void *bytes, size_t count) {
    t_ptr_size n = static_cast<t_ptr_size>(count);
    if (const t_rux_err err = sysfile_write(f, &n, bytes)) return static_cast<t_pxm_result>(err);
    return n == count ? PXM_ERR_NONE : PXM_ERR_GENERIC;
}

// The library's memory for the row buffer, given back on every path.
class Buffer {
public:
    explicit Buffer(size_t bytes) : bytes_(static_cast<long>(bytes)), p_(static_cast<char *>(pxm_getbytes(bytes_))) {}
    ~Buffer() {
        if (p_) pxm_freebytes(p_, bytes_);
    }
    Buffer(const Buffer &) = delete;
    Buffer &operator=(const Buffer &) = delete;
    char *get() const { return p_; }

private:
    long bytes_;
    char *p_;
};

}  // namespace

}  // namespace pxm::pxf

using namespace pxm::pxf;

extern "C" {

PXM_API t_pxm_result pxm_bin_write_header(t_sysfile *f, uint32_t filesize) {
    if (!f) return PXM_ERR_INVALID_PTR;
    unsigned char header[kHeaderBytes];
    put32(header, kForm);
    put32(header + 4, filesize);
    put32(header + 8, kPxm);
    put32(header + 12, kFver);
    put32(header + 16, kVersionChunkBytes);
    put32(header + 20, PXM_BIN_VERSION);
    if (const t_rux_err err = sysfile_setpos(f, SYSFILE_POS_START, 0)) return static_cast<t_pxm_result>(err);
    return write_all(f, header, sizeof header);
}

PXM_API t_pxm_result pxm_bin_write_matrix(t_sysfile *f, void *matrix) {
    if (!f || !matrix) return PXM_ERR_INVALID_PTR;
    pxm::MatrixHold held(matrix);
    held.lock();
    pxm_matrix_info info = held.info();
    char *data = held.data();
    const CellFormat *format = format_of_type(info.type);
    if (!data || !format || info.planecount < 1 || info.planecount > PXM_MATRIX_MAX_PLANECOUNT ||
        info.dimcount < 0 || info.dimcount > PXM_MATRIX_MAX_DIMCOUNT)
        return PXM_ERR_GENERIC;
    // One cell without dimensions is stored as one dimension of one cell, which readers take.
    if (info.dimcount == 0) {
        info.dimcount = 1;
        info.dim[0] = 1;
    }
    uint64_t cells = 1;
    for (int32_t d = 0; d < info.dimcount; ++d) cells *= static_cast<uint64_t>(info.dim[d]);
    const uint32_t offset = static_cast<uint32_t>(kHeaderBytes + 4 * static_cast<size_t>(info.dimcount));
    const uint64_t chunk = offset + cells * static_cast<uint64_t>(info.planecount) * static_cast<uint64_t>(format->size);

    std::vector<unsigned char> head(offset);
    put32(head.data(), kMtrx);
    put32(head.data() + 4, static_cast<uint32_t>(chunk));
    put32(head.data() + 8, offset);
    put32(head.data() + 12, format->tag);
    put32(head.data() + 16, static_cast<uint32_t>(info.planecount));
    put32(head.data() + 20, static_cast<uint32_t>(info.dimcount));
    for (int32_t d = 0; d < info.dimcount; ++d) put32(head.data() + kHeaderBytes + 4 * d, static_cast<uint32_t>(info.dim[d]));
    if (const t_pxm_result r = write_all(f, head.data(), head.size())) return r;

    const size_t rowbytes = row_bytes(info, format->size);
    const int32_t rows = slice_rows(info);
    const ptrdiff_t stride = rows > 1 ? info.dimstride[1] : static_cast<ptrdiff_t>(rowbytes);
    if (rowbytes == 0) return PXM_ERR_NONE;
    if (format->size == 1) {
        // Chars are written from the matrix itself: a slice at once when its rows lie packed.
        return each_slice(info, data, [&](char *slice) -> t_pxm_result {
            if (stride == static_cast<ptrdiff_t>(rowbytes)) return write_all(f, slice, rowbytes * static_cast<size_t>(rows));
            for (int32_t r = 0; r < rows; ++r)
                if (const t_pxm_result e = write_all(f, slice + r * stride, rowbytes)) return e;
            return PXM_ERR_NONE;
        });
    }
    const size_t batch = std::max<size_t>(1, std::min<size_t>(static_cast<size_t>(rows), kBufferBytes / rowbytes));
    Buffer buffer(batch * rowbytes);
    if (!buffer.get()) return PXM_ERR_GENERIC;
    const size_t values = rowbytes / static_cast<size_t>(format->size);
    return each_slice(info, data, [&](char *slice) -> t_pxm_result {
        for (int32_t r = 0; r < rows;) {
            const int32_t n = static_cast<int32_t>(std::min<size_t>(batch, static_cast<size_t>(rows - r)));
            for (int32_t k = 0; k < n; ++k)
                to_file_order(buffer.get() + static_cast<size_t>(k) * rowbytes, slice + (r + k) * stride, values, format->size);
            if (const t_pxm_result e = write_all(f, buffer.get(), static_cast<size_t>(n) * rowbytes)) return e;
            r += n;
        }
        return PXM_ERR_NONE;
    });
}

}  // extern "C"
