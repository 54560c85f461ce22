// The operations shared by 3 x 3 and 4 x 4 matrices (column by column, element (r, c) at
// N c + r), written once over the order, and the rotation builders of the upper-left block.
#include <cmath>
#include <cstring>

#include "pxm_geom_internal.h"

namespace pxm_geom {

// Builds 3 x 3 rotations from a quaternion, an axis and angle or a pair of vectors, and supplies
// the element-wise and product operations for both matrix orders. The builders lay out their
// result as readable rows, and put_block turns that into column order with the stride n, so the
// same code serves 3 x 3 and 4 x 4 storage. Templates over the order hold the loops, and one macro
// wraps them as named C functions for each matrix type. Row and column accessors check their
// index, while array and pointer arguments are used as given.
void rotation_from_quat(float *vals, int n, const t_pxm_quat *q) {
    const float x = q->x, y = q->y, z = q->z, w = q->w;
    // Holds for a unit quaternion, which is not enforced by scaling here. For (0, 0, 0.7071,
    // 0.7071), a quarter turn about z, the first row comes out as about (0, -1, 0) and the second
    // as (1, 0, 0).
    const float rows[3][3] = {
        {1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y - w * z), 2.0f * (x * z + w * y)},
        {2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z - w * x)},
        {2.0f * (x * z - w * y), 2.0f * (y * z + w * x), 1.0f - 2.0f * (x * x + y * y)},
    };
    put_block(vals, n, rows);
}

// The axis must have unit length and the angle is in radians. Unlike pxm_quat_from_axisangle, the
// axis is used without normalising it, so a longer one gives a matrix that is not a rotation.
void rotation_from_axisangle(float *vals, int n, const t_pxm_vec3 *axis, float angle) {
    const float x = axis->x, y = axis->y, z = axis->z;
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    // The symmetric terms with t keep the part along the axis, and the terms with s turn the part
    // across it. Axis (0, 0, 1) and angle pi / 2 give the rows (0, -1, 0), (1, 0, 0) and (0, 0,
    // 1).
    const float rows[3][3] = {
        {x * x + (1.0f - x * x) * c, x * y * t - z * s, x * z * t + y * s},
        {x * y * t + z * s, y * y + (1.0f - y * y) * c, y * z * t - x * s},
        {x * z * t - y * s, y * z * t + x * s, z * z + (1.0f - z * z) * c},
    };
    put_block(vals, n, rows);
}

// Builds the rotation that carries u onto v, both of unit length, without calling any
// trigonometric function: the dot product is the cosine and the cross product is the axis times
// the sine.
void rotation_from_uv(float *vals, int n, const t_pxm_vec3 *u, const t_pxm_vec3 *v) {
    const float e = pxm_vec3_dot(u, v);
    t_pxm_vec3 c;
    pxm_vec3_cross(&c, u, v);
    const float k = pxm_vec3_dot(&c, &c);
    // For unit vectors k is the squared sine, so (1 - e) / k equals 1 / (1 + e). For u = v, k is 0
    // and the division is skipped; with e = 1 and c = 0 the rows then give the identity.
    const float h = k > 0.00001f ? (1.0f - e) / k : k;
    // For u = (1, 0, 0) and v = (0, 1, 0), e is 0, c is (0, 0, 1) and h is 1, which gives a
    // quarter turn about z.
    const float rows[3][3] = {
        {e + h * c.x * c.x, h * c.x * c.y - c.z, h * c.x * c.z + c.y},
        {h * c.x * c.y + c.z, e + h * c.y * c.y, h * c.y * c.z - c.x},
        {h * c.x * c.z - c.y, h * c.y * c.z + c.x, e + h * c.z * c.z},
    };
    put_block(vals, n, rows);
}

// Writes rows[r][c] to c * n + r. With n = 4 it touches elements 0 to 2, 4 to 6 and 8 to 10, and
// the fourth row and column keep their values.
void put_block(float *vals, int n, const float rows[3][3]) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) vals[c * n + r] = rows[r][c];
}

float inverse_guard(float d) { return std::fabs(d) < 0.00001f ? 0.00001f : d; }

}  // namespace pxm_geom

