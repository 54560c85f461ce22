// The rectangle blit between sketch bitmaps: copy or blend, between normal and double resolution.
#include <algorithm>
#include <cstring>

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
    if (constant) {
        const unsigned a = n == 255 ? 256 : n;
        const unsigned b = 256 - a;
        for (long i = 0; i < w; ++i) {
            d[4 * i] = static_cast<unsigned char>((s[4 * i] * a + d[4 * i] * b) >> 8);
            d[4 * i + 1] = static_cast<unsigned char>((s[4 * i + 1] * a + d[4 * i + 1] * b) >> 8);
            d[4 * i + 2] = static_cast<unsigned char>((s[4 * i + 2] * a + d[4 * i + 2] * b) >> 8);
        }
        return;
    }
    for (long i = 0; i < w; ++i) blend_pixel(s + 4 * i, d + 4 * i, weight(false, n, s[4 * i + 3]));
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
