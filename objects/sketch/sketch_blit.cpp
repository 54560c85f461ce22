// The rectangle blit between sketch bitmaps: copy or blend, between normal and double resolution.
#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "objects/sketch/sketch_dib.h"

namespace rux::sketch {

namespace {

// Blends the colour bytes of one source pixel into a destination pixel with the weight a
// (0..256); the destination's alpha is kept.
inline void blend_pixel(const unsigned char *s, unsigned char *d, unsigned a) {
    const unsigned b = 256 - a;
    d[0] = static_cast<unsigned char>((s[0] * a + d[0] * b) >> 8);
    d[1] = static_cast<unsigned char>((s[1] * a + d[1] * b) >> 8);
    d[2] = static_cast<unsigned char>((s[2] * a + d[2] * b) >> 8);
}

// The weight of a blend: the constant alpha, or the pixel's alpha scaled by n; 255 counts as 256
// so that an opaque pixel replaces the colour completely.
inline unsigned weight(bool constant, unsigned n, unsigned alpha) {
    const unsigned a = constant ? n : (alpha * n) >> 8;
    return a == 255 ? 256 : a;
}

// One row of normal-resolution pixels onto normal-resolution pixels.
void row_normal(const unsigned char *s, unsigned char *d, long w, bool blend, bool constant, unsigned n) {
    if (!blend) {
        if (!constant) {
            std::memmove(d, s, static_cast<size_t>(w) * 4);
            return;
        }
        const unsigned char alpha = static_cast<unsigned char>(n & 0xff);
        for (long i = 0; i < w; ++i) {
            d[4 * i] = s[4 * i];
            d[4 * i + 1] = s[4 * i + 1];
            d[4 * i + 2] = s[4 * i + 2];
            d[4 * i + 3] = alpha;
        }
        return;
    }
    long i = 0;
#ifdef __SSE2__
    // Four pixels at a time in 16-bit lanes: colour lanes weigh the source by a and the
    // destination by 256 - a; alpha lanes weigh the source by 0 and the destination by 256, so the
    // destination's alpha is kept. Sums stay below 65536 (255 x 256 at most).
    const __m128i zero = _mm_setzero_si128();
    const __m128i colour_lanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    const __m128i full = _mm_set1_epi16(256);
    for (; i + 4 <= w; i += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 4 * i));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + 4 * i));
        __m128i out[2];
        for (int half = 0; half < 2; ++half) {
            const __m128i sl = half ? _mm_unpackhi_epi8(sv, zero) : _mm_unpacklo_epi8(sv, zero);
            const __m128i dl = half ? _mm_unpackhi_epi8(dv, zero) : _mm_unpacklo_epi8(dv, zero);
            __m128i a;
            if (constant) {
                a = _mm_set1_epi16(static_cast<short>(n == 255 ? 256 : n));
            } else {
                // Each pixel's alpha in its four lanes, times n, over 256; 255 counts as 256.
                const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sl, 0xff), 0xff);
                a = _mm_srli_epi16(_mm_mullo_epi16(alpha, _mm_set1_epi16(static_cast<short>(n))), 8);
                a = _mm_sub_epi16(a, _mm_cmpeq_epi16(a, _mm_set1_epi16(255)));
            }
            a = _mm_and_si128(a, colour_lanes);
            const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(sl, a), _mm_mullo_epi16(dl, _mm_sub_epi16(full, a)));
            out[half] = _mm_srli_epi16(sum, 8);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 4 * i), _mm_packus_epi16(out[0], out[1]));
    }
#endif
    for (; i < w; ++i) blend_pixel(s + 4 * i, d + 4 * i, weight(constant, n, s[4 * i + 3]));
}

// Writes (or blends) one pixel value into the 2 x 2 block whose top-left pixel is d; `down` is
// the step to the pixel below.
inline void put_block(const unsigned char *v, unsigned char *d, ptrdiff_t down, bool blend, unsigned a) {
    unsigned char *targets[4] = {d, d + 4, d + down, d + down + 4};
    for (unsigned char *t : targets) {
        if (blend) blend_pixel(v, t, a);
        else std::memcpy(t, v, 4);
    }
}

}  // namespace

