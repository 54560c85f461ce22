// The row kernels of the colour-space conversions. Each conversion is one step (a pixel, a pair
// of pixels or a UYVY cell) that reads all its input bytes before it writes, run by one loop
// shape: rows apart from their output run a loop the compiler vectorises (in the processor's
// AVX2 build where it has one), rows that share memory with their output the plain forward
// loop, which gives the same bytes and keeps same-size and shrinking conversions right in place.
#include "pxm_colorspace.h"

#include <cstddef>
#include <cstdint>

#include "matrix/ops/pxm_colorspace_fixed.h"
#include "matrix/ops/pxm_op_vector_loop.h"

namespace {

using namespace pxm::colour;
using u8 = uint8_t;

u8 byte(int32_t v) { return static_cast<u8>(v); }

// A step: `in` and `out` bytes; with `prev`, it also reads the step before it (the step itself
// at the start of the row).
struct Uyvy2Luma {
    static constexpr int in = 4, out = 2;
    static constexpr bool prev = false;
    static void step(const u8 *c, const u8 *, u8 *o) {
        const int32_t y0 = c[1], y1 = c[3];
        o[0] = byte(y_to_luma(y0));
        o[1] = byte(y_to_luma(y1));
    }
};

template <bool Alpha>
struct Uyvy2Ayuv {
    static constexpr int in = 4, out = Alpha ? 8 : 6;
    static constexpr bool prev = true;
    static void step(const u8 *c, const u8 *p, u8 *o) {
        const int32_t u = c[0], y0 = c[1], v = c[2], y1 = c[3];
        const int32_t u0 = (p[0] + u) >> 1, v0 = (p[2] + v) >> 1;
        if (Alpha) *o++ = 255;
        o[0] = byte(y0), o[1] = byte(u0), o[2] = byte(v0);
        o += 3;
        if (Alpha) *o++ = 255;
        o[0] = byte(y1), o[1] = byte(u), o[2] = byte(v);
    }
};

template <bool Alpha>
struct Uyvy2Argb {
    static constexpr int in = 4, out = Alpha ? 8 : 6;
    static constexpr bool prev = true;
    static void step(const u8 *c, const u8 *p, u8 *o) {
        const int32_t u = c[0], y0 = c[1], v = c[2], y1 = c[3];
        // The mean of the centred chroma of this cell and the one before.
        const Rgb a = yuv_to_rgb(y0, (p[0] + u - 256) >> 1, (p[2] + v - 256) >> 1);
        const Rgb b = yuv_to_rgb(y1, u - 128, v - 128);
        if (Alpha) *o++ = 255;
        o[0] = byte(a.r), o[1] = byte(a.g), o[2] = byte(a.b);
        o += 3;
        if (Alpha) *o++ = 255;
        o[0] = byte(b.r), o[1] = byte(b.g), o[2] = byte(b.b);
    }
};

struct Luma2Uyvy {
    static constexpr int in = 2, out = 4;
    static constexpr bool prev = false;
    static void step(const u8 *c, const u8 *, u8 *o) {
        const int32_t l0 = c[0], l1 = c[1];
        o[0] = 128, o[1] = byte(luma_to_y(l0)), o[2] = 128, o[3] = byte(luma_to_y(l1));
    }
};

struct Luma2Ayuv {
    static constexpr int in = 1, out = 4;
    static constexpr bool prev = false;
    static void step(const u8 *c, const u8 *, u8 *o) {
        const int32_t l = c[0];
        o[0] = 255, o[1] = byte(luma_to_y(l)), o[2] = 128, o[3] = 128;
    }
};

// Planes: 4 (A, Y, U, V) or 3 (Y, U, V).
template <int Planes>
struct Ayuv2Uyvy {
    static constexpr int in = 2 * Planes, out = 4;
    static constexpr bool prev = false;
    static void step(const u8 *c, const u8 *, u8 *o) {
        const u8 *a = c + Planes - 3, *b = a + Planes;
        const int32_t y0 = a[0], y1 = b[0];
        const int32_t u = (a[1] + b[1]) >> 1, v = (a[2] + b[2]) >> 1;
        o[0] = byte(u), o[1] = byte(y0), o[2] = byte(v), o[3] = byte(y1);
    }
};

struct Ayuv2Luma {
    static constexpr int in = 4, out = 1;
    static constexpr bool prev = false;
    static void step(const u8 *c, const u8 *, u8 *o) { o[0] = byte(y_to_luma(c[1])); }
};

struct Ayuv2Argb {
    static constexpr int in = 4, out = 4;
    static constexpr bool prev = false;
    static void step(const u8 *c, const u8 *, u8 *o) {
        const int32_t a = c[0], y = c[1], u = c[2], v = c[3];
        const Rgb p = yuv_to_rgb(y, u - 128, v - 128);
        o[0] = byte(a), o[1] = byte(p.r), o[2] = byte(p.g), o[3] = byte(p.b);
    }
};

struct Argb2Ayuv {
    static constexpr int in = 4, out = 4;
    static constexpr bool prev = false;
    static void step(const u8 *c, const u8 *, u8 *o) {
        const int32_t a = c[0], r = c[1], g = c[2], b = c[3];
        const int32_t s = rgb_sum(r, g, b), m = s >> 10;
        // Pure blue reaches U 256: the chroma is clamped like every other stored value.
        o[0] = byte(a), o[1] = byte(sum_to_y(s));
        o[2] = byte(clamp8((((b - m) * 37027) >> 16) + 128));
        o[3] = byte(clamp8((((r - m) * 46727) >> 16) + 128));
    }
};

// Planes: 4 (A, R, G, B) or 3 (R, G, B). The chroma comes from the sum of the pair, halved by
// the wider shift; it stays within 0..255 for every pair.
template <int Planes>
struct Argb2Uyvy {
    static constexpr int in = 2 * Planes, out = 4;
    static constexpr bool prev = false;
    static void step(const u8 *c, const u8 *, u8 *o) {
        const u8 *a = c + Planes - 3, *b = a + Planes;
        const int32_t r1 = a[0], g1 = a[1], b1 = a[2], r2 = b[0], g2 = b[1], b2 = b[2];
        const int32_t s1 = rgb_sum(r1, g1, b1), s2 = rgb_sum(r2, g2, b2);
        const int32_t d = (s1 + s2) >> 10;
        o[0] = byte((((b1 + b2 - d) * 37027) >> 17) + 128);
        o[1] = byte(sum_to_y(s1));
        o[2] = byte((((r1 + r2 - d) * 46727) >> 17) + 128);
        o[3] = byte(sum_to_y(s2));
    }
};

template <class K>
inline void steps_from(int32_t first, int32_t n, const u8 *in, u8 *out) {
    for (int32_t i = first; i < n; ++i) {
        const u8 *c = in + std::ptrdiff_t{K::in} * i;
        K::step(c, c - K::in, out + std::ptrdiff_t{K::out} * i);
    }
}

// The loops over rows apart from their output.
template <class K>
void steps_apart(int32_t first, int32_t n, const u8 *__restrict in, u8 *__restrict out) {
    for (int32_t i = first; i < n; ++i) {
        const u8 *c = in + std::ptrdiff_t{K::in} * i;
        K::step(c, c - K::in, out + std::ptrdiff_t{K::out} * i);
    }
}

#ifdef PXM_VECTOR_AVX2
template <class K>
__attribute__((target("avx2"))) void steps_apart_avx2(int32_t first, int32_t n, const u8 *__restrict in,
                                                      u8 *__restrict out) {
    for (int32_t i = first; i < n; ++i) {
        const u8 *c = in + std::ptrdiff_t{K::in} * i;
        K::step(c, c - K::in, out + std::ptrdiff_t{K::out} * i);
    }
}
#endif

template <class K>
t_pxm_result convert(int32_t n, const u8 *in, u8 *out) {
    if (n <= 0) return 0;
    // The first step of a row has no step before it: it stands in for itself.
    K::step(in, in, out);
    const auto a = reinterpret_cast<uintptr_t>(in), o = reinterpret_cast<uintptr_t>(out);
    const uintptr_t in_end = a + static_cast<uintptr_t>(n) * K::in, out_end = o + static_cast<uintptr_t>(n) * K::out;
    if (in_end <= o || out_end <= a) {
#ifdef PXM_VECTOR_AVX2
        if (pxm::vector_avx2()) {
            steps_apart_avx2<K>(1, n, in, out);
            return 0;
        }
#endif
        steps_apart<K>(1, n, in, out);
    } else {
        steps_from<K>(1, n, in, out);
    }
    return 0;
}

}  // namespace

