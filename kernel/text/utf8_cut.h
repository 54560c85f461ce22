// Cutting UTF-8 text to a byte budget without splitting a character.
#pragma once

#include <cstddef>
#include <string>

namespace rux {

// The longest prefix of `text` within `most` bytes that ends on a whole character: a cut that
// would fall inside a multi-byte sequence moves back to the sequence's lead byte.
inline size_t utf8_cutlength(const char *text, size_t length, size_t most) {
    if (length <= most) return length;
    size_t cut = most;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

inline std::string utf8_cut(const std::string &text, size_t most) {
    return text.substr(0, utf8_cutlength(text.data(), text.size(), most));
}

}  // namespace rux
