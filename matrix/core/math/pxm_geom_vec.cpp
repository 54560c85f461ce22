// The operations shared by the 2-, 3- and 4-component vectors and the quaternion, written once
// over the component count and stamped out per type.
#include <cmath>
#include <cstring>

#include "pxm_geometry.h"
#include "pxm_math.h"

namespace {

// Vector arithmetic runs here on plain float arrays: the templates take pointers to N floats, and
// the macros wrap them as C functions for each type and length. A wrapper passes its struct
// pointers through c<N>, which casts by way of void, so a struct must begin with its components as
// N consecutive floats. Nothing is kept between calls; results go to the caller's storage, and
// many wrappers return the destination so that calls can be nested. The quaternion gets the common
// and dot groups but not the arithmetic one, and the 2-vector gets no dot group.
template <int N> float *c(void *v) { return static_cast<float *>(v); }
template <int N> const float *c(const void *v) { return static_cast<const float *>(v); }

// Overlap is allowed: memmove copes with a float array that points partway into the struct, which
// from_array and to_array cannot rule out.
template <int N> void assign(float *d, const float *s) {
    if (d != s) std::memmove(d, s, sizeof(float) * N);
}
template <int N> void fill(float *v, float s) {
    for (int i = 0; i < N; ++i) v[i] = s;
}
// Compares values, not bits: 0.0 equals -0.0, while a NaN component makes even a vector compared
// with itself unequal.
template <int N> int32_t equal(const float *a, const float *b) {
    for (int i = 0; i < N; ++i)
        if (!(a[i] == b[i])) return 0;
    return 1;
}
// An index outside 0..N-1 gives 0 instead of reading past the struct, so index 2 of a 2-vector
// looks the same as a stored zero.
template <int N> float get(const float *v, int32_t i) { return i >= 0 && i < N ? v[i] : 0.0f; }
template <int N> void negate(float *v) {
    for (int i = 0; i < N; ++i) v[i] = -v[i];
}
// All N results are collected in t before d is touched, so d may be a or b, or overlap either of
// them partway.
template <int N, typename Op> void zip(float *d, const float *a, const float *b, Op op) {
    float t[N];
    for (int i = 0; i < N; ++i) t[i] = op(a[i], b[i]);
    std::memcpy(d, t, sizeof t);
}
// Writes straight into d without a temporary. d == v works, as accum_scale and normalize need, but
// d must not start partway into v, or components already scaled would be read again.
template <int N> void scale(float *d, const float *v, float s) {
    for (int i = 0; i < N; ++i) d[i] = v[i] * s;
}
template <int N> void div(float *d, const float *v, float s) {
    // A zero divisor of either sign turns into a factor of 0, so finite components come out as
    // zeros instead of infinities. Other divisors become one reciprocal, whose rounding can differ
    // slightly from dividing each component.
    const float r = s == 0.0f ? 0.0f : 1.0f / s;
    scale<N>(d, v, r);
}
// t is not clamped: from 2 to 6, t = 0.25 gives 3 and t = 1.5 runs on to 8.
template <int N> void lerp(float *d, float t, const float *a, const float *b) {
    zip<N>(d, a, b, [t](float x, float y) { return x + (y - x) * t; });
}
template <int N> float dot(const float *a, const float *b) {
    float s = 0.0f;
    for (int i = 0; i < N; ++i) s += a[i] * b[i];
    return s;
}
template <int N> float mag(const float *v) {
    const float s = dot<N>(v, v);
    return s == 0.0f ? 0.0f : std::sqrt(s);
}
// Scales v in place and returns the reciprocal of its old length, not the length: (3, 4, 0) has s
// = 25, becomes about (0.6, 0.8, 0) and returns 0.2.
template <int N> float normalize(float *v) {
    const float s = dot<N>(v, v);
    // The limit applies to the squared length, so vectors shorter than about 0.00316 count as too
    // short. A NaN sum fails the test as well and takes the same path.
    if (s > 0.00001f) {
        const float root = std::sqrt(s);
        const float r = 1.0f / root;
        scale<N>(v, v, r);
        return r;
    }
    // The direction is dropped and each component set to 0.00001, so the result is not of unit
    // length. The return value does not mark this case reliably, since a vector of length 100000
    // also gives about 0.00001.
    fill<N>(v, 0.00001f);
    return 0.00001f;
}
template <int N> int32_t valid(const float *v) {
    for (int i = 0; i < N; ++i)
        if (!pxm_math_is_valid(v[i])) return 0;
    return 1;
}

}  // namespace

