// The value noise functors "value.cubicspline" ("noise.value.cubicspline") and "cell"
// ("noise.cell"). The spline noise interpolates the lattice values of the 4^n lattice points
// around a point, axis 0 first, with a cubic of its basis ("catmullrom" at first, which passes
// through the values); it reads the first 8 coordinates (65,536 values). The cell noise gives the
// value of the cell that holds the point (its floor, once a millionth less has been taken away in
// float32, a ten-millionth in float64), of any count of coordinates up to 32.
//
// Both map their values in [0, 1) to [-1, 1) with "sign" and take their magnitude with "abs". The
// spline noise builds a missing table at an evaluation, under its lock, from a generator of its
// own; the cell noise does not, and answers 0 (before "sign" and "abs") while it has none.
#include <cstddef>
#include <mutex>
#include <new>

#include "pxm_cubicspline.h"
#include "pxm_library.h"
#include "matrix/core/math/pxm_cubicspline_eval.h"
#include "matrix/functor/pxm_fixed.h"
#include "matrix/functor/pxm_functor_class.h"
#include "matrix/functor/pxm_functor_internal.h"
#include "matrix/functor/noise/pxm_noise_attr.h"
#include "matrix/functor/noise/pxm_noise_lattice.h"
#include "matrix/functor/noise/pxm_noise_value.h"
#include "rux_object.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

using Spline = t_pxm_functor_noise_value_cubicspline;
using Cell = t_pxm_functor_noise_cell;
using Hold = std::lock_guard<std::mutex>;

constexpr int32_t kDefaultSize = 1024;
constexpr int32_t kDefaultSeed = -1138;

t_class *g_spline = nullptr;
t_class *g_cell = nullptr;

// ---- the forms: a coordinate's lattice cell and fraction, the basis, the spline of a segment

inline int32_t cell_of(double x, double *u) { return lattice_cell(x, u); }
inline int32_t cell_of(float x, float *u) { return lattice_cell(x, u); }
inline int32_t cell_of(int32_t x, int32_t *u) {
    *u = x & 0xFFFF;
    return lattice_cell_fixed(x);
}

inline const double *basis_of(const Spline *x, double) { return x->basis64; }
inline const float *basis_of(const Spline *x, float) { return x->basis32; }
inline const int32_t *basis_of(const Spline *x, int32_t) { return x->basis16; }

inline double segment(double t, const double *p, const double *b) { return cubic_segment(t, p, b); }
inline float segment(float t, const float *p, const float *b) { return cubic_segment(t, p, b); }
inline int32_t segment(int32_t t, const int32_t *p, const int32_t *b) { return cubic_segment_fixed(t, p, b); }

inline double mapped(const Spline *x, double r) { return noise_map_signed(x->sign, x->abs, r); }
inline float mapped(const Spline *x, float r) { return noise_map_signed(x->sign, x->abs, r); }
inline int32_t mapped(const Spline *x, int32_t r) { return noise_map_signed_fixed(x->sign, x->abs, r); }
inline double mapped(const Cell *x, double r) { return noise_map_signed(x->sign, x->abs, r); }
inline float mapped(const Cell *x, float r) { return noise_map_signed(x->sign, x->abs, r); }
inline int32_t mapped(const Cell *x, int32_t r) { return noise_map_signed_fixed(x->sign, x->abs, r); }

// ---- what both keep: their tables, drawn from the seed under the lock

template <typename Obj> void rebuild(Obj *x) {
    Hold hold(x->lock);
    pxm_noise_permutation_build(&x->perm, x->tablesize, x->seed);
    pxm_noise_values_build(&x->values, x->tablesize, x->seed);
}

// A new object of the class with its tables: 1024 entries from the seed -1138.
template <typename Obj> Obj *lattice_new(t_class *c) {
    auto *x = c ? static_cast<Obj *>(object_alloc(c)) : nullptr;
    if (!x) return nullptr;
    new (&x->lock) std::mutex();
    x->tablesize = kDefaultSize;
    x->mask = kDefaultSize - 1;
    x->seed = kDefaultSeed;
    rebuild(x);
    return x;
}

template <typename Obj> void lattice_free(Obj *x) {
    if (!x) return;
    table_discard(&x->perm);
    noise_values_discard(&x->values);
    x->lock.~mutex();
}

// ---- the spline noise

