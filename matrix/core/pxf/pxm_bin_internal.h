// What the matrix file's reader and writer share: the tags, the cell types with their tags and
// value sizes, big-endian fields, the value swap and the walk over 2-D slices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pxm_bin.h"
#include "pxm_matrix.h"

namespace pxm::pxf {

constexpr uint32_t fourcc(char a, char b, char c, char d) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(a)) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(b)) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(c)) << 8) | static_cast<uint32_t>(static_cast<unsigned char>(d));
}

constexpr uint32_t kForm = fourcc('F', 'O', 'R', 'M');
constexpr uint32_t kPxm = fourcc('P', 'X', 'M', '!');
constexpr uint32_t kFver = fourcc('F', 'V', 'E', 'R');
constexpr uint32_t kMtrx = fourcc('M', 'T', 'R', 'X');
constexpr size_t kHeaderBytes = 24;  // container and version chunk; also the matrix chunk's header
constexpr uint32_t kVersionChunkBytes = 12;

// A cell type of the file: the matrix type, its tag and the bytes of one value.
struct CellFormat {
    const char *type;
    uint32_t tag;
    int32_t size;
};

// The format of a matrix type, or of a tag; null for anything else.
const CellFormat *format_of_type(t_symbol *type);
const CellFormat *format_of_tag(uint32_t tag);

inline void put32(unsigned char *p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

inline uint32_t get32(const unsigned char *p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// `count` values of `size` bytes (4 or 8) from src into dst with the bytes of each reversed when
// the host is little-endian (the file is big-endian); src and dst may be the same. Values move
// as bytes, so every bit pattern survives.
void to_file_order(char *dst, const char *src, size_t count, int32_t size);

// Calls fn(slice data) for every 2-D slice of the matrix, highest dimensions slowest, until fn
// answers non-zero; that answer, or 0.
template <typename F> t_pxm_result each_slice(const pxm_matrix_info &info, char *data, F fn) {
    int32_t index[PXM_MATRIX_MAX_DIMCOUNT] = {};
    for (;;) {
        char *slice = data;
        for (int32_t d = 2; d < info.dimcount; ++d) slice += static_cast<ptrdiff_t>(index[d]) * info.dimstride[d];
        if (const t_pxm_result r = fn(slice)) return r;
        int32_t d = 2;
        for (; d < info.dimcount; ++d) {
            if (++index[d] < info.dim[d]) break;
            index[d] = 0;
        }
        if (d >= info.dimcount) return PXM_ERR_NONE;
    }
}

// Rows of one 2-D slice (1 for a one-dimensional matrix) and bytes of one row in the file.
inline int32_t slice_rows(const pxm_matrix_info &info) { return info.dimcount >= 2 ? info.dim[1] : 1; }
inline size_t row_bytes(const pxm_matrix_info &info, int32_t size) {
    return static_cast<size_t>(info.dim[0]) * static_cast<size_t>(info.planecount) * static_cast<size_t>(size);
}

}  // namespace pxm::pxf