// P is pasted into the function names, so vec2 yields pxm_vec2_assign. N has to match the
// component count of T: the casts hide a mismatch from the compiler, and too large an N would run
// past the struct. In min and max a comparison with NaN is false and keeps the first operand, so
// min(1, NaN) is 1 but min(NaN, 1) is NaN. Lines added inside need the trailing backslash, and
// notes there must be block comments, as a line comment would swallow the next line.
#define PXM_GEOM_COMMON(P, T, N)                                                                   \
    T *pxm_##P##_assign(T *dst, const T *src) {                                                    \
        assign<N>(c<N>(dst), c<N>(src));                                                           \
        return dst;                                                                                \
    }                                                                                              \
    T *pxm_##P##_fill(T *v, float s) {                                                             \
        fill<N>(c<N>(v), s);                                                                       \
        return v;                                                                                  \
    }                                                                                              \
    void pxm_##P##_from_array(T *dst, const float *a) { assign<N>(c<N>(dst), a); }                 \
    void pxm_##P##_to_array(const T *src, float *a) { assign<N>(a, c<N>(src)); }                   \
    int32_t pxm_##P##_equal(const T *a, const T *b) { return equal<N>(c<N>(a), c<N>(b)); }         \
    int32_t pxm_##P##_not_equal(const T *a, const T *b) { return !equal<N>(c<N>(a), c<N>(b)); }    \
    float pxm_##P##_get_coord(const T *v, int32_t index) { return get<N>(c<N>(v), index); }        \
    T *pxm_##P##_negate(T *v) {                                                                    \
        negate<N>(c<N>(v));                                                                        \
        return v;                                                                                  \
    }                                                                                              \
    T *pxm_##P##_div(T *dst, const T *v, float s) {                                                \
        div<N>(c<N>(dst), c<N>(v), s);                                                             \
        return dst;                                                                                \
    }                                                                                              \
    T *pxm_##P##_scale(T *dst, const T *v, float s) {                                              \
        scale<N>(c<N>(dst), c<N>(v), s);                                                           \
        return dst;                                                                                \
    }                                                                                              \
    T *pxm_##P##_accum_scale(T *v, float s) {                                                      \
        scale<N>(c<N>(v), c<N>(v), s);                                                             \
        return v;                                                                                  \
    }                                                                                              \
    T *pxm_##P##_min(T *dst, const T *a, const T *b) {                                             \
        zip<N>(c<N>(dst), c<N>(a), c<N>(b), [](float x, float y) { return y < x ? y : x; });       \
        return dst;                                                                                \
    }                                                                                              \
    T *pxm_##P##_max(T *dst, const T *a, const T *b) {                                             \
        zip<N>(c<N>(dst), c<N>(a), c<N>(b), [](float x, float y) { return y > x ? y : x; });       \
        return dst;                                                                                \
    }                                                                                              \
    float pxm_##P##_mag_sqr(const T *v) { return dot<N>(c<N>(v), c<N>(v)); }                       \
    float pxm_##P##_mag(const T *v) { return mag<N>(c<N>(v)); }                                    \
    int32_t pxm_##P##_is_valid(const T *v) { return valid<N>(c<N>(v)); }

