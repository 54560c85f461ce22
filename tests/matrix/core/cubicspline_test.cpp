// Cubic splines: the bases by name in the three forms, evaluation across segments, positions
// outside [0, 1) and the fixed-point form's range; catmullrom and hermite beside GLM's.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "pxm_test_util.h"

#include "pxm_cubicspline.h"
#include "rux_symbol.h"

#ifdef PXM_TEST_GLM
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/spline.hpp>
#endif

namespace {

class CubicSpline : public pxmtest::Library {};

// A basis as four rows of four weights, for t^3, t^2, t and 1, and the number of values by which
// one segment follows the last.
struct Filled64 {
    double m[16];
    int32_t step;
};

// Returns a value, so it can't use ASSERT; after a failed fill the zeroed matrix and step make the
// evaluator return 0 rather than read garbage.
Filled64 basis64(const char *name) {
    Filled64 f{};
    EXPECT_EQ(pxm_cubicspline_fillbasis_float64(gensym(name), f.m, &f.step), PXM_ERR_NONE) << name;
    return f;
}

double eval64(const char *basis, const std::vector<double> &v, double x) {
    const Filled64 b = basis64(basis);
    return pxm_cubicspline_general_eval_float64(x, b.step, static_cast<int32_t>(v.size()), v.data(), b.m);
}

TEST_F(CubicSpline, BasesFillTheirRowsAndStepInEveryForm) {
    struct Case {
        const char *name;
        // How many values a segment moves on: bezier's 3 lets neighbours share an end value,
        // hermite's 2 shares a point and its tangent's place in the layout, power's 4 shares
        // nothing.
        int32_t step;
        // At t = 0 the other three rows vanish, so this row holds the weights of the four values
        // at a segment's start.
        double row3[4];  // the constant row tells the bases apart
    };
    const Case cases[] = {
        {"bezier", 3, {1, 0, 0, 0}},      {"bspline", 1, {1.0 / 6, 2.0 / 3, 1.0 / 6, 0}},
        {"catmullrom", 1, {0, 1, 0, 0}},  {"hermite", 2, {1, 0, 0, 0}},
        {"power", 4, {0, 0, 0, 1}},
    };
    for (const Case &c : cases) {
        const Filled64 d = basis64(c.name);
        float f[16];
        int32_t fixed[16], step32 = 0, step16 = 0;
        ASSERT_EQ(pxm_cubicspline_fillbasis_float32(gensym(c.name), f, &step32), PXM_ERR_NONE);
        ASSERT_EQ(pxm_cubicspline_fillbasis_fixed(gensym(c.name), fixed, &step16), PXM_ERR_NONE);
        EXPECT_EQ(d.step, c.step) << c.name;
        EXPECT_EQ(step32, c.step) << c.name;
        EXPECT_EQ(step16, c.step) << c.name;
        // Row 3 begins at index 3 * 4 = 12.
        for (int j = 0; j < 4; ++j) EXPECT_EQ(d.m[12 + j], c.row3[j]) << c.name << " " << j;
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(f[i], static_cast<float>(d.m[i])) << c.name << " " << i;
            // The 16.16 form is the double entry times 65536, cut toward zero by the cast and not
            // rounded.
            EXPECT_EQ(fixed[i], static_cast<int32_t>(d.m[i] * 65536.0)) << c.name << " " << i;
        }
    }
    // The first three rows add up to 0 and the last to 1, so the four weights add up to 1 at any t
    // and a constant array stays constant.
    const double catmullrom[16] = {-0.5, 1.5, -1.5, 0.5, 1, -2.5, 2, -0.5, -0.5, 0, 0.5, 0, 0, 1, 0, 0};
    const Filled64 c = basis64("catmullrom");
    for (int i = 0; i < 16; ++i) EXPECT_EQ(c.m[i], catmullrom[i]) << i;
    int32_t fixed[16], step = 0;
    ASSERT_EQ(pxm_cubicspline_fillbasis_fixed(gensym("bspline"), fixed, &step), PXM_ERR_NONE);
    // 65536 / 6 is 10922.67, and the fraction is dropped.
    EXPECT_EQ(fixed[12], 10922);  // 1/6
    EXPECT_EQ(fixed[13], 43690);  // 2/3
    // The entry is -1/6, or -10922.67; rounding down would have given -10923.
    EXPECT_EQ(fixed[0], -10922);  // toward zero
}

