// 4 x 4 matrices alone: inverses, products with vectors, translation and scale, and the
// projection and viewing transforms.
#include <cmath>

#include "pxm_geom_internal.h"

namespace {

// Inverts 4 x 4 matrices, applies them to vectors and builds projection and viewing transforms,
// with elements stored column by column and the translation at 12 to 14. The vector products run
// through one of two kernels, matrix times column or row times matrix, chosen by argument order.
// The wrappers differ in the w they feed in and in whether they drop, divide by or keep the
// resulting w. The kernels return by value, so a destination may also be the source vector. Some
// setters write only part of the matrix and rely on the caller having filled the rest.
t_pxm_vec4 transform(const float *a, float x, float y, float z, float w) {
    return {a[0] * x + a[4] * y + a[8] * z + a[12] * w, a[1] * x + a[5] * y + a[9] * z + a[13] * w,
            a[2] * x + a[6] * y + a[10] * z + a[14] * w, a[3] * x + a[7] * y + a[11] * z + a[15] * w};
}

// Row vector times matrix: each result element is the dot product of the vector with one stored
// column, so the translation elements end up in the resulting w.
t_pxm_vec4 transform_row(const float *a, float x, float y, float z, float w) {
    return {a[0] * x + a[1] * y + a[2] * z + a[3] * w, a[4] * x + a[5] * y + a[6] * z + a[7] * w,
            a[8] * x + a[9] * y + a[10] * z + a[11] * w, a[12] * x + a[13] * y + a[14] * z + a[15] * w};
}

t_pxm_vec3 *store3(t_pxm_vec3 *dst, const t_pxm_vec4 &r) {
    *dst = {r.x, r.y, r.z};
    return dst;
}

// Perspective divide. When w lies within 0.00001 of zero, the undivided x, y and z are stored
// instead, which avoids huge or infinite values.
t_pxm_vec3 *store_divided(t_pxm_vec3 *dst, const t_pxm_vec4 &r) {
    if (r.w > -0.00001f && r.w < 0.00001f) return store3(dst, r);
    *dst = {r.x / r.w, r.y / r.w, r.z / r.w};
    return dst;
}

}  // namespace

extern "C" {

t_pxm_mat4 *pxm_mat4_get_inverse(t_pxm_mat4 *dst, const t_pxm_mat4 *m) {
    auto a = [m](int r, int c) { return m->vals[c * 4 + r]; };
    // The 2 x 2 minors of the top two and the bottom two rows.
    const float s0 = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1), s1 = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2);
    // The s minors pair rows 0 and 1, the c minors rows 2 and 3. Suffixes 0 to 5 stand for the
    // column pairs 01, 02, 03, 12, 13 and 23 in both sets.
    const float s2 = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3), s3 = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
    const float s4 = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3), s5 = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);
    const float c5 = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3), c4 = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3);
    const float c3 = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2), c2 = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3);
    const float c1 = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2), c0 = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);
    // The adjugate, row by row.
    const float b[4][4] = {
        {a(1, 1) * c5 - a(1, 2) * c4 + a(1, 3) * c3, -a(0, 1) * c5 + a(0, 2) * c4 - a(0, 3) * c3,
         a(3, 1) * s5 - a(3, 2) * s4 + a(3, 3) * s3, -a(2, 1) * s5 + a(2, 2) * s4 - a(2, 3) * s3},
        {-a(1, 0) * c5 + a(1, 2) * c2 - a(1, 3) * c1, a(0, 0) * c5 - a(0, 2) * c2 + a(0, 3) * c1,
         -a(3, 0) * s5 + a(3, 2) * s2 - a(3, 3) * s1, a(2, 0) * s5 - a(2, 2) * s2 + a(2, 3) * s1},
        {a(1, 0) * c4 - a(1, 1) * c2 + a(1, 3) * c0, -a(0, 0) * c4 + a(0, 1) * c2 - a(0, 3) * c0,
         a(3, 0) * s4 - a(3, 1) * s2 + a(3, 3) * s0, -a(2, 0) * s4 + a(2, 1) * s2 - a(2, 3) * s0},
        {-a(1, 0) * c3 + a(1, 1) * c1 - a(1, 2) * c0, a(0, 0) * c3 - a(0, 1) * c1 + a(0, 2) * c0,
         -a(3, 0) * s3 + a(3, 1) * s1 - a(3, 2) * s0, a(2, 0) * s3 - a(2, 1) * s1 + a(2, 2) * s0},
    };
    // The determinant is the first row of the adjugate times the first column of m, reusing
    // cofactors already at hand. Nothing reads m after this, so dst may be m.
    const float d = a(0, 0) * b[0][0] + a(1, 0) * b[0][1] + a(2, 0) * b[0][2] + a(3, 0) * b[0][3];
    const float r = 1.0f / pxm_geom::inverse_guard(d);
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) dst->vals[col * 4 + row] = b[row][col] * r;
    return dst;
}

