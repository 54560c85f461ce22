// The matrix file's cell types and the value swap.
#include "matrix/core/pxf/pxm_bin_internal.h"

#include "rux_symbol.h"

namespace pxm::pxf {

namespace {

// Maps the four cell types between their symbols and their file tags, and reverses the bytes of
// values. Both lookups return entries of one constant table, or null for an unknown type or tag,
// so the pointers stay valid and are not freed.
constexpr CellFormat kFormats[] = {
    {"char", fourcc('C', 'H', 'A', 'R'), 1},
    {"long", fourcc('L', 'O', 'N', 'G'), 4},
    {"float32", fourcc('F', 'L', '3', '2'), 4},
    {"float64", fourcc('F', 'L', '6', '4'), 8},
};

// In the order of kFormats, because format_of_type uses one index for both.
struct Syms {
    t_symbol *types[4] = {gensym("char"), gensym("long"), gensym("float32"), gensym("float64")};
};

// Interned on the first call rather than at load time.
const Syms &syms() {
    static const Syms s;
    return s;
}

constexpr bool kLittleHost = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

}  // namespace

const CellFormat *format_of_type(t_symbol *type) {
    for (size_t i = 0; i < 4; ++i)
        if (type == syms().types[i]) return &kFormats[i];
    return nullptr;
}

const CellFormat *format_of_tag(uint32_t tag) {
    for (const CellFormat &f : kFormats)
        if (f.tag == tag) return &f;
    return nullptr;
}

// Writes big-endian values; dst may equal src. On a little-endian host any size other than 4 is
// handled as 8, so single-byte cells must not come here. The 32-bit value 0x01020304 is stored as
// bytes 01 02 03 04.
void to_file_order(char *dst, const char *src, size_t count, int32_t size) {
    if (!kLittleHost) {
        if (dst != src) std::memmove(dst, src, count * static_cast<size_t>(size));
        return;
    }
    // Whole words through integer registers: the loops vectorise into byte shuffles.
    if (size == 4) {
        for (size_t i = 0; i < count; ++i) {
            uint32_t v;
            std::memcpy(&v, src + 4 * i, 4);
            v = __builtin_bswap32(v);
            std::memcpy(dst + 4 * i, &v, 4);
        }
    } else {
        for (size_t i = 0; i < count; ++i) {
            uint64_t v;
            std::memcpy(&v, src + 8 * i, 8);
            v = __builtin_bswap64(v);
            std::memcpy(dst + 8 * i, &v, 8);
        }
    }
}

}  // namespace pxm::pxf

extern "C" {

// Swaps on every host, so a second call restores the bits.
PXM_API float swapf32(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    bits = __builtin_bswap32(bits);
    std::memcpy(&value, &bits, sizeof bits);
    return value;
}

PXM_API double swapf64(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    bits = __builtin_bswap64(bits);
    std::memcpy(&value, &bits, sizeof bits);
    return value;
}

}  // extern "C"
