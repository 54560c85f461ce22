// Matrices and the user transform, in single precision as the toolkit keeps them.
#include <cmath>

#include "graphics/graphics_test_util.h"

namespace {

using gtest_graphics::Canvas;

constexpr double kPi = 3.141592653589793;

// An operation on a matrix takes effect after what the matrix already does, so the point is moved
// first and scaled second: (1 + 10) * 2 = 22.
TEST(Matrix, TranslateThenScale) {
    t_jmatrix m;
    jgraphics_matrix_init_translate(&m, 10, 0);
    jgraphics_matrix_scale(&m, 2, 2);
    double x = 1, y = 0;
    jgraphics_matrix_transform_point(&m, &x, &y);
    EXPECT_EQ(x, 22);
    EXPECT_EQ(y, 0);
}

TEST(Matrix, MultiplyAppliesTheFirstThenTheSecond) {
    t_jmatrix a, b, r;
    jgraphics_matrix_init_translate(&a, 5, 0);
    jgraphics_matrix_init_scale(&b, 2, 2);
    // The point 0 goes through a and then b: (0 + 5) * 2 = 10. The other order would give 0 * 2 +
    // 5 = 5.
    jgraphics_matrix_multiply(&r, &a, &b);
    double x = 0, y = 0;
    jgraphics_matrix_transform_point(&r, &x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 0);
}

TEST(Matrix, InitStoresDoublesAndOperationsRoundToSingle) {
    t_jmatrix m;
    EXPECT_EQ(jgraphics_matrix_init(&m, 0.1, 0, 0, 1, 0, 0), &m);
    EXPECT_EQ(m.xx, 0.1);
    // Moving by nothing still sends the whole matrix through single precision, so xx changes from
    // 0.1 to the nearest float.
    jgraphics_matrix_translate(&m, 0, 0);
    EXPECT_EQ(m.xx, static_cast<double>(0.1f));
    jgraphics_matrix_init_identity(&m);
    double x = 0.1, y = 0;
    jgraphics_matrix_transform_point(&m, &x, &y);
    // The long number is the exact value of the float nearest to 0.1: points are rounded too, even
    // under the identity.
    EXPECT_EQ(x, 0.100000001490116119384765625);
}

TEST(Matrix, InvertLeavesSingularMatricesAlone) {
    t_jmatrix z;
    jgraphics_matrix_init(&z, 0, 0, 0, 0, 0, 0);
    jgraphics_matrix_invert(&z);
    EXPECT_EQ(z.xx, 0);
    EXPECT_EQ(z.yy, 0);
    EXPECT_EQ(z.x0, 0);
    t_jmatrix s;
    // The determinant is 1 * 4 - 2 * 2 = 0. An x0 of 0.3 has no exact float, so finding it intact
    // proves that the matrix was not rewritten.
    jgraphics_matrix_init(&s, 1, 2, 2, 4, 0.3, 0);
    jgraphics_matrix_invert(&s);
    EXPECT_EQ(s.x0, 0.3) << "singular: unchanged, not even rounded";
    t_jmatrix m;
    // This maps x to 2x + 1 and y to 4y + 1, so the inverse must take (3, 5) back to (1, 1).
    jgraphics_matrix_init_scale(&m, 2, 4);
    jgraphics_matrix_translate(&m, 1, 1);
    jgraphics_matrix_invert(&m);
    double x = 3, y = 5;
    jgraphics_matrix_transform_point(&m, &x, &y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
}

TEST(Matrix, RotationTurnsClockwiseOnTheScreen) {
    t_jmatrix m;
    jgraphics_matrix_init_rotate(&m, kPi / 2);
    EXPECT_EQ(m.yx, 1);
    EXPECT_EQ(m.xy, -1);
    jgraphics_matrix_init_identity(&m);
    jgraphics_matrix_rotate(&m, kPi / 2);
    double x = 1, y = 0;
    jgraphics_matrix_transform_point(&m, &x, &y);
    // The sine of a quarter turn is exactly 1, but the cosine of the rounded angle is not quite 0,
    // hence the tolerance.
    EXPECT_NEAR(x, 0, 1e-6);
    EXPECT_NEAR(y, 1, 1e-6);
}

// Here the newest operation meets the point first, the reverse of the matrix functions: 1 * 2 + 10
// = 12, where they would give 22.
TEST(UserTransform, TranslateThenScaleAppliesTheScaleFirst) {
    Canvas c(2, 2);
    jgraphics_translate(c.g, 10, 0);
    jgraphics_scale(c.g, 2, 2);
    double x = 1, y = 0;
    jgraphics_user_to_device(c.g, &x, &y);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 0);
    jgraphics_device_to_user(c.g, &x, &y);
    EXPECT_EQ(x, 1);
}

TEST(UserTransform, RotateMapsXToY) {
    Canvas c(2, 2);
    jgraphics_rotate(c.g, kPi / 2);
    double x = 1, y = 0;
    jgraphics_user_to_device(c.g, &x, &y);
    EXPECT_NEAR(x, 0, 1e-6);
    EXPECT_NEAR(y, 1, 1e-6);
    jgraphics_device_to_user(c.g, &x, &y);
    EXPECT_NEAR(x, 1, 1e-6);
    EXPECT_NEAR(y, 0, 1e-6);
}

TEST(UserTransform, SetGetTransformAndIdentity) {
    Canvas c(2, 2);
    t_jmatrix m, back;
    jgraphics_matrix_init(&m, 2, 0, 0, 2, 0.1, 3);
    jgraphics_set_matrix(c.g, &m);
    jgraphics_get_matrix(c.g, &back);
    EXPECT_EQ(back.x0, static_cast<double>(0.1f));
    EXPECT_EQ(back.xx, 2);
    // Applied twice, x goes 1, 2.1, 4.3 and y goes 1, 5, 13.
    jgraphics_transform(c.g, &m);  // m followed by m
    double x = 1, y = 1;
    jgraphics_user_to_device(c.g, &x, &y);
    EXPECT_NEAR(x, 4.3, 1e-5);
    EXPECT_NEAR(y, 13, 1e-5);
    jgraphics_device_to_user(c.g, &x, &y);
    EXPECT_NEAR(x, 1, 1e-5);
    EXPECT_NEAR(y, 1, 1e-5);
    jgraphics_identity_matrix(c.g);
    EXPECT_TRUE(c.g->state->user.isIdentity());
    EXPECT_TRUE(c.g->state->user_inverse.isIdentity());
}

TEST(UserTransform, LeavesThePathAndDeviceTransformAlone) {
    Canvas c(2, 2);
    jgraphics_move_to(c.g, 1, 1);
    jgraphics_line_to(c.g, 2, 2);
    // Points are transformed when they enter the path, so a later change of the user transform
    // must not move those already in it.
    const juce::Rectangle<float> before = c.g->path.getBounds();
    jgraphics_scale(c.g, 3, 3);
    jgraphics_translate(c.g, 4, 4);
    EXPECT_EQ(c.g->path.getBounds(), before);
    EXPECT_TRUE(c.g->state->device.isIdentity());
    EXPECT_TRUE(c.g->state->pattern.isIdentity());
}

TEST(UserTransform, ScaleByZeroLeavesANonFiniteInverse) {
    Canvas c(2, 2);
    jgraphics_scale(c.g, 0, 1);
    // The state's inverse follows a zero scale into non-finite numbers, whereas
    // jgraphics_matrix_invert leaves a singular matrix as it was.
    EXPECT_FALSE(std::isfinite(c.g->state->user_inverse.mat00));
}

}  // namespace
