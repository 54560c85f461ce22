// Comparing two elements of a geometry cache within a tolerance, and welding a float cache: the
// elements that match an earlier one are dropped.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "pxm_gl_cache.h"

namespace {

// Element e's components, or null when the element lies outside the block.
const char *element_at(const t_pxm_gl_cache *x, long e) {
    const int64_t bytes = int64_t(x->components) * x->datasize;
    if (e < 0 || bytes <= 0 || (int64_t(e) + 1) * bytes > x->size) return nullptr;
    return static_cast<const char *>(x->data) + e * bytes;
}

template <typename T> T value(const char *element, int32_t c) {
    T v;
    std::memcpy(&v, element + sizeof(T) * c, sizeof v);
    return v;
}

// Whether every component of a lies strictly between b - t and b + t, in the type's arithmetic.
template <typename T, typename Wide> bool within(const char *a, const char *b, int32_t components, Wide t) {
    for (int32_t c = 0; c < components; ++c) {
        const Wide av = value<T>(a, c), bv = value<T>(b, c);
        if (!(bv - t < av && av < bv + t)) return false;
    }
    return true;
}

bool within_unsigned(const char *a, const char *b, int32_t components, uint32_t t) {
    for (int32_t c = 0; c < components; ++c) {
        const uint32_t av = value<uint32_t>(a, c), bv = value<uint32_t>(b, c);
        // The bounds are formed in 32 bits and wrap, as unsigned values do.
        const uint32_t low = bv - t, high = bv + t;
        if (!(low < av && av < high)) return false;
    }
    return true;
}

bool matches(const t_pxm_gl_cache *x, const char *a, const char *b, double tolerance) {
    const int32_t n = x->components;
    switch (x->datatype) {
    case GL_UNSIGNED_BYTE:
        return within<uint8_t, int32_t>(a, b, n, static_cast<int32_t>(static_cast<int64_t>(tolerance) & 0xFF));
    case GL_INT: return within<int32_t, int64_t>(a, b, n, static_cast<int32_t>(static_cast<int64_t>(tolerance)));
    case GL_UNSIGNED_INT: return within_unsigned(a, b, n, static_cast<uint32_t>(static_cast<int64_t>(tolerance)));
    case GL_FLOAT: return within<float, float>(a, b, n, static_cast<float>(tolerance));
    case GL_DOUBLE: return within<double, double>(a, b, n, tolerance);
    default: return false;
    }
}

// A tolerance that no conversion to an integer can take is no tolerance at all.
bool usable(double tolerance) { return std::isfinite(tolerance) && std::fabs(tolerance) < 9.2e18; }

}  // namespace

extern "C" {

long pxm_gl_cache_compare(t_pxm_gl_cache *x, long a, long b, double tolerance) {
    if (!x || !x->data || x->components <= 0 || !usable(tolerance)) return 0;
    const char *ea = element_at(x, a), *eb = element_at(x, b);
    if (!ea || !eb) return 0;
    return matches(x, ea, eb, tolerance) ? 1 : 0;
}

t_pxm_result pxm_gl_cache_weld(t_pxm_gl_cache *x, double tolerance) {
    if (!x) return PXM_ERR_NONE;
    long kept = 1;
    if (x->datatype == GL_FLOAT && x->data && x->components > 0 && usable(tolerance)) {
        // The kept elements gather at the front of the block, in their order: each candidate
        // lies at or behind the place it would take.
        const int64_t bytes = int64_t(x->components) * x->datasize;
        const long n = static_cast<long>(std::min<int64_t>(x->capacity, x->size / bytes));
        kept = n > 0 ? 1 : 0;
        char *base = static_cast<char *>(x->data);
        for (long e = 1; e < n; ++e) {
            const char *candidate = base + e * bytes;
            bool dropped = false;
            for (long k = 0; k < kept && !dropped; ++k) dropped = matches(x, candidate, base + k * bytes, tolerance);
            if (dropped) continue;
            if (kept != e) std::memmove(base + kept * bytes, candidate, size_t(bytes));
            ++kept;
        }
    }
    return pxm_gl_cache_resize(x, kept, x->components, x->datatype, 1);
}

}  // extern "C"