namespace {

using pxm_geom::put_block;

template <int N> void assign(float *d, const float *s) {
    // memmove rather than memcpy, because the plain float arrays passed by from_array and to_array
    // may overlap the matrix.
    if (d != s) std::memmove(d, s, sizeof(float) * N * N);
}
// rows must hold N pointers, each to at least N floats. The caller indexes by row first, so the
// copy also changes the order to column by column.
template <int N> void from_rows(float *m, float **rows) {
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c) m[c * N + r] = rows[r][c];
}
template <int N> void to_rows(const float *m, float **rows) {
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c) rows[r][c] = m[c * N + r];
}
// An index out of range reads as 0 rather than touching memory outside the matrix.
template <int N> float get(const float *m, int32_t r, int32_t c) {
    return r >= 0 && r < N && c >= 0 && c < N ? m[c * N + r] : 0.0f;
}
// A column is contiguous in this layout, so one copy of N floats is enough. A column out of range
// leaves the matrix unchanged.
template <int N> void set_col(float *m, int32_t c, const float *v) {
    if (c >= 0 && c < N) std::memcpy(m + c * N, v, sizeof(float) * N);
}
// On a column out of range v keeps its old contents, so callers who may pass one should fill v
// first.
template <int N> void get_col(float *v, const float *m, int32_t c) {
    if (c >= 0 && c < N) std::memcpy(v, m + c * N, sizeof(float) * N);
}
// The elements of a row lie N apart, so they are copied one at a time. A row out of range is
// ignored.
template <int N> void set_row(float *m, int32_t r, const float *v) {
    if (r < 0 || r >= N) return;
    for (int c = 0; c < N; ++c) m[c * N + r] = v[c];
}
template <int N> void get_row(float *v, const float *m, int32_t r) {
    if (r < 0 || r >= N) return;
    for (int c = 0; c < N; ++c) v[c] = m[c * N + r];
}
// Goes through a temporary so that d may be m, which the in-place transpose depends on. Without
// it, elements would be overwritten before their mirror was read.
template <int N> void transpose(float *d, const float *m) {
    float t[N * N];
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c) t[r * N + c] = m[c * N + r];
    std::memcpy(d, t, sizeof t);
}
// Subtracts when sign is -1. Each element depends only on the same index of a and b, so d may be
// either of them.
template <int N> void add(float *d, const float *a, const float *b, float sign) {
    for (int i = 0; i < N * N; ++i) d[i] = a[i] + sign * b[i];
}
// Computes a times b, so for column vectors b acts first and a second. The temporary lets d be a
// or b, since each result element needs a full row and a full column of the inputs.
template <int N> void mult(float *d, const float *a, const float *b) {
    float t[N * N];
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c) {
            float s = 0.0f;
            for (int k = 0; k < N; ++k) s += a[k * N + r] * b[c * N + k];
            t[c * N + r] = s;
        }
    std::memcpy(d, t, sizeof t);
}
template <int N> void scale(float *m, float s) {
    for (int i = 0; i < N * N; ++i) m[i] *= s;
}

}  // namespace

// P is the name part, T the matrix type, N its order and V a vector type of N floats. The row and
// column functions pass the address of x as an array, so the components of V must lie contiguously
// from x on. The rotation functions fill only the upper-left block: for N = 4 the caller must set
// the last row and column. The body is a chain of continued lines, so a line comment inside it
// would swallow what follows.
#define PXM_GEOM_MATRIX(P, T, N, V)                                                                \
    T *pxm_##P##_assign(T *dst, const T *src) {                                                    \
        assign<N>(dst->vals, src->vals);                                                           \
        return dst;                                                                                \
    }                                                                                              \
    void pxm_##P##_from_array(T *m, const float *a) { assign<N>(m->vals, a); }                     \
    void pxm_##P##_to_array(const T *m, float *a) { assign<N>(a, m->vals); }                       \
    float pxm_##P##_get_coord(const T *m, int32_t row, int32_t col) { return get<N>(m->vals, row, col); } \
    void pxm_##P##_set_col(T *m, int32_t col, const V *v) { set_col<N>(m->vals, col, &v->x); }     \
    void pxm_##P##_get_col(V *dst, const T *m, int32_t col) { get_col<N>(&dst->x, m->vals, col); } \
    void pxm_##P##_set_row(T *m, int32_t row, const V *v) { set_row<N>(m->vals, row, &v->x); }     \
    void pxm_##P##_get_row(V *dst, const T *m, int32_t row) { get_row<N>(&dst->x, m->vals, row); } \
    T *pxm_##P##_negate(T *m) {                                                                    \
        scale<N>(m->vals, -1.0f);                                                                  \
        return m;                                                                                  \
    }                                                                                              \
    T *pxm_##P##_transpose(T *m) {                                                                 \
        transpose<N>(m->vals, m->vals);                                                            \
        return m;                                                                                  \
    }                                                                                              \
    T *pxm_##P##_get_transpose(T *dst, const T *m) {                                               \
        transpose<N>(dst->vals, m->vals);                                                          \
        return dst;                                                                                \
    }                                                                                              \
    T *pxm_##P##_accum_add(T *m, const T *n) {                                                     \
        add<N>(m->vals, m->vals, n->vals, 1.0f);                                                   \
        return m;                                                                                  \
    }                                                                                              \
    T *pxm_##P##_add(T *dst, const T *a, const T *b) {                                             \
        add<N>(dst->vals, a->vals, b->vals, 1.0f);                                                 \
        return dst;                                                                                \
    }                                                                                              \
    T *pxm_##P##_mult(T *dst, const T *a, const T *b) {                                            \
        mult<N>(dst->vals, a->vals, b->vals);                                                      \
        return dst;                                                                                \
    }                                                                                              \
    T *pxm_##P##_from_quat(T *m, const t_pxm_quat *q) {                                            \
        pxm_geom::rotation_from_quat(m->vals, N, q);                                               \
        return m;                                                                                  \
    }                                                                                              \
    T *pxm_##P##_from_axisangle(T *m, const t_pxm_vec3 *axis, float angle) {                       \
        pxm_geom::rotation_from_axisangle(m->vals, N, axis, angle);                                \
        return m;                                                                                  \
    }                                                                                              \
    T *pxm_##P##_from_uv(T *m, const t_pxm_vec3 *u, const t_pxm_vec3 *v) {                         \
        pxm_geom::rotation_from_uv(m->vals, N, u, v);                                              \
        return m;                                                                                  \
    }

