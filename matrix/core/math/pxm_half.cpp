// Half-precision floats. Conversions rest on two tables built once, on first use from whichever
// thread comes first (a function-local static), so no caller has to initialise anything.
#include "pxm_half.h"

#include <cfenv>
#include <cstring>
#include <cpuid.h>
#include <immintrin.h>

#include <memory>

#include "pxm_half_internal.h"
#include "pxm_parallel.h"

namespace pxm {

namespace {

uint32_t half_to_float_bits(uint32_t h) {
    const uint32_t s = (h >> 15) & 1u;
    const uint32_t e = (h >> 10) & 0x1Fu;
    uint32_t m = h & 0x3FFu;
    if (e == 0) {
        if (m == 0) return s << 31;
        uint32_t k = 0;
        while ((m & 0x400u) == 0) {
            m <<= 1;
            ++k;
        }
        return (s << 31) | ((113u - k) << 23) | ((m & 0x3FFu) << 13);
    }
    if (e == 31) return (s << 31) | 0x7F800000u | (m << 13);
    return (s << 31) | ((e + 112u) << 23) | (m << 13);
}

std::unique_ptr<HalfTables> build_tables() {
    auto t = std::make_unique<HalfTables>();
    for (uint32_t h = 0; h < 65536; ++h) t->to_float[h] = half_to_float_bits(h);
    for (int i = 0; i < 512; ++i) {
        const int e = (i & 0xFF) - 112;
        uint16_t entry = 0;
        if (e >= 1 && e <= 29) entry = static_cast<uint16_t>((e << 10) | ((i & 0x100) ? 0x8000 : 0));
        t->exponent[i] = entry;
    }
    return t;
}

float bits_to_float(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

}  // namespace

const HalfTables &half_tables() {
    static const std::unique_ptr<HalfTables> tables = build_tables();
    return *tables;
}

namespace {

// Eight values at a time with the processor's own conversion (F16C). The library rounds half
// away from zero (it adds half of the half's last place to the float's bits, then cuts): adding
// the same to the bits and converting toward zero gives exactly that, carries into the exponent
// included, for every value whose result stays normal (the tables' range). Lanes outside that
// range, other than zeros, are converted again one at a time; zeros of both signs give 0. The
// conversion raises inexact, underflow and invalid, which the library's never does: those flags
// are put back as they were. Answers how many values it converted.
__attribute__((target("avx2,f16c"))) size_t floats_to_halves_f16c(const float *in, uint16_t *out, size_t n) {
    // Magnitudes from the smallest normal half (2^-14) up to the largest float that rounds to
    // 65504 (the next one, 65520, rounds up past the largest half).
    const __m256i magnitude = _mm256_set1_epi32(0x7FFFFFFF), lowest = _mm256_set1_epi32(0x38800000),
                  span = _mm256_set1_epi32(0x477FEFFF - 0x38800000), half_place = _mm256_set1_epi32(0x1000),
                  zero = _mm256_setzero_si256(), all = _mm256_set1_epi32(-1);
    fexcept_t kept;
    std::fegetexceptflag(&kept, FE_INEXACT | FE_UNDERFLOW | FE_INVALID);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i bits = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + i));
        const __m256i mag = _mm256_and_si256(bits, magnitude);
        const __m256i from_lowest = _mm256_sub_epi32(mag, lowest);
        const __m256i normal = _mm256_cmpeq_epi32(_mm256_min_epu32(from_lowest, span), from_lowest);
        const __m256i is_zero = _mm256_cmpeq_epi32(mag, zero);
        const __m256i slow = _mm256_xor_si256(_mm256_or_si256(normal, is_zero), all);
        // A zero of either sign becomes a float far below the smallest half, which cuts to 0.
        const __m256i rounded = _mm256_add_epi32(_mm256_andnot_si256(is_zero, bits), half_place);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i),
                         _mm256_cvtps_ph(_mm256_castsi256_ps(rounded), _MM_FROUND_TO_ZERO));
        for (int mask = _mm256_movemask_ps(_mm256_castsi256_ps(slow)); mask; mask &= mask - 1) {
            const size_t k = i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
            uint32_t b;
            std::memcpy(&b, in + k, sizeof b);
            out[k] = pxm_float_bits_to_half(b);
        }
    }
    std::fesetexceptflag(&kept, FE_INEXACT | FE_UNDERFLOW | FE_INVALID);
    return i;
}

}  // namespace

namespace {

struct HalfRows {
    uint16_t *out;
    int64_t row_halves;
};

intptr_t half_rows(HalfRows *job, long, int32_t *dim, long planecount, pxm_matrix_info *info, char *data,
                   t_pxm_parallel_ndim_worker *worker) {
    const size_t n = static_cast<size_t>(dim[0]) * static_cast<size_t>(planecount);
    const int64_t first = worker ? worker->offset[1] : 0;
    for (int32_t r = 0; r < dim[1]; ++r)
        floats_to_halves(reinterpret_cast<const float *>(data + static_cast<int64_t>(r) * info->dimstride[1]),
                         job->out + (first + r) * job->row_halves, n);
    return 0;
}

}  // namespace

namespace {

// Not every compiler knows "f16c" as a feature name: the processor is asked directly (leaf 1,
// ECX bit 29).
bool cpu_has_f16c() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(1, &a, &b, &c, &d) && (c & (1u << 29)) != 0;
}

}  // namespace

