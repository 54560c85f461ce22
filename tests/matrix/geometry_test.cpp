// Vectors, quaternions, triangles, 3 x 3 and 4 x 4 matrices and the trackballs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pxm_geometry.h"

namespace {

const float kPi = 3.14159265f;

void expect_vec3(const t_pxm_vec3 &v, float x, float y, float z, float eps = 1e-6f) {
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

// Compares component by component, so q and -q fail although they are the same rotation; a caller
// that may get either has to align the signs first.
void expect_quat(const t_pxm_quat &q, const t_pxm_quat &r, float eps = 1e-6f) {
    EXPECT_NEAR(q.x, r.x, eps);
    EXPECT_NEAR(q.y, r.y, eps);
    EXPECT_NEAR(q.z, r.z, eps);
    EXPECT_NEAR(q.w, r.w, eps);
}

// The diagonal sits at 0, 5, 10 and 15. Rotation setters leave the translation as they find it, so
// a matrix has to be filled like this before one is applied.
t_pxm_mat4 identity4() {
    t_pxm_mat4 m = {};
    m.vals[0] = m.vals[5] = m.vals[10] = m.vals[15] = 1.0f;
    return m;
}

// The length of (3, 0, 4) is 5, so 1/5 is returned. A zero vector has no direction: its components
// and the returned factor become 0.00001, which avoids a division by zero but does not give a unit
// vector.
TEST(GeometryVector, NormalizeReturnsTheReciprocalLengthAndGuardsZero) {
    t_pxm_vec3 v = {3, 0, 4};
    EXPECT_FLOAT_EQ(pxm_vec3_normalize(&v), 0.2f);
    expect_vec3(v, 0.6f, 0, 0.8f);
    t_pxm_vec3 zero = {0, 0, 0};
    EXPECT_FLOAT_EQ(pxm_vec3_normalize(&zero), 0.00001f);
    expect_vec3(zero, 0.00001f, 0.00001f, 0.00001f, 0);
    t_pxm_quat q = {0, 0, 0, 2};
    EXPECT_FLOAT_EQ(pxm_quat_normalize(&q), 0.5f);
    EXPECT_FLOAT_EQ(q.w, 1.0f);
}

TEST(GeometryVector, CoordinatesOutsideTheTypeReadZero) {
    const t_pxm_vec3 v = {1, 2, 3};
    const t_pxm_vec2 w = {5, 6};
    const struct {
        int32_t index;
        float v3, v2;
    } cases[] = {{-1, 0, 0}, {0, 1, 5}, {1, 2, 6}, {2, 3, 0}, {3, 0, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(pxm_vec3_get_coord(&v, c.index), c.v3) << c.index;
        EXPECT_EQ(pxm_vec2_get_coord(&w, c.index), c.v2) << c.index;
    }
}

TEST(GeometryVector, DivisionByZeroGivesZero) {
    t_pxm_vec4 v = {2, 4, 6, 8}, d;
    pxm_vec4_div(&d, &v, 2);
    const t_pxm_vec4 half = {1, 2, 3, 4};
    EXPECT_TRUE(pxm_vec4_equal(&d, &half));
    t_pxm_quat q = {2, 4, 6, 8};
    pxm_quat_div(&q, &q, 0);
    EXPECT_EQ(q.x + q.y + q.z + q.w, 0.0f);
}

TEST(GeometryVector, ArithmeticAliasesItsInputs) {
    t_pxm_vec3 a = {1, 2, 3}, b = {4, 5, 6};
    // The result overwrites an operand, so the inputs must be read before anything is stored: with
    // x already -3, y would come out as 3 * 4 + 3 * 6 = 30 and not 6.
    pxm_vec3_cross(&a, &a, &b);
    expect_vec3(a, -3, 6, -3);
    t_pxm_vec2 p = {1, 1}, q = {3, 5};
    pxm_vec2_lerp(&p, 0.5f, &p, &q);
    EXPECT_EQ(p.x, 2);
    EXPECT_EQ(p.y, 3);
    t_pxm_vec4 m = {1, 5, 3, -1}, n = {2, 4, 3, 0};
    pxm_vec4_min(&m, &m, &n);
    const t_pxm_vec4 smaller = {1, 4, 3, -1};
    EXPECT_TRUE(pxm_vec4_equal(&m, &smaller));
}

TEST(GeometryVector, OrthogonalizeReflectAndValidity) {
    t_pxm_vec3 v = {1, 1, 1};
    const t_pxm_vec3 n = {0, 0, 1};
    pxm_vec3_orthogonalize(&v, &n);
    expect_vec3(v, 1, 1, 0);
    const t_pxm_vec3 l = {1, 1, 0};
    t_pxm_vec3 r;
    // The result is 2 * dot(n, l) * n - l, with both vectors pointing away from the surface. Here
    // the dot product is 0, which leaves -l.
    pxm_vec3_reflect(&r, &n, &l);
    expect_vec3(r, -1, -1, 0);
    t_pxm_vec2 bad = {1, std::numeric_limits<float>::infinity()};
    EXPECT_EQ(pxm_vec2_is_valid(&bad), 0);
    bad.y = std::nanf("");
    EXPECT_EQ(pxm_vec2_is_valid(&bad), 0);
    EXPECT_EQ(pxm_vec3_is_valid(&r), 1);
}

TEST(GeometryVector, CubemapNormalPerFace) {
    const struct {
        int32_t face;
        float x, y, z;
    } cases[] = {{0, 1, 0, 0}, {1, -1, 0, 0}, {2, 0, 1, 0}, {3, 0, -1, 0}, {4, 0, 0, 1}, {5, 0, 0, -1}};
    for (const auto &c : cases) {
        t_pxm_vec3 d;
        pxm_vec3_cubemap_normal(&d, c.face, 0, 0, 1);
        expect_vec3(d, c.x, c.y, c.z);
    }
    // A corner texel of face 0 leans towards -y and -z.
    t_pxm_vec3 d;
    // Texel 0 of 2 lies half way from the centre to the edge on both axes of the face, which gives
    // (1, 0.5, 0.5) before it is divided by its length, the root of 1.5.
    pxm_vec3_cubemap_normal(&d, 0, 0, 0, 2);
    const float k = 1.0f / std::sqrt(1.5f);
    expect_vec3(d, k, 0.5f * k, 0.5f * k);
}

// The two axes differ, so the product depends on the order, and the sum has to match b * a and not
// a * b. About a common axis the test could not tell them apart.
TEST(GeometryQuat, AddComposesInTheOtherOrder) {
    t_pxm_quat a, b, sum, prod;
    const t_pxm_vec3 x = {1, 0, 0}, y = {0, 1, 0};
    pxm_quat_from_axisangle(&a, &x, 0.7f);
    pxm_quat_from_axisangle(&b, &y, 1.1f);
    pxm_quat_add(&sum, &a, &b);
    pxm_quat_mult(&prod, &b, &a);
    EXPECT_TRUE(pxm_quat_equal(&sum, &prod));
    pxm_quat_mult(&prod, &a, &b);
    EXPECT_FALSE(pxm_quat_equal(&sum, &prod));
}

TEST(GeometryQuat, SlerpEndsAndMiddle) {
    t_pxm_quat a = {0, 0, 0, 1}, b, d;
    const t_pxm_vec3 z = {0, 0, 1};
    pxm_quat_from_axisangle(&b, &z, kPi / 2);
    pxm_quat_slerp(&d, 0, &a, &b);
    expect_quat(d, a);
    pxm_quat_slerp(&d, 1, &a, &b);
    expect_quat(d, b);
    t_pxm_quat half;
    pxm_quat_from_axisangle(&half, &z, kPi / 4);
    pxm_quat_slerp(&d, 0.5f, &a, &b);
    expect_quat(d, half);
    // The angle between equal quaternions is 0, and the usual formula divides by its sine. The
    // result has to be a itself, with no tolerance.
    pxm_quat_slerp(&d, 0.3f, &a, &a);
    expect_quat(d, a, 0);
}

TEST(GeometryQuat, FromMatrixRoundTripsRotations) {
    t_pxm_mat3 m = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    t_pxm_quat q;
    pxm_quat_from_mat3(&q, &m);
    expect_quat(q, {0, 0, 0, 1});
    // Rotations by pi take the branch without a positive trace, for each axis.
    const t_pxm_vec3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.6f, 0, 0.8f}};
    for (const auto &axis : axes) {
        // The trace of a rotation is 1 + 2 * cos(angle): about 2.76 at 0.5 and -1 at pi, so each
        // axis is tried on both sides of zero.
        for (float angle : {0.5f, kPi}) {
            t_pxm_quat r, back;
            pxm_quat_from_axisangle(&r, &axis, angle);
            t_pxm_mat4 m4 = identity4();
            pxm_mat4_from_quat(&m4, &r);
            pxm_quat_from_mat4(&back, &m4);
            if (pxm_quat_dot(&back, &r) < 0) pxm_quat_negate(&back);  // q and -q are one rotation
            expect_quat(back, r, 1e-5f);
        }
    }
}

// The sides are 3, 4 and 5. The circumcircle is centred on the middle of the longest side with
// radius 5 / 2; the in-circle's radius is twice the area over the perimeter, 12 / 12 = 1.
TEST(GeometryTriangle, MeasuresOfARightTriangle) {
    const t_pxm_vec3 p0 = {0, 0, 0}, p1 = {3, 0, 0}, p2 = {0, 4, 0};
    EXPECT_FLOAT_EQ(pxm_tri_perimeter(&p0, &p1, &p2), 12);
    EXPECT_FLOAT_EQ(pxm_tri_area(&p0, &p1, &p2), 6);
    t_pxm_vec3 c;
    EXPECT_FLOAT_EQ(pxm_tri_find_circ_circle(&c, &p0, &p1, &p2), 2.5f);
    expect_vec3(c, 1.5f, 2, 0);
    EXPECT_FLOAT_EQ(pxm_tri_find_in_circle(&c, &p0, &p1, &p2), 1);
    expect_vec3(c, 1, 1, 0);
}

// Points on one line enclose no area. The returned radius of 0 is the sign that the centre was not
// written, so a caller must test it before using c.
TEST(GeometryTriangle, DegenerateInCircleKeepsTheCentre) {
    const t_pxm_vec3 p0 = {0, 0, 0}, p1 = {1, 1, 1}, p2 = {2, 2, 2};
    t_pxm_vec3 c = {7, 8, 9};
    EXPECT_EQ(pxm_tri_find_in_circle(&c, &p0, &p1, &p2), 0);
    expect_vec3(c, 7, 8, 9, 0);
}

TEST(GeometryMatrix, PerspectiveAndOrthoEntries) {
    t_pxm_mat4 m;
    // With 90 degrees and aspect 1 the scale is 1 / tan(45) = 1. Near 1 and far 3 give -(3 + 1) /
    // (3 - 1) = -2 and -2 * 3 * 1 / 2 = -3; the -1 at 11 and the 0 at 15 make w equal to -z.
    pxm_mat4_perspective(&m, 90, 1, 1, 3);
    EXPECT_NEAR(m.vals[0], 1, 1e-6);
    EXPECT_NEAR(m.vals[5], 1, 1e-6);
    EXPECT_FLOAT_EQ(m.vals[10], -2);
    EXPECT_FLOAT_EQ(m.vals[14], -3);
    EXPECT_FLOAT_EQ(m.vals[11], -1);
    EXPECT_EQ(m.vals[15], 0);
    pxm_mat4_ortho(&m, -2, 2, -1, 1, 0, 10);
    EXPECT_FLOAT_EQ(m.vals[0], 0.5f);
    EXPECT_FLOAT_EQ(m.vals[10], -0.2f);
    EXPECT_FLOAT_EQ(m.vals[14], -1);
    EXPECT_EQ(m.vals[15], 1);
}

TEST(GeometryMatrix, InverseOfMirrorZeroAndGeneral) {
    t_pxm_mat4 mirror = identity4(), inv;
    // A mirror is its own inverse. Its determinant is -1, so a check for singular matrices must
    // not go by the sign.
    mirror.vals[0] = -1;
    pxm_mat4_get_inverse(&inv, &mirror);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(inv.vals[i], mirror.vals[i]) << i;
    const t_pxm_mat4 zero = {};
    pxm_mat4_get_inverse(&inv, &zero);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(inv.vals[i], 0) << i;

    // A rotation, scale and translation times its inverse is the identity.
    t_pxm_mat4 m = identity4(), prod;
    const t_pxm_vec3 axis = {0, 0.6f, 0.8f}, t = {1, -2, 3}, s = {2, 3, 4};
    pxm_mat4_from_axisangle(&m, &axis, 0.9f);
    pxm_mat4_set_translation(&m, &t);
    t_pxm_mat4 sc = identity4();
    pxm_mat4_set_scale(&sc, &s);
    pxm_mat4_mult(&m, &m, &sc);
    pxm_mat4_get_inverse(&inv, &m);
    pxm_mat4_mult(&prod, &m, &inv);
    const t_pxm_mat4 id = identity4();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(prod.vals[i], id.vals[i], 1e-5) << i;

    // The element off the diagonal makes a transposed inverse fail the product. The matrix is
    // triangular, so its determinant is 2 * 3 * 4 = 24.
    t_pxm_mat3 m3 = {{2, 0, 0, 1, 3, 0, 0, 0, 4}}, inv3, p3;
    EXPECT_FLOAT_EQ(pxm_mat3_determinant(&m3), 24);
    pxm_mat3_get_inverse(&inv3, &m3);
    pxm_mat3_mult(&p3, &m3, &inv3);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(p3.vals[i], i % 4 == 0 ? 1 : 0, 1e-6) << i;
    const t_pxm_mat3 singular = {};
    pxm_mat3_get_inverse(&inv3, &singular);
    for (float v : inv3.vals) EXPECT_EQ(v, 0);
}

// A rotation's inverse is its transpose, so the shorter function suits a matrix made of a rotation
// and a translation, as m is. With scale or shear the two results would differ.
TEST(GeometryMatrix, InverseRotTransMatchesTheFullInverse) {
    t_pxm_mat4 m = identity4(), a, b;
    const t_pxm_vec3 axis = {1, 0, 0}, t = {4, 5, 6};
    pxm_mat4_from_axisangle(&m, &axis, 0.4f);
    pxm_mat4_set_translation(&m, &t);
    pxm_mat4_get_inverse_rot_trans(&a, &m);
    pxm_mat4_get_inverse(&b, &m);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.vals[i], b.vals[i], 1e-5) << i;
}