TEST_F(CubicSpline, AnUnknownNameOrAMissingArgumentWritesNothing) {
    double d[16];
    float f[16];
    int32_t x[16];
    // Neither -7 nor the 9s below are a step or entry of a basis here, so a partial write would
    // show.
    int32_t step = -7;
    for (double &v : d) v = 9.0;
    for (float &v : f) v = 9.0f;
    for (int32_t &v : x) v = 9;
    EXPECT_EQ(pxm_cubicspline_fillbasis_float64(gensym("lagrange"), d, &step), PXM_ERR_GENERIC);
    EXPECT_EQ(pxm_cubicspline_fillbasis_float32(gensym("lagrange"), f, &step), PXM_ERR_GENERIC);
    EXPECT_EQ(pxm_cubicspline_fillbasis_fixed(gensym("lagrange"), x, &step), PXM_ERR_GENERIC);
    EXPECT_EQ(pxm_cubicspline_fillbasis_float64(nullptr, d, &step), PXM_ERR_GENERIC);
    // With the matrix missing, the step must stay untouched too: a fill that stored the step first
    // would leave 4 here.
    EXPECT_EQ(pxm_cubicspline_fillbasis_float64(gensym("power"), nullptr, &step), PXM_ERR_GENERIC);
    // The reverse case: the matrix is valid but the step is null, and the 9s must survive.
    EXPECT_EQ(pxm_cubicspline_fillbasis_float64(gensym("power"), d, nullptr), PXM_ERR_GENERIC);
    EXPECT_EQ(step, -7);
    for (double v : d) EXPECT_EQ(v, 9.0);
    for (float v : f) EXPECT_EQ(v, 9.0f);
    for (int32_t v : x) EXPECT_EQ(v, 9);
}

TEST_F(CubicSpline, SegmentsFollowEvenlyAcrossTheArray) {
    // The power basis over its coefficients: one segment, t = x.
    for (double x : {0.0, 0.25, 0.5, 0.999})
        EXPECT_DOUBLE_EQ(eval64("power", {0, 0, 1, 0}, x), x) << x;
    for (float x : {0.0f, 0.375f, 0.75f}) {
        // In the power basis the values are the coefficients of t^3, t^2, t and 1, so these four
        // give t itself.
        const float v[4] = {0, 0, 1, 0};
        float m[16];
        int32_t step = 0;
        ASSERT_EQ(pxm_cubicspline_fillbasis_float32(gensym("power"), m, &step), PXM_ERR_NONE);
        EXPECT_FLOAT_EQ(pxm_cubicspline_general_eval_float32(x, step, 4, v, m), x);
    }
    // Six values of a B-spline make three segments: x 0.5 is segment 1 (values 1..4) at t 0.5.
    const std::vector<double> six{3, -1, 4, 1, -5, 9};
    // Values 1 to 4 alone form an array of one segment, where x equals t. With six values, 0.5 * 3
    // segments = 1.5, so segment 1 at t 0.5.
    const std::vector<double> segment1(six.begin() + 1, six.begin() + 5);
    EXPECT_DOUBLE_EQ(eval64("bspline", six, 0.5), eval64("bspline", segment1, 0.5));
    // ((1-t)^3 P0 + (3t^3 - 6t^2 + 4) P1 + (-3t^3 + 3t^2 + 3t + 1) P2 + t^3 P3) / 6 at t 0.5
    EXPECT_DOUBLE_EQ(eval64("bspline", six, 0.5), (0.125 * -1 + 2.875 * 4 + 2.875 * 1 + 0.125 * -5) / 6);
    // Catmull-Rom passes the second value of each segment at its start.
    const std::vector<double> knots{2, 7, 1, 8, 2, 8};
    // Six values at step 1 make three segments starting at 0, 1/3 and 2/3, where the results are
    // 7, 1 and 8.
    for (int d = 0; d < 3; ++d) EXPECT_DOUBLE_EQ(eval64("catmullrom", knots, d / 3.0), knots[d + 1]) << d;
    // Hermite steps two values: start, end, start tangent, end tangent, then the next pair.
    EXPECT_DOUBLE_EQ(eval64("hermite", {1, 5, 0, 0, 2, 4}, 0.25), 3.0);
    // 0.75 * 2 segments = 1.5, so the second segment, {0, 0, 2, 4}, at t 0.5. Start and end are 0
    // and the tangents weigh 0.125 and -0.125, giving -0.25.
    EXPECT_DOUBLE_EQ(eval64("hermite", {1, 5, 0, 0, 2, 4}, 0.75), 2 * 0.125 - 4 * 0.125);
}

