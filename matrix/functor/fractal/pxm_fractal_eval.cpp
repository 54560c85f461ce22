// The fractal evaluators: the octave coordinates, one basis call per octave through the basis's
// interface, and the six combination rules with their fractional last octave. The float32 form
// rounds every step to float32; the 16.16 form runs the float32 one.
#include <cmath>
#include <mutex>

#include "matrix/functor/fractal/pxm_fractal.h"
#include "matrix/functor/pxm_fixed.h"
#include "matrix/functor/noise/pxm_functor_gradient.h"
#include "matrix/functor/noise/pxm_noise_lattice.h"

namespace pxm {

namespace {

using Fractal = t_pxm_functor_fractal;

template <typename T> struct Form;

template <> struct Form<float> {
    static float get(const FractalParam &p) { return p.f32; }
    static int32_t octaves(const Fractal *x) { return x->octaves32; }
    static float fraction(const Fractal *x) { return x->fraction32; }
    static const float *of(const FractalArray &a) { return a.f32; }
    static const float *weights(const Fractal *x) { return x->weights.float32_values; }
    static t_pxm_functor_evalfloat32 basis(const Fractal *x) { return x->basis_functor.iface->evalfloat32; }
};

template <> struct Form<double> {
    static double get(const FractalParam &p) { return p.f64; }
    static int32_t octaves(const Fractal *x) { return x->octaves64; }
    static double fraction(const Fractal *x) { return x->fraction64; }
    static const double *of(const FractalArray &a) { return a.f64; }
    static const double *weights(const Fractal *x) { return x->weights.float64_values; }
    static t_pxm_functor_evalfloat64 basis(const Fractal *x) { return x->basis_functor.iface->evalfloat64; }
};

// The coordinates of the current octave and the way from one octave to the next; K is the
// coordinate count when it is known when compiling (0: n).
template <typename T, int K> struct Octaves {
    BoundEval<T> basis;  // bound for all octaves of one evaluation
    const t_pxm_fractal_rotation *rotation;
    T lacunarity;
    int32_t n;
    int32_t b = 0;  // the octave whose coordinates p holds
    T p[kFractalMaxCoords];  // the first n are in use

    int32_t count() const { return K ? K : n; }
    void set(int32_t i, T v) { p[i] = v; }
    T value_at(const T *q) const { return basis(count(), q); }
    T value() { return value_at(p); }
    // The basis at the coordinates turned by matrix k, p left as it is.
    T value_turned(int32_t k) {
        if (!turns(k)) return value();
        T q[kFractalMaxCoords];
        rotate(*rotation, p, q);
        return value_at(q);
    }
    bool turns(int32_t k) const { return rotation && k >= 0 && k < rotation->count; }
    // Element by element over the run-time count: unrolled for a count known when compiling, the
    // products were packed into lanes whose loads straddle the stores of the octave before, and the
    // processor then waits for each store to finish.
    void scale() {
        for (int32_t i = 0; i < n; ++i) p[i] = lacunarity * p[i];
    }
    void turn(int32_t k) {
        if (!turns(k)) return;
        T q[kFractalMaxCoords];
        rotate(*rotation, p, q);
        for (int32_t i = 0; i < count(); ++i) p[i] = q[i];
    }
    // From octave b to b + 1: p(b + 1) = R(b - 1) (lacunarity p(b)), no turn into octave 1.
    void next() {
        scale();
        turn(b - 1);
        ++b;
    }
};

// Without a branch: the sign of a noise value is a coin toss the processor cannot foresee.
template <typename T> T absolute(T v) { return std::fabs(v); }

// 0 .. 1 in the operand order of the processor's min and max, so that it takes no branch; a NaN
// and a negative zero stay as they are.
template <typename T> T at_most1(T v) { return v > T(1) ? T(1) : v; }
template <typename T> T clamp01(T v) { return at_most1(T(0) > v ? T(0) : v); }

template <FractalRule R, typename T, int K> T evaluate(Fractal *x, int32_t n, const T *v) {
    using F = Form<T>;
    const T *w = F::weights(x);
    if (!x->basis_functor.object || !x->basis_functor.iface || !w || x->weights.count < 2) return T(0);

    const int32_t whole = F::octaves(x);
    const T phi = F::fraction(x);
    const T level = F::get(x->level), gain = F::get(x->gain);

    Octaves<T, K> oct;
    oct.rotation = x->rotate ? fractal_rotation_for(x, n) : nullptr;
    oct.lacunarity = F::get(x->lacunarity);
    oct.n = n;
    oct.basis.bind(x->basis_functor.object, F::basis(x), oct.count());
    const T *scale = F::of(x->scale), *offset = F::of(x->offset);
    for (int32_t i = 0; i < oct.count(); ++i)
        oct.set(i, R == FractalRule::Multi ? v[i] * scale[i] + offset[i] : (v[i] + offset[i]) * scale[i]);

    const int32_t last = whole > 1 ? whole : 1;  // the octave of the fractional term of the running rules
    // After octave b, on to the next one only when a value is still to be taken there.
    auto more = [&](int32_t b) {
        if (b + 1 < whole || phi != T(0)) oct.next();
    };
    T s = T(0);
    switch (R) {
    case FractalRule::Turbulence:
        for (int32_t b = 0; b < whole; more(b++)) s = s + w[b] * (level + absolute(oct.value()));
        if (phi != T(0)) s = s + w[whole] * phi * (level + absolute(oct.value()));
        break;
    case FractalRule::Mono:
        for (int32_t b = 0; b < whole; more(b++)) s = s + (oct.value() + level) * w[b];
        if (phi != T(0)) s = s + (oct.value() + level) * phi * w[whole];
        break;
    case FractalRule::Multi:
        s = T(1);
        for (int32_t b = 0; b < whole; more(b++)) s = ((oct.value() + level) * w[b] + T(1)) * s;
        if (phi != T(0)) s = ((oct.value() + level) * phi * w[whole] + T(1)) * s;
        break;
    case FractalRule::Hetero:
        s = oct.value() + level;
        more(0);
        for (int32_t b = 1; b < whole; more(b++)) s = s + (oct.value() + level) * w[b] * s;
        if (phi != T(0)) s = s + (oct.value() + level) * w[last] * s * phi;
        break;
    case FractalRule::Hybrid: {
        s = (oct.value() + level) * w[0];
        T weight = s * gain;
        more(0);
        for (int32_t b = 1; b < whole; more(b++)) {
            weight = at_most1(weight);
            const T signal = (oct.value() + level) * w[b];
            s = s + weight * signal;
            weight = weight * signal * gain;
        }
        if (phi != T(0)) s = s + (oct.value() + level) * phi * w[last];
        break;
    }
    case FractalRule::Ridged: {
        // The coordinates are multiplied right before an octave's value is taken, so the
        // fractional octave is taken at the last full octave's coordinates, turned once more.
        const T first = level - absolute(oct.value());
        T signal = first * first;
        s = signal;
        T weight = T(1);
        for (int32_t b = 1; b < whole; ++b) {
            oct.scale();
            oct.turn(b - 2);
            weight = weight * signal * gain;
            weight = clamp01(weight);
            const T r = level - absolute(oct.value());
            signal = r * r * weight;
            s = s + w[b] * signal;
        }
        if (phi != T(0)) {
            const T turned = whole >= 2 ? oct.value_turned(whole - 2) : oct.value();
            s = s + (turned + level) * phi * w[last];
        }
        break;
    }
    }
    return s * F::get(x->result);
}

// The evaluation with the common coordinate counts known when compiling.
template <FractalRule R, typename T> T evaluate(void *o, int32_t n, const T *v) {
    auto *x = static_cast<Fractal *>(o);
    // More coordinates than the attributes hold: the first 32 count.
    if (!v || n < 0) n = 0;
    if (n > kFractalMaxCoords) n = kFractalMaxCoords;
    switch (n) {
    case 1: return evaluate<R, T, 1>(x, n, v);
    case 2: return evaluate<R, T, 2>(x, n, v);
    case 3: return evaluate<R, T, 3>(x, n, v);
    default: return evaluate<R, T, 0>(x, n, v);
    }
}

}  // namespace

const t_pxm_fractal_rotation *fractal_rotation_for(t_pxm_functor_fractal *x, int32_t n) {
    if (!x->rotate || n < 1 || n > kFractalMaxCoords) return nullptr;
    if (const t_pxm_fractal_rotation *r = table_acquire(&x->rotations.matrices[n])) return r;
    std::lock_guard<std::mutex> hold(x->lock);
    x->rotation_dimcount = n;
    pxm_fractal_rotation_set_build(&x->rotations, n, x->seed, x->detail.f64);
    return table_acquire(&x->rotations.matrices[n]);
}

template <FractalRule R> double fractal_eval_float64(void *x, int32_t n, const double *v) {
    return evaluate<R, double>(x, n, v);
}

template <FractalRule R> float fractal_eval_float32(void *x, int32_t n, const float *v) {
    return evaluate<R, float>(x, n, v);
}

template <FractalRule R> int32_t fractal_eval_fixed(void *x, int32_t n, const int32_t *v) {
    return pxm_functor_eval_fixed_with_float32(x, n, v, fractal_eval_float32<R>);
}

#define PXM_FRACTAL_FORMS(R)                                                    \
    template double fractal_eval_float64<R>(void *, int32_t, const double *); \
    template float fractal_eval_float32<R>(void *, int32_t, const float *);   \
    template int32_t fractal_eval_fixed<R>(void *, int32_t, const int32_t *);
PXM_FRACTAL_FORMS(FractalRule::Mono)
PXM_FRACTAL_FORMS(FractalRule::Multi)
PXM_FRACTAL_FORMS(FractalRule::Hetero)
PXM_FRACTAL_FORMS(FractalRule::Hybrid)
PXM_FRACTAL_FORMS(FractalRule::Ridged)
PXM_FRACTAL_FORMS(FractalRule::Turbulence)
#undef PXM_FRACTAL_FORMS

}  // namespace pxm