TEST(GeometryMatrix, MultAliasesAndRowColumnAccess) {
    t_pxm_mat4 a, b, sep;
    for (int i = 0; i < 16; ++i) {
        a.vals[i] = static_cast<float>(i + 1);
        b.vals[i] = static_cast<float>(16 - i) * 0.5f;
    }
    pxm_mat4_mult(&sep, &a, &b);
    t_pxm_mat4 same = a;
    pxm_mat4_mult(&same, &same, &b);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(same.vals[i], sep.vals[i]);
    // Storage is by columns: row r, column c is vals[4 * c + r], so (0, 3) is vals[12].
    EXPECT_EQ(pxm_mat4_get_coord(&a, 0, 3), a.vals[12]);
    EXPECT_EQ(pxm_mat4_get_coord(&a, 4, 0), 0);
    t_pxm_mat3 a3;
    // The 3 x 3 matrix takes the first nine floats in sequence, not the upper left of the 4 x 4:
    // its (2, 1) is element 3 * 1 + 2 = 5.
    pxm_mat3_from_array(&a3, a.vals);
    EXPECT_EQ(pxm_mat3_get_coord(&a3, 2, 1), a.vals[5]);
    t_pxm_vec4 row = {9, 9, 9, 9};
    pxm_mat4_get_row(&row, &a, 1);
    EXPECT_EQ(row.x, 2);
    EXPECT_EQ(row.w, 14);
    // A row outside 0 to 3 leaves the destination as it was, still holding row 1.
    pxm_mat4_get_row(&row, &a, 4);
    EXPECT_EQ(row.x, 2);
    // Row pointers address element (r, c) as rows[r][c].
    float r0[4], r1[4], r2[4], r3[4];
    float *rows[4] = {r0, r1, r2, r3};
    pxm_mat4_to_array4x4(&a, rows);
    EXPECT_EQ(rows[1][3], a.vals[13]);
    t_pxm_mat4 back;
    pxm_mat4_from_array4x4(&back, rows);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(back.vals[i], a.vals[i]);
}

