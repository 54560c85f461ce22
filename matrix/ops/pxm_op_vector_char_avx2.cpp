// Contiguous byte loops written with AVX2 instructions, for the char operations the compiler
// does not vectorise: the quotient and remainder (no integer division in vector units) and
// shifts by a count of each byte's own (no byte shifts at all). They compute exactly what the
// element operations compute; the caller finishes the elements past the last whole vector.
#include "matrix/ops/pxm_op_vector_loop.h"

#ifdef PXM_VECTOR_AVX2

#include <immintrin.h>

namespace pxm {

namespace {

// 32 bytes as four vectors of eight 32-bit lanes (bytes 0-7, 8-15, 16-23, 24-31).
struct Quads {
    __m256i q[4];
};

__attribute__((target("avx2"))) Quads widen(__m256i v) {
    const __m128i lo = _mm256_castsi256_si128(v), hi = _mm256_extracti128_si256(v, 1);
    return {{_mm256_cvtepu8_epi32(lo), _mm256_cvtepu8_epi32(_mm_srli_si128(lo, 8)), _mm256_cvtepu8_epi32(hi),
             _mm256_cvtepu8_epi32(_mm_srli_si128(hi, 8))}};
}

// The low bytes of four vectors of 32-bit lanes (each 0..255), back in their order.
__attribute__((target("avx2"))) __m256i narrow(const Quads &w) {
    const __m256i words01 = _mm256_packus_epi32(w.q[0], w.q[1]);
    const __m256i words23 = _mm256_packus_epi32(w.q[2], w.q[3]);
    const __m256i bytes = _mm256_packus_epi16(words01, words23);
    return _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

}  // namespace

// The quotient in single precision is exact for bytes (see the element operation); a divisor of
// 0 divides by 1. The quotient of a zero divisor is 0; the remainder a - q * b is then a.
__attribute__((target("avx2"))) int32_t divide_avx2(int32_t n, const uint8_t *a, const uint8_t *b, uint8_t *o,
                                                     bool remainder) {
    const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi8(1);
    int32_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(a + i));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(b + i));
        const __m256i by_zero = _mm256_cmpeq_epi8(vb, zero);
        const __m256i divisor = _mm256_or_si256(vb, _mm256_and_si256(by_zero, one));
        const Quads wa = widen(va), wd = widen(divisor);
        Quads q;
        for (int k = 0; k < 4; ++k)
            q.q[k] = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(wa.q[k]), _mm256_cvtepi32_ps(wd.q[k])));
        const __m256i quotient = narrow(q);
        __m256i result;
        if (remainder) {
            // q * b fits a byte (it is at most a): the low bytes of 16-bit products suffice.
            const __m256i mask = _mm256_set1_epi16(0x00FF);
            const __m256i even = _mm256_mullo_epi16(_mm256_and_si256(quotient, mask), _mm256_and_si256(vb, mask));
            const __m256i odd = _mm256_mullo_epi16(_mm256_srli_epi16(quotient, 8), _mm256_srli_epi16(vb, 8));
            const __m256i product = _mm256_or_si256(_mm256_and_si256(even, mask), _mm256_slli_epi16(odd, 8));
            result = _mm256_sub_epi8(va, product);
        } else {
            result = _mm256_andnot_si256(by_zero, quotient);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(o + i), result);
    }
    return i;
}

namespace {

// One step of a shift: by `K` where the count has the bit K, else unchanged. Bytes shift as
// 16-bit lanes with the bits that crossed between bytes masked off.
template <bool Left, int K>
__attribute__((target("avx2"))) __m256i shift_step(__m256i r, __m256i count) {
    const __m256i bit = _mm256_set1_epi8(K);
    const __m256i take = _mm256_cmpeq_epi8(_mm256_and_si256(count, bit), bit);
    const __m256i moved = Left ? _mm256_and_si256(_mm256_slli_epi16(r, K), _mm256_set1_epi8(static_cast<char>(0xFF << K)))
                               : _mm256_and_si256(_mm256_srli_epi16(r, K), _mm256_set1_epi8(static_cast<char>(0xFF >> K)));
    return _mm256_blendv_epi8(r, moved, take);
}

template <bool Left>
__attribute__((target("avx2"))) int32_t shift_loop(int32_t n, const uint8_t *a, const uint8_t *b, uint8_t *o) {
    const __m256i over = _mm256_set1_epi8(24), zero = _mm256_setzero_si256();
    int32_t i = 0;
    for (; i + 32 <= n; i += 32) {
        __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(a + i));
        const __m256i count = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(b + i));
        r = shift_step<Left, 1>(r, count);
        r = shift_step<Left, 2>(r, count);
        r = shift_step<Left, 4>(r, count);
        // Counts of 8 to 31 (bits 3 or 4 of the low five) leave nothing.
        const __m256i keep = _mm256_cmpeq_epi8(_mm256_and_si256(count, over), zero);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(o + i), _mm256_and_si256(r, keep));
    }
    return i;
}

}  // namespace

int32_t shift_avx2(int32_t n, const uint8_t *a, const uint8_t *b, uint8_t *o, bool left) {
    return left ? shift_loop<true>(n, a, b, o) : shift_loop<false>(n, a, b, o);
}

}  // namespace pxm

#endif
