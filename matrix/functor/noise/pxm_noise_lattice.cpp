// The noise lattice: its tables and its hash.
#include "matrix/functor/noise/pxm_noise_lattice.h"

#include <vector>

#include "pxm_memory.h"
#include "matrix/core/math/pxm_rand_internal.h"
#include "matrix/functor/pxm_fixed.h"

namespace pxm {

namespace {

// The slot is emptied before the old block is freed, so it never points at freed memory, and
// freeing before allocating means both tables never exist at once. v must hold at least n entries.
template <typename T> t_pxm_result replace(T **slot, int32_t n, const std::vector<double> &v, T (*convert)(double)) {
    T *old = table_acquire(slot);
    table_publish<T>(slot, nullptr);
    if (old) pxm_disposeptr(old);
    auto *table = static_cast<T *>(pxm_newptr(static_cast<long>(sizeof(T)) * n));
    if (!table) return PXM_ERR_INVALID_PTR;
    for (int32_t i = 0; i < n; ++i) table[i] = convert(v[static_cast<size_t>(i)]);
    table_publish(slot, table);
    return PXM_ERR_NONE;
}

// A table already present keeps its address, so pointers readers took stay valid. The test and the
// publish are separate steps: without the owner's lock two callers could both build, and one block
// would leak.
template <typename T, typename Convert> void fill_absent(T **slot, const std::vector<double> &v, Convert convert) {
    if (table_acquire(slot)) return;
    auto *a = static_cast<T *>(pxm_newptr(static_cast<long>(sizeof(T) * v.size())));
    if (!a) return;
    for (size_t i = 0; i < v.size(); ++i) a[i] = convert(v[i]);
    table_publish(slot, a);
}

// With no coordinates it returns before lattice_index, which reads cells[0] unconditionally. The
// clamp to 32 keeps the loop inside the stack array.
template <typename T, typename Cell>
int32_t hash_of(int32_t n, const T *coords, const int32_t *perm, int32_t mask, Cell cell) {
    if (n <= 0) return 0;
    if (n > kNoiseMaxCoords) n = kNoiseMaxCoords;
    int32_t cells[kNoiseMaxCoords];
    for (int32_t k = 0; k < n; ++k) cells[k] = cell(coords[k]);
    // With mask 3 and perm[1] = 2, coordinates (1.5, -0.25) give cells 1 and -1, then h = 1 + 2 -
    // 1 = 2.
    return lattice_index(n, cells, perm, mask);
}

// Gives lattice_cell the one-argument shape hash_of calls. The result is a floor, not a
// truncation: -0.25 lies in cell -1.
template <typename T> int32_t float_cell(T x) {
    T fraction;
    return lattice_cell(x, &fraction);
}

}  // namespace

// A v of 5 steps through 1, 2, 4 to 8. The power of two matters because size - 1 then works as a
// bit mask for indices.
int32_t noise_tablesize(int32_t v) {
    if (v <= 0) return 0;
    int32_t size = 1;
    while (size < v && size < kNoiseMaxTableSize) size <<= 1;
    return size;
}

void noise_values_discard(t_pxm_functor_combined_dynarray *r) {
    table_discard(&r->fixed_values);
    table_discard(&r->float32_values);
    table_discard(&r->float64_values);
    r->count = 0;
}

// Arrays already present are not refilled though count is overwritten, so v must have the size and
// draws they were built from.
void noise_values_fill_absent(t_pxm_functor_combined_dynarray *r, const std::vector<double> &v) {
    r->count = static_cast<int32_t>(v.size());
    fill_absent(&r->fixed_values, v, [](double d) { return fixed_from(d); });
    fill_absent(&r->float32_values, v, [](double d) { return static_cast<float>(d); });
    fill_absent(&r->float64_values, v, [](double d) { return d; });
}

std::vector<double> noise_value_draws(int32_t n, int32_t seed) {
    std::vector<double> v(static_cast<size_t>(n > 0 ? n : 0));
    RandSequence rand(seed);
    // The cast comes before the division, which would otherwise be an integer one giving 0. For n
    // = 4 a draw of 7 gives 3 / 4 = 0.75.
    for (int32_t i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<double>(rand.next() % n) / n;
    return v;
}

}  // namespace pxm

using namespace pxm;

t_pxm_result pxm_noise_permutation_build(int32_t **table, int32_t n, int32_t seed) {
    if (!table) return PXM_ERR_INVALID_PTR;
    int32_t *old = table_acquire(table);
    table_publish<int32_t>(table, nullptr);
    if (old) pxm_disposeptr(old);
    // Tested only after the old table is gone, so a size of 0 or less also leaves the table
    // absent.
    if (n <= 0) return PXM_ERR_INVALID_PTR;
    auto *perm = static_cast<int32_t *>(pxm_newptr(static_cast<long>(sizeof(int32_t)) * n));
    if (!perm) return PXM_ERR_INVALID_PTR;
    RandSequence rand(seed);
    // Entries are drawn independently, so values may repeat or be missing; the swaps below only
    // reorder them.
    for (int32_t i = 0; i < n; ++i) perm[i] = rand.next() % n;
    // Changing the number of passes or the order of draws changes the noise a given seed produces.
    for (int pass = 0; pass < 11; ++pass) {
        for (int32_t i = 0; i < n; ++i) {
            const int32_t j = rand.next() % n;
            const int32_t t = perm[i];
            perm[i] = perm[j];
            perm[j] = t;
        }
    }
    table_publish(table, perm);
    return PXM_ERR_NONE;
}

t_pxm_result pxm_noise_values_build(t_pxm_functor_combined_dynarray *values, int32_t n, int32_t seed) {
    if (!values || n <= 0) return PXM_ERR_INVALID_PTR;
    // One set of draws feeds all three arrays, so the forms agree: 0.75 is stored as 49152 in
    // 16.16.
    const std::vector<double> v = noise_value_draws(n, seed);
    values->count = n;
    if (t_pxm_result r = replace<int32_t>(&values->fixed_values, n, v, [](double d) { return fixed_from(d); }))
        return r;
    if (t_pxm_result r = replace<float>(&values->float32_values, n, v, [](double d) { return static_cast<float>(d); }))
        return r;
    return replace<double>(&values->float64_values, n, v, [](double d) { return d; });
}

int32_t pxm_noise_lattice_hash_float64(int32_t n, const double *coords, const int32_t *perm, int32_t mask) {
    return hash_of(n, coords, perm, mask, float_cell<double>);
}

int32_t pxm_noise_lattice_hash_float32(int32_t n, const float *coords, const int32_t *perm, int32_t mask) {
    return hash_of(n, coords, perm, mask, float_cell<float>);
}

// The shift also floors: -0.25 is -16384 in 16.16 and falls in cell -1, as in the float forms.
int32_t pxm_noise_lattice_hash_fixed(int32_t n, const int32_t *coords, const int32_t *perm, int32_t mask) {
    return hash_of(n, coords, perm, mask, lattice_cell_fixed);
}

// values needs mask + 1 entries and is not checked for null. With n of 0 or less the result is
// values[0].
double pxm_noise_lattice_value_float64(int32_t n, const double *coords, const int32_t *perm, const double *values,
                                       int32_t mask) {
    return values[pxm_noise_lattice_hash_float64(n, coords, perm, mask)];
}

float pxm_noise_lattice_value_float32(int32_t n, const float *coords, const int32_t *perm, const float *values,
                                      int32_t mask) {
    return values[pxm_noise_lattice_hash_float32(n, coords, perm, mask)];
}

int32_t pxm_noise_lattice_value_fixed(int32_t n, const int32_t *coords, const int32_t *perm, const int32_t *values,
                                      int32_t mask) {
    return values[pxm_noise_lattice_hash_fixed(n, coords, perm, mask)];
}