TEST(GeometryMatrix, RotationsAndProducts) {
    t_pxm_mat4 m = identity4();
    m.vals[12] = 7;
    const t_pxm_vec3 z = {0, 0, 1}, x = {1, 0, 0};
    pxm_mat4_from_axisangle(&m, &z, kPi / 2);
    EXPECT_EQ(m.vals[12], 7);
    t_pxm_vec3 r;
    pxm_mat4_mult_vec3_dir(&r, &m, &x);
    expect_vec3(r, 0, 1, 0);
    pxm_mat4_mult_vec3(&r, &m, &x);
    expect_vec3(r, 7, 1, 0);
    // The row-vector form applies the transpose: the rotation the other way.
    pxm_vec3_mult_mat4_dir(&r, &x, &m);
    expect_vec3(r, 0, -1, 0);

    t_pxm_mat3 u;
    // Equal vectors have a zero cross product and so no axis to turn about; the result has to be
    // the identity.
    pxm_mat3_from_uv(&u, &x, &x);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(u.vals[i], i % 4 == 0 ? 1 : 0, 1e-6) << i;
    const t_pxm_vec3 y = {0, 1, 0};
    pxm_mat3_from_uv(&u, &x, &y);
    pxm_mat3_mult_vec3(&r, &u, &x);
    expect_vec3(r, 0, 1, 0);
}

