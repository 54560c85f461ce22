// Resampling of a 32-bit image: per-column and per-row contribution lists, a horizontal pass into
// a floating-point image, then a vertical pass into the destination.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "graphics/pictures/bitwrap.h"

namespace {

struct Contribution {
    int32_t index;
    double weight;
};

// A source index outside 0..n-1 reflected until it lies inside: about 0 on the left, and about
// the last pixel (repeating it) on the right; the pattern repeats every 2n - 1 pixels.
int32_t reflect(long j, long n) {
    const long period = 2 * n - 1;
    j %= period;
    if (j < 0) j += period;
    return static_cast<int32_t>(j < n ? j : 2 * n - j - 1);
}

// The contributions to every destination position along one axis.
std::vector<std::vector<Contribution>> contributions(long dn, long sn, t_bitwrap_filter f, double support) {
    // The ends map onto the ends; a side of one pixel has no ends to map, and is scaled by the
    // ratio of the sizes.
    const double scale = (sn > 1 && dn > 1) ? double(dn - 1) / double(sn - 1) : double(dn) / double(sn);
    std::vector<std::vector<Contribution>> lists(static_cast<size_t>(dn));
    for (long i = 0; i < dn; ++i) {
        const double c = i / scale;
        auto &list = lists[static_cast<size_t>(i)];
        if (scale < 1) {
            const double r = support / scale;
            for (long j = static_cast<long>(std::ceil(c - r)); j <= static_cast<long>(std::floor(c + r)); ++j)
                list.push_back({reflect(j, sn), f((c - j) * scale) * scale});
        } else {
            for (long j = static_cast<long>(std::ceil(c - support)); j <= static_cast<long>(std::floor(c + support)); ++j)
                list.push_back({reflect(j, sn), f(c - j)});
        }
    }
    return lists;
}

// Whether each row holds its pixels: rows that overlap or reach past one another would be read
// or written past the image.
bool rows_hold_pixels(const t_bitwrap_image *m) {
    return std::llabs(static_cast<long long>(m->rowbytes)) >= 4LL * m->width;
}

// Whether the floating-point image between the passes (four floats a pixel) can be had at all:
// one larger than the machine's memory is refused before anything is allocated.
bool intermediate_fits(long width, long height) {
    unsigned long long bytes = 0;
    if (__builtin_mul_overflow(static_cast<unsigned long long>(width), static_cast<unsigned long long>(height), &bytes) ||
        __builtin_mul_overflow(bytes, 16ULL, &bytes))
        return false;
    const long pages = sysconf(_SC_PHYS_PAGES), pagesize = sysconf(_SC_PAGESIZE);
    return pages <= 0 || pagesize <= 0 || bytes <= static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pagesize);
}

long interp(const t_bitwrap_image *s, const t_bitwrap_image *d, t_bitwrap_filter f, double support);

}  // namespace

extern "C" long bitwrap_interp(const t_bitwrap_image *s, const t_bitwrap_image *d, t_bitwrap_filter f, void *) {
    if (!s || !d || !f || !s->data || !d->data) return -1;
    if (s->bytesperpixel != d->bytesperpixel || s->bitsperchannel != d->bitsperchannel || s->bytesperpixel != 4)
        return -1;
    if (s->width < 1 || s->height < 1 || d->width < 1 || d->height < 1) return -1;
    if (!rows_hold_pixels(s) || !rows_hold_pixels(d) || !intermediate_fits(d->width, s->height)) return -1;
    double support = 0;
    if (!rux::bitwrap_table(f, &support, nullptr)) return -1;
    // Everything is allocated before the destination is written: running out of memory leaves it
    // as it was.
    try {
        return interp(s, d, f, support);
    } catch (const std::bad_alloc &) {
        return -1;
    }
}

namespace {

long interp(const t_bitwrap_image *s, const t_bitwrap_image *d, t_bitwrap_filter f, double support) {
    const long sw = s->width, sh = s->height, dw = d->width, dh = d->height;
    // Horizontal pass: every source row into d.width pixels of four floats, the contributions laid
    // out flat so that a pixel's four channels are summed together.
    std::vector<float> mid(static_cast<size_t>(dw) * static_cast<size_t>(sh) * 4);
    {
        const auto cols = contributions(dw, sw, f, support);
        std::vector<size_t> first(static_cast<size_t>(dw) + 1, 0);
        std::vector<ptrdiff_t> index;
        std::vector<float> weight;
        for (long x = 0; x < dw; ++x) {
            for (const Contribution &c : cols[static_cast<size_t>(x)]) {
                index.push_back(4 * static_cast<ptrdiff_t>(c.index));
                weight.push_back(static_cast<float>(c.weight));
            }
            first[static_cast<size_t>(x) + 1] = index.size();
        }
        for (long y = 0; y < sh; ++y) {
            const unsigned char *row = s->data + static_cast<ptrdiff_t>(y) * s->rowbytes;
            float *out = &mid[static_cast<size_t>(y) * static_cast<size_t>(dw) * 4];
            for (long x = 0; x < dw; ++x) {
                const size_t from = first[static_cast<size_t>(x)], to = first[static_cast<size_t>(x) + 1];
#ifdef __SSE2__
                const __m128i zero = _mm_setzero_si128();
                __m128 acc = _mm_setzero_ps();
                for (size_t j = from; j < to; ++j) {
                    int32_t bytes;
                    std::memcpy(&bytes, row + index[j], 4);
                    const __m128i wide = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero);
                    acc = _mm_add_ps(acc, _mm_mul_ps(_mm_set1_ps(weight[j]), _mm_cvtepi32_ps(wide)));
                }
                _mm_storeu_ps(out + 4 * x, acc);
#else
                float acc[4] = {0, 0, 0, 0};
                for (size_t j = from; j < to; ++j) {
                    const unsigned char *p = row + index[j];
                    for (int k = 0; k < 4; ++k) acc[k] += weight[j] * p[k];
                }
                for (int k = 0; k < 4; ++k) out[4 * x + k] = acc[k];
#endif
            }
        }
    }
    // Vertical pass, a destination row at a time (each pixel sums its contributions in order).
    const auto rows = contributions(dh, sh, f, support);
    std::vector<float> acc(static_cast<size_t>(dw) * 4);
    for (long y = 0; y < dh; ++y) {
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (const Contribution &c : rows[static_cast<size_t>(y)]) {
            const float *p = &mid[static_cast<size_t>(c.index) * static_cast<size_t>(dw) * 4];
            const float w = static_cast<float>(c.weight);
            size_t k = 0;
#ifdef __SSE2__
            const __m128 wv = _mm_set1_ps(w);
            for (; k < acc.size(); k += 4)
                _mm_storeu_ps(&acc[k], _mm_add_ps(_mm_loadu_ps(&acc[k]), _mm_mul_ps(wv, _mm_loadu_ps(p + k))));
#endif
            for (; k < acc.size(); ++k) acc[k] += w * p[k];
        }
        unsigned char *out = d->data + static_cast<ptrdiff_t>(y) * d->rowbytes;
        for (size_t k = 0; k < acc.size(); ++k) {
            float v = acc[k] + 0.5f;
            v = v < 0 ? 0 : (v > 255 ? 255 : v);
            out[k] = static_cast<unsigned char>(v);
        }
    }
    return 0;
}

}  // namespace
