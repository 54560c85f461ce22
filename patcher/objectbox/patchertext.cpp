// Compressed patcher text. The body is the zlib stream of the JSON text written as a decimal
// byte count, ".", and one character per six bits from the alphabet below, the least
// significant bit of the first byte first; the reader keeps only characters of the alphabet, so
// the block may be re-wrapped, indented or quoted line by line.
#include "patchertext.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "rux_patchertext.h"

namespace rux {

namespace {

constexpr char kBegin[] = "----------begin_rux5_patcher----------";
constexpr char kEnd[] = "-----------end_rux5_patcher-----------";
constexpr long kMarker = 38;
static_assert(sizeof(kBegin) == kMarker + 1 && sizeof(kEnd) == kMarker + 1, "markers are 38 characters");
constexpr long kLine = 60;
constexpr char kAlphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

size_t g_inflatelimit = size_t(256) << 20;
long g_inflatecount = 0;

// The six-bit value of each character, or -1 for one outside the alphabet.
struct Decoder {
    int8_t value[256];
    Decoder() {
        std::memset(value, -1, sizeof value);
        for (int i = 0; i < 64; ++i) value[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
    }
};
const Decoder &decoder() {
    static const Decoder d;
    return d;
}

bool marker_at(const char *text, long i, const char *marker) { return std::memcmp(text + i, marker, kMarker) == 0; }

// Six-bit text of the bytes: 3 bytes make 4 characters; a last 1 or 2 bytes make 2 or 3.
std::string encode_body(const unsigned char *data, size_t n) {
    std::string out = std::to_string(n);
    out += '.';
    out.reserve(out.size() + (n * 8 + 5) / 6);
    size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const uint32_t v = data[i] | (data[i + 1] << 8) | (data[i + 2] << 16);
        out += kAlphabet[v & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 18) & 63];
    }
    const size_t rest = n - i;
    if (rest) {
        const uint32_t v = data[i] | (rest > 1 ? data[i + 1] << 8 : 0);
        out += kAlphabet[v & 63];
        out += kAlphabet[(v >> 6) & 63];
        if (rest > 1) out += kAlphabet[(v >> 12) & 63];
    }
    return out;
}

// The body characters from just after the begin marker up to the end marker, or up to where
// 38 characters of the text remain, or up to a zero byte.
std::string collect_body(const char *text, long from, long length) {
    const Decoder &d = decoder();
    std::string body;
    if (from > length - kMarker) return body;
    body.resize(static_cast<size_t>(length - kMarker - from + 1));
    char *w = &body[0];
    for (long p = from; p <= length - kMarker && text[p]; ++p) {
        const unsigned char c = static_cast<unsigned char>(text[p]);
        if (c == '-' && marker_at(text, p, kEnd)) break;
        *w = static_cast<char>(c);
        w += d.value[c] >= 0;
    }
    body.resize(static_cast<size_t>(w - body.data()));
    return body;
}

// The bytes the body carries. The stated count is believed only as far as the characters
// carry bytes: a count of billions over a short body asks for no more than the body holds.
std::vector<unsigned char> decode_body(const std::string &body) {
    std::vector<unsigned char> bytes;
    const size_t dot = body.find('.');
    if (dot == std::string::npos) return bytes;
    uint64_t stated = 0;
    for (size_t i = 0; i < dot && body[i] >= '0' && body[i] <= '9'; ++i) {
        const unsigned digit = static_cast<unsigned>(body[i] - '0');
        if (stated > (std::numeric_limits<uint64_t>::max() - digit) / 10) {
            stated = std::numeric_limits<uint64_t>::max();
            break;
        }
        stated = stated * 10 + digit;
    }
    const Decoder &d = decoder();
    const size_t chars = body.size() - dot - 1;  // all of the alphabet: collect_body kept no other
    const uint64_t carried = (static_cast<uint64_t>(chars) * 6 + 7) / 8;
    const size_t n = static_cast<size_t>(std::min(stated, carried));
    bytes.assign(n, 0);
    uint64_t bit = 0;
    const uint64_t bits = static_cast<uint64_t>(n) * 8;
    for (size_t j = dot + 1; j < body.size() && bit < bits; ++j, bit += 6) {
        const uint32_t v = static_cast<uint32_t>(d.value[static_cast<unsigned char>(body[j])]);
        // Six bits at `bit`: they span at most two bytes; bits past the last byte are dropped.
        const size_t byte = static_cast<size_t>(bit >> 3);
        const unsigned shift = static_cast<unsigned>(bit & 7);
        const uint32_t placed = v << shift;
        bytes[byte] = static_cast<unsigned char>(bytes[byte] | (placed & 0xFF));
        if (byte + 1 < n) bytes[byte + 1] = static_cast<unsigned char>(bytes[byte + 1] | (placed >> 8));
    }
    return bytes;
}

// Inflates until the stream ends, is damaged or reaches the limit; what came before stays.
struct Inflated {
    size_t filled = 0;
    bool ended = false;  // the stream's own end was reached
    bool limited = false;
};

template <class Grow>
Inflated inflate_bytes(const std::vector<unsigned char> &in, Grow grow) {
    ++g_inflatecount;
    Inflated result;
    z_stream z{};
    if (inflateInit2(&z, 15) != Z_OK) return result;
    z.next_in = const_cast<unsigned char *>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    size_t room = 0, filled = 0;
    char *out = nullptr;
    for (;;) {
        if (filled >= g_inflatelimit) {
            result.limited = true;
            break;
        }
        if (room - filled < 1024) {
            // A first room of what JSON text usually inflates to, then doubling steps (of at
            // least 32 KiB): a large patcher inflates in one or two calls.
            room += room ? std::max<size_t>(32768, room) : std::max<size_t>(32768, in.size() * 16);
            if (room > g_inflatelimit) room = g_inflatelimit;
            out = grow(room);
            if (!out) break;
        }
        z.next_out = reinterpret_cast<unsigned char *>(out + filled);
        z.avail_out = static_cast<uInt>(room - filled);
        const int r = inflate(&z, Z_NO_FLUSH);
        filled = room - z.avail_out;
        if (r != Z_OK) {  // the end, damage, or no input left
            result.ended = r == Z_STREAM_END;
            break;
        }
    }
    inflateEnd(&z);
    result.filled = filled;
    return result;
}

}  // namespace

