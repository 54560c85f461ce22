// Evaluation of the gradient noise in its three forms. One body serves all three through a form
// record that says how a form takes its cell and fraction, offsets a fraction from a corner,
// multiplies, adds and interpolates. One to three coordinates take unrolled paths; more walk the
// 2^n corners with axis 0 fastest, combining each finished pair at once so that only one partial
// value per axis is kept.
#include <cstddef>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "matrix/functor/pxm_fixed.h"
#include "matrix/functor/pxm_functor_cubic.h"
#include "matrix/functor/noise/pxm_noise_gradient.h"
#include "matrix/functor/noise/pxm_noise_lattice.h"

namespace pxm {

namespace {

// The float forms: T's own arithmetic, the gradients of its precision and the weighting
// functor's evaluator of that form.
template <typename Real> struct FloatForm {
    using T = Real;
    using Eval = T (*)(void *, int32_t, const T *);
    static const T *components(const GradientTable *t);
    static Eval evaluator(const t_pxm_functor_interface *i);
    static int32_t cell(T x, T *f) { return lattice_cell(x, f); }
    static T weight(const GradientLattice &g, T f) {
        return g.cubic ? cubic_value(*g.cubic, f) : evaluator(g.filter->iface)(g.filter->object, 1, &f);
    }
    static T offset(T f, int32_t c) { return f - static_cast<T>(c); }
    static T term(T g, T d) { return g * d; }
    static T add(T a, T b) { return a + b; }
    static T lerp(T a, T b, T w) { return a + (b - a) * w; }
};

template <> const double *FloatForm<double>::components(const GradientTable *t) { return t->float64; }
template <> const float *FloatForm<float>::components(const GradientTable *t) { return t->float32; }
template <> FloatForm<double>::Eval FloatForm<double>::evaluator(const t_pxm_functor_interface *i) {
    return i->evalfloat64;
}
template <> FloatForm<float>::Eval FloatForm<float>::evaluator(const t_pxm_functor_interface *i) {
    return i->evalfloat32;
}

using Float64Form = FloatForm<double>;
using Float32Form = FloatForm<float>;

// 16.16: the fraction is the low 16 bits; offsets and gradients keep 8 fraction bits each, so a
// term is 16.16 again; the interpolation product is taken in 64 bits.
struct FixedForm {
    using T = int32_t;
    static const T *components(const GradientTable *t) { return t->fixed; }
    static int32_t cell(T x, T *f) {
        *f = x & 0xFFFF;
        return lattice_cell_fixed(x);
    }
    static T weight(const GradientLattice &g, T f) {
        return g.cubic ? fixed_from(cubic_value(*g.cubic, fixed_to64(f))) : g.filter->iface->evalfixed(g.filter->object, 1, &f);
    }
    static T offset(T f, int32_t c) { return wrap_sub(f, c << 16) >> 8; }
    static T term(T g, T d) { return wrap_mul(g >> 8, d); }
    static T add(T a, T b) { return wrap_add(a, b); }
    static T lerp(T a, T b, T w) {
        const int64_t step = ((static_cast<int64_t>(b) - a) * w) >> 16;
        return wrap_add(a, static_cast<int32_t>(static_cast<uint64_t>(step)));
    }
};

template <typename F> struct Corners {
    using T = typename F::T;
    Corners(const GradientLattice &g) : perm(g.perm), mask(static_cast<uint32_t>(g.mask)),
        dims(g.table->dims), grads(F::components(g.table)) {}
    const T *gradient(uint32_t h) const { return grads + static_cast<size_t>(h & mask) * dims; }
    // The same in the table of counts 1 to 3, whose records have three components.
    const T *gradient3(uint32_t h) const { return grads + static_cast<size_t>(h & mask) * kGradientTableDims3; }
    uint32_t step(uint32_t h, int32_t cell) const {
        return h + static_cast<uint32_t>(perm[h & mask]) + static_cast<uint32_t>(cell);
    }
    const int32_t *perm;
    uint32_t mask;
    size_t dims;
    const T *grads;
};

template <typename F> typename F::T noise1(const GradientLattice &g, const typename F::T *x) {
    using T = typename F::T;
    const Corners<F> c(g);
    T f;
    const uint32_t i = static_cast<uint32_t>(F::cell(x[0], &f));
    const T w = F::weight(g, f);
    const T v0 = F::term(c.gradient3(i)[0], F::offset(f, 0));
    const T v1 = F::term(c.gradient3(i + 1)[0], F::offset(f, 1));
    return F::lerp(v0, v1, w);
}

template <typename F> typename F::T noise2(const GradientLattice &g, const typename F::T *x) {
    using T = typename F::T;
    const Corners<F> c(g);
    T f0, f1;
    const uint32_t i0 = static_cast<uint32_t>(F::cell(x[0], &f0));
    const int32_t i1 = F::cell(x[1], &f1);
    const T w0 = F::weight(g, f0), w1 = F::weight(g, f1);
    const T d0[2] = {F::offset(f0, 0), F::offset(f0, 1)};
    const T d1[2] = {F::offset(f1, 0), F::offset(f1, 1)};
    const uint32_t h0 = c.step(i0, i1), h1 = c.step(i0 + 1, i1);
    auto v = [&](uint32_t h, int a, int b) {
        const T *gr = c.gradient3(h);
        return F::add(F::term(gr[0], d0[a]), F::term(gr[1], d1[b]));
    };
    const T y0 = F::lerp(v(h0, 0, 0), v(h1, 1, 0), w0);
    const T y1 = F::lerp(v(h0 + 1, 0, 1), v(h1 + 1, 1, 1), w0);
    return F::lerp(y0, y1, w1);
}

// A point of three coordinates: its fractions' weights and offsets, and the hash after two
// coordinates for each (c0, c1), to which the third adds i2 + c2.
template <typename F> struct Point3 {
    using T = typename F::T;
    Point3(const GradientLattice &g, const Corners<F> &c, const T *x) {
        T f0, f1, f2;
        const uint32_t i0 = static_cast<uint32_t>(F::cell(x[0], &f0));
        const int32_t i1 = F::cell(x[1], &f1);
        const int32_t i2 = F::cell(x[2], &f2);
        w0 = F::weight(g, f0);
        w1 = F::weight(g, f1);
        w2 = F::weight(g, f2);
        d0[0] = F::offset(f0, 0), d0[1] = F::offset(f0, 1);
        d1[0] = F::offset(f1, 0), d1[1] = F::offset(f1, 1);
        d2[0] = F::offset(f2, 0), d2[1] = F::offset(f2, 1);
        const uint32_t h0 = c.step(i0, i1), h1 = c.step(i0 + 1, i1);
        q00 = c.step(h0, i2), q10 = c.step(h1, i2);
        q01 = c.step(h0 + 1, i2), q11 = c.step(h1 + 1, i2);
    }
    T w0, w1, w2;
    T d0[2], d1[2], d2[2];
    uint32_t q00, q10, q01, q11;
};

template <typename F> typename F::T noise3(const GradientLattice &g, const typename F::T *x) {
    using T = typename F::T;
    const Corners<F> c(g);
    const Point3<F> p(g, c, x);
    auto v = [&](uint32_t h, int a, int b, int e) {
        const T *gr = c.gradient3(h);
        return F::add(F::add(F::term(gr[0], p.d0[a]), F::term(gr[1], p.d1[b])), F::term(gr[2], p.d2[e]));
    };
    const T y00 = F::lerp(v(p.q00, 0, 0, 0), v(p.q10, 1, 0, 0), p.w0);
    const T y10 = F::lerp(v(p.q01, 0, 1, 0), v(p.q11, 1, 1, 0), p.w0);
    const T y01 = F::lerp(v(p.q00 + 1, 0, 0, 1), v(p.q10 + 1, 1, 0, 1), p.w0);
    const T y11 = F::lerp(v(p.q01 + 1, 0, 1, 1), v(p.q11 + 1, 1, 1, 1), p.w0);
    return F::lerp(F::lerp(y00, y10, p.w1), F::lerp(y01, y11, p.w1), p.w2);
}

#ifdef __SSE2__
__attribute__((noinline)) float noise3_scalar(const GradientLattice &g, const float *x) { return noise3<Float32Form>(g, x); }

// The float32 form of three coordinates four corners at a time, with the same operations in the
// same order as the scalar form, so the values are the same to the bit. Lanes are (c1, c2) = (0,
// 0), (1, 0), (0, 1), (1, 1); a record is read as four floats (the table has room after its last).
__m128 corner_values(const Corners<Float32Form> &c, uint32_t q0, uint32_t q1, __m128 dx, __m128 dy, __m128 dz) {
    __m128 r0 = _mm_loadu_ps(c.gradient3(q0)), r1 = _mm_loadu_ps(c.gradient3(q1));
    __m128 r2 = _mm_loadu_ps(c.gradient3(q0 + 1)), r3 = _mm_loadu_ps(c.gradient3(q1 + 1));
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(r0, dx), _mm_mul_ps(r1, dy)), _mm_mul_ps(r2, dz));
}

