// The pseudo-random lattice the noise functors stand on: a permutation table and a value table of
// a power-of-two size N, drawn from a generator of the table's own seeded as the library's, and
// the hash that folds the integer cell of a point of 1 to 32 coordinates into an index 0 .. N - 1.
//
// Tables are read by evaluations on any thread and built under their owner's lock: a builder
// fills a table completely before it publishes the pointer (release), and readers take the
// pointer with acquire. A table is replaced (its old block freed) only while nothing evaluates.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "pxm_functor.h"
#include "pxm_memory.h"
#include "matrix/functor/pxm_fixed.h"

namespace pxm {

constexpr int32_t kNoiseMaxCoords = 32;
constexpr int32_t kNoiseMaxTableSize = 1 << 20;

template <typename T> T *table_acquire(T *const *slot) { return __atomic_load_n(slot, __ATOMIC_ACQUIRE); }
template <typename T> void table_publish(T **slot, T *table) { __atomic_store_n(slot, table, __ATOMIC_RELEASE); }

// The size a "tablesize" of v asks for: the smallest power of two at least v, at most 2^20; 0
// for 0 or less, which leaves the size as it is.
int32_t noise_tablesize(int32_t v);
// The n values of a value table drawn from the seed: k / n for draws k.
std::vector<double> noise_value_draws(int32_t n, int32_t seed);
// The value "sign" and "abs" keep: 1 for a value above 0, else 0.
inline int32_t noise_flag(int32_t v) { return v > 0 ? 1 : 0; }

// A value in about [0, 1] as "sign" and "abs" ask: 2 r - 1 with "sign", then its magnitude with
// "abs".
template <typename T> T noise_map_signed(int32_t sign, int32_t abs, T r) {
    if (sign) r = T(2) * r - T(1);
    return (abs && r < T(0)) ? -r : r;
}
// The same in 16.16: ((r >> 8) - 128) << 9 is 2 r - 1.0.
inline int32_t noise_map_signed_fixed(int32_t sign, int32_t abs, int32_t r) {
    if (sign) r = wrap_mul((r >> 8) - 128, 512);
    return (abs && r < 0) ? wrap_sub(0, r) : r;
}

// The coordinates an evaluation reads: the first `max`; none (or no array) stands for the one
// coordinate 0.
template <typename T> const T *noise_coordinates(int32_t &n, const T *v, int32_t max) {
    static const T zero = T(0);
    if (n <= 0 || !v) {
        n = 1;
        return &zero;
    }
    if (n > max) n = max;
    return v;
}

// Takes a published table away and frees it; the owner's lock is held, nothing evaluates.
template <typename T> void table_discard(T **slot) {
    T *old = table_acquire(slot);
    table_publish<T>(slot, nullptr);
    if (old) pxm_disposeptr(old);
}
// The record's array of a form (the second argument only chooses it), or null while absent.
inline const int32_t *noise_values_array(const t_pxm_functor_combined_dynarray &r, int32_t) {
    return table_acquire(&r.fixed_values);
}
inline const float *noise_values_array(const t_pxm_functor_combined_dynarray &r, float) {
    return table_acquire(&r.float32_values);
}
inline const double *noise_values_array(const t_pxm_functor_combined_dynarray &r, double) {
    return table_acquire(&r.float64_values);
}
// The three arrays of a record, taken away and freed; the count becomes 0.
void noise_values_discard(t_pxm_functor_combined_dynarray *r);
// Fills the arrays of the record that are absent with v in their forms (16.16 truncated toward
// zero), each published whole; an array that cannot be allocated stays absent.
void noise_values_fill_absent(t_pxm_functor_combined_dynarray *r, const std::vector<double> &v);

// The lattice cell of a coordinate (its floor through a signed 32-bit integer, wrapping beyond
// its range) and the fraction above it, in [0, 1) for every finite coordinate.
template <typename T> inline int32_t lattice_cell(T x, T *fraction) {
    if (std::fabs(x) < T(2147483647.0)) {  // false for NaN too
        int32_t t = static_cast<int32_t>(x);
        T whole = static_cast<T>(t);
        if (x < whole) {
            --t;
            whole -= T(1);
        }
        *fraction = x - whole;
        return t;
    }
    *fraction = x - std::floor(x);
    return floor_int32(static_cast<double>(x));
}
// The cell of a 16.16 coordinate: its whole part toward minus infinity.
inline int32_t lattice_cell_fixed(int32_t x) { return x >> 16; }

// The index of a cell: h = i0, then h = h + perm[h & mask] + ik for each further coordinate, in
// 32 bits that wrap; h & mask. One coordinate reads no permutation table.
inline int32_t lattice_index(int32_t n, const int32_t *cell, const int32_t *perm, int32_t mask) {
    uint32_t h = static_cast<uint32_t>(cell[0]);
    for (int32_t k = 1; k < n; ++k)
        h += static_cast<uint32_t>(perm[h & static_cast<uint32_t>(mask)]) + static_cast<uint32_t>(cell[k]);
    return static_cast<int32_t>(h & static_cast<uint32_t>(mask));
}

}  // namespace pxm

// Frees *table, then draws a new one of n entries from the seed and publishes it; 'INVP' (the
// table absent) when it cannot be allocated.
t_pxm_result pxm_noise_permutation_build(int32_t **table, int32_t n, int32_t seed);
// Draws n values k / n into the record, replacing its 16.16, float32 and float64 arrays in that
// order, each published whole; 'INVP' at the first that cannot be allocated (left absent).
t_pxm_result pxm_noise_values_build(t_pxm_functor_combined_dynarray *values, int32_t n, int32_t seed);

// The table index of the cell of n coordinates (at most 32 are read; none for n of 0 or less,
// which gives index 0).
int32_t pxm_noise_lattice_hash_float64(int32_t n, const double *coords, const int32_t *perm, int32_t mask);
int32_t pxm_noise_lattice_hash_float32(int32_t n, const float *coords, const int32_t *perm, int32_t mask);
int32_t pxm_noise_lattice_hash_fixed(int32_t n, const int32_t *coords, const int32_t *perm, int32_t mask);

// The value-table entry at the cell's index, from the array of the coordinates' form.
double pxm_noise_lattice_value_float64(int32_t n, const double *coords, const int32_t *perm, const double *values,
                                       int32_t mask);
float pxm_noise_lattice_value_float32(int32_t n, const float *coords, const int32_t *perm, const float *values,
                                      int32_t mask);
int32_t pxm_noise_lattice_value_fixed(int32_t n, const int32_t *coords, const int32_t *perm, const int32_t *values,
                                      int32_t mask);
