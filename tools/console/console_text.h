// Posted texts on their way to the toolkit: they are bytes, and may hold invalid UTF-8.
#pragma once

#include <cstddef>

namespace rux {

// Copies the text into the buffer as valid UTF-8: every byte that starts no valid sequence
// becomes U+FFFD. Never more than size - 1 bytes, ended on a whole character and terminated
// (nothing for a size of 0). Answers the bytes written.
size_t utf8_showable(const char *text, size_t length, char *buffer, size_t size);

}  // namespace rux
