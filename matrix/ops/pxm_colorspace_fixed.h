// The fixed-point arithmetic of the colour-space conversions: 32-bit signed integers, factors in
// 16.16, and arithmetic right shifts (which round towards minus infinity, as the stored values
// expect). Only the clamps branch, and those the compiler turns into minimum and maximum.
#pragma once

#include <cstdint>

namespace pxm::colour {

inline int32_t clamp8(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// L to Y: 220/255 in 16.16; 0 gives 16, 255 gives 235.
inline int32_t luma_to_y(int32_t l) { return ((l * 56540) >> 16) + 16; }
// Y to L: 255/220 in 16.16, clamped; Y 15 and below give 0, 237 and above 255.
inline int32_t y_to_luma(int32_t y) { return clamp8(((y - 16) * 75962) >> 16); }

struct Rgb {
    int32_t r, g, b;
};

// Y with centred chroma (u = U - 128, v = V - 128) to clamped R, G, B.
inline Rgb yuv_to_rgb(int32_t y, int32_t u, int32_t v) {
    const int32_t t = (y - 16) * 75962;
    return {clamp8((t + 91947 * v) >> 16), clamp8((t - 46792 * v - 22544 * u) >> 16),
            clamp8((t + 115998 * u) >> 16)};
}

// The weighted sum of a pixel from which Y and the chroma are formed.
inline int32_t rgb_sum(int32_t r, int32_t g, int32_t b) { return 306 * r + 601 * g + 116 * b; }
inline int32_t sum_to_y(int32_t s) { return ((s * 883) >> 20) + 16; }

}  // namespace pxm::colour
