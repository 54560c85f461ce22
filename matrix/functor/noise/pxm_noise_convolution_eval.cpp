// The convolution sums. Points are visited with axis 0 varying fastest, and a point's squared
// distance is summed from axis 0 up, in every path, so the unrolled paths and the walks agree to
// the last bit.
//
// With the sampled kernel a squared distance q weighs nothing once q * rate + 0.5 reaches the
// table's end (about 4), so such points, and whole cells whose nearest corner is that far, are
// skipped: they add nothing. The walks skip a subtree once the distance along the axes fixed so
// far is past the table's end with a margin that rounding cannot cross.
#include <cmath>
#include <cstdint>

#include "pxm_math.h"
#include "matrix/functor/noise/pxm_noise_convolution.h"
#include "matrix/functor/noise/pxm_noise_lattice.h"

namespace pxm {

namespace {

inline float root(float q, bool fast) { return fast ? pxm_math_fast_sqrt(q) : std::sqrt(q); }
inline double root(double q, bool fast) {
    return fast ? static_cast<double>(pxm_math_fast_sqrt(static_cast<float>(q))) : std::sqrt(q);
}

// The table's weight; 0 past its end (and for NaN), compared in floating point first so that no
// distance makes an index out of range.
template <typename T> inline T table_weight(const ConvolutionKernel<T> &k, T q) {
    const T t = q * k.rate + T(0.5);
    return t < k.count ? k.table[static_cast<int32_t>(t)] : T(0);
}

template <typename T> inline T weight(const ConvolutionKernel<T> &k, T q) {
    if (k.table) return table_weight(k, q);
    const T rho = root(q, k.fastsqrt);
    return k.eval(k.functor, 1, &rho);
}

// The squared distance past which the table weighs nothing, with a margin of half a step.
template <typename T> T reach(const ConvolutionKernel<T> &k) {
    return k.table ? k.count / k.rate : T(INFINITY);
}

template <typename T> inline T square(T a) { return a * a; }

// The cell of each coordinate and the fraction above it.
template <typename T> void cells(int32_t n, const T *x, int32_t *b, T *u) {
    for (int32_t k = 0; k < n; ++k) b[k] = lattice_cell(x[k], &u[k]);
}

inline uint32_t at(int32_t b, int32_t o) { return static_cast<uint32_t>(b) + static_cast<uint32_t>(o); }
inline uint32_t hash_step(const int32_t *perm, uint32_t h, uint32_t m) { return h + static_cast<uint32_t>(perm[h & m]); }

// ---- the lattice convolution: the 4^n points b + o, o_k in -1 .. 2

template <typename T, bool Table> T lattice1(const LatticeConvolution<T> &c, const T *x) {
    int32_t b;
    T u;
    cells(1, x, &b, &u);
    T sum = T(0);
    for (int32_t o = -1; o <= 2; ++o) {
        const T q = square(static_cast<T>(o) - u);
        if (Table && !(q * c.kernel.rate + T(0.5) < c.kernel.count)) continue;
        sum += c.values[at(b, o) & c.mask] * weight(c.kernel, q);
    }
    return sum;
}

template <typename T, bool Table> T lattice2(const LatticeConvolution<T> &c, const T *x) {
    int32_t b[2];
    T u[2];
    cells(2, x, b, u);
    const uint32_t m = c.mask;
    T q0[4];
    uint32_t h0[4];
    for (int32_t o = 0; o < 4; ++o) {
        q0[o] = square(static_cast<T>(o - 1) - u[0]);
        h0[o] = hash_step(c.perm, at(b[0], o - 1), m);
    }
    T sum = T(0);
    for (int32_t oy = 0; oy < 4; ++oy) {
        const T qy = square(static_cast<T>(oy - 1) - u[1]);
        const uint32_t iy = at(b[1], oy - 1);
        for (int32_t ox = 0; ox < 4; ++ox) {
            const T q = q0[ox] + qy;
            if (Table && !(q * c.kernel.rate + T(0.5) < c.kernel.count)) continue;
            sum += c.values[(h0[ox] + iy) & m] * weight(c.kernel, q);
        }
    }
    return sum;
}

template <typename T, bool Table> T lattice3(const LatticeConvolution<T> &c, const T *x) {
    int32_t b[3];
    T u[3];
    cells(3, x, b, u);
    const uint32_t m = c.mask;
    T q0[4], q1[4];
    uint32_t h1[4][4];  // the hash through axis 1, by (o1, o0)
    for (int32_t o = 0; o < 4; ++o) {
        q0[o] = square(static_cast<T>(o - 1) - u[0]);
        q1[o] = square(static_cast<T>(o - 1) - u[1]);
    }
    for (int32_t ox = 0; ox < 4; ++ox) {
        const uint32_t h0 = hash_step(c.perm, at(b[0], ox - 1), m);
        for (int32_t oy = 0; oy < 4; ++oy) h1[oy][ox] = hash_step(c.perm, h0 + at(b[1], oy - 1), m);
    }
    T sum = T(0);
    for (int32_t oz = 0; oz < 4; ++oz) {
        const T qz = square(static_cast<T>(oz - 1) - u[2]);
        const uint32_t iz = at(b[2], oz - 1);
        for (int32_t oy = 0; oy < 4; ++oy) {
            for (int32_t ox = 0; ox < 4; ++ox) {
                const T q = (q0[ox] + q1[oy]) + qz;
                if (Table && !(q * c.kernel.rate + T(0.5) < c.kernel.count)) continue;
                sum += c.values[(h1[oy][ox] + iz) & m] * weight(c.kernel, q);
            }
        }
    }
    return sum;
}

// The walk over the offsets Lo .. Hi of n axes: axes fixed from the last down, Leaf(o) called
// when axis 0 is fixed, in the order of axis 0 varying fastest. A subtree is skipped once the sum
// of Bound(k, o_k) over the axes fixed so far is no longer below `reach`; at most
// kConvolutionMaxVisits leaves are visited.
template <typename T, int32_t Lo, int32_t Hi, typename Bound, typename Leaf> struct OffsetWalk {
    int32_t n;
    T reach;
    Bound &bound;
    Leaf &leaf;
    int32_t o[kConvolutionCoords];
    int64_t budget = kConvolutionMaxVisits;

    void walk(int32_t k, T partial) {
        for (o[k] = Lo; o[k] <= Hi && budget > 0; ++o[k]) {
            const T p = partial + bound(k, o[k]);
            if (!(p < reach)) continue;
            if (k > 0) {
                walk(k - 1, p);
            } else {
                --budget;
                leaf(o);
            }
        }
    }
};

template <typename T, int32_t Lo, int32_t Hi, typename Bound, typename Leaf>
void walk_offsets(int32_t n, T reach, Bound bound, Leaf leaf) {
    OffsetWalk<T, Lo, Hi, Bound, Leaf> w{n, reach, bound, leaf, {}};
    w.walk(n - 1, T(0));
}


// ---- the sparse convolution: the impulses of the 5^n cells b + o, o_k in -2 .. 2

// The squared distance from u to the nearest point of [o, o + 1).
template <typename T> T nearest(T u, int32_t o) {
    const T lo = static_cast<T>(o);
    return u < lo ? square(lo - u) : (u > lo + T(1) ? square(u - lo - T(1)) : T(0));
}

template <typename T> const T *positions(const t_pxm_noise_impulse &i);
template <> const double *positions(const t_pxm_noise_impulse &i) { return i.float64_position; }
template <> const float *positions(const t_pxm_noise_impulse &i) { return i.float32_position; }
template <typename T> T amplitude(const t_pxm_noise_impulse &i);
template <> double amplitude(const t_pxm_noise_impulse &i) { return i.float64_amplitude; }
template <> float amplitude(const t_pxm_noise_impulse &i) { return i.float32_amplitude; }

// The impulses of the cell whose hash index is h: h, then ((i + 1) AND mask) density.
template <typename T>
inline T impulses(const SparseConvolution<T> &c, int32_t n, uint32_t h, const T *u, const int32_t *o) {
    T sum = T(0);
    uint32_t i = h;
    for (int32_t j = 0; j < c.density; ++j) {
        const t_pxm_noise_impulse &imp = c.impulses[i];
        const T *p = positions<T>(imp);
        T q = T(0);
        for (int32_t k = 0; k < n; ++k) q += square(u[k] - (static_cast<T>(o[k]) + p[k]));
        sum += weight(c.kernel, q) * amplitude<T>(imp);
        i = ((i + 1) & c.mask) * static_cast<uint32_t>(c.density);
    }
    return sum;
}

template <typename T> T sparse1(const SparseConvolution<T> &c, const T *x) {
    int32_t b;
    T u;
    cells(1, x, &b, &u);
    const T r = reach(c.kernel);
    T sum = T(0);
    for (int32_t o = -2; o <= 2; ++o) {
        if (!(nearest(u, o) < r)) continue;
        sum += impulses(c, 1, at(b, o) & c.mask, &u, &o);
    }
    return sum;
}

template <typename T> T sparse2(const SparseConvolution<T> &c, const T *x) {
    int32_t b[2];
    T u[2];
    cells(2, x, b, u);
    const uint32_t m = c.mask;
    const T r = reach(c.kernel);
    T n0[5];
    uint32_t h0[5];
    for (int32_t o = 0; o < 5; ++o) {
        n0[o] = nearest(u[0], o - 2);
        h0[o] = hash_step(c.perm, at(b[0], o - 2), m);
    }
    T sum = T(0);
    for (int32_t oy = -2; oy <= 2; ++oy) {
        const T ny = nearest(u[1], oy);
        const uint32_t iy = at(b[1], oy);
        for (int32_t ox = -2; ox <= 2; ++ox) {
            if (!(n0[ox + 2] + ny < r)) continue;
            const int32_t o[2] = {ox, oy};
            sum += impulses(c, 2, (h0[ox + 2] + iy) & m, u, o);
        }
    }
    return sum;
}

template <typename T> T sparse3(const SparseConvolution<T> &c, const T *x) {
    int32_t b[3];
    T u[3];
    cells(3, x, b, u);
    const uint32_t m = c.mask;
    const T r = reach(c.kernel);
    T n0[5], n1[5];
    uint32_t h1[5][5];
    for (int32_t o = 0; o < 5; ++o) {
        n0[o] = nearest(u[0], o - 2);
        n1[o] = nearest(u[1], o - 2);
    }
    for (int32_t ox = 0; ox < 5; ++ox) {
        const uint32_t h0 = hash_step(c.perm, at(b[0], ox - 2), m);
        for (int32_t oy = 0; oy < 5; ++oy) h1[oy][ox] = hash_step(c.perm, h0 + at(b[1], oy - 2), m);
    }
    T sum = T(0);
    for (int32_t oz = -2; oz <= 2; ++oz) {
        const T nz = nearest(u[2], oz);
        const uint32_t iz = at(b[2], oz);
        for (int32_t oy = -2; oy <= 2; ++oy) {
            for (int32_t ox = -2; ox <= 2; ++ox) {
                if (!((n0[ox + 2] + n1[oy + 2]) + nz < r)) continue;
                const int32_t o[3] = {ox, oy, oz};
                sum += impulses(c, 3, (h1[oy + 2][ox + 2] + iz) & m, u, o);
            }
        }
    }
    return sum;
}


}  // namespace

template <typename T> T lattice_convolution_walk(const LatticeConvolution<T> &c, int32_t n, const T *x) {
    int32_t b[kConvolutionCoords];
    T u[kConvolutionCoords];
    cells(n, x, b, u);
    T sum = T(0);
    auto bound = [&u](int32_t k, int32_t o) { return square(static_cast<T>(o) - u[k]); };
    auto point = [&](const int32_t *o) {
        T q = T(0);
        int32_t cell[kConvolutionCoords];
        for (int32_t k = 0; k < n; ++k) {
            q += square(static_cast<T>(o[k]) - u[k]);
            cell[k] = static_cast<int32_t>(at(b[k], o[k]));
        }
        if (c.kernel.table && !(q * c.kernel.rate + T(0.5) < c.kernel.count)) return;
        sum += c.values[lattice_index(n, cell, c.perm, static_cast<int32_t>(c.mask))] * weight(c.kernel, q);
    };
    walk_offsets<T, -1, 2>(n, reach(c.kernel), bound, point);
    return sum;
}

template <typename T> T lattice_convolution(const LatticeConvolution<T> &c, int32_t n, const T *x) {
    const bool table = c.kernel.table != nullptr;
    switch (n) {
    case 1:
        return table ? lattice1<T, true>(c, x) : lattice1<T, false>(c, x);
    case 2:
        return table ? lattice2<T, true>(c, x) : lattice2<T, false>(c, x);
    case 3:
        return table ? lattice3<T, true>(c, x) : lattice3<T, false>(c, x);
    default:
        return lattice_convolution_walk(c, n, x);
    }
}

template <typename T> T sparse_convolution_walk(const SparseConvolution<T> &c, int32_t n, const T *x) {
    int32_t b[kConvolutionCoords];
    T u[kConvolutionCoords];
    cells(n, x, b, u);
    T sum = T(0);
    auto bound = [&u](int32_t k, int32_t o) { return nearest(u[k], o); };
    auto cell = [&](const int32_t *o) {
        int32_t at_cell[kConvolutionCoords];
        at_cell[0] = static_cast<int32_t>(at(b[0], o[0]));  // n is at least 1
        for (int32_t k = 1; k < n; ++k) at_cell[k] = static_cast<int32_t>(at(b[k], o[k]));
        const auto h = static_cast<uint32_t>(lattice_index(n, at_cell, c.perm, static_cast<int32_t>(c.mask)));
        sum += impulses(c, n, h, u, o);
    };
    walk_offsets<T, -2, 2>(n, reach(c.kernel), bound, cell);
    return sum;
}

template <typename T> T sparse_convolution(const SparseConvolution<T> &c, int32_t n, const T *x) {
    switch (n) {
    case 1:
        return sparse1(c, x);
    case 2:
        return sparse2(c, x);
    case 3:
        return sparse3(c, x);
    default:
        return sparse_convolution_walk(c, n, x);
    }
}

template double lattice_convolution(const LatticeConvolution<double> &, int32_t, const double *);
template float lattice_convolution(const LatticeConvolution<float> &, int32_t, const float *);
template double lattice_convolution_walk(const LatticeConvolution<double> &, int32_t, const double *);
template float lattice_convolution_walk(const LatticeConvolution<float> &, int32_t, const float *);
template double sparse_convolution(const SparseConvolution<double> &, int32_t, const double *);
template float sparse_convolution(const SparseConvolution<float> &, int32_t, const float *);
template double sparse_convolution_walk(const SparseConvolution<double> &, int32_t, const double *);
template float sparse_convolution_walk(const SparseConvolution<float> &, int32_t, const float *);

}  // namespace pxm
