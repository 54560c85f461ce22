#include "tools/console/console_text.h"

#include <cstring>

namespace rux {

size_t utf8_sequence(const unsigned char *s, size_t length) {
    if (length == 0) return 0;
    const unsigned char c = s[0];
    if (c < 0x80) return 1;
    size_t need = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        need = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 3;
        if (c == 0xE0) low = 0xA0;   // no overlong forms
        if (c == 0xED) high = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (length < need || s[1] < low || s[1] > high) return 0;
    for (size_t i = 2; i < need; ++i)
        if ((s[i] & 0xC0) != 0x80) return 0;
    return need;
}

size_t utf8_showable(const char *text, size_t length, char *buffer, size_t size) {
    static const char replacement[] = "\xEF\xBF\xBD";
    if (size == 0) return 0;
    const auto *s = reinterpret_cast<const unsigned char *>(text);
    size_t in = 0, out = 0;
    while (in < length) {
        size_t n = utf8_sequence(s + in, length - in);
        const char *from = text + in;
        size_t copied = n;
        if (n == 0) {
            from = replacement;
            copied = 3;
            n = 1;
        }
        if (out + copied > size - 1) break;
        std::memcpy(buffer + out, from, copied);
        out += copied;
        in += n;
    }
    buffer[out] = 0;
    return out;
}

}  // namespace rux
