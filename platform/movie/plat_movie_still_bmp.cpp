// BMP pictures read here, a band of rows at a time straight from the file into the rows they
// show as: palettes of 1, 2, 4 and 8 bits (run-length coded too), 16 and 32 bits of any masks,
// 24 bits, stored bottom up or top down, with the core, info and later headers.
#include <array>
#include <memory>
#include <new>

#include "platform/movie/plat_movie_still_internal.h"

namespace plat::movie::still {

namespace {

enum : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };
// Where the info header starts, after the file header.
constexpr uint64_t kInfoAt = 14;
// Commands of a run-length coded picture between two questions whether to stop.
constexpr int kCommandsBetweenStops = 4096;

uint32_t le16(const unsigned char *p) { return (uint32_t{p[1]} << 8) | p[0]; }
uint32_t le32(const unsigned char *p) { return (le16(p + 2) << 16) | le16(p); }

// One of a pixel's values held under a mask: its bits taken to 8 (more cut to their top 8).
struct Channel {
    explicit Channel(uint32_t mask = 0) {
        if (!mask) return;
        while (!(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        while (mask & 1) {
            mask >>= 1;
            ++bits;
        }
        // A mask with a gap takes its lowest run of bits.
        this->mask = bits >= 32 ? ~0u : (1u << bits) - 1;
        // Fewer bits than 8 are repeated into the low ones, which spreads 0 .. max over 0 .. 255.
        for (uint32_t v = 0; bits < 8 && v <= this->mask; ++v) {
            uint32_t out = 0;
            int filled = 0;
            for (; filled < 8; filled += bits) out = (out << bits) | v;
            wide[v] = static_cast<uint8_t>(out >> (filled - 8));
        }
    }
    bool present() const { return bits > 0; }
    uint8_t of(uint32_t pixel) const {
        const uint32_t v = (pixel >> shift) & mask;
        return bits >= 8 ? static_cast<uint8_t>(v >> (bits - 8)) : wide[v];
    }
    uint32_t mask = 0;
    int shift = 0, bits = 0;
    uint8_t wide[128] = {};
};

struct Bmp {
    int32_t width = 0, height = 0;
    bool top_down = false;
    uint32_t bits = 0, compression = kRgb;
    uint64_t pixels = 0;      // where the pixel data starts
    size_t row_bytes = 0;     // a stored row, padded to 4 bytes
    std::array<uint32_t, 256> palette{};  // A,R,G,B bytes in memory order
    bool masked = false;      // 16 and 32 bits: the pixel's values under the masks
    Channel red, green, blue, alpha;
};

uint32_t argb(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
    const uint8_t bytes[4] = {a, r, g, b};
    uint32_t p;
    std::memcpy(&p, bytes, 4);
    return p;
}

// The headers: false for what no decoder here reads (a compression of pictures in other formats,
// an unknown depth) and for headers cut short.
bool read_header(const PictureBytes &f, const StillTarget &t, Bmp &b) {
    unsigned char h[64] = {};
    if (!f.at(0, h, 18)) return false;
    b.pixels = le32(h + 10);
    const uint32_t size = le32(h + 14);
    if (size < 12 || !f.at(kInfoAt, h, std::min<uint32_t>(size, sizeof h))) return false;
    const bool core = size == 12;
    int64_t width = 0, height = 0;
    uint32_t colours = 0;
    if (core) {
        width = le16(h + 4);
        height = le16(h + 6);
        b.bits = le16(h + 10);
    } else {
        if (size < 16) return false;
        width = static_cast<int32_t>(le32(h + 4));
        height = static_cast<int32_t>(le32(h + 8));
        b.bits = le16(h + 14);
        b.compression = size >= 20 ? le32(h + 16) : kRgb;
        colours = size >= 36 ? le32(h + 32) : 0;
        // Headers of 16 to 64 bytes other than the info header's 40, 52 and 56 use codes 3 and 4
        // for codings no tool writes any more.
        const bool older = size == 64 || (size < 40);
        if (older && b.compression != kRgb && b.compression != kRle8 && b.compression != kRle4) return false;
    }
    b.top_down = height < 0;
    height = height < 0 ? -height : height;
    if (width != t.width || height != t.height) return false;
    b.width = t.width;
    b.height = t.height;
    switch (b.compression) {
    case kRgb:
        if (b.bits != 1 && b.bits != 2 && b.bits != 4 && b.bits != 8 && b.bits != 16 && b.bits != 24 && b.bits != 32)
            return false;
        break;
    case kRle8:
    case kRle4:
        if (b.bits != (b.compression == kRle8 ? 8u : 4u) || b.top_down) return false;
        break;
    case kBitFields:
    case kAlphaBitFields:
        if (b.bits != 16 && b.bits != 32) return false;
        break;
    default: return false;
    }
    uint64_t after = kInfoAt + size;
    if (b.bits == 16 || b.bits == 32) {
        uint32_t masks[4] = {0x7C00, 0x03E0, 0x001F, 0};
        if (b.bits == 32) {
            masks[0] = 0x00FF0000;
            masks[1] = 0x0000FF00;
            masks[2] = 0x000000FF;
            masks[3] = 0xFF000000;
        }
        if (b.compression != kRgb) {
            // In the header from its 52-byte form on, else right after it.
            const int count = b.compression == kAlphaBitFields || size >= 56 ? 4 : 3;
            unsigned char m[16] = {};
            if (size >= 52) std::memcpy(m, h + 40, size >= 56 ? 16 : 12);
            else if (!f.at(after, m, 4 * static_cast<size_t>(count))) return false;
            for (int i = 0; i < 4; ++i) masks[i] = i < count ? le32(m + 4 * i) : 0;
        }
        b.masked = true;
        b.red = Channel(masks[0]);
        b.green = Channel(masks[1]);
        b.blue = Channel(masks[2]);
        b.alpha = Channel(masks[3]);
    } else if (b.bits <= 8) {
        const uint32_t most = 1u << b.bits;
        if (colours == 0 || colours > most) colours = most;
        const size_t entry = core ? 3 : 4;
        unsigned char table[256 * 4];
        if (!f.at(after, table, colours * entry)) return false;
        // Indexes past the table show black.
        b.palette.fill(argb(255, 0, 0, 0));
        for (uint32_t i = 0; i < colours; ++i) {
            const unsigned char *e = table + i * entry;
            b.palette[i] = argb(255, e[2], e[1], e[0]);
        }
    }
    if (b.pixels < kInfoAt + size) return false;
    b.row_bytes = (static_cast<size_t>(b.width) * b.bits + 31) / 32 * 4;
    return true;
}

// A stored row as A,R,G,B; for pixels with alpha, whether any alpha was not 0.
void convert_row(const Bmp &b, const unsigned char *in, uint8_t *out, bool &any_alpha) {
    const int32_t w = b.width;
    if (b.bits == 24) {
        for (int32_t x = 0; x < w; ++x, in += 3, out += 4) {
            out[0] = 255;
            out[1] = in[2];
            out[2] = in[1];
            out[3] = in[0];
        }
        return;
    }
    if (b.masked) {
        uint8_t alpha_seen = 0;
        for (int32_t x = 0; x < w; ++x, out += 4) {
            const uint32_t p = b.bits == 16 ? le16(in + 2 * static_cast<size_t>(x)) : le32(in + 4 * static_cast<size_t>(x));
            const uint8_t a = b.alpha.present() ? b.alpha.of(p) : 255;
            alpha_seen |= a;
            out[0] = a;
            out[1] = b.red.of(p);
            out[2] = b.green.of(p);
            out[3] = b.blue.of(p);
        }
        any_alpha = any_alpha || alpha_seen != 0;
        return;
    }
    if (b.bits == 8) {
        for (int32_t x = 0; x < w; ++x, out += 4) std::memcpy(out, &b.palette[in[x]], 4);
        return;
    }
    const int per_byte = 8 / static_cast<int>(b.bits);
    const unsigned index_mask = (1u << b.bits) - 1;
    for (int32_t x = 0; x < w; ++x, out += 4) {
        const unsigned byte = in[x / per_byte];
        const int shift = 8 - static_cast<int>(b.bits) * (x % per_byte + 1);
        std::memcpy(out, &b.palette[(byte >> shift) & index_mask], 4);
    }
}

// Pixels with alpha whose alpha is 0 throughout were written by tools that leave that byte
// unused: they show opaque.
void opaque_when_unused(const Bmp &b, const StillTarget &t, bool any_alpha) {
    if (!b.masked || !b.alpha.present() || any_alpha) return;
    for (int32_t y = 0; y < t.height; ++y) {
        uint8_t *p = row_of(t, y);
        for (int32_t x = 0; x < t.width; ++x) p[4 * static_cast<size_t>(x)] = 255;
    }
}

// Rows as stored, read a band at a time in the order of the file.
StillResult read_plain(const PictureBytes &f, const Bmp &b, const StillTarget &t, const std::function<bool()> &stop) {
    std::vector<unsigned char> band;
    try {
        band.resize(b.row_bytes * kRowsBetweenStops);
    } catch (const std::bad_alloc &) {
        return StillResult::kMemory;
    }
    bool any_alpha = false;
    for (int32_t s = 0; s < b.height; s += kRowsBetweenStops) {
        if (stop()) return StillResult::kStopped;
        const int32_t n = std::min(kRowsBetweenStops, b.height - s);
        if (!f.at(b.pixels + static_cast<uint64_t>(s) * b.row_bytes, band.data(), b.row_bytes * static_cast<size_t>(n)))
            return StillResult::kDamaged;
        for (int32_t k = 0; k < n; ++k) {
            const int32_t y = b.top_down ? s + k : b.height - 1 - (s + k);
            convert_row(b, band.data() + b.row_bytes * static_cast<size_t>(k), row_of(t, y), any_alpha);
        }
    }
    opaque_when_unused(b, t, any_alpha);
    return StillResult::kOk;
}

// Run-length coded rows, from the bottom: pixels the runs pass over show the first colour of the
// palette, as the rows after the end of the picture's data do.
StillResult read_runs(const PictureBytes &f, const Bmp &b, const StillTarget &t, const std::function<bool()> &stop) {
    Stream in(f, b.pixels);
    const bool four = b.compression == kRle4;
    int64_t x = 0, row = 0, filled = 0;  // row counts from the bottom
    // Rows up to `row` made the first colour before pixels go into them.
    const auto reach = [&](int64_t upto) {
        for (; filled <= upto && filled < b.height; ++filled) {
            uint8_t *out = row_of(t, b.height - 1 - filled);
            for (int32_t i = 0; i < b.width; ++i) std::memcpy(out + 4 * static_cast<size_t>(i), &b.palette[0], 4);
        }
    };
    const auto put = [&](unsigned index) {
        if (x < b.width && row < b.height) std::memcpy(row_of(t, b.height - 1 - row) + 4 * x, &b.palette[index], 4);
        ++x;
    };
    reach(0);
    for (int commands = 0;; ++commands) {
        if (commands % kCommandsBetweenStops == 0 && stop()) return StillResult::kStopped;
        if (row >= b.height) break;
        unsigned char c[2];
        if (!in.take(c, 2)) return StillResult::kDamaged;
        if (c[0] > 0) {
            for (unsigned i = 0; i < c[0]; ++i) put(four ? (i & 1 ? c[1] & 15 : c[1] >> 4) : c[1]);
            continue;
        }
        if (c[1] == 0) {  // the end of a row
            x = 0;
            reach(++row);
        } else if (c[1] == 1) {  // the end of the picture
            break;
        } else if (c[1] == 2) {  // a move right and up
            unsigned char d[2];
            if (!in.take(d, 2)) return StillResult::kDamaged;
            x += d[0];
            row += d[1];
            reach(row);
        } else {  // pixels as they are, padded to 2 bytes
            const size_t count = c[1], stored = four ? (count + 1) / 2 : count;
            unsigned char literal[256];
            if (!in.take(literal, stored + (stored & 1))) return StillResult::kDamaged;
            for (size_t i = 0; i < count; ++i) put(four ? (i & 1 ? literal[i / 2] & 15 : literal[i / 2] >> 4) : literal[i]);
        }
    }
    reach(b.height - 1);
    return StillResult::kOk;
}

}  // namespace

StillResult decode_bmp(const PictureBytes &bytes, const StillTarget &t, const std::function<bool()> &stop) {
    Bmp b;
    if (!read_header(bytes, t, b)) return StillResult::kDamaged;
    return b.compression == kRle8 || b.compression == kRle4 ? read_runs(bytes, b, t, stop) : read_plain(bytes, b, t, stop);
}

}  // namespace plat::movie::still
