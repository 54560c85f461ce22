// Simplex noise in float64 and float32: one body per coordinate count, the count fixed at compile
// time so the loops over axes and corners unroll.
#include <cstdint>

#include "matrix/functor/noise/pxm_noise_lattice.h"
#include "matrix/functor/noise/pxm_noise_simplex.h"

namespace pxm {

namespace {

// The vectors of `dims` components with one component 0 and the others +1 or -1, ordered by the
// position of the 0, then by the signs read as a binary number (+ is 0, - is 1, the last
// component least significant); each component c held as 4c - 1.
template <int32_t Dims, int32_t Count> struct Gradients {
    t_pxm_noise_gradient records[Count];
    Gradients() : records{} {
        int32_t r = 0;
        for (int32_t zero = 0; zero < Dims; ++zero) {
            for (int32_t signs = 0; signs < (1 << (Dims - 1)); ++signs, ++r) {
                int32_t bit = Dims - 2;  // the first signed component is the most significant bit
                for (int32_t k = 0; k < Dims; ++k) {
                    const int32_t c = k == zero ? 0 : (((signs >> bit--) & 1) ? -1 : 1);
                    t_pxm_noise_gradient &g = records[r];
                    g.float64[k] = 4.0 * c - 1.0;
                    g.float32[k] = static_cast<float>(g.float64[k]);
                    g.fixed[k] = static_cast<int32_t>(g.float64[k] * 65536.0);
                }
            }
        }
    }
};

struct Grids {
    Gradients<3, 12> three;
    Gradients<4, 32> four;
    SimplexGrid two_grid, three_grid, four_grid;
    Grids() {
        two_grid = {12, 0.3660254037844386, 0.21132486540518713, 0, 0, three.records};
        three_grid = {12, 0.3333333333333333, 0.16666666666666666, 0, 0, three.records};
        four_grid = {32, 0.30901699437494745, 0.1381966011250105, 0, 0, four.records};
        for (SimplexGrid *g : {&two_grid, &three_grid, &four_grid}) {
            g->skew32 = static_cast<float>(g->skew64);
            g->unskew32 = static_cast<float>(g->unskew64);
        }
    }
};

// Built as the library loads, so an evaluation reads it without a guard.
const Grids g_grids;

const Grids &grids() { return g_grids; }

template <typename T> T skew(const SimplexGrid &g);
template <> double skew(const SimplexGrid &g) { return g.skew64; }
template <> float skew(const SimplexGrid &g) { return g.skew32; }
template <typename T> T unskew(const SimplexGrid &g);
template <> double unskew(const SimplexGrid &g) { return g.unskew64; }
template <> float unskew(const SimplexGrid &g) { return g.unskew32; }
inline const double *components(const t_pxm_noise_gradient &g, double) { return g.float64; }
inline const float *components(const t_pxm_noise_gradient &g, float) { return g.float32; }

// The steps from the first corner to the others, as 0/1 per axis: step[m - 1] leads to corner m
// (the last corner, all ones, is not set here). Two coordinates: the larger offset first, ties to
// axis 1.
template <typename T> void steps(const T *d, int32_t (*step)[2]) {
    step[0][0] = d[0] > d[1];
    step[0][1] = !step[0][0];
}

template <typename T> void steps(const T *d, int32_t (*step)[3]) {
    auto set = [step](int32_t a0, int32_t a1, int32_t a2, int32_t b0, int32_t b1, int32_t b2) {
        step[0][0] = a0, step[0][1] = a1, step[0][2] = a2;
        step[1][0] = b0, step[1][1] = b1, step[1][2] = b2;
    };
    if (d[0] >= d[1]) {
        if (d[1] >= d[2]) set(1, 0, 0, 1, 1, 0);
        else if (d[0] >= d[2]) set(1, 0, 0, 1, 0, 1);
        else set(0, 0, 1, 1, 0, 1);
    } else {
        if (d[1] < d[2]) set(0, 0, 1, 0, 1, 1);
        else if (d[0] < d[2]) set(0, 1, 0, 0, 1, 1);
        else set(0, 1, 0, 1, 1, 0);
    }
}

// Four coordinates: each axis's rank among the offsets, ties going to the later axis; step m
// takes the axes of rank 4 - m and above.
template <typename T> void steps(const T *d, int32_t (*step)[4]) {
    const int32_t rank[4] = {
        (d[0] > d[1]) + (d[0] > d[2]) + (d[0] > d[3]),
        (d[1] >= d[0]) + (d[1] > d[2]) + (d[1] > d[3]),
        (d[2] >= d[0]) + (d[2] >= d[1]) + (d[2] > d[3]),
        (d[3] >= d[0]) + (d[3] >= d[1]) + (d[3] >= d[2]),
    };
    for (int32_t k = 0; k < 4; ++k) {
        step[0][k] = rank[k] >= 3;
        step[1][k] = rank[k] >= 2;
        step[2][k] = rank[k] >= 1;
    }
}

template <int32_t D, typename T> struct Radius;
template <typename T> struct Radius<2, T> {
    static constexpr T r = T(0.5), k = T(70);
};
template <typename T> struct Radius<3, T> {
    static constexpr T r = T(0.6), k = T(32);
};
template <typename T> struct Radius<4, T> {
    static constexpr T r = T(0.6), k = T(27);
};

template <int32_t D, typename T> T noise(const int32_t *perm, int32_t mask, const T *x) {
    const SimplexGrid &grid = *simplex_grid(D);
    const T F = skew<T>(grid), G = unskew<T>(grid);
    const uint32_t m = static_cast<uint32_t>(mask);

    T s = x[0];
    for (int32_t k = 1; k < D; ++k) s += x[k];
    s *= F;
    int32_t cell[D];
    int64_t cells = 0;
    for (int32_t k = 0; k < D; ++k) {
        T unused;
        cell[k] = lattice_cell(x[k] + s, &unused);
        cells += cell[k];
    }
    const T t = static_cast<T>(cells) * G;
    T d[D + 1][D];
    for (int32_t k = 0; k < D; ++k) d[0][k] = x[k] - (static_cast<T>(cell[k]) - t);

    int32_t step[D + 1][D];
    steps(d[0], step);
    for (int32_t k = 0; k < D; ++k) step[D - 1][k] = 1;
    for (int32_t c = 1; c <= D; ++c) {
        const T mg = static_cast<T>(c) * G;
        for (int32_t k = 0; k < D; ++k) d[c][k] = d[0][k] - static_cast<T>(step[c - 1][k]) + mg;
    }

    T sum = T(0);
    for (int32_t c = 0; c <= D; ++c) {
        T r2 = d[c][0] * d[c][0];
        for (int32_t k = 1; k < D; ++k) r2 += d[c][k] * d[c][k];
        T q = Radius<D, T>::r - r2;
        if (q < T(0)) continue;  // out of reach: its gradient is not looked up
        // perm[(l0 + s0 + perm[(l1 + s1 + ...) & M]) & M], the last axis innermost.
        uint32_t p = 0;
        for (int32_t k = D - 1; k >= 0; --k) {
            const uint32_t at = (static_cast<uint32_t>(cell[k]) & m) + static_cast<uint32_t>(c ? step[c - 1][k] : 0) + p;
            p = static_cast<uint32_t>(perm[at & m]);
        }
        // The record count as a constant: the remainder becomes a multiplication.
        const T *g = components(grid.gradients[p % (D == 4 ? 32u : 12u)], T());
        T dot = g[0] * d[c][0];
        for (int32_t k = 1; k < D; ++k) dot += g[k] * d[c][k];
        q *= q;
        sum += q * q * dot;
    }
    return Radius<D, T>::k * sum;
}

template <typename T> T noise_of(const int32_t *perm, int32_t mask, int32_t n, const T *x) {
    switch (n) {
    case 2:
        return noise<2>(perm, mask, x);
    case 3:
        return noise<3>(perm, mask, x);
    case 4:
        return noise<4>(perm, mask, x);
    default:
        return T(0);
    }
}

}  // namespace

const SimplexGrid *simplex_grid(int32_t n) {
    switch (n) {
    case 1:
    case 2:
        return &grids().two_grid;
    case 3:
        return &grids().three_grid;
    case 4:
        return &grids().four_grid;
    default:
        return nullptr;
    }
}

double simplex_noise_float64(const int32_t *perm, int32_t mask, int32_t n, const double *x) {
    return noise_of(perm, mask, n, x);
}

float simplex_noise_float32(const int32_t *perm, int32_t mask, int32_t n, const float *x) {
    return noise_of(perm, mask, n, x);
}

}  // namespace pxm