// The accum forms call add and sub by their pasted names with v as both destination and first
// operand. mult works component by component: (1, 2) and (3, 4) give (3, 8).
#define PXM_GEOM_ARITH(P, T, N)                                                                    \
    T *pxm_##P##_add(T *dst, const T *a, const T *b) {                                             \
        zip<N>(c<N>(dst), c<N>(a), c<N>(b), [](float x, float y) { return x + y; });               \
        return dst;                                                                                \
    }                                                                                              \
    T *pxm_##P##_sub(T *dst, const T *a, const T *b) {                                             \
        zip<N>(c<N>(dst), c<N>(a), c<N>(b), [](float x, float y) { return x - y; });               \
        return dst;                                                                                \
    }                                                                                              \
    T *pxm_##P##_mult(T *dst, const T *a, const T *b) {                                            \
        zip<N>(c<N>(dst), c<N>(a), c<N>(b), [](float x, float y) { return x * y; });               \
        return dst;                                                                                \
    }                                                                                              \
    T *pxm_##P##_accum_add(T *v, const T *w) { return pxm_##P##_add(v, v, w); }                    \
    T *pxm_##P##_accum_sub(T *v, const T *w) { return pxm_##P##_sub(v, v, w); }                    \
    T *pxm_##P##_lerp(T *dst, float t, const T *a, const T *b) {                                   \
        lerp<N>(c<N>(dst), t, c<N>(a), c<N>(b));                                                   \
        return dst;                                                                                \
    }

// The normalize wrapper passes on the reciprocal length rather than v, so unlike scale or negate
// it cannot be nested as a vector argument.
#define PXM_GEOM_DOT(P, T, N)                                                                      \
    float pxm_##P##_dot(const T *a, const T *b) { return dot<N>(c<N>(a), c<N>(b)); }               \
    float pxm_##P##_normalize(T *v) { return normalize<N>(c<N>(v)); }

extern "C" {

// The expansions sit inside extern "C" to get unmangled names, while the templates must stay
// outside because C++ forbids templates with C linkage. The 4-vector and the quaternion share the
// N = 4 instances.
PXM_GEOM_COMMON(vec2, t_pxm_vec2, 2)
PXM_GEOM_COMMON(vec3, t_pxm_vec3, 3)
PXM_GEOM_COMMON(vec4, t_pxm_vec4, 4)
PXM_GEOM_COMMON(quat, t_pxm_quat, 4)
PXM_GEOM_ARITH(vec2, t_pxm_vec2, 2)
PXM_GEOM_ARITH(vec3, t_pxm_vec3, 3)
PXM_GEOM_ARITH(vec4, t_pxm_vec4, 4)
PXM_GEOM_DOT(vec3, t_pxm_vec3, 3)
PXM_GEOM_DOT(vec4, t_pxm_vec4, 4)
PXM_GEOM_DOT(quat, t_pxm_quat, 4)

t_pxm_vec2 *pxm_vec2_from_coords(t_pxm_vec2 *v, float x, float y) {
    *v = {x, y};
    return v;
}
// The braces fill the members in declaration order, so the struct has to declare x, y and z in the
// order of these parameters.
t_pxm_vec3 *pxm_vec3_from_coords(t_pxm_vec3 *v, float x, float y, float z) {
    *v = {x, y, z};
    return v;
}
t_pxm_vec4 *pxm_vec4_from_coords(t_pxm_vec4 *v, float x, float y, float z, float w) {
    *v = {x, y, z, w};
    return v;
}
t_pxm_quat *pxm_quat_from_coords(t_pxm_quat *v, float x, float y, float z, float w) {
    *v = {x, y, z, w};
    return v;
}
// No pointer is tested, so a caller who wants only one component still has to supply storage for
// the others.
void pxm_vec2_to_coords(const t_pxm_vec2 *v, float *x, float *y) {
    *x = v->x;
    *y = v->y;
}
void pxm_vec3_to_coords(const t_pxm_vec3 *v, float *x, float *y, float *z) {
    *x = v->x;
    *y = v->y;
    *z = v->z;
}
void pxm_vec4_to_coords(const t_pxm_vec4 *v, float *x, float *y, float *z, float *w) {
    *x = v->x;
    *y = v->y;
    *z = v->z;
    *w = v->w;
}
void pxm_quat_to_coords(const t_pxm_quat *v, float *x, float *y, float *z, float *w) {
    *x = v->x;
    *y = v->y;
    *z = v->z;
    *w = v->w;
}

}  // extern "C"
