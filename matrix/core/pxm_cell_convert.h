// The conversion of one cell value between the cell types, as the matrix copy makes it: chars
// are 0..255 and stand for 0..1 in the float types; a float becomes a char clamped to 0..1 and
// times 255, truncated; a real becomes a long truncated toward zero. Code that computes what a
// copy would give (the expression evaluator) converts with the same rules.
#pragma once

#include <cstdint>

#include "matrix/core/pxm_math_convert.h"
#include "matrix/core/pxm_matrix_internal.h"

namespace pxm {

template <class D> struct ConvertTo;

template <> struct ConvertTo<uint8_t> {
    static uint8_t from(uint8_t v) { return v; }
    static uint8_t from(int32_t v) { return static_cast<uint8_t>(v); }  // the low 8 bits
    // Clamped to 0..1 (NaN to 0), times 255, truncated. For float32 values the product in single
    // precision truncates to the same integer as the exact one (checked over every float in
    // 0..1), and the single-precision loop vectorises.
    static uint8_t from(double v) {
        const double c = v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0;
        return static_cast<uint8_t>(static_cast<int32_t>(c * 255.0));
    }
    static uint8_t from(float v) {
        const float c = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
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

}  // namespace pxm
