// 3 x 3 matrices alone: determinant, inverse, products with vectors and the tangent basis.
#include <cmath>

#include "pxm_geom_internal.h"

namespace {

// Works on 3 x 3 matrices stored column by column. The products and the inverse finish their
// results in locals before writing the destination, so it may be one of the inputs. The inverse
// takes its near-zero guard and its block writer from pxm_geom, while the tangent basis solves for
// two axes, squares them up and stores three axes as rows.
float e(const t_pxm_mat3 *m, int r, int c) { return m->vals[c * 3 + r]; }

// Normalise without a guard for length, except that a zero row stays zero.
void normalize_or_keep_zero(t_pxm_vec3 *v) {
    const float len = pxm_vec3_mag(v);
    if (len != 0.0f) pxm_vec3_scale(v, v, 1.0f / len);
}

}  // namespace

extern "C" {

float pxm_mat3_determinant(const t_pxm_mat3 *m) {
    return e(m, 0, 0) * (e(m, 1, 1) * e(m, 2, 2) - e(m, 1, 2) * e(m, 2, 1)) -
           e(m, 0, 1) * (e(m, 1, 0) * e(m, 2, 2) - e(m, 1, 2) * e(m, 2, 0)) +
           e(m, 0, 2) * (e(m, 1, 0) * e(m, 2, 1) - e(m, 1, 1) * e(m, 2, 0));
}

t_pxm_mat3 *pxm_mat3_get_inverse(t_pxm_mat3 *dst, const t_pxm_mat3 *m) {
    // A determinant smaller in size than 0.00001 is replaced by 0.00001, so a singular matrix does
    // not cause a division by zero.
    const float r = 1.0f / pxm_geom::inverse_guard(pxm_mat3_determinant(m));
    float rows[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Element (i, j) of the inverse is the cofactor of (j, i) over the determinant.
            const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
            // The cyclic indices already carry the cofactor's sign. For (0, 1) they give m21 * m02
            // - m22 * m01, which is the negated minor.
            rows[i][j] = (e(m, r0, c0) * e(m, r1, c1) - e(m, r0, c1) * e(m, r1, c0)) * r;
        }
    pxm_geom::put_block(dst->vals, 3, rows);
    return dst;
}

t_pxm_vec3 *pxm_mat3_mult_vec3(t_pxm_vec3 *dst, const t_pxm_mat3 *m, const t_pxm_vec3 *v) {
    const float *a = m->vals;
    const t_pxm_vec3 r = {a[0] * v->x + a[3] * v->y + a[6] * v->z, a[1] * v->x + a[4] * v->y + a[7] * v->z,
                          a[2] * v->x + a[5] * v->y + a[8] * v->z};
    *dst = r;
    return dst;
}

// Takes v as a row vector, which equals multiplying the transpose of m by v as a column.
t_pxm_vec3 *pxm_vec3_mult_mat3(t_pxm_vec3 *dst, const t_pxm_vec3 *v, const t_pxm_mat3 *m) {
    const float *a = m->vals;
    const t_pxm_vec3 r = {a[0] * v->x + a[1] * v->y + a[2] * v->z, a[3] * v->x + a[4] * v->y + a[5] * v->z,
                          a[6] * v->x + a[7] * v->y + a[8] * v->z};
    *dst = r;
    return dst;
}

t_pxm_mat3 *pxm_mat3_from_mat4(t_pxm_mat3 *dst, const t_pxm_mat4 *m) {
    t_pxm_mat3 r;
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row) r.vals[c * 3 + row] = m->vals[c * 4 + row];
    *dst = r;
    return dst;
}

// Row 0 is the tangent, row 1 the bitangent and row 2 the normal. m is also an input: its old rows
// 0 and 1 are used when the texture coordinates are degenerate, so it must be initialised.
t_pxm_mat3 *pxm_mat3_tangent_basis(t_pxm_mat3 *m, const t_pxm_vec3 *p0, const t_pxm_vec3 *p1, const t_pxm_vec3 *p2,
                                   const float *uv0, const float *uv1, const float *uv2, const t_pxm_vec3 *normal) {
    t_pxm_vec3 e1, e2, t, b, n;
    pxm_vec3_sub(&e1, p1, p0);
    pxm_vec3_sub(&e2, p2, p0);
    const float du1 = uv1[0] - uv0[0], dv1 = uv1[1] - uv0[1];
    const float du2 = uv2[0] - uv0[0], dv2 = uv2[1] - uv0[1];
    // Solves e1 = du1 * t + dv1 * b and e2 = du2 * t + dv2 * b by Cramer's rule. With uv (0,0),
    // (1,0), (0,1), d is 1, t is e1 and b is e2.
    const float d = du1 * dv2 - du2 * dv1;
    if (std::fabs(d) > 0.00001f) {
        t = {(dv2 * e1.x - dv1 * e2.x) / d, (dv2 * e1.y - dv1 * e2.y) / d, (dv2 * e1.z - dv1 * e2.z) / d};
        b = {(du1 * e2.x - du2 * e1.x) / d, (du1 * e2.y - du2 * e1.y) / d, (du1 * e2.z - du2 * e1.z) / d};
    } else {
        pxm_mat3_get_row(&t, m, 0);
        pxm_mat3_get_row(&b, m, 1);
    }
    normalize_or_keep_zero(&t);
    normalize_or_keep_zero(&b);
    pxm_vec3_cross(&n, &t, &b);
    normalize_or_keep_zero(&n);
    // Rebuilt from n and t, so b is perpendicular to both even when the texture mapping is skewed.
    pxm_vec3_cross(&b, &n, &t);
    // The flip comes after b is settled, so it reverses n alone and changes the handedness of the
    // basis. A null normal skips it.
    if (normal && pxm_vec3_dot(&n, normal) < 0.0f) pxm_vec3_negate(&n);
    pxm_mat3_set_row(m, 0, &t);
    pxm_mat3_set_row(m, 1, &b);
    pxm_mat3_set_row(m, 2, &n);
    return m;
}

}  // extern "C"