extern "C" {

#define PXM_COLOUR_KERNEL(name, K) \
    PXM_API t_pxm_result name(int32_t n, const uint8_t *in, uint8_t *out) { return convert<K>(n, in, out); }

PXM_COLOUR_KERNEL(pxm_uyvy2luma_vector_char, Uyvy2Luma)
PXM_COLOUR_KERNEL(pxm_uyvy2ayuv_vector_char, Uyvy2Ayuv<true>)
PXM_COLOUR_KERNEL(pxm_uyvy2yuv_vector_char, Uyvy2Ayuv<false>)
PXM_COLOUR_KERNEL(pxm_uyvy2argb_vector_char, Uyvy2Argb<true>)
PXM_COLOUR_KERNEL(pxm_uyvy2rgb_vector_char, Uyvy2Argb<false>)
PXM_COLOUR_KERNEL(pxm_luma2uyvy_vector_char, Luma2Uyvy)
PXM_COLOUR_KERNEL(pxm_luma2ayuv_vector_char, Luma2Ayuv)
PXM_COLOUR_KERNEL(pxm_ayuv2uyvy_vector_char, Ayuv2Uyvy<4>)
PXM_COLOUR_KERNEL(pxm_yuv2uyvy_vector_char, Ayuv2Uyvy<3>)
PXM_COLOUR_KERNEL(pxm_ayuv2luma_vector_char, Ayuv2Luma)
PXM_COLOUR_KERNEL(pxm_ayuv2argb_vector_char, Ayuv2Argb)
PXM_COLOUR_KERNEL(pxm_argb2ayuv_vector_char, Argb2Ayuv)
PXM_COLOUR_KERNEL(pxm_argb2uyvy_vector_char, Argb2Uyvy<4>)
PXM_COLOUR_KERNEL(pxm_rgb2uyvy_vector_char, Argb2Uyvy<3>)

#undef PXM_COLOUR_KERNEL

}  // extern "C"
