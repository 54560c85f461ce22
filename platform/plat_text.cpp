/*
 * Finds well-formed UTF-8 sequences and builds toolkit strings from them. The sized juce_text
 * scans to the first zero or bad byte. Text that passes to its full size is converted directly;
 * other text goes through a repaired copy.
 */
#include "platform/plat_text.h"

#include <cstring>
#include <string>

#include "platform/plat_utf8.h"

namespace plat {

size_t utf8_sequence_length(const unsigned char *p, size_t left) {
    if (left == 0) return 0;
    const unsigned char b = p[0];
    if (b < 0x80) return 1;
    size_t n;
    unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        if (b == 0xE0) lo = 0xA0;
        // ED A0 80 would encode the surrogate U+D800, so after ED the second byte stops at 9F.
        if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // The length is tested first, so a cut sequence is refused before p[1] is read past the end.
    if (left < n || p[1] < lo || p[1] > hi) return 0;
    for (size_t i = 2; i < n; ++i)
        if ((p[i] & 0xC0) != 0x80) return 0;
    return n;
}

juce::String juce_text(const char *utf8, size_t size) {
    if (!utf8 || size == 0) return {};
    const auto *p = reinterpret_cast<const unsigned char *>(utf8);
    // A zero byte ends the text, as it would for the toolkit.
    size_t at = 0, n = 0;
    while (at < size && p[at] != 0 && (n = utf8_sequence_length(p + at, size - at)) != 0) at += n;
    if (at == size) return juce::String::fromUTF8(utf8, static_cast<int>(size));
    // Rebuilt from the first bad byte on, each bad byte replaced.
    std::string fixed(utf8, at);
    while (at < size && p[at] != 0) {
        n = utf8_sequence_length(p + at, size - at);
        if (n == 0) fixed += "\xEF\xBF\xBD";
        else fixed.append(utf8 + at, n);
        // A bad byte advances the scan by one only: E2 82 41 gives two U+FFFD, then A.
        at += n == 0 ? 1 : n;
    }
    return juce::String::fromUTF8(fixed.data(), static_cast<int>(fixed.size()));
}

juce::String juce_text(const char *utf8) { return utf8 ? juce_text(utf8, std::strlen(utf8)) : juce::String(); }

}  // namespace plat
