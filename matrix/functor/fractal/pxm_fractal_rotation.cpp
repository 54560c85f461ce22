// Building the rotation matrices. Row 0 is the running product of the cosines with the sines
// above the diagonal; below row 0 each column carries a running product of cosines times a sine.
#include "matrix/functor/fractal/pxm_fractal_rotation.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "pxm_memory.h"
#include "matrix/core/math/pxm_math_convert.h"
#include "matrix/core/math/pxm_rand_internal.h"

namespace pxm {

namespace {

// Builds rotation matrices in float64 and derives the float32 and 16.16 copies from them. The
// seeded form draws angles and passes them to the general builder, which fills and converts the
// cells in one allocated block. That block is complete when returned, so it can be published at
// once, and freeing it releases all three arrays.
constexpr double kAngleBias = 0.0015707963267948967;  // pi / 2000

// For n = 2 the rows are (c0, -s0) and (s0, c0); for n = 3 they are (c0 c1, -s0 c1, -s1), (s0, c0,
// 0) and (c0 s1, -s0 s1, c1). For n = 1 no angle is read and the only cell is 1.
void fill(int32_t n, const double *t, double *m) {
    std::vector<double> c(static_cast<size_t>(n), 1.0), s(static_cast<size_t>(n), 0.0);
    for (int32_t k = 0; k + 1 < n; ++k) {
        c[static_cast<size_t>(k)] = std::cos(t[k]);
        s[static_cast<size_t>(k)] = std::sin(t[k]);
    }
    auto at = [&](int32_t i, int32_t j) -> double & { return m[i * n + j]; };
    double p = 1.0;
    // Runs downward so that p already holds the cosines of the angles after k.
    for (int32_t k = n - 2; k >= 0; --k) {
        at(0, k + 1) = -s[static_cast<size_t>(k)] * p;
        p *= c[static_cast<size_t>(k)];
    }
    at(0, 0) = p;
    for (int32_t i = 1; i < n; ++i) {
        at(i, i) = c[static_cast<size_t>(i - 1)];
        for (int32_t j = i + 1; j < n; ++j) at(i, j) = 0.0;
    }
    for (int32_t j = 0; j + 1 < n; ++j) {
        // Column 0 has no earlier angle and starts from 1; g then gathers the cosines passed on
        // the way down.
        double g = j == 0 ? 1.0 : -s[static_cast<size_t>(j - 1)];
        for (int32_t i = j + 1; i < n; ++i) {
            at(i, j) = s[static_cast<size_t>(i - 1)] * g;
            g *= c[static_cast<size_t>(i - 1)];
        }
    }
}

}  // namespace

t_pxm_fractal_rotation *rotation_new(int32_t n, const double *angles, int32_t count) {
    if (n < 1 || n > kRotationMaxCoords || !angles) return nullptr;
    const size_t cells = static_cast<size_t>(n) * static_cast<size_t>(n);
    const size_t bytes = sizeof(t_pxm_fractal_rotation) + cells * (sizeof(double) + sizeof(float) + sizeof(int32_t));
    auto *block = static_cast<char *>(pxm_newptr(static_cast<long>(bytes)));
    if (!block) return nullptr;
    auto *r = reinterpret_cast<t_pxm_fractal_rotation *>(block);
    // Widest first, so every array keeps its alignment.
    r->f64 = reinterpret_cast<double *>(block + sizeof(t_pxm_fractal_rotation));
    r->f32 = reinterpret_cast<float *>(r->f64 + cells);
    r->fixed = reinterpret_cast<int32_t *>(r->f32 + cells);
    r->n = n;
    r->count = count;
    fill(n, angles, r->f64);
    for (size_t i = 0; i < cells; ++i) {
        r->f32[i] = static_cast<float>(r->f64[i]);
        // Cells lie in -1 .. 1, so the product fits easily; -0.5 gives -32768.
        r->fixed[i] = pxm_int32_trunc(r->f64[i] * 65536.0);
    }
    return r;
}

t_pxm_fractal_rotation *pxm_fractal_rotation_build(int32_t n, int32_t seed, int32_t count) {
    if (n < 1 || n > kRotationMaxCoords) return nullptr;
    RandSequence g(seed);
    double t[kRotationMaxCoords];
    // A draw of 13107 gives 0.2 and an angle of about 0.20157; the bias keeps a remainder of 0
    // from giving a zero angle.
    for (int32_t i = 0; i < n; ++i) t[i] = static_cast<double>(g.next() % 65535) / 65535.0 + kAngleBias;
    return rotation_new(n, t, count);
}

t_pxm_result pxm_fractal_rotation_free(t_pxm_fractal_rotation *r) {
    if (!r) return PXM_ERR_INVALID_PTR;
    pxm_disposeptr(r);  // the rows lie in the matrix's own block
    return PXM_ERR_NONE;
}

}  // namespace pxm