inline __m128 lerp4(__m128 a, __m128 b, __m128 w) { return _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), w)); }

// The weights of three fractions by calls of the weighting functor, apart from the path that
// computes a cubic in line, so that the calls cost that path nothing.
__attribute__((noinline)) __m128 called_weights(const GradientLattice &g, __m128 f) {
    float fr[4];
    _mm_storeu_ps(fr, f);
    return _mm_setr_ps(Float32Form::weight(g, fr[0]), Float32Form::weight(g, fr[1]), Float32Form::weight(g, fr[2]), 0.0f);
}

float noise3_sse(const GradientLattice &g, const float *x) {
    const __m128 xv = _mm_setr_ps(x[0], x[1], x[2], 0.0f);
    // Cells beyond the int32 range, and NaN, take the scalar path.
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), xv);
    if (_mm_movemask_ps(_mm_cmplt_ps(magnitude, _mm_set1_ps(2147483647.0f))) != 0xF) return noise3_scalar(g, x);
    // The cells and fractions of the three coordinates at once, as lattice_cell takes them.
    __m128i cell = _mm_cvttps_epi32(xv);
    __m128 whole = _mm_cvtepi32_ps(cell);
    const __m128 lower = _mm_cmplt_ps(xv, whole);
    cell = _mm_add_epi32(cell, _mm_castps_si128(lower));
    whole = _mm_sub_ps(whole, _mm_and_ps(lower, _mm_set1_ps(1.0f)));
    const __m128 f = _mm_sub_ps(xv, whole);
    const __m128 fm1 = _mm_sub_ps(f, _mm_set1_ps(1.0f));
    __m128 w;
    if (const CubicCoefficients *k = g.cubic) {
        w = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(k->d32), f), _mm_set1_ps(k->c32));
        w = _mm_add_ps(_mm_mul_ps(w, f), _mm_set1_ps(k->b32));
        w = _mm_add_ps(_mm_mul_ps(w, f), _mm_set1_ps(k->a32));
    } else {
        w = called_weights(g, f);
    }
    const Corners<Float32Form> c(g);
    const uint32_t i0 = static_cast<uint32_t>(_mm_cvtsi128_si32(cell));
    const int32_t i1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(cell, _MM_SHUFFLE(1, 1, 1, 1)));
    const int32_t i2 = _mm_cvtsi128_si32(_mm_shuffle_epi32(cell, _MM_SHUFFLE(2, 2, 2, 2)));
    const uint32_t h0 = c.step(i0, i1), h1 = c.step(i0 + 1, i1);
    const uint32_t q00 = c.step(h0, i2), q10 = c.step(h1, i2);
    const uint32_t q01 = c.step(h0 + 1, i2), q11 = c.step(h1 + 1, i2);

    const __m128 y1 = _mm_shuffle_ps(f, fm1, _MM_SHUFFLE(1, 1, 1, 1));        // f1, f1, f1 - 1, f1 - 1
    const __m128 dy = _mm_shuffle_ps(y1, y1, _MM_SHUFFLE(2, 0, 2, 0));        // f1, f1 - 1, f1, f1 - 1
    const __m128 dz = _mm_shuffle_ps(f, fm1, _MM_SHUFFLE(2, 2, 2, 2));        // f2, f2, f2 - 1, f2 - 1
    const __m128 a = corner_values(c, q00, q01, _mm_shuffle_ps(f, f, 0), dy, dz);
    const __m128 b = corner_values(c, q10, q11, _mm_shuffle_ps(fm1, fm1, 0), dy, dz);
    const __m128 y = lerp4(a, b, _mm_shuffle_ps(w, w, 0));  // y00, y10, y01, y11
    const __m128 lo = _mm_shuffle_ps(y, y, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 hi = _mm_shuffle_ps(y, y, _MM_SHUFFLE(3, 1, 3, 1));
    const __m128 z = lerp4(lo, hi, _mm_shuffle_ps(w, w, _MM_SHUFFLE(1, 1, 1, 1)));  // z0, z1
    const float z0 = _mm_cvtss_f32(z), z1 = _mm_cvtss_f32(_mm_shuffle_ps(z, z, _MM_SHUFFLE(1, 1, 1, 1)));
    return Float32Form::lerp(z0, z1, _mm_cvtss_f32(_mm_shuffle_ps(w, w, _MM_SHUFFLE(2, 2, 2, 2))));
}
#endif

