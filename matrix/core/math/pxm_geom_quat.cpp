// Quaternion products, interpolation and the conversions from axis and angle and from rotation
// matrices.
#include <algorithm>
#include <cmath>

#include "pxm_geometry.h"

extern "C" {

// Combines, interpolates and builds quaternions held as x, y, z and w, with w the cosine of half
// the angle. Results are completed before being stored, so a destination may also be an input. The
// conversions from 3 x 3 and 4 x 4 matrices share one routine that differs only in stride.
t_pxm_quat *pxm_quat_get_conj(t_pxm_quat *dst, const t_pxm_quat *q) {
    *dst = {-q->x, -q->y, -q->z, q->w};
    return dst;
}

t_pxm_quat *pxm_quat_conj(t_pxm_quat *q) { return pxm_quat_get_conj(q, q); }

// The Hamilton product, whose order matters: as rotations, b acts first and then a. For example,
// (1,0,0,0) times (0,1,0,0) gives (0,0,1,0).
t_pxm_quat *pxm_quat_mult(t_pxm_quat *dst, const t_pxm_quat *a, const t_pxm_quat *b) {
    const t_pxm_quat r = {
        a->x * b->w + a->w * b->x + a->y * b->z - a->z * b->y,
        a->y * b->w + a->w * b->y + a->z * b->x - a->x * b->z,
        a->z * b->w + a->w * b->z + a->x * b->y - a->y * b->x,
        a->w * b->w - a->x * b->x - a->y * b->y - a->z * b->z,
    };
    *dst = r;
    return dst;
}

// Combines rotations rather than summing components. The swapped operands make a act first and b
// second.
t_pxm_quat *pxm_quat_add(t_pxm_quat *dst, const t_pxm_quat *a, const t_pxm_quat *b) { return pxm_quat_mult(dst, b, a); }

t_pxm_quat *pxm_quat_slerp(t_pxm_quat *dst, float t, const t_pxm_quat *a, const t_pxm_quat *b) {
    // Rounding can push the dot product of unit quaternions just past 1, where acos would return
    // NaN.
    const float c = std::clamp(pxm_quat_dot(a, b), -1.0f, 1.0f);
    const float theta = std::acos(c);
    // For nearly equal inputs sin(theta) is too close to zero to divide by, and a is already a
    // good answer.
    if (std::fabs(theta) < 0.00001f) return pxm_quat_assign(dst, a);
    const float k = 1.0f / std::sin(theta);
    // At theta = 90 degrees and t = 0.5 both weights are about 0.7071, which keeps the result at
    // unit length.
    const float ka = std::sin((1.0f - t) * theta) * k;
    const float kb = std::sin(t * theta) * k;
    const t_pxm_quat r = {a->x * ka + b->x * kb, a->y * ka + b->y * kb, a->z * ka + b->z * kb, a->w * ka + b->w * kb};
    *dst = r;
    return dst;
}

t_pxm_quat *pxm_quat_from_axisangle(t_pxm_quat *q, const t_pxm_vec3 *axis, float angle) {
    // Normalises a copy, so the caller's axis is untouched.
    t_pxm_vec3 a = *axis;
    pxm_vec3_normalize(&a);
    const float s = std::sin(angle / 2.0f);
    *q = {a.x * s, a.y * s, a.z * s, std::cos(angle / 2.0f)};
    return q;
}

// m(r, c) reads element (r, c) of a rotation stored column by column with the given stride.
static t_pxm_quat *quat_from_rotation(t_pxm_quat *q, const float *vals, int stride) {
    auto m = [vals, stride](int r, int c) { return vals[c * stride + r]; };
    const float trace = m(0, 0) + m(1, 1) + m(2, 2);
    float out[4];
    if (trace > 0.0f) {
        // For a rotation, trace + 1 is 4 * w * w, so s is 2w and h is 1 / (4w). The identity has
        // trace 3, giving s = 2 and w = 1.
        const float s = std::sqrt(trace + 1.0f);
        const float h = 0.5f / s;
        out[3] = s / 2.0f;
        out[0] = (m(2, 1) - m(1, 2)) * h;
        out[1] = (m(0, 2) - m(2, 0)) * h;
        out[2] = (m(1, 0) - m(0, 1)) * h;
    } else {
        // Solving for the component with the largest diagonal element keeps s well away from zero.
        // A half turn about x has diagonal (1, -1, -1), so i = 0, s = 2 and out[0] = 1.
        int i = m(0, 0) < m(1, 1) ? 1 : 0;
        if (m(2, 2) > m(i, i)) i = 2;
        // Cyclic order keeps the sign of the difference used for w right for each i.
        const int j = (i + 1) % 3, k = (j + 1) % 3;
        const float s = std::sqrt(m(i, i) - m(j, j) - m(k, k) + 1.0f);
        const float h = 0.5f / s;
        out[i] = s / 2.0f;
        out[3] = (m(k, j) - m(j, k)) * h;
        out[j] = (m(j, i) + m(i, j)) * h;
        out[k] = (m(k, i) + m(i, k)) * h;
    }
    *q = {out[0], out[1], out[2], out[3]};
    return q;
}

t_pxm_quat *pxm_quat_from_mat3(t_pxm_quat *q, const t_pxm_mat3 *m) { return quat_from_rotation(q, m->vals, 3); }
t_pxm_quat *pxm_quat_from_mat4(t_pxm_quat *q, const t_pxm_mat4 *m) { return quat_from_rotation(q, m->vals, 4); }

}  // extern "C"
