// The row kernels of the colour-space conversions. A pixel of four planes and a UYVY cell are
// each one 32-bit word, so a conversion reads and writes whole words and works on their bytes
// by shifts: the compiler vectorises such loops without gathering bytes. The three-plane
// forms go through the four-plane ones in blocks on the stack (widened before, narrowed
// after). Every step reads all its input before it writes; rows apart from their output run
// the loops in the processor's AVX2 build where it has one, rows that share memory with their
// output run the plain forward loop, which gives the same bytes and keeps conversions that do
// not grow a row right in place.
#include "pxm_colorspace.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "matrix/ops/pxm_colorspace_fixed.h"
#include "matrix/ops/pxm_op_vector_loop.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixels are read as little-endian words");

namespace {

using namespace pxm::colour;
using u8 = uint8_t;
using u16 = uint16_t;
using u32 = uint32_t;

#define PXM_INLINE inline __attribute__((always_inline))

PXM_INLINE u32 load32(const u8 *p) {
    u32 w;
    std::memcpy(&w, p, 4);
    return w;
}
PXM_INLINE u16 load16(const u8 *p) {
    u16 w;
    std::memcpy(&w, p, 2);
    return w;
}
PXM_INLINE void store32(u8 *p, u32 w) { std::memcpy(p, &w, 4); }
PXM_INLINE void store16(u8 *p, u16 w) { std::memcpy(p, &w, 2); }
// Byte k of a word (k 0 is the first byte in memory).
PXM_INLINE int32_t at(u32 w, int k) { return static_cast<int32_t>((w >> (8 * k)) & 0xFFu); }
// The word of four bytes, each value's low 8 bits.
PXM_INLINE u32 word(int32_t b0, int32_t b1, int32_t b2, int32_t b3) {
    return (u32(b0) & 0xFFu) | (u32(b1) & 0xFFu) << 8 | (u32(b2) & 0xFFu) << 16 | u32(b3) << 24;
}

// A step reads `in` bytes and writes `out` bytes; `step` is also given the step before it (the
// step itself at the start of a row).
struct Uyvy2Luma {
    static constexpr int in = 4, out = 2;
    static PXM_INLINE void step(const u8 *c, const u8 *, u8 *o) {
        const u32 w = load32(c);
        store16(o, static_cast<u16>(y_to_luma(at(w, 1)) | y_to_luma(at(w, 3)) << 8));
    }
};

struct Uyvy2Ayuv {
    static constexpr int in = 4, out = 8;
    static PXM_INLINE void step(const u8 *c, const u8 *p, u8 *o) {
        const u32 w = load32(c), q = load32(p);
        const int32_t u = at(w, 0), y0 = at(w, 1), v = at(w, 2), y1 = at(w, 3);
        store32(o, word(255, y0, (at(q, 0) + u) >> 1, (at(q, 2) + v) >> 1));
        store32(o + 4, word(255, y1, u, v));
    }
};

struct Uyvy2Argb {
    static constexpr int in = 4, out = 8;
    static PXM_INLINE void step(const u8 *c, const u8 *p, u8 *o) {
        const u32 w = load32(c), q = load32(p);
        const int32_t u = at(w, 0), y0 = at(w, 1), v = at(w, 2), y1 = at(w, 3);
        // The mean of the centred chroma of this cell and the one before.
        const Rgb a = yuv_to_rgb(y0, (at(q, 0) + u - 256) >> 1, (at(q, 2) + v - 256) >> 1);
        const Rgb b = yuv_to_rgb(y1, u - 128, v - 128);
        store32(o, word(255, a.r, a.g, a.b));
        store32(o + 4, word(255, b.r, b.g, b.b));
    }
};

struct Luma2Uyvy {
    static constexpr int in = 2, out = 4;
    static PXM_INLINE void step(const u8 *c, const u8 *, u8 *o) {
        const u16 l = load16(c);
        store32(o, word(128, luma_to_y(l & 0xFF), 128, luma_to_y(l >> 8)));
    }
};

struct Luma2Ayuv {
    static constexpr int in = 1, out = 4;
    static PXM_INLINE void step(const u8 *c, const u8 *, u8 *o) { store32(o, word(255, luma_to_y(c[0]), 128, 128)); }
};

// Both Y copied, the chroma of the pair averaged; A ignored.
struct Ayuv2Uyvy {
    static constexpr int in = 8, out = 4;
    static PXM_INLINE void step(const u8 *c, const u8 *, u8 *o) {
        const u32 a = load32(c), b = load32(c + 4);
        store32(o, word((at(a, 2) + at(b, 2)) >> 1, at(a, 1), (at(a, 3) + at(b, 3)) >> 1, at(b, 1)));
    }
};

struct Ayuv2Luma {
    static constexpr int in = 4, out = 1;
    static PXM_INLINE void step(const u8 *c, const u8 *, u8 *o) { o[0] = static_cast<u8>(y_to_luma(at(load32(c), 1))); }
};

struct Ayuv2Argb {
    static constexpr int in = 4, out = 4;
    static PXM_INLINE void step(const u8 *c, const u8 *, u8 *o) {
        const u32 w = load32(c);
        const Rgb p = yuv_to_rgb(at(w, 1), at(w, 2) - 128, at(w, 3) - 128);
        store32(o, word(at(w, 0), p.r, p.g, p.b));
    }
};

struct Argb2Ayuv {
    static constexpr int in = 4, out = 4;
    static PXM_INLINE void step(const u8 *c, const u8 *, u8 *o) {
        const u32 w = load32(c);
        const int32_t r = at(w, 1), g = at(w, 2), b = at(w, 3);
        const int32_t s = rgb_sum(r, g, b), m = s >> 10;
        // Pure blue reaches U 256: the chroma is clamped like every other stored value.
        store32(o, word(at(w, 0), sum_to_y(s), clamp8((((b - m) * 37027) >> 16) + 128),
                        clamp8((((r - m) * 46727) >> 16) + 128)));
    }
};

// The chroma comes from the sum of the pair, halved by the wider shift; it stays within 0..255
// for every pair. A ignored.
struct Argb2Uyvy {
    static constexpr int in = 8, out = 4;
    static PXM_INLINE void step(const u8 *c, const u8 *, u8 *o) {
        const u32 x = load32(c), y = load32(c + 4);
        const int32_t r1 = at(x, 1), g1 = at(x, 2), b1 = at(x, 3), r2 = at(y, 1), g2 = at(y, 2), b2 = at(y, 3);
        const int32_t s1 = rgb_sum(r1, g1, b1), s2 = rgb_sum(r2, g2, b2), d = (s1 + s2) >> 10;
        store32(o, word((((b1 + b2 - d) * 37027) >> 17) + 128, sum_to_y(s1), (((r1 + r2 - d) * 46727) >> 17) + 128,
                        sum_to_y(s2)));
    }
};

// Steps first .. first + count - 1 of the row at `in`, written from `out` on. first is at least 1
// (the step before exists).
template <class K>
PXM_INLINE void steps_apart(const u8 *__restrict in, int32_t first, int32_t count, u8 *__restrict out) {
    for (int32_t j = 0; j < count; ++j) {
        const u8 *c = in + std::ptrdiff_t{K::in} * (first + j);
        K::step(c, c - K::in, out + std::ptrdiff_t{K::out} * j);
    }
}

// Three-byte pixels to words whose byte 0 is free, and back.
PXM_INLINE void widen(const u8 *__restrict in, int32_t pixels, u8 *__restrict out) {
    for (int32_t i = 0; i < pixels; ++i) {
        const u8 *c = in + std::ptrdiff_t{3} * i;
        store32(out + std::ptrdiff_t{4} * i, word(0, c[0], c[1], c[2]));
    }
}
PXM_INLINE void narrow(const u8 *__restrict in, int32_t pixels, u8 *__restrict out) {
    for (int32_t i = 0; i < pixels; ++i) {
        const u32 w = load32(in + std::ptrdiff_t{4} * i);
        u8 *o = out + std::ptrdiff_t{3} * i;
        o[0] = static_cast<u8>(at(w, 1)), o[1] = static_cast<u8>(at(w, 2)), o[2] = static_cast<u8>(at(w, 3));
    }
}

// UYVY cells per staged block.
constexpr int32_t kBlock = 256;

// A UYVY row to three-plane pixels by way of four-plane ones.
template <class K>
PXM_INLINE void uyvy_to_three(int32_t n, const u8 *in, u8 *out) {
    alignas(32) u8 words[kBlock * 8];
    for (int32_t s = 0; s < n; s += kBlock) {
        const int32_t m = std::min(kBlock, n - s);
        if (s == 0) {
            K::step(in, in, words);
            steps_apart<K>(in, 1, m - 1, words + K::out);
        } else {
            steps_apart<K>(in, s, m, words);
        }
        narrow(words, 2 * m, out + std::ptrdiff_t{6} * s);
    }
}

// Three-plane pixel pairs to a UYVY row by way of four-plane ones.
template <class K>
PXM_INLINE void three_to_uyvy(int32_t n, const u8 *in, u8 *out) {
    alignas(32) u8 words[kBlock * 8];
    for (int32_t s = 0; s < n; s += kBlock) {
        const int32_t m = std::min(kBlock, n - s);
        widen(in + std::ptrdiff_t{6} * s, 2 * m, words);
        K::step(words, words, out + std::ptrdiff_t{4} * s);
        steps_apart<K>(words, 1, m - 1, out + std::ptrdiff_t{4} * (s + 1));
    }
}

// The row of a four-plane conversion after its first step, and the staged three-plane rows.
template <class K>
PXM_INLINE void rest(int32_t n, const u8 *in, u8 *out) {
    steps_apart<K>(in, 1, n - 1, out + K::out);
}
template <class K>
PXM_INLINE void rest_staged_out(int32_t n, const u8 *in, u8 *out) {
    uyvy_to_three<K>(n, in, out);
}
template <class K>
PXM_INLINE void rest_staged_in(int32_t n, const u8 *in, u8 *out) {
    three_to_uyvy<K>(n, in, out);
}

using RowLoop = void (*)(int32_t, const u8 *, u8 *);

#ifdef PXM_VECTOR_AVX2
template <RowLoop Loop>
__attribute__((target("avx2"))) void in_avx2(int32_t n, const u8 *in, u8 *out) {
    Loop(n, in, out);
}
#endif

// The loop in the processor's AVX2 build where it has one.
template <RowLoop Loop>
void run(int32_t n, const u8 *in, u8 *out) {
#ifdef PXM_VECTOR_AVX2
    if (pxm::vector_avx2()) {
        in_avx2<Loop>(n, in, out);
        return;
    }
#endif
    Loop(n, in, out);
}

bool apart(const u8 *in, std::size_t in_bytes, const u8 *out, std::size_t out_bytes) {
    const auto a = reinterpret_cast<uintptr_t>(in), o = reinterpret_cast<uintptr_t>(out);
    return a + in_bytes <= o || o + out_bytes <= a;
}

template <class K>
t_pxm_result convert(int32_t n, const u8 *in, u8 *out) {
    if (n <= 0) return 0;
    const auto steps = static_cast<std::size_t>(n);
    K::step(in, in, out);
    if (apart(in, steps * K::in, out, steps * K::out)) {
        run<rest<K>>(n, in, out);
        return 0;
    }
    for (int32_t i = 1; i < n; ++i) {
        const u8 *c = in + std::ptrdiff_t{K::in} * i;
        K::step(c, c - K::in, out + std::ptrdiff_t{K::out} * i);
    }
    return 0;
}

// Staged rows: each block of three-plane pixels is read whole before its cells are written, and
// cells take less room than their pixels, so a row may also be converted in place.
template <RowLoop Loop>
t_pxm_result convert_staged(int32_t n, const u8 *in, u8 *out) {
    if (n > 0) run<Loop>(n, in, out);
    return 0;
}

}  // namespace