template <typename F> typename F::T noise_any(const GradientLattice &g, int32_t n, const typename F::T *x) {
    using T = typename F::T;
    const Corners<F> c(g);
    int32_t cell[kNoiseMaxCoords];
    T d[kNoiseMaxCoords][2], w[kNoiseMaxCoords];
    for (int32_t k = 0; k < n; ++k) {
        T f;
        cell[k] = F::cell(x[k], &f);
        w[k] = F::weight(g, f);
        d[k][0] = F::offset(f, 0);
        d[k][1] = F::offset(f, 1);
    }
    T partial[kNoiseMaxCoords + 1];
    const uint64_t corners = uint64_t(1) << n;
    T v = T(0);
    for (uint64_t corner = 0; corner < corners; ++corner) {
        uint32_t h = static_cast<uint32_t>(cell[0]) + static_cast<uint32_t>(corner & 1);
        for (int32_t k = 1; k < n; ++k) h = c.step(h, cell[k]) + static_cast<uint32_t>((corner >> k) & 1);
        const T *gr = c.gradient(h);
        v = F::term(gr[0], d[0][corner & 1]);
        for (int32_t k = 1; k < n; ++k) v = F::add(v, F::term(gr[k], d[k][(corner >> k) & 1]));
        // Each finished pair along an axis becomes one value of the next axis.
        int32_t axis = 0;
        while (axis < n && ((corner >> axis) & 1)) {
            v = F::lerp(partial[axis], v, w[axis]);
            ++axis;
        }
        partial[axis] = v;
    }
    return v;
}