void float_rows_to_halves(const pxm_matrix_info *region, const char *data, uint16_t *out, int64_t row_halves) {
    if (!region || !data || !out || region->dim[0] <= 0 || region->dim[1] <= 0) return;
    HalfRows job{out, row_halves};
    int32_t dim[PXM_MATRIX_MAX_DIMCOUNT] = {region->dim[0], region->dim[1]};
    pxm_matrix_info view = *region;
    pxm_parallel_ndim_simplecalc1(reinterpret_cast<t_method>(half_rows), &job, 2, dim, region->planecount, &view,
                                  const_cast<char *>(data), 0L);
}

void floats_to_halves(const float *in, uint16_t *out, size_t n) {
    static const bool f16c = __builtin_cpu_supports("avx2") && cpu_has_f16c();
    const size_t done = f16c ? floats_to_halves_f16c(in, out, n) : 0;
    const HalfTables &t = half_tables();
    for (size_t i = done; i < n; ++i) out[i] = float_to_half_with(t, in[i]);
}

}  // namespace pxm

extern "C" {

void pxm_half_init(void) { (void)pxm::half_tables(); }

float pxm_half_to_float(uint16_t h) { return pxm::bits_to_float(pxm::half_tables().to_float[h]); }

uint16_t pxm_float_to_half(float x) { return pxm::float_to_half_with(pxm::half_tables(), x); }

uint16_t pxm_float_bits_to_half(uint32_t bits) {
    const uint32_t s = (bits >> 16) & 0x8000u;
    const int32_t f = static_cast<int32_t>((bits >> 23) & 0xFFu);
    int32_t e = f - 112;
    uint32_t m = bits & 0x7FFFFFu;
    if (e <= 0) {
        // Too small even for a denormal: zero, without its sign.
        if (f <= 101) return 0;
        m = (m | 0x800000u) >> (1 - e);
        if (m & 0x1000u) m += 0x2000u;
        return static_cast<uint16_t>(s | (m >> 13));
    }
    if (f == 255) {
        if (m == 0) return static_cast<uint16_t>(s | 0x7C00u);
        m >>= 13;
        // A payload living only in the dropped bits still has to stay a NaN.
        return static_cast<uint16_t>(s | 0x7C00u | (m == 0 ? 1u : m));
    }
    if (m & 0x1000u) {
        m += 0x2000u;
        if (m & 0x800000u) {
            m = 0;
            ++e;
        }
    }
    if (e > 30) {
        std::feraiseexcept(FE_OVERFLOW);
        return static_cast<uint16_t>(s | 0x7C00u);
    }
    return static_cast<uint16_t>(s | (static_cast<uint32_t>(e) << 10) | (m >> 13));
}

int32_t pxm_half_is_zero(uint16_t h) { return (h & 0x7FFF) == 0; }
int32_t pxm_half_is_negative(uint16_t h) { return (h & 0x8000) != 0; }
int32_t pxm_half_is_finite(uint16_t h) { return ((h >> 10) & 0x1F) != 31; }
int32_t pxm_half_is_normalized(uint16_t h) {
    const int e = (h >> 10) & 0x1F;
    return e >= 1 && e <= 30;
}
int32_t pxm_half_is_denormalized(uint16_t h) { return ((h >> 10) & 0x1F) == 0 && (h & 0x3FF) != 0; }
int32_t pxm_half_is_inf(uint16_t h) { return ((h >> 10) & 0x1F) == 31 && (h & 0x3FF) == 0; }
int32_t pxm_half_is_nan(uint16_t h) { return ((h >> 10) & 0x1F) == 31 && (h & 0x3FF) != 0; }

uint16_t pxm_half_negate(uint16_t h) { return static_cast<uint16_t>(h ^ 0x8000); }

uint16_t pxm_half_round(uint16_t h, int32_t n) {
    if (n >= 10) return h;
    if (n < 0) n = 0;
    const uint32_t sign = h & 0x8000u;
    const uint32_t bits = h & 0x7FFFu;
    const int shift = 9 - n;
    uint32_t r = bits >> shift;
    r += r & 1u;
    r <<= shift;
    // Rounding up into infinity would turn a finite value infinite: truncate instead.
    if (r >= 0x7C00u) r = bits & ~((1u << (10 - n)) - 1u);
    return static_cast<uint16_t>(r | sign);
}

uint16_t pxm_half_add(uint16_t a, uint16_t b) { return pxm_float_to_half(pxm_half_to_float(a) + pxm_half_to_float(b)); }
uint16_t pxm_half_sub(uint16_t a, uint16_t b) { return pxm_float_to_half(pxm_half_to_float(a) - pxm_half_to_float(b)); }
uint16_t pxm_half_mul(uint16_t a, uint16_t b) { return pxm_float_to_half(pxm_half_to_float(a) * pxm_half_to_float(b)); }
uint16_t pxm_half_div(uint16_t a, uint16_t b) { return pxm_float_to_half(pxm_half_to_float(a) / pxm_half_to_float(b)); }
uint16_t pxm_half_add_float(uint16_t a, float x) { return pxm_float_to_half(pxm_half_to_float(a) + x); }
uint16_t pxm_half_sub_float(uint16_t a, float x) { return pxm_float_to_half(pxm_half_to_float(a) - x); }
uint16_t pxm_half_mul_float(uint16_t a, float x) { return pxm_float_to_half(pxm_half_to_float(a) * x); }
uint16_t pxm_half_div_float(uint16_t a, float x) { return pxm_float_to_half(pxm_half_to_float(a) / x); }

}  // extern "C"