// Valid only for a rotation plus translation with bottom row 0 0 0 1. The block is transposed and
// the translation becomes minus each old column dotted with the old translation. A quarter turn
// about z with translation (5, 0, 0) gives the new translation (0, 5, 0). A scale of 2 would stay
// 2 rather than become 0.5.
t_pxm_mat4 *pxm_mat4_get_inverse_rot_trans(t_pxm_mat4 *dst, const t_pxm_mat4 *m) {
    const float *a = m->vals;
    const t_pxm_mat4 r = {{a[0], a[4], a[8], a[3], a[1], a[5], a[9], a[7], a[2], a[6], a[10], a[11],
                           -(a[0] * a[12] + a[1] * a[13] + a[2] * a[14]), -(a[4] * a[12] + a[5] * a[13] + a[6] * a[14]),
                           -(a[8] * a[12] + a[9] * a[13] + a[10] * a[14]), a[15]}};
    *dst = r;
    return dst;
}

// Feeds in w = 1, so the translation is added, and drops the resulting w without dividing. Use the
// pos variant for projective matrices.
t_pxm_vec3 *pxm_mat4_mult_vec3(t_pxm_vec3 *dst, const t_pxm_mat4 *m, const t_pxm_vec3 *v) {
    return store3(dst, transform(m->vals, v->x, v->y, v->z, 1.0f));
}
// With w = 0 the translation column has no effect, as suits directions.
t_pxm_vec3 *pxm_mat4_mult_vec3_dir(t_pxm_vec3 *dst, const t_pxm_mat4 *m, const t_pxm_vec3 *v) {
    return store3(dst, transform(m->vals, v->x, v->y, v->z, 0.0f));
}
t_pxm_vec3 *pxm_mat4_mult_vec3_pos(t_pxm_vec3 *dst, const t_pxm_mat4 *m, const t_pxm_vec3 *v) {
    return store_divided(dst, transform(m->vals, v->x, v->y, v->z, 1.0f));
}
t_pxm_vec4 *pxm_mat4_mult_vec4(t_pxm_vec4 *dst, const t_pxm_mat4 *m, const t_pxm_vec4 *v) {
    *dst = transform(m->vals, v->x, v->y, v->z, v->w);
    return dst;
}
// With the vector on the left, the 1 picks up the bottom row (elements 3, 7 and 11), not the
// translation column.
t_pxm_vec3 *pxm_vec3_mult_mat4(t_pxm_vec3 *dst, const t_pxm_vec3 *v, const t_pxm_mat4 *m) {
    return store3(dst, transform_row(m->vals, v->x, v->y, v->z, 1.0f));
}
t_pxm_vec3 *pxm_vec3_mult_mat4_dir(t_pxm_vec3 *dst, const t_pxm_vec3 *v, const t_pxm_mat4 *m) {
    return store3(dst, transform_row(m->vals, v->x, v->y, v->z, 0.0f));
}
t_pxm_vec3 *pxm_vec3_mult_mat4_pos(t_pxm_vec3 *dst, const t_pxm_vec3 *v, const t_pxm_mat4 *m) {
    return store_divided(dst, transform_row(m->vals, v->x, v->y, v->z, 1.0f));
}
t_pxm_vec4 *pxm_vec4_mult_mat4(t_pxm_vec4 *dst, const t_pxm_vec4 *v, const t_pxm_mat4 *m) {
    *dst = transform_row(m->vals, v->x, v->y, v->z, v->w);
    return dst;
}

// Writes only the upper-left block. The last row and column keep their old values, so m must
// already hold something meaningful there, such as an identity.
t_pxm_mat4 *pxm_mat4_from_mat3(t_pxm_mat4 *m, const t_pxm_mat3 *n) {
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) m->vals[c * 4 + r] = n->vals[c * 3 + r];
    return m;
}