void fill_bases(Spline *x) {
    pxm_cubicspline_fillbasis_fixed(x->basis, x->basis16, &x->step16);
    pxm_cubicspline_fillbasis_float32(x->basis, x->basis32, &x->step32);
    pxm_cubicspline_fillbasis_float64(x->basis, x->basis64, &x->step64);
}

__attribute__((noinline)) void build_spline(Spline *x) {
    Hold hold(x->lock);
    if (!table_acquire(&x->perm)) pxm_noise_permutation_build(&x->perm, x->tablesize, x->seed);
    if (!table_acquire(&x->values.fixed_values) || !table_acquire(&x->values.float32_values) ||
        !table_acquire(&x->values.float64_values))
        noise_values_fill_absent(&x->values, noise_value_draws(x->tablesize, x->seed));
}

// Up to four coordinates: the 4^n lattice values around the cell are read first, o_0 varying
// fastest. The hash of a point is built from the hash of its first coordinates, which four points
// share, so each point costs one read of the value table. Then each run of four values along an
// axis, axis 0 first, is interpolated at that axis's fraction: (4^n - 1) / 3 spline segments.
constexpr int32_t kGatherAxes = 4;

template <typename T>
T spline_noise_gathered(int32_t n, const int32_t *cell, const T *u, const int32_t *perm, const T *values,
                        uint32_t mask, const T *basis) {
    T a[256];
    uint32_t h[64];
    int32_t count = 4;  // points of the first k coordinates
    for (uint32_t o = 0; o < 4; ++o) h[o] = static_cast<uint32_t>(cell[0]) - 1 + o;
    if (n == 1) {
        for (int32_t o = 0; o < 4; ++o) a[o] = values[h[o] & mask];
    }
    for (int32_t k = 1; k < n; ++k) {
        uint32_t base[64];
        for (int32_t i = 0; i < count; ++i) base[i] = h[i] + static_cast<uint32_t>(perm[h[i] & mask]);
        const uint32_t ck = static_cast<uint32_t>(cell[k]) - 1;
        if (k == n - 1) {
            for (uint32_t o = 0; o < 4; ++o)
                for (int32_t i = 0; i < count; ++i) a[i + count * static_cast<int32_t>(o)] = values[(base[i] + ck + o) & mask];
        } else {
            for (uint32_t o = 0; o < 4; ++o)
                for (int32_t i = 0; i < count; ++i) h[i + count * static_cast<int32_t>(o)] = base[i] + ck + o;
        }
        count *= 4;
    }
    for (int32_t k = 0; k < n; ++k) {
        count /= 4;
        for (int32_t j = 0; j < count; ++j) a[j] = segment(u[k], a + 4 * j, basis);
    }
    return a[0];
}

// More coordinates: a running count in base 4 over the lattice points, o_0 varying fastest, whose
// carries interpolate each completed run of four values into the level above.
template <typename T>
T spline_noise_counted(int32_t n, const int32_t *cell, const T *u, const int32_t *perm, const T *values,
                       int32_t mask, const T *basis) {
    T level[kValueNoiseAxes][4];
    int32_t c[kValueNoiseAxes];
    int32_t o[kValueNoiseAxes];
    for (int32_t k = 0; k < n; ++k) {
        c[k] = wrap_sub(cell[k], 1);
        o[k] = 0;
    }
    for (;;) {
        level[0][o[0]] = values[lattice_index(n, c, perm, mask)];
        for (int32_t k = 0;; ++k) {
            if (o[k] < 3) {
                ++o[k];
                c[k] = wrap_add(c[k], 1);
                break;
            }
            const T r = segment(u[k], level[k], basis);
            if (k == n - 1) return r;
            o[k] = 0;
            c[k] = wrap_sub(c[k], 3);
            level[k + 1][o[k + 1]] = r;
        }
    }
}

template <typename T>
T spline_noise(int32_t n, const int32_t *cell, const T *u, const int32_t *perm, const T *values, int32_t mask,
               const T *basis) {
    if (n <= kGatherAxes)
        return spline_noise_gathered(n, cell, u, perm, values, static_cast<uint32_t>(mask), basis);
    return spline_noise_counted(n, cell, u, perm, values, mask, basis);
}

template <typename T> T spline_eval(void *o, int32_t n, const T *v) {
    auto *x = static_cast<Spline *>(o);
    const int32_t *perm = table_acquire(&x->perm);
    const T *values = noise_values_array(x->values, T());
    if (!perm || !values) {
        build_spline(x);
        perm = table_acquire(&x->perm);
        values = noise_values_array(x->values, T());
        if (!perm || !values) return mapped(x, T(0));
    }
    v = noise_coordinates(n, v, kValueNoiseAxes);
    int32_t cell[kValueNoiseAxes];
    T u[kValueNoiseAxes];
    for (int32_t k = 0; k < n; ++k) cell[k] = cell_of(v[k], &u[k]);
    return mapped(x, spline_noise(n, cell, u, perm, values, x->mask, basis_of(x, T())));
}