TEST(GeometryMatrix, PositionDividesByWUnlessNearZero) {
    t_pxm_mat4 m = identity4();
    m.vals[15] = 2;
    const t_pxm_vec3 p = {2, 4, 6};
    t_pxm_vec3 r;
    pxm_mat4_mult_vec3_pos(&r, &m, &p);
    expect_vec3(r, 1, 2, 3);
    m.vals[15] = 0;
    pxm_mat4_mult_vec3_pos(&r, &m, &p);
    expect_vec3(r, 2, 4, 6);
    m = identity4();
    m.vals[3] = 1;  // w grows with x in the column form; x is translated in the row form
    // w is 2 * 1 + 1 = 3, so each coordinate is divided by 3.
    pxm_mat4_mult_vec3_pos(&r, &m, &p);
    expect_vec3(r, 2.0f / 3, 4.0f / 3, 2);
    pxm_vec3_mult_mat4_pos(&r, &p, &m);
    expect_vec3(r, 3, 4, 6);
}

TEST(GeometryMatrix, LookAtMapsTheEyeToTheOrigin) {
    t_pxm_mat4 m;
    const t_pxm_vec3 eye = {0, 0, 2}, centre = {0, 0, 0}, up = {0, 1, 0};
    // The view looks down -z: the centre, 2 in front of the eye, lands at z = -2.
    pxm_mat4_look_at(&m, &eye, &centre, &up);
    t_pxm_vec3 r;
    pxm_mat4_mult_vec3(&r, &m, &eye);
    expect_vec3(r, 0, 0, 0);
    pxm_mat4_mult_vec3(&r, &m, &centre);
    expect_vec3(r, 0, 0, -2);
}