t_pxm_vec3 *pxm_mat4_get_translation(t_pxm_vec3 *dst, const t_pxm_mat4 *m) {
    *dst = {m->vals[12], m->vals[13], m->vals[14]};
    return dst;
}
t_pxm_mat4 *pxm_mat4_set_translation(t_pxm_mat4 *m, const t_pxm_vec3 *v) {
    m->vals[12] = v->x;
    m->vals[13] = v->y;
    m->vals[14] = v->z;
    return m;
}
// Reads the diagonal alone, which is the scale only when the matrix holds no rotation. A scale of
// 2 with a quarter turn about z reads back as (0, 0, 2).
t_pxm_vec3 *pxm_mat4_get_scale(t_pxm_vec3 *dst, const t_pxm_mat4 *m) {
    *dst = {m->vals[0], m->vals[5], m->vals[10]};
    return dst;
}
t_pxm_mat4 *pxm_mat4_set_scale(t_pxm_mat4 *m, const t_pxm_vec3 *v) {
    m->vals[0] = v->x;
    m->vals[5] = v->y;
    m->vals[10] = v->z;
    return m;
}

// Maps the box to -1..1 on each axis, looking down negative z. With near 1 and far 3, elements 10
// and 14 are -1 and -2, so z = -1 goes to -1 and z = -3 to 1. Opposite bounds must differ, since
// their differences are divisors.
t_pxm_mat4 *pxm_mat4_ortho(t_pxm_mat4 *m, float left, float right, float bottom, float top, float near_z, float far_z) {
    *m = {};
    m->vals[0] = 2.0f / (right - left);
    m->vals[5] = 2.0f / (top - bottom);
    m->vals[10] = -2.0f / (far_z - near_z);
    m->vals[12] = -(right + left) / (right - left);
    m->vals[13] = -(top + bottom) / (top - bottom);
    m->vals[14] = -(far_z + near_z) / (far_z - near_z);
    m->vals[15] = 1.0f;
    return m;
}

t_pxm_mat4 *pxm_mat4_frustum(t_pxm_mat4 *m, float left, float right, float bottom, float top, float near_z,
                             float far_z) {
    *m = {};
    m->vals[0] = 2.0f * near_z / (right - left);
    m->vals[5] = 2.0f * near_z / (top - bottom);
    m->vals[8] = (right + left) / (right - left);
    m->vals[9] = (top + bottom) / (top - bottom);
    m->vals[10] = -(far_z + near_z) / (far_z - near_z);
    // Makes the resulting w equal to -z, which is what the later perspective divide uses. Element
    // 15 must stay 0 from the clearing above.
    m->vals[11] = -1.0f;
    m->vals[14] = -2.0f * far_z * near_z / (far_z - near_z);
    return m;
}

t_pxm_mat4 *pxm_mat4_perspective(t_pxm_mat4 *m, float fovy, float aspect, float near_z, float far_z) {
    // fovy is the full vertical angle in degrees, and the constant is pi / 180. With 90 degrees
    // and a near distance of 1, ymax is 1, and an aspect of 2 gives left and right of -2 and 2.
    const float ymax = near_z * std::tan(fovy * 0.017453292f / 2.0f);
    return pxm_mat4_frustum(m, -ymax * aspect, ymax * aspect, -ymax, ymax, near_z, far_z);
}

t_pxm_mat4 *pxm_mat4_look_at(t_pxm_mat4 *m, const t_pxm_vec3 *eye, const t_pxm_vec3 *centre, const t_pxm_vec3 *up) {
    t_pxm_vec3 x, y, z;
    // z points from the centre back to the eye, so the view looks down negative z. The eye and
    // centre must differ, and up must not be parallel to z, or the cross product for x vanishes.
    pxm_vec3_sub(&z, eye, centre);
    pxm_vec3_normalize(&z);
    pxm_vec3_cross(&x, up, &z);
    pxm_vec3_cross(&y, &z, &x);
    // y was formed from the unnormalised x, so both need scaling to unit length.
    pxm_vec3_normalize(&x);
    pxm_vec3_normalize(&y);
    const float rows[3][3] = {{x.x, x.y, x.z}, {y.x, y.y, y.z}, {z.x, z.y, z.z}};
    pxm_geom::put_block(m->vals, 4, rows);
    // Moves the eye to the origin after rotation. For an eye at (0, 0, 5) looking at the origin
    // with up (0, 1, 0), the axes are the usual x, y and z and the translation is (0, 0, -5).
    m->vals[12] = -pxm_vec3_dot(&x, eye);
    m->vals[13] = -pxm_vec3_dot(&y, eye);
    m->vals[14] = -pxm_vec3_dot(&z, eye);
    // put_block leaves the fourth row alone, so it is set here for an m that may hold anything.
    m->vals[3] = m->vals[7] = m->vals[11] = 0.0f;
    m->vals[15] = 1.0f;
    return m;
}

}  // extern "C"