double spline64(void *o, int32_t n, const double *v) { return spline_eval(o, n, v); }
float spline32(void *o, int32_t n, const float *v) { return spline_eval(o, n, v); }
int32_t spline_fixed(void *o, int32_t n, const int32_t *v) { return spline_eval(o, n, v); }

void *set_basis(Spline *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    t_symbol *name = atom_symbol(ac, av);
    if (name == x->basis) return nullptr;
    x->basis = name;
    fill_bases(x);  // an unknown name keeps the interpolation
    return nullptr;
}

void *spline_new() {
    Spline *x = lattice_new<Spline>(g_spline);
    if (!x) return nullptr;
    x->basis = gensym("catmullrom");
    fill_bases(x);
    return x;
}

// ---- the cell noise

// The cell of a coordinate: a whole number a little below it counts as that number.
inline int32_t cell_floor(double x) { return floor_int32(x + 1e-7); }
inline int32_t cell_floor(float x) { return floor_int32(static_cast<double>(x + 1e-6f)); }
inline int32_t cell_floor(int32_t x) { return lattice_cell_fixed(x); }

template <typename T> T cell_eval(void *o, int32_t n, const T *v) {
    auto *x = static_cast<Cell *>(o);
    v = noise_coordinates(n, v, kNoiseMaxCoords);
    const int32_t *perm = table_acquire(&x->perm);
    const T *values = noise_values_array(x->values, T());
    if (!values || (!perm && n > 1)) return mapped(x, T(0));
    int32_t cell[kNoiseMaxCoords];
    for (int32_t k = 0; k < n; ++k) cell[k] = cell_floor(v[k]);
    return mapped(x, values[lattice_index(n, cell, perm, x->mask)]);
}

double cell64(void *o, int32_t n, const double *v) { return cell_eval(o, n, v); }
float cell32(void *o, int32_t n, const float *v) { return cell_eval(o, n, v); }
int32_t cell_fixed(void *o, int32_t n, const int32_t *v) { return cell_eval(o, n, v); }

void *cell_new() { return lattice_new<Cell>(g_cell); }

template <typename Obj> void add_common_attrs(t_class *c) {
    functor_addattr(c, "abs", _pxm_sym_long, offsetof(Obj, abs), method_of(set_noise_flag<Obj, &Obj::abs>));
    functor_addattr(c, "sign", _pxm_sym_long, offsetof(Obj, sign), method_of(set_noise_flag<Obj, &Obj::sign>));
    functor_addattr(c, "seed", _pxm_sym_long, offsetof(Obj, seed), method_of(set_noise_seed<Obj, rebuild<Obj>>));
}

}  // namespace

}  // namespace pxm

using namespace pxm;

extern "C" {

t_pxm_result pxm_functor_noise_value_cubicspline_init(void) {
    t_class *c = functor_class_new("noise", "value.cubicspline", method_of(spline_new), method_of(lattice_free<Spline>),
                                   sizeof(Spline));
    if (!c) return PXM_ERR_NONE;
    add_common_attrs<Spline>(c);
    functor_addattr(c, "tablesize", _pxm_sym_long, offsetof(Spline, tablesize),
                    method_of(set_noise_tablesize<Spline, noise_tablesize, rebuild<Spline>>));
    functor_addattr(c, "basis", _pxm_sym_symbol, offsetof(Spline, basis), method_of(set_basis));
    functor_addevaluators(c, spline_fixed, spline32, spline64);
    g_spline = c;
    functor_class_finish(c, "noise", "value.cubicspline");
    return PXM_ERR_NONE;
}

t_pxm_result pxm_functor_noise_cell_init(void) {
    t_class *c = functor_class_new("noise", "cell", method_of(cell_new), method_of(lattice_free<Cell>), sizeof(Cell));
    if (!c) return PXM_ERR_NONE;
    add_common_attrs<Cell>(c);
    functor_addevaluators(c, cell_fixed, cell32, cell64);
    g_cell = c;
    functor_class_finish(c, "noise", "cell");
    return PXM_ERR_NONE;
}

}  // extern "C"