long patchertext_findblock(const char *text, long length) {
    if (!text || length <= kMarker) return -1;
    // The text ends at a zero byte; only a "-" can start the marker.
    const long end = static_cast<long>(strnlen(text, static_cast<size_t>(length - kMarker)));
    for (long i = 0; i < end;) {
        const void *dash = std::memchr(text + i, '-', static_cast<size_t>(end - i));
        if (!dash) break;
        i = static_cast<long>(static_cast<const char *>(dash) - text);
        if (marker_at(text, i, kBegin)) return i;
        ++i;
    }
    return -1;
}

size_t patchertext_inflatelimit() { return g_inflatelimit; }

size_t patchertext_setinflatelimit(size_t bytes) {
    const size_t old = g_inflatelimit;
    g_inflatelimit = bytes;
    return old;
}

t_unwrap patchertext_unwrap(const char *text, long length, std::string *json) {
    if (json) json->clear();
    const long at = patchertext_findblock(text, length);
    if (at < 0) return t_unwrap::none;
    const std::vector<unsigned char> bytes = decode_body(collect_body(text, at + kMarker, length));
    if (bytes.empty()) return t_unwrap::nodata;
    std::string out;
    const Inflated got = inflate_bytes(bytes, [&out](size_t room) {
        // Grown to the room asked and no further: a string left to grow itself doubles its
        // allocation, past the limit on the last step.
        if (room > out.capacity()) {
            std::string bigger;
            bigger.reserve(room);
            bigger.assign(out);
            out.swap(bigger);
        }
        out.resize(room);
        return &out[0];
    });
    out.resize(got.filled);
    if (json) *json = std::move(out);
    return got.limited ? t_unwrap::toolarge : got.ended ? t_unwrap::whole : t_unwrap::cut;
}

long patchertext_inflatecount() { return g_inflatecount; }

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API long patchertext_iscompressed(const char *text, long length) {
    return patchertext_findblock(text, length) >= 0 ? 1 : 0;
}

RUX_API long patchertext_compress(const char *text, long length, t_handle handle) {
    if (!handle || length < 0 || (length > 0 && !text)) return -1;
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return -1;
    std::vector<unsigned char> packed(deflateBound(&z, static_cast<uLong>(length)));
    z.next_in = reinterpret_cast<unsigned char *>(const_cast<char *>(text));
    z.avail_in = static_cast<uInt>(length);
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    const int r = deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    deflateEnd(&z);
    if (r != Z_STREAM_END) return -1;
    const std::string body = encode_body(packed.data(), packed.size());
    const size_t L = body.size();
    if (sysmem_resizehandle(handle, L + 2 * (L / kLine) + 92) != RUX_ERR_NONE) return -1;
    char *w = *handle;
    auto put = [&w](const char *s, size_t n) {
        std::memcpy(w, s, n);
        w += n;
    };
    put(kBegin, kMarker);
    put("\r\n", 2);
    for (size_t off = 0; off < L; off += kLine) {
        put(body.data() + off, std::min<size_t>(kLine, L - off));
        put("\r\n", 2);
    }
    put(kEnd, kMarker);
    put("\r\n", 3);  // with the terminating zero
    return 0;
}

RUX_API long patchertext_uncompress(long length, const char *text, t_handle handle) {
    if (!handle) return -1;
    const long at = patchertext_findblock(text, length);
    if (at < 0) return -1;
    const std::vector<unsigned char> bytes = decode_body(collect_body(text, at + kMarker, length));
    bool failed = false;
    const size_t n = inflate_bytes(bytes, [handle, &failed](size_t room) -> char * {
        if (sysmem_resizehandle(handle, room + 1) != RUX_ERR_NONE) {
            failed = true;
            return nullptr;
        }
        return *handle;
    }).filled;
    if (failed || sysmem_resizehandle(handle, n + 1) != RUX_ERR_NONE) return -1;
    (*handle)[n] = 0;
    return 0;
}

}  // extern "C"
