// Rotation matrices of n coordinates: the product of n - 1 plane rotations, held row by row in
// 16.16, float32 and float64. The fractal functors turn the coordinates of their higher octaves
// with them, and the functor evaluation operator turns its cell coordinates.
//
// A rotation is built whole and then only read: it may be published to evaluations on other
// threads and is freed only when nothing evaluates with it.
#pragma once

#include <cstdint>

#include "pxm_object.h"

struct t_pxm_fractal_rotation {
    int32_t n;         // rows and columns
    int32_t count;     // how many octave matrices it stands for (all are equal)
    int32_t *fixed;    // n * n, row e at e * n
    float *f32;
    double *f64;
};

namespace pxm {

constexpr int32_t kRotationMaxCoords = 32;

// The matrix of the angles t(0) .. t(n - 2) (radians), standing for `count` matrices; null when
// n lies outside 1 .. 32 or memory runs out.
t_pxm_fractal_rotation *rotation_new(int32_t n, const double *angles, int32_t count);
// The fractal form: the angles are n draws of a generator seeded as the library's shared one
// (0 takes the tick count), u = (draw mod 65535) / 65535, each plus pi / 2000; the last draw is
// not used. Null when n lies outside 1 .. 32 or memory runs out.
t_pxm_fractal_rotation *pxm_fractal_rotation_build(int32_t n, int32_t seed, int32_t count);
// Frees the matrix with its rows; 'INVP' for a null matrix, else 0.
t_pxm_result pxm_fractal_rotation_free(t_pxm_fractal_rotation *r);

inline const double *rows_of(const t_pxm_fractal_rotation &r, const double *) { return r.f64; }
inline const float *rows_of(const t_pxm_fractal_rotation &r, const float *) { return r.f32; }

// q = M x for the n coordinates, every sum and product in the form's precision; x and q may not
// overlap.
template <typename T> inline void rotate(const t_pxm_fractal_rotation &r, const T *x, T *q) {
    const T *m = rows_of(r, x);
    for (int32_t e = 0; e < r.n; ++e) {
        const T *row = m + e * r.n;
        T s = T(0);
        for (int32_t k = 0; k < r.n; ++k) s += row[k] * x[k];
        q[e] = s;
    }
}

// The 16.16 form: each term (M >> 8) * (x >> 8), summed, in 32 bits that wrap.
inline void rotate(const t_pxm_fractal_rotation &r, const int32_t *x, int32_t *q) {
    for (int32_t e = 0; e < r.n; ++e) {
        const int32_t *row = r.fixed + e * r.n;
        uint32_t s = 0;
        for (int32_t k = 0; k < r.n; ++k)
            s += static_cast<uint32_t>(row[k] >> 8) * static_cast<uint32_t>(x[k] >> 8);
        q[e] = static_cast<int32_t>(s);
    }
}

}  // namespace pxm
