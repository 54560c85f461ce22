// Reversing the bytes of 32-bit cells (B G R A to A R G B and back), the step that turns the GL's
// pixels into a 4-plane char matrix's cells.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pxm {

// Reverses the bytes of each of n 32-bit cells from src into dst (which may be src).
inline void swap_cells(char *dst, const char *src, int64_t n) {
    int64_t x = 0;
#if defined(__SSE2__)
    // Swap the 16-bit halves of each cell, then the bytes of each half.
    for (; x + 4 <= n; x += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + x * 4));
        v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);
        v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + x * 4), v);
    }
#endif
    for (; x < n; ++x) {
        uint32_t v;
        std::memcpy(&v, src + x * 4, 4);
        v = __builtin_bswap32(v);
        std::memcpy(dst + x * 4, &v, 4);
    }
}

}  // namespace pxm
