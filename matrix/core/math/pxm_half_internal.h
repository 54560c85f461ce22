// The half-float conversion tables, for code converting whole buffers: it fetches the tables
// once and converts each value with one lookup (and the slow path for the rare rest).
#ifndef PXM_HALF_INTERNAL_H
#define PXM_HALF_INTERNAL_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pxm_half.h"
#include "pxm_matrix.h"

namespace pxm {

struct HalfTables {
    uint32_t to_float[65536];  // float bit pattern of every half pattern
    uint16_t exponent[512];    // half sign and exponent by the float's top nine bits; 0: slow path
};

// Built once, on the first call from any thread.
const HalfTables &half_tables();

inline uint16_t float_to_half_with(const HalfTables &t, float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    if ((bits & 0x7FFFFFFFu) == 0) return 0;
    const uint16_t e = t.exponent[bits >> 23];
    if (e != 0) return static_cast<uint16_t>(e + (((bits & 0x7FFFFFu) + 0x1000u) >> 13));
    return pxm_float_bits_to_half(bits);
}

// Converts n floats into n halves.
void floats_to_halves(const float *in, uint16_t *out, size_t n);

// Converts the rows of a two-dimensional float32 region (its description gives the cells per row,
// the rows and the row stride) into `out`, `row_halves` halves apart, rows split over the
// library's workers.
void float_rows_to_halves(const pxm_matrix_info *region, const char *data, uint16_t *out, int64_t row_halves);

}  // namespace pxm

#endif
