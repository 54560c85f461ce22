// Well-formed UTF-8, byte by byte.
#pragma once

#include <cstddef>

namespace plat {

// The length of the well-formed UTF-8 sequence that starts at p (at most left bytes), or 0 when
// none starts there: overlong forms, surrogates and values past U+10FFFF are not well formed.
size_t utf8_sequence_length(const unsigned char *p, size_t left);

}  // namespace plat