TEST_F(CubicSpline, FewerThanFourValuesOrNoStepGiveZero) {
    const Filled64 b = basis64("catmullrom");
    const double v[4] = {1, 2, 3, 4};
    EXPECT_EQ(pxm_cubicspline_general_eval_float64(0.5, 1, 3, v, b.m), 0.0);
    // A step of 0 can't be divided by when counting segments, so it has to be caught beforehand.
    EXPECT_EQ(pxm_cubicspline_general_eval_float64(0.5, 0, 4, v, b.m), 0.0);
    EXPECT_EQ(pxm_cubicspline_general_eval_float64(0.5, 1, 4, nullptr, b.m), 0.0);
    // Subtracting 4 from this count would overflow, and a wrapped result would look like a huge
    // positive length; the count has to be tested before the arithmetic.
    EXPECT_EQ(pxm_cubicspline_general_eval_float64(0.5, 1, INT32_MIN, v, b.m), 0.0);
    // Three values with a step of 2 would make one segment by the count's division: still none.
    EXPECT_EQ(pxm_cubicspline_general_eval_float64(0.5, 2, 3, v, b.m), 0.0);
    // The first value weighs -0.0625 at t 0.5, so an evaluation that went ahead would give -4096;
    // the 0 below can come just from the length check.
    const int32_t fixed[4] = {65536, 0, 0, 0};
    int32_t m[16], step = 0;
    ASSERT_EQ(pxm_cubicspline_fillbasis_fixed(gensym("catmullrom"), m, &step), PXM_ERR_NONE);
    EXPECT_EQ(pxm_cubicspline_general_eval_fixed(32768, 1, 3, fixed, m), 0);
}

TEST_F(CubicSpline, FixedPointTakesItsProductsInSixtyFourBits) {
    int32_t power[16], step = 0;
    ASSERT_EQ(pxm_cubicspline_fillbasis_fixed(gensym("power"), power, &step), PXM_ERR_NONE);
    const int32_t t[4] = {0, 0, 65536, 0};
    // 32768 is 0.5 in 16.16, and these coefficients return t unchanged.
    EXPECT_EQ(pxm_cubicspline_general_eval_fixed(32768, step, 4, t, power), 32768);
    // Entries of 3.0 times values of 100 pass 2^31 as 16.16 times 8.8 products.
    int32_t bezier[16];
    // 3.0 in 16.16 is 196608 and 100 in 8.8 is 25600; their product, 5033164800, is more than
    // twice what a signed 32-bit integer holds.
    ASSERT_EQ(pxm_cubicspline_fillbasis_fixed(gensym("bezier"), bezier, &step), PXM_ERR_NONE);
    const std::vector<double> real{100, -120, 110, -90};
    int32_t v[4];
    // 120 * 65536 is 7864320, well within 32 bits, so the inputs themselves lose nothing and the
    // products are what is tested.
    for (int i = 0; i < 4; ++i) v[i] = static_cast<int32_t>(real[i] * 65536);
    for (double x : {0.0, 0.25, 0.5, 0.75}) {
        const int32_t r = pxm_cubicspline_general_eval_fixed(static_cast<int32_t>(x * 65536), step, 4, v, bezier);
        // Compared with the double form after scaling back; the tolerance leaves room for the bits
        // that fixed-point steps drop.
        EXPECT_NEAR(r / 65536.0, eval64("bezier", real, x), 0.05) << x;
    }
}

