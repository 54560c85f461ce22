// The conversion of one cell value between the cell types, as the matrix copy makes it: chars
// are 0..255 and stand for 0..1 in the float types; a float becomes a char clamped to 0..1 and
// times 255, truncated; a real becomes a long truncated toward zero. Code that computes what a
// copy would give (the expression evaluator) converts with the same rules.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "matrix/core/math/pxm_math_convert.h"
#include "pxm_matrix_internal.h"

namespace pxm {

template <class D> struct ConvertTo;

template <> struct ConvertTo<uint8_t> {
    static uint8_t from(uint8_t v) { return v; }
    static uint8_t from(int32_t v) { return static_cast<uint8_t>(v); }  // the low 8 bits
    // Clamped to 0..1 (NaN to 0), times 255, truncated. For float32 values the product in single
    // precision truncates to the same integer as the exact one (checked over every float in
    // 0..1), and the single-precision loop vectorises.
    // The clamps are written as max and min (NaN falls to 0 in the first) so that loops of them
    // compile without branches.
    static uint8_t from(double v) {
        const double c = std::min(std::max(0.0, v), 1.0);
        return static_cast<uint8_t>(static_cast<int32_t>(c * 255.0));
    }
    static uint8_t from(float v) {
        const float c = std::min(std::max(0.0f, v), 1.0f);
        return static_cast<uint8_t>(static_cast<int32_t>(c * 255.0f));
    }
};
template <> struct ConvertTo<int32_t> {
    static int32_t from(uint8_t v) { return v; }
    static int32_t from(int32_t v) { return v; }
    static int32_t from(double v) { return pxm_int32_trunc(v); }
    static int32_t from(float v) { return pxm_int32_trunc(v); }
};
template <> struct ConvertTo<float> {
    // i/255: the single-precision quotient equals the table's entry for every i.
    static float from(uint8_t v) { return static_cast<float>(v) / 255.0f; }
    static float from(int32_t v) { return static_cast<float>(v); }
    static float from(double v) { return static_cast<float>(v); }
    static float from(float v) { return v; }
};
template <> struct ConvertTo<double> {
    static double from(uint8_t v) { return g_char_to_float64[v]; }
    static double from(int32_t v) { return v; }
    static double from(double v) { return v; }
    static double from(float v) { return v; }
};

// Rows of the two conversions between char and float32 that copies and expressions take most,
// four lanes at a time where the processor has them; every cell as `from` converts it.
inline void convert_row(uint8_t *o, const float *v, int32_t n) {
    int32_t e = 0;
#ifdef __SSE2__
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), k255 = _mm_set1_ps(255.0f);
    // max(v, 0) gives 0 for a NaN v: the second operand wins when either is a NaN.
    auto lanes = [&](const float *p) {
        const __m128 c = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(p), zero), one);
        return _mm_cvttps_epi32(_mm_mul_ps(c, k255));
    };
    for (; e + 16 <= n; e += 16) {
        const __m128i lo = _mm_packs_epi32(lanes(v + e), lanes(v + e + 4));
        const __m128i hi = _mm_packs_epi32(lanes(v + e + 8), lanes(v + e + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o + e), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; e < n; ++e) o[e] = ConvertTo<uint8_t>::from(v[e]);
}

inline void convert_row(float *o, const uint8_t *v, int32_t n) {
    int32_t e = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128 k255 = _mm_set1_ps(255.0f);
    auto store = [&](float *p, __m128i w) { _mm_storeu_ps(p, _mm_div_ps(_mm_cvtepi32_ps(w), k255)); };
    for (; e + 16 <= n; e += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(v + e));
        const __m128i lo = _mm_unpacklo_epi8(b, zero), hi = _mm_unpackhi_epi8(b, zero);
        store(o + e, _mm_unpacklo_epi16(lo, zero));
        store(o + e + 4, _mm_unpackhi_epi16(lo, zero));
        store(o + e + 8, _mm_unpacklo_epi16(hi, zero));
        store(o + e + 12, _mm_unpackhi_epi16(hi, zero));
    }
#endif
    for (; e < n; ++e) o[e] = ConvertTo<float>::from(v[e]);
}

}  // namespace pxm