// Three coordinates by the fastest path of the form.
template <typename F> typename F::T noise3_fast(const GradientLattice &g, const typename F::T *x) {
    return noise3<F>(g, x);
}

#ifdef __SSE2__
template <> float noise3_fast<Float32Form>(const GradientLattice &g, const float *x) { return noise3_sse(g, x); }
#endif

// Other counts than three out of line, so that three coordinates, the case that matters most,
// saves no more registers than it needs.
template <typename F> __attribute__((noinline)) typename F::T noise_other(const GradientLattice &g, int32_t n,
                                                                          const typename F::T *x) {
    switch (n) {
    case 1: return noise1<F>(g, x);
    case 2: return noise2<F>(g, x);
    default: return noise_any<F>(g, n, x);
    }
}

template <typename F> typename F::T noise(const GradientLattice &g, int32_t n, const typename F::T *x) {
    return n == 3 ? noise3_fast<F>(g, x) : noise_other<F>(g, n, x);
}

}  // namespace

double gradient_noise_float64(const GradientLattice &g, int32_t n, const double *x) {
    return noise<Float64Form>(g, n, x);
}

float gradient_noise_float32(const GradientLattice &g, int32_t n, const float *x) {
    return noise<Float32Form>(g, n, x);
}

int32_t gradient_noise_fixed(const GradientLattice &g, int32_t n, const int32_t *x) {
    return noise<FixedForm>(g, n, x);
}

double gradient_noise_float64_walk(const GradientLattice &g, int32_t n, const double *x) {
    return noise_any<Float64Form>(g, n, x);
}

float gradient_noise_float32_walk(const GradientLattice &g, int32_t n, const float *x) {
    return noise_any<Float32Form>(g, n, x);
}

int32_t gradient_noise_fixed_walk(const GradientLattice &g, int32_t n, const int32_t *x) {
    return noise_any<FixedForm>(g, n, x);
}

}  // namespace pxm
