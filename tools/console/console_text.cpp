/*
 * Walks posted bytes once, copying valid UTF-8 sequences whole and putting a replacement character
 * where none starts.
 */
#include "tools/console/console_text.h"

#include <cstring>

#include "platform/plat_utf8.h"

namespace rux {

size_t utf8_showable(const char *text, size_t length, char *buffer, size_t size) {
    static const char replacement[] = "\xEF\xBF\xBD";
    // A size of 0 would make size - 1 below wrap round.
    if (size == 0) return 0;
    const auto *s = reinterpret_cast<const unsigned char *>(text);
    size_t in = 0, out = 0;
    while (in < length) {
        size_t n = plat::utf8_sequence_length(s + in, length - in);
        const char *from = text + in;
        size_t copied = n;
        if (n == 0) {
            from = replacement;
            copied = 3;
            n = 1;
        }
        // One byte stays free for the terminator: a size of 4 holds one three-byte character.
        if (out + copied > size - 1) break;
        std::memcpy(buffer + out, from, copied);
        out += copied;
        in += n;
    }
    buffer[out] = 0;
    return out;
}

}  // namespace rux