extern "C" {

PXM_API t_pxm_result pxm_uyvy2luma_vector_char(int32_t n, const uint8_t *in, uint8_t *out) {
    return convert<Uyvy2Luma>(n, in, out);
}
PXM_API t_pxm_result pxm_uyvy2ayuv_vector_char(int32_t n, const uint8_t *in, uint8_t *out) {
    return convert<Uyvy2Ayuv>(n, in, out);
}
PXM_API t_pxm_result pxm_uyvy2yuv_vector_char(int32_t n, const uint8_t *in, uint8_t *out) {
    return convert_staged<rest_staged_out<Uyvy2Ayuv>>(n, in, out);
}
PXM_API t_pxm_result pxm_uyvy2argb_vector_char(int32_t n, const uint8_t *in, uint8_t *out) {
    return convert<Uyvy2Argb>(n, in, out);
}
PXM_API t_pxm_result pxm_uyvy2rgb_vector_char(int32_t n, const uint8_t *in, uint8_t *out) {
    return convert_staged<rest_staged_out<Uyvy2Argb>>(n, in, out);
}
PXM_API t_pxm_result pxm_luma2uyvy_vector_char(int32_t n, const uint8_t *in, uint8_t *out) {
    return convert<Luma2Uyvy>(n, in, out);
}
PXM_API t_pxm_result pxm_luma2ayuv_vector_char(int32_t n, const uint8_t *in, uint8_t *out) {
    return convert<Luma2Ayuv>(n, in, out);
}
PXM_API t_pxm_result pxm_ayuv2uyvy_vector_char(int32_t n, const uint8_t *in, uint8_t *out) {
    return convert<Ayuv2Uyvy>(n, in, out);
}
PXM_API t_pxm_result pxm_yuv2uyvy_vector_char(int32_t n, const uint8_t *in, uint8_t *out) {
    return convert_staged<rest_staged_in<Ayuv2Uyvy>>(n, in, out);
}
PXM_API t_pxm_result pxm_ayuv2luma_vector_char(int32_t n, const uint8_t *in, uint8_t *out) {
    return convert<Ayuv2Luma>(n, in, out);
}
PXM_API t_pxm_result pxm_ayuv2argb_vector_char(int32_t n, const uint8_t *in, uint8_t *out) {
    return convert<Ayuv2Argb>(n, in, out);
}
PXM_API t_pxm_result pxm_argb2ayuv_vector_char(int32_t n, const uint8_t *in, uint8_t *out) {
    return convert<Argb2Ayuv>(n, in, out);
}
PXM_API t_pxm_result pxm_argb2uyvy_vector_char(int32_t n, const uint8_t *in, uint8_t *out) {
    return convert<Argb2Uyvy>(n, in, out);
}
PXM_API t_pxm_result pxm_rgb2uyvy_vector_char(int32_t n, const uint8_t *in, uint8_t *out) {
    return convert_staged<rest_staged_in<Argb2Uyvy>>(n, in, out);
}

}  // extern "C"
