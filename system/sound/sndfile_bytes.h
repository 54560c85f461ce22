// Byte-order helpers of the sound-file headers: fixed-order integer fields, four-character codes
// and the 80-bit IEEE 754 extended numbers of AIFF sample rates.
#pragma once

#include <cstdint>
#include <string>

#include "rux_fileformat.h"
#include "rux_sysfile.h"

namespace rux::snd {

inline uint16_t get_be16(const unsigned char *p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t get_be32(const unsigned char *p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline uint16_t get_le16(const unsigned char *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t get_le32(const unsigned char *p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
// Four-character codes are stored first character first, which is big-endian order.
inline t_fourcc get_code(const unsigned char *p) { return get_be32(p); }

// The integer part of an 80-bit extended number (big-endian: sign and 15-bit exponent, then a
// 64-bit mantissa with its integer bit). The exponent 0x7FFF reads as 1; values outside the
// 32-bit range saturate.
int32_t ext80_to_int(const unsigned char *p);
// The 80-bit form of a non-negative integer (0 gives all zeros).
void ext80_from_int(long value, unsigned char out[10]);

// Builds a header in memory, field by field, in one byte order.
class HeaderBuilder {
public:
    explicit HeaderBuilder(bool big) : big_(big) {}
    void code(t_fourcc c) { u32be(c); }
    void u16(uint32_t v) {
        if (big_) bytes_ += {char(v >> 8), char(v)};
        else bytes_ += {char(v), char(v >> 8)};
    }
    void u32(uint32_t v) {
        if (big_) u32be(v);
        else bytes_ += {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    }
    void raw(const unsigned char *p, size_t n) { bytes_.append(reinterpret_cast<const char *>(p), n); }
    const std::string &bytes() const { return bytes_; }

private:
    void u32be(uint32_t v) { bytes_ += {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
    bool big_;
    std::string bytes_;
};

// Reads a file's bytes at given positions.
class HeaderReader {
public:
    explicit HeaderReader(t_sysfile *f);
    uint64_t size() const { return size_; }
    // Reads up to n bytes at pos; answers the count read.
    size_t read_at(uint64_t pos, void *buffer, size_t n);
    // True when exactly n bytes were read at pos.
    bool read_exact(uint64_t pos, void *buffer, size_t n) { return read_at(pos, buffer, n) == n; }

private:
    t_sysfile *f_;
    uint64_t size_ = 0;
};

// Skipping a chunk moves over its size rounded up to an even number, as both formats require.
inline uint64_t padded(uint32_t size) { return uint64_t(size) + (size & 1u); }

}  // namespace rux::snd