TEST(GeometryMatrix, TangentBasisRowsAndNormalFlip) {
    t_pxm_mat3 m;
    const t_pxm_vec3 p0 = {0, 0, 0}, p1 = {2, 0, 0}, p2 = {0, 3, 0};
    const float uv0[2] = {0, 0}, uv1[2] = {1, 0}, uv2[2] = {0, 1};
    // The edges are 2 and 3 long, yet the rows come out as unit vectors: tangent, bitangent and
    // normal. With a null last argument the normal keeps the direction the triangle gives it.
    pxm_mat3_tangent_basis(&m, &p0, &p1, &p2, uv0, uv1, uv2, nullptr);
    t_pxm_vec3 row;
    pxm_mat3_get_row(&row, &m, 0);
    expect_vec3(row, 1, 0, 0);
    pxm_mat3_get_row(&row, &m, 1);
    expect_vec3(row, 0, 1, 0);
    pxm_mat3_get_row(&row, &m, 2);
    expect_vec3(row, 0, 0, 1);
    const t_pxm_vec3 down = {0, 0, -1};
    pxm_mat3_tangent_basis(&m, &p0, &p1, &p2, uv0, uv1, uv2, &down);
    pxm_mat3_get_row(&row, &m, 2);
    expect_vec3(row, 0, 0, -1);
    // Texture coordinates without area keep zero rows zero.
    t_pxm_mat3 z = {};
    pxm_mat3_tangent_basis(&z, &p0, &p1, &p2, uv0, uv0, uv0, nullptr);
    for (float v : z.vals) EXPECT_EQ(v, 0);
}

TEST(GeometryTrackball, ZeroDragIsTheIdentity) {
    float q[4] = {9, 9, 9, 9};
    trackball(q, 0.2f, 0.3f, 0.2f, 0.3f);
    EXPECT_EQ(q[0] + q[1] + q[2], 0);
    EXPECT_EQ(q[3], 1);
    t_pxm_quat r;
    const t_pxm_vec2 p = {0.1f, 0.1f};
    pxm_quat_trackball(&r, &p, &p, 0.8f);
    expect_quat(r, {0, 0, 0, 1}, 0);
}