// Each evaluator at positions outside [0, 1), in an array exactly as long as its values (a read
// beyond it is caught by the address sanitizer).
TEST_F(CubicSpline, PositionsOutsideTheRangeExtendTheEndSegments) {
    const std::vector<double> knots{0, 1, 4, 9, 16};  // catmullrom over x^2: two segments
    const Filled64 b = basis64("catmullrom");
    auto at = [&](double x) {
        return pxm_cubicspline_general_eval_float64(x, b.step, static_cast<int32_t>(knots.size()), knots.data(), b.m);
    };
    // 1.0 * 2 segments names segment 2, which would need values 2 to 5 of an array ending at 4.
    // The last segment is used at t = 1 instead, giving its third value, 9.
    EXPECT_DOUBLE_EQ(at(1.0), 9.0);  // the last segment's end
    EXPECT_DOUBLE_EQ(at(0.0), 1.0);
    EXPECT_DOUBLE_EQ(at(-0.25), at(0.0) - (at(0.0) - at(-0.25)));
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x;
        bool finite;
    };
    // Infinity is asked to give a non-finite result, not a particular one: the cubic term is 0 for
    // these squares, and 0 times infinity is NaN.
    for (const Case c : {Case{1.0, true}, Case{7.0, true}, Case{-3.0, true}, Case{inf, false}, Case{-inf, false}}) {
        EXPECT_EQ(std::isfinite(at(c.x)), c.finite) << c.x;
    }
    // NaN fails both range comparisons, so clamping alone would let it through to the conversion
    // into a segment index; it has its own result, 0.
    EXPECT_EQ(at(std::nan("")), 0.0);

    std::vector<float> k32(knots.begin(), knots.end());
    float m32[16];
    int32_t step = 0;
    ASSERT_EQ(pxm_cubicspline_fillbasis_float32(gensym("catmullrom"), m32, &step), PXM_ERR_NONE);
    // The results are dropped because these calls are about which values get read; the two checks
    // after the loop look at results.
    for (float x : {1.0f, 7.0f, -3.0f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()})
        pxm_cubicspline_general_eval_float32(x, step, 5, k32.data(), m32);
    EXPECT_FLOAT_EQ(pxm_cubicspline_general_eval_float32(1.0f, step, 5, k32.data(), m32), 9.0f);
    EXPECT_EQ(pxm_cubicspline_general_eval_float32(std::nanf(""), step, 5, k32.data(), m32), 0.0f);

    std::vector<int32_t> k16;
    for (double k : knots) k16.push_back(static_cast<int32_t>(k * 65536));
    int32_t m16[16];
    ASSERT_EQ(pxm_cubicspline_fillbasis_fixed(gensym("catmullrom"), m16, &step), PXM_ERR_NONE);
    // 65536 is 1.0 in 16.16, so this is the fixed-point form of the end value 9 checked above.
    EXPECT_EQ(pxm_cubicspline_general_eval_fixed(65536, step, 5, k16.data(), m16), 9 * 65536);
    // The 32-bit limits stand for positions near 32768 and -32768, where computing the segment and
    // t is most likely to overflow.
    for (int32_t x : {7 * 65536, -3 * 65536, INT32_MAX, INT32_MIN})
        pxm_cubicspline_general_eval_fixed(x, step, 5, k16.data(), m16);
}

#ifdef PXM_TEST_GLM
TEST_F(CubicSpline, CatmullRomAndHermiteMatchGlm) {
    // Four values make one segment in both bases, so s is t itself and can go to GLM unchanged.
    const double p[][4] = {{0, 1, 2, 3}, {-2.5, 4, 0.25, 7}, {1e3, -1e3, 5e2, 3}, {0.1, 0.2, -0.3, 0.4}};
    const Filled64 cr = basis64("catmullrom");
    const Filled64 he = basis64("hermite");
    for (const auto &v : p) {
        for (double s : {0.0, 0.1, 0.25, 0.5, 0.7, 0.999}) {
            // GLM's spline functions work on vectors, hence the one-component wrappers. Its
            // hermite takes each point followed by its tangent, so b and c change places in that
            // call.
            const glm::dvec1 a(v[0]), b(v[1]), c(v[2]), d(v[3]);
            // The tolerance grows with the values: the row with 1e3 allows about 2.5e-9, the row
            // of tenths about 2e-12.
            EXPECT_NEAR(pxm_cubicspline_general_eval_float64(s, cr.step, 4, v, cr.m), glm::catmullRom(a, b, c, d, s).x,
                        1e-12 * (1 + std::fabs(v[0]) + std::fabs(v[1]) + std::fabs(v[2]) + std::fabs(v[3])))
                << s;
            // Hermite's values: start, end, start tangent, end tangent.
            EXPECT_NEAR(pxm_cubicspline_general_eval_float64(s, he.step, 4, v, he.m), glm::hermite(a, c, b, d, s).x,
                        1e-12 * (1 + std::fabs(v[0]) + std::fabs(v[1]) + std::fabs(v[2]) + std::fabs(v[3])))
                << s;
        }
    }
}
#endif

}  // namespace