long sketch_dib_blit(HBITMAP src, HBITMAP dst, long flags, long dx, long dy, long w, long h, long sx, long sy,
                     long w2, long h2, double factor) {
    Geometry s, d;
    if (!sketch_dib_geometry(src, &s) || !sketch_dib_geometry(dst, &d)) return -1;
    const bool source_double = (flags & kBlitSourceDouble) != 0;
    const bool dest_double = !source_double && (flags & kBlitDestDouble) != 0;
    const bool blend = (flags & kBlitBlend) != 0;
    const bool constant = (flags & kBlitConstantAlpha) != 0;

    const long slw = source_double ? s.width >> 1 : s.width, slh = source_double ? s.height >> 1 : s.height;
    const long dlw = dest_double ? d.width >> 1 : d.width, dlh = dest_double ? d.height >> 1 : d.height;
    if (w < 1) w = slw;
    if (h < 1) h = slh;
    if (sx < 0) sx = 0;
    if (sy < 0) sy = 0;
    const long tw = w2 > 0 ? w2 : slw, th = h2 > 0 ? h2 : slh;
    if (dx >= dlw || dy >= dlh || sx >= slw || sy >= slh || dx + tw <= 0 || dy + th <= 0) return 0;
    if (dx < 0) {
        w += dx;
        sx -= dx;
        dx = 0;
    }
    if (dy < 0) {
        h += dy;
        sy -= dy;
        dy = 0;
    }
    w = std::min({w, dlw - dx, slw - sx});
    h = std::min({h, dlh - dy, slh - sy});
    if (w <= 0 || h <= 0) return 0;

    if (!(factor > 0)) factor = 0;
    if (factor > 1) factor = 1;
    const unsigned n = static_cast<unsigned>(constant ? factor * 255.0 : factor * 256.0);

    for (long j = 0; j < h; ++j) {
        if (!source_double && !dest_double) {
            row_normal(s.pixel(static_cast<int32_t>(sx), static_cast<int32_t>(sy + j)),
                       d.pixel(static_cast<int32_t>(dx), static_cast<int32_t>(dy + j)), w, blend, constant, n);
        } else if (dest_double) {
            const unsigned char *sp = s.pixel(static_cast<int32_t>(sx), static_cast<int32_t>(sy + j));
            unsigned char *dp = d.pixel(static_cast<int32_t>(2 * dx), static_cast<int32_t>(2 * (dy + j)));
            const ptrdiff_t down = -static_cast<ptrdiff_t>(d.rowbytes);
            for (long i = 0; i < w; ++i, sp += 4, dp += 8) {
                unsigned char v[4] = {sp[0], sp[1], sp[2], sp[3]};
                if (!blend && constant) v[3] = static_cast<unsigned char>(n & 0xff);
                put_block(v, dp, down, blend, blend ? weight(constant, n, sp[3]) : 0);
            }
        } else {
            const unsigned char *sp = s.pixel(static_cast<int32_t>(2 * sx), static_cast<int32_t>(2 * (sy + j)));
            const ptrdiff_t down = -static_cast<ptrdiff_t>(s.rowbytes);
            unsigned char *dp = d.pixel(static_cast<int32_t>(dx), static_cast<int32_t>(dy + j));
            for (long i = 0; i < w; ++i, sp += 8, dp += 4) {
                unsigned char mean[4];
                for (int c = 0; c < 4; ++c)
                    mean[c] = static_cast<unsigned char>((sp[c] + sp[4 + c] + sp[down + c] + sp[down + 4 + c]) >> 2);
                if (blend) {
                    blend_pixel(mean, dp, weight(constant, n, mean[3]));
                } else {
                    if (constant) mean[3] = static_cast<unsigned char>(n & 0xff);
                    std::memcpy(dp, mean, 4);
                }
            }
        }
    }
    return 0;
}

}  // namespace rux::sketch