TEST(GeometryTrackball, TheTwoTrackballsTurnOppositeWays) {
    float classic[4];
    trackball(classic, 0, 0, 0.1f, 0);
    t_pxm_quat q;
    const t_pxm_vec2 p1 = {0, 0}, p2 = {0.1f, 0};
    pxm_quat_trackball(&q, &p1, &p2, 0.4f);
    EXPECT_NEAR(classic[0], 0, 1e-7);
    EXPECT_NEAR(classic[2], 0, 1e-7);
    EXPECT_NEAR(q.x, 0, 1e-7);
    EXPECT_NEAR(q.z, 0, 1e-7);
    EXPECT_LT(classic[1] * q.y, 0);
    // The classic divisor is twice the radius: the smaller angle has the larger w.
    EXPECT_GT(classic[3], q.w);
    EXPECT_LT(classic[3], 1);
}

TEST(GeometryRotation, AxisAngleQuatAndAngleConversions) {
    float axis[3] = {0, 0, 2}, q[4];
    // Normalises the caller's axis in place: the 2 becomes 1.
    axis_to_quat(axis, kPi / 2, q);
    EXPECT_EQ(axis[2], 1);
    EXPECT_NEAR(q[2], std::sqrt(0.5f), 1e-6);

    const float identity[4] = {0, 0, 0, 1};
    float out[3], angle;
    // No rotation has no axis, so the axis comes back as zeros, and a caller must not take it for
    // a unit vector.
    quat_to_axis(identity, out, &angle);
    EXPECT_EQ(angle, 0);
    EXPECT_EQ(out[0] + out[1] + out[2], 0);
    // A w rounded past 1 is read as 1, not as a NaN angle.
    const float over[4] = {0, 0, 0, 1.0000001f};
    quat_to_axis(over, out, &angle);
    EXPECT_EQ(angle, 0);

    for (float theta : {0.3f, 1.5f, 3.0f}) {
        const float angles[3] = {0, 0, theta};
        xyz_to_axis(angles, out, &angle);
        EXPECT_NEAR(angle, theta, 1e-5);
        EXPECT_NEAR(out[2], 1, 1e-5);
        const float zaxis[3] = {0, 0, 1};
        float xyz[3];
        axis_to_xyz(zaxis, theta, xyz);
        EXPECT_NEAR(xyz[0], 0, 1e-6);
        EXPECT_NEAR(xyz[1], 0, 1e-6);
        EXPECT_NEAR(xyz[2], theta, 1e-6);
    }
    // Three angles survive the round trip through axis and angle.
    const float angles[3] = {0.4f, -0.3f, 1.2f};
    float xyz[3];
    xyz_to_axis(angles, out, &angle);
    // A rotation can be written with other triples too; these angles lie within a quarter turn of
    // 0, where the same triple comes back.
    axis_to_xyz(out, angle, xyz);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(xyz[i], angles[i], 1e-5) << i;
}

TEST(GeometryRotation, AddQuatsAndRotationMatrix) {
    float a[4], b[4], sum[4];
    // Each conversion gets an axis array of its own because axis_to_quat writes to it.
    float x[3] = {1, 0, 0};
    axis_to_quat(x, 0.5f, a);
    float x2[3] = {1, 0, 0};
    axis_to_quat(x2, 0.25f, b);
    add_quats(a, b, sum);
    float expected[4];
    float x3[3] = {1, 0, 0};
    axis_to_quat(x3, 0.75f, expected);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(sum[i], expected[i], 1e-6) << i;
    float m[16];
    for (float &v : m) v = 9;
    build_rotmatrix(m, sum);
    for (int i : {3, 7, 11, 12, 13, 14}) EXPECT_EQ(m[i], 0) << i;
    EXPECT_EQ(m[15], 1);
    // (0, 1, 0) turned by 0.75 about x goes to (0, cos 0.75, sin 0.75), and w stays 1.
    const float p[4] = {0, 1, 0, 1};
    float out[4];
    transform_point(p, m, out);
    EXPECT_NEAR(out[1], std::cos(0.75f), 1e-6);
    EXPECT_NEAR(out[2], std::sin(0.75f), 1e-6);
    EXPECT_EQ(out[3], 1);

    // Unlike pxm_vec3_normalize, which puts 0.00001 there, these leave a zero vector zero.
    float zero[3] = {0, 0, 0};
    vnormal(zero);
    EXPECT_EQ(zero[0] + zero[1] + zero[2], 0);
    double dz[3] = {0, 0, 0};
    vdnormal(dz);
    EXPECT_EQ(dz[0] + dz[1] + dz[2], 0);
}

}  // namespace
