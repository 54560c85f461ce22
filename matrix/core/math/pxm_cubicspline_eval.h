// The evaluation of cubic curves of many segments, in line for the library's own callers (the spline
// curve and the spline value noise) and behind the exported functions of pxm_cubicspline.h.
//
// Positions outside [0, 1) would select segments beyond either end of the array: the segment
// index is kept to the first and the last segment, whose cubics then extend past their ends, so
// no control value outside the array is ever read.
#pragma once

#include <cstdint>

namespace pxm {

// One segment at t: ((A0 t + A1) t + A2) t + A3, Ar being row r of the basis times the four
// control values p.
template <typename T> inline T cubic_segment(T t, const T *p, const T *basis) {
    T a[4];
    for (int r = 0; r < 4; ++r) {
        const T *row = basis + 4 * r;
        a[r] = p[0] * row[0] + p[1] * row[1] + p[2] * row[2] + p[3] * row[3];
    }
    return ((a[0] * t + a[1]) * t + a[2]) * t + a[3];
}

inline int32_t cubic_wrap32(int64_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

// The same in 16.16: the control values and t at 8.8 precision, each product of a 16.16 entry
// and an 8.8 value taken in 64 bits before it is shifted back to 16.16; sums wrap in 32 bits.
inline int32_t cubic_segment_fixed(int32_t t, const int32_t *p, const int32_t *basis) {
    const int32_t t8 = t >> 8;
    const int32_t p8[4] = {p[0] >> 8, p[1] >> 8, p[2] >> 8, p[3] >> 8};
    int32_t a[4];
    for (int r = 0; r < 4; ++r) {
        int64_t sum = 0;
        for (int j = 0; j < 4; ++j) sum += (int64_t{basis[4 * r + j]} * p8[j]) >> 8;
        a[r] = cubic_wrap32(sum);
    }
    int32_t v = a[0];
    for (int r = 1; r < 4; ++r) v = cubic_wrap32(int64_t{v >> 8} * t8 + a[r]);
    return v;
}

// The number of segments of count values at the step, 0 when they make no curve. A single
// segment and the step 1 need no division, which would cost more than the segment itself.
inline int32_t cubic_segments(int32_t step, int32_t count, const void *values, const void *basis) {
    if (!values || !basis || step < 1 || count < 4) return 0;
    if (count == 4) return 1;
    return step == 1 ? count - 3 : (count - 4) / step + 1;
}

// The curve at x: 0 when there is none or x is not a number.
template <typename T> inline T cubicspline_eval(T x, int32_t step, int32_t count, const T *values, const T *basis) {
    const int32_t n = cubic_segments(step, count, values, basis);
    if (n < 1 || x != x) return T(0);
    const T u = static_cast<T>(n) * x;
    int32_t d = 0;
    if (u >= static_cast<T>(n)) {
        d = n - 1;
    } else if (u >= T(1)) {
        d = static_cast<int32_t>(u);
        if (d > n - 1) d = n - 1;
    }
    return cubic_segment(u - static_cast<T>(d), values + static_cast<intptr_t>(step) * d, basis);
}

inline int32_t cubicspline_eval_fixed(int32_t x, int32_t step, int32_t count, const int32_t *values,
                                      const int32_t *basis) {
    const int32_t n = cubic_segments(step, count, values, basis);
    if (n < 1) return 0;
    // x n in 16.16, exactly: the segment is its whole part, t the rest (on the end segments t
    // runs past 0 or 1, as far as 16.16 reaches).
    const int64_t u = int64_t{x} * n;
    int64_t d = u / 65536;
    if (d < 0) d = 0;
    if (d > n - 1) d = n - 1;
    int64_t t = u - d * 65536;
    if (t > INT32_MAX) t = INT32_MAX;
    if (t < INT32_MIN) t = INT32_MIN;
    return cubic_segment_fixed(static_cast<int32_t>(t), values + static_cast<intptr_t>(step) * d, basis);
}

}  // namespace pxm
