// UTF-8 checks and stepping, and the guess of a text file's encoding.
#include <cstdint>
#include <cstring>

#include "charset.h"
#include "rux_symbol.h"

namespace {

// The width of a character from its first byte (1 for bytes that start no sequence).
int lead_width(unsigned char c) {
    if (c >= 0xC2 && c <= 0xDF) return 2;
    if (c >= 0xE0 && c <= 0xEF) return 3;
    if (c >= 0xF0 && c <= 0xF4) return 4;
    return 1;
}

bool continuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

// The allowed range of the second byte after a lead byte: narrower than the continuation range
// where it would make an overlong form (E0, F0), a surrogate (ED) or a value past U+10FFFF (F4).
void second_range(unsigned char lead, unsigned char &lo, unsigned char &hi) {
    lo = 0x80;
    hi = 0xBF;
    if (lead == 0xE0) lo = 0xA0;
    else if (lead == 0xED) hi = 0x9F;
    else if (lead == 0xF0) lo = 0x90;
    else if (lead == 0xF4) hi = 0x8F;
}

}  // namespace

extern "C" {

RUX_API long charset_isvalidutf8(const char *text, long len, long *ascii) {
    if (ascii) *ascii = 1;
    if (!text) return 0;
    const auto *s = reinterpret_cast<const unsigned char *>(text);
    const bool counted = len > 0;
    long i = 0;
    bool pure = true;
    auto at_end = [&](long k) { return counted ? k >= len : s[k] == 0; };
    while (!at_end(i)) {
        // Runs of plain ASCII without a zero byte (most of a document) go eight bytes at a time.
        if (counted) {
            constexpr uint64_t kHigh = 0x8080808080808080ull;
            constexpr uint64_t kOnes = 0x0101010101010101ull;
            for (uint64_t w; i + 8 <= len; i += 8) {
                std::memcpy(&w, s + i, sizeof w);
                if ((w & kHigh) || ((w - kOnes) & ~w & kHigh)) break;
            }
            if (at_end(i)) break;
        }
        unsigned char c = s[i];
        if (counted && c == 0 && i < len - 1) return 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        pure = false;
        if (ascii) *ascii = 0;
        int width = lead_width(c);
        if (width == 1) return 0;
        unsigned char lo, hi;
        second_range(c, lo, hi);
        for (int k = 1; k < width; ++k) {
            if (at_end(i + k)) return 0;
            unsigned char b = s[i + k];
            if (k == 1 ? (b < lo || b > hi) : !continuation(b)) return 0;
        }
        i += width;
    }
    if (ascii) *ascii = pure ? 1 : 0;
    return 1;
}

t_symbol *charset_guessencoding(const char *text, long len) {
    if (charset_isvalidutf8(text, len, nullptr)) return gensym("utf-8");
    if (!text || len <= 1) return gensym("macroman");
    const auto *s = reinterpret_cast<const unsigned char *>(text);
    if (s[0] == 0xFF && s[1] == 0xFE) return gensym("utf-16le");
    if (s[0] == 0xFE && s[1] == 0xFF) return gensym("utf-16be");
    long limit = len / 10;
    if (len > 40 && limit <= 10) limit = 10;
    for (long i = 0; i + 1 < len && len - i > limit; i += 2) {
        if (s[i] == 0 && s[i + 1] != 0) return gensym("utf-16be");
        if (s[i] != 0 && s[i + 1] == 0) return gensym("utf-16le");
        if (s[i] == 0 && s[i + 1] == 0) break;
    }
    return gensym("macroman");
}

RUX_API long charset_utf8_count(const char *text, long *bytes) {
    if (bytes) *bytes = 0;
    if (!text) return 0;
    const auto *s = reinterpret_cast<const unsigned char *>(text);
    long count = 0, i = 0;
    while (s[i]) {
        int width = lead_width(s[i]);
        // A sequence cut short by the terminator ends the text.
        int k = 1;
        while (k < width && s[i + k]) ++k;
        i += k;
        ++count;
    }
    if (bytes) *bytes = i;
    return count;
}

RUX_API char *charset_utf8_offset(char *text, long n, long *byteoffset) {
    if (byteoffset) *byteoffset = 0;
    if (!text) return nullptr;
    auto *p = reinterpret_cast<unsigned char *>(text);
    if (n > 0) {
        for (long c = 0; c < n && *p; ++c) {
            int width = lead_width(*p);
            for (int k = 0; k < width && *p; ++k) ++p;
        }
    } else {
        for (long c = 0; c < -n; ++c) {
            --p;
            while ((*p & 0xC0) == 0x80) --p;
        }
    }
    if (byteoffset) *byteoffset = static_cast<long>(reinterpret_cast<char *>(p) - text);
    return reinterpret_cast<char *>(p);
}

}  // extern "C"
