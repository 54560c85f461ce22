// The virtual trackballs and the rotation helpers that convert between quaternions, axis and
// angle, and three angles about x, y and z.
#include <algorithm>
#include <cmath>

#include "pxm_geometry.h"
#include "pxm_math.h"

namespace {

// The classic trackball's own sphere projection, its square root of two in double precision.
float classic_project(float r, float x, float y) {
    const float d = std::sqrt(x * x + y * y);
    // Inside r / sqrt(2) the point lies on the sphere, and outside it on a hyperbola, so z stays
    // defined for points far out. Both give r / sqrt(2) at the join. With r = 0.4 the switch comes
    // near d = 0.283, and d = 0.5 gives z = 0.16.
    if (static_cast<double>(d) < static_cast<double>(r) * 0.70710678118654752) return std::sqrt(r * r - d * d);
    const float t = static_cast<float>(static_cast<double>(r) / 1.41421356237309504);
    return t * t / d;
}

template <typename T> void cross(const T *a, const T *b, T *out) {
    // The result is completed before out is written, so out may be a or b.
    const T r[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
}

template <typename T> void normal(T *v) {
    const T len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector has no direction and is left as it is.
    if (len == 0) return;
    const T r = 1 / len;
    v[0] *= r;
    v[1] *= r;
    v[2] *= r;
}

// Divides by the squared length, so a length L becomes 1 / L. A quaternion of unit length is
// unchanged, but one of length 2 comes out with length 0.5.
void divide_by_norm_sqr(float *q) {
    const float s = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    for (int i = 0; i < 4; ++i) q[i] /= s;
}

}  // namespace

extern "C" {

float *vzero(float *v) { return vset(v, 0.0f, 0.0f, 0.0f); }
float *vset(float *v, float x, float y, float z) {
    v[0] = x;
    v[1] = y;
    v[2] = z;
    return v;
}
void vcopy(const float *src, float *dst) { vset(dst, src[0], src[1], src[2]); }
// The sums are evaluated as arguments before vset stores anything, so out may be a or b.
void vadd(const float *a, const float *b, float *out) { vset(out, a[0] + b[0], a[1] + b[1], a[2] + b[2]); }
void vsub(const float *a, const float *b, float *out) { vset(out, a[0] - b[0], a[1] - b[1], a[2] - b[2]); }
float *vscale(float *v, float s) { return vset(v, v[0] * s, v[1] * s, v[2] * s); }
float vdot(const float *a, const float *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
void vcross(const float *a, const float *b, float *out) { cross(a, b, out); }
float vlength(const float *v) { return std::sqrt(vdot(v, v)); }
void vnormal(float *v) { normal(v); }

double *vdzero(double *v) { return vdset(v, 0.0, 0.0, 0.0); }
double *vdset(double *v, double x, double y, double z) {
    v[0] = x;
    v[1] = y;
    v[2] = z;
    return v;
}
void vdcopy(const double *src, double *dst) { vdset(dst, src[0], src[1], src[2]); }
void vdadd(const double *a, const double *b, double *out) { vdset(out, a[0] + b[0], a[1] + b[1], a[2] + b[2]); }
void vdsub(const double *a, const double *b, double *out) { vdset(out, a[0] - b[0], a[1] - b[1], a[2] - b[2]); }
double *vdscale(double *v, double s) { return vdset(v, v[0] * s, v[1] * s, v[2] * s); }
double vddot(const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
void vdcross(const double *a, const double *b, double *out) { cross(a, b, out); }
double vdlength(const double *v) { return std::sqrt(vddot(v, v)); }
void vdnormal(double *v) { normal(v); }

// Normalises the caller's axis in place as a side effect, so the array must be writable. The angle
// is in radians.
void axis_to_quat(float *axis, float angle, float *q) {
    vnormal(axis);
    const float s = std::sin(angle / 2.0f);
    q[0] = axis[0] * s;
    q[1] = axis[1] * s;
    q[2] = axis[2] * s;
    q[3] = std::cos(angle / 2.0f);
}

// Expects a unit quaternion, because the sine of the half angle is derived from w alone.
float *quat_to_axis(const float *q, float *axis, float *angle) {
    // A w rounded just past 1 in magnitude would make acos NaN.
    const float w = std::clamp(q[3], -1.0f, 1.0f);
    *angle = 2.0f * std::acos(w);
    float s = std::sqrt(1.0f - w * w);
    // Near the identity the sine is too small to divide by. Dividing by 1 leaves the axis close to
    // zero, not of unit length: (0, 0, 0, 1) gives axis (0, 0, 0) and angle 0.
    if (std::fabs(s) < 0.0005f) s = 1.0f;
    vset(axis, q[0] / s, q[1] / s, q[2] / s);
    return axis;
}

// Composes rotations with q1 acting first and q2 second, which is the product q2 times q1. Both
// inputs are copied first, so dest may be either one, as xyz_to_axis needs.
void add_quats(const float *q1, const float *q2, float *dest) {
    const double a[4] = {q2[0], q2[1], q2[2], q2[3]}, b[4] = {q1[0], q1[1], q1[2], q1[3]};
    const double t[4] = {
        a[0] * b[3] + a[3] * b[0] + a[1] * b[2] - a[2] * b[1],
        a[1] * b[3] + a[3] * b[1] + a[2] * b[0] - a[0] * b[2],
        a[2] * b[3] + a[3] * b[2] + a[0] * b[1] - a[1] * b[0],
        a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2],
    };
    const double s = t[0] * t[0] + t[1] * t[1] + t[2] * t[2] + t[3] * t[3];
    for (int i = 0; i < 4; ++i) dest[i] = static_cast<float>(t[i] / s);
}

void build_rotmatrix(float *m, const float *q) {
    // pxm_mat4_from_quat fills only the 3 x 3 block, so the zeros here and the 1 in the corner
    // complete the matrix.
    t_pxm_mat4 r = {};
    const t_pxm_quat quat = {q[0], q[1], q[2], q[3]};
    pxm_mat4_from_quat(&r, &quat);
    r.vals[15] = 1.0f;
    pxm_mat4_to_array(&r, m);
}

// v and out hold four floats and m sixteen, column by column. The resulting w is passed on without
// a divide.
void transform_point(const float *v, const float *m, float *out) {
    t_pxm_mat4 mat;
    pxm_mat4_from_array(&mat, m);
    const t_pxm_vec4 in = {v[0], v[1], v[2], v[3]};
    t_pxm_vec4 r;
    pxm_mat4_mult_vec4(&r, &mat, &in);
    pxm_vec4_to_array(&r, out);
}

// Finds the angles for turning about x, then y, then z. The axis must already have unit length, as
// it is not normalised here.
void axis_to_xyz(const float *axis, float angle, float *angles) {
    const double x = axis[0], y = axis[1], z = axis[2];
    const double c = std::cos(static_cast<double>(angle)), s = std::sin(static_cast<double>(angle)), t = 1.0 - c;
    const double r00 = c + t * x * x, r01 = t * x * y - s * z, r02 = t * x * z + s * y;
    const double r10 = t * x * y + s * z, r20 = t * x * z - s * y, r21 = t * y * z + s * x, r22 = c + t * z * z;
    double ax, ay, az;
    // In this order r20 is -sin(ay), and the other two angles follow from ratios that are free of
    // cos(ay). Axis (0, 0, 1) with angle pi / 2 gives r10 = 1 and r00 = 0, hence angles (0, 0, pi
    // / 2).
    if (r20 > -1.0 && r20 < 1.0) {
        az = std::atan2(r10, r00);
        ay = std::asin(-r20);
        ax = std::atan2(r21, r22);
    } else if (r20 <= -1.0) {
        // With ay at a quarter turn, the x and z turns share one axis and only their combination
        // is known. ax is fixed at 0 and the whole turn goes to az.
        az = -std::atan2(r01, r02);
        ay = 1.5707964;
        ax = 0.0;
    } else {
        az = std::atan2(-r01, -r02);
        ay = -1.5707964;
        ax = 0.0;
    }
    angles[0] = static_cast<float>(ax);
    angles[1] = static_cast<float>(ay);
    angles[2] = static_cast<float>(az);
}

void xyz_to_axis(const float *angles, float *axis, float *angle) {
    // Not const, because axis_to_quat normalises its axis in place.
    float ux[3] = {1.0f, 0.0f, 0.0f}, uy[3] = {0.0f, 1.0f, 0.0f}, uz[3] = {0.0f, 0.0f, 1.0f};
    float qx[4], qy[4], qz[4], q[4];
    axis_to_quat(ux, angles[0], qx);
    axis_to_quat(uy, angles[1], qy);
    // x before y, then z below, matches the order axis_to_xyz takes apart, so the two undo each
    // other up to rounding and equivalent angles.
    add_quats(qx, qy, q);
    axis_to_quat(uz, angles[2], qz);
    add_quats(q, qz, q);
    divide_by_norm_sqr(q);
    quat_to_axis(q, axis, angle);
}

void trackball(float *q, float p1x, float p1y, float p2x, float p2y) {
    // Equal points would give a zero axis, so the identity rotation is returned directly.
    if (p1x == p2x && p1y == p2y) {
        vzero(q);
        q[3] = 1.0f;
        return;
    }
    const float r = 0.4f;
    float p1[3] = {p1x, p1y, classic_project(r, p1x, p1y)};
    float p2[3] = {p2x, p2y, classic_project(r, p2x, p2y)};
    float axis[3], d[3];
    // Taken as p2 cross p1, the reverse of the order in pxm_quat_trackball, so the two turn in
    // opposite directions for the same drag.
    vcross(p2, p1, axis);
    vsub(p1, p2, d);
    // Half the chord over the radius is the sine of half the angle. A chord of 0.4 gives t = 0.5
    // and a turn of pi / 3. Points on the hyperbola can be more than 2r apart, so the clamp keeps
    // asin in range.
    const float t = std::clamp(vlength(d) / (2.0f * r), -1.0f, 1.0f);
    axis_to_quat(axis, 2.0f * std::asin(t), q);
}

t_pxm_quat *pxm_quat_trackball(t_pxm_quat *q, const t_pxm_vec2 *p1, const t_pxm_vec2 *p2, float radius) {
    if (pxm_vec2_equal(p1, p2)) {
        *q = {0.0f, 0.0f, 0.0f, 1.0f};
        return q;
    }
    const t_pxm_vec3 a = {p1->x, p1->y, pxm_math_project_to_sphere(radius, p1->x, p1->y)};
    const t_pxm_vec3 b = {p2->x, p2->y, pxm_math_project_to_sphere(radius, p2->x, p2->y)};
    t_pxm_vec3 axis, d;
    pxm_vec3_cross(&axis, &a, &b);
    // The chord is divided by the radius, not the diameter as in trackball, so a chord of half the
    // radius already gives t = 0.5 and a turn of pi / 3. The radius must not be zero.
    const float t = std::clamp(pxm_vec3_mag(pxm_vec3_sub(&d, &a, &b)) / radius, -1.0f, 1.0f);
    return pxm_quat_from_axisangle(q, &axis, 2.0f * std::asin(t));
}

}  // extern "C"
