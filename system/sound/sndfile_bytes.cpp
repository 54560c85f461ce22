// The 80-bit extended numbers of AIFF sample rates, and positioned reads of a header.
#include "sndfile_bytes.h"

#include <cmath>
#include <limits>

namespace rux::snd {

// The rate 44100 is stored as exponent 16398 and mantissa 44100 * 2^48; scaling by 2^(16398 -
// 16446) = 2^-48 gives it back.
int32_t ext80_to_int(const unsigned char *p) {
    const int exponent = ((p[0] & 0x7F) << 8) | p[1];
    const bool negative = p[0] & 0x80;
    uint64_t mantissa = 0;
    for (int i = 0; i < 8; ++i) mantissa = (mantissa << 8) | p[2 + i];
    if (exponent == 0 && mantissa == 0) return 0;
    if (exponent == 0x7FFF) return 1;
    // value = mantissa * 2^(exponent - 16383 - 63)
    const double value = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
    const double truncated = std::trunc(negative ? -value : value);
    // The limits are tested before the cast, since converting an out-of-range double to an integer
    // is undefined.
    if (truncated >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (truncated <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(truncated);
}

void ext80_from_int(long value, unsigned char out[10]) {
    for (int i = 0; i < 10; ++i) out[i] = 0;
    // Negative values come out as all zeros too, and the loop below needs a set bit to end.
    if (value <= 0) return;
    uint64_t mantissa = static_cast<uint64_t>(value);
    int shift = 0;
    // Moves the highest set bit up to bit 63, the explicit integer bit: 44100 takes 48 shifts,
    // hence exponent 16398.
    while (!(mantissa & (uint64_t(1) << 63))) {
        mantissa <<= 1;
        ++shift;
    }
    const int exponent = 16383 + 63 - shift;
    out[0] = static_cast<unsigned char>(exponent >> 8);
    out[1] = static_cast<unsigned char>(exponent);
    for (int i = 0; i < 8; ++i) out[2 + i] = static_cast<unsigned char>(mantissa >> (56 - 8 * i));
}

HeaderReader::HeaderReader(t_sysfile *f) : f_(f) {
    t_ptr_size length = 0;
    // When the length can't be had, size_ stays 0 and read_at answers 0 for every position.
    if (f_ && sysfile_geteof(f_, &length) == 0) size_ = length;
}

size_t HeaderReader::read_at(uint64_t pos, void *buffer, size_t n) {
    // The file position is passed as a long, which is 32 bits wide on Windows, so larger positions
    // are refused instead of wrapping.
    if (!f_ || pos >= size_ || pos > static_cast<uint64_t>(std::numeric_limits<long>::max())) return 0;
    if (sysfile_setpos(f_, SYSFILE_POS_START, static_cast<long>(pos)) != 0) return 0;
    t_ptr_size count = n;
    t_rux_err err = sysfile_read(f_, &count, buffer);
    // Reaching the end of the file is a short read, not a failure: the count tells the caller how
    // much arrived.
    if (err && err != SYSFILE_ERR_EOF) return 0;
    return count;
}

}  // namespace rux::snd