extern "C" {

// Expanded inside extern "C", where functions cannot be overloaded, so P has to make each name
// distinct.
PXM_GEOM_MATRIX(mat3, t_pxm_mat3, 3, t_pxm_vec3)
PXM_GEOM_MATRIX(mat4, t_pxm_mat4, 4, t_pxm_vec4)

void pxm_mat3_from_array3x3(t_pxm_mat3 *m, float **rows) { from_rows<3>(m->vals, rows); }
// Each row pointer must already refer to storage for three floats, as nothing is allocated.
void pxm_mat3_to_array3x3(const t_pxm_mat3 *m, float **rows) { to_rows<3>(m->vals, rows); }
void pxm_mat4_from_array4x4(t_pxm_mat4 *m, float **rows) { from_rows<4>(m->vals, rows); }
void pxm_mat4_to_array4x4(const t_pxm_mat4 *m, float **rows) { to_rows<4>(m->vals, rows); }

// The macro supplies addition but no subtraction, so this one is written out for the 3 x 3 type.
t_pxm_mat3 *pxm_mat3_accum_sub(t_pxm_mat3 *m, const t_pxm_mat3 *n) {
    add<3>(m->vals, m->vals, n->vals, -1.0f);
    return m;
}

t_pxm_mat3 *pxm_mat3_accum_scale(t_pxm_mat3 *m, float s) {
    scale<3>(m->vals, s);
    return m;
}

// The values come in storage order, column by column: e1 is element (1, 0) and e3 is element (0,
// 1). Numbers written out row by row would produce the transpose.
t_pxm_mat3 *pxm_mat3_from_coords(t_pxm_mat3 *m, float e0, float e1, float e2, float e3, float e4, float e5, float e6,
                                 float e7, float e8) {
    *m = {{e0, e1, e2, e3, e4, e5, e6, e7, e8}};
    return m;
}

void pxm_mat3_to_coords(const t_pxm_mat3 *m, float *e0, float *e1, float *e2, float *e3, float *e4, float *e5,
                        float *e6, float *e7, float *e8) {
    // Each pointer is written through without a test, so the caller must supply all nine.
    float *out[9] = {e0, e1, e2, e3, e4, e5, e6, e7, e8};
    for (int i = 0; i < 9; ++i) *out[i] = m->vals[i];
}

// In storage order too, so e12, e13 and e14 are the translation and e3, e7 and e11 belong to the
// bottom row.
t_pxm_mat4 *pxm_mat4_from_coords(t_pxm_mat4 *m, float e0, float e1, float e2, float e3, float e4, float e5, float e6,
                                 float e7, float e8, float e9, float e10, float e11, float e12, float e13, float e14,
                                 float e15) {
    *m = {{e0, e1, e2, e3, e4, e5, e6, e7, e8, e9, e10, e11, e12, e13, e14, e15}};
    return m;
}

void pxm_mat4_to_coords(const t_pxm_mat4 *m, float *e0, float *e1, float *e2, float *e3, float *e4, float *e5,
                        float *e6, float *e7, float *e8, float *e9, float *e10, float *e11, float *e12, float *e13,
                        float *e14, float *e15) {
    // As in the 3 x 3 version, the position in this table is the storage index, and no pointer may
    // be null.
    float *out[16] = {e0, e1, e2, e3, e4, e5, e6, e7, e8, e9, e10, e11, e12, e13, e14, e15};
    for (int i = 0; i < 16; ++i) *out[i] = m->vals[i];
}

}  // extern "C"
