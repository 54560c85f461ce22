// The filter kernels: each at its centre and at chosen offsets in its three forms, the 16.16
// arithmetic of triangle, box and disk, attributes that move the zeros, and widths with no value.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "functor_test_util.h"

namespace {

using namespace functortest;

constexpr double kPi = 3.14159265358979323846;

// Each kernel runs with the attributes it was created with. The triangle is not normalised: each
// coordinate contributes width minus |x|, so at width 2 its peak is 2 and not 1.
TEST_F(FunctorTest, FiltersAtTheirCentre) {
    const struct {
        const char *name;
        double expect;
    } cases[] = {{"triangle", 2},   {"box", 1},       {"sinc", 1},      {"lanczossinc", 1},
                 {"mitchell", 8.0 / 9}, {"gaussian", 1 - std::exp(-6.25)}, {"disk", 1},
                 {"catmullrom", 2}, {"bessel", kPi}, {"filter.box", 1}};
    for (const auto &c : cases) {
        Functor f = make(c.name);
        EXPECT_NEAR(f.f64({0}), c.expect, 1e-12) << c.name;
        EXPECT_NEAR(f.f32({0}), static_cast<float>(c.expect), 1e-6) << c.name;
    }
    // pi times 65536 is 205887.4, and 16.16 truncates it. The gaussian line narrows to float32
    // before it scales, because scaling the double could truncate to a neighbouring integer.
    EXPECT_EQ(make("bessel").fixed({0}), 205887);
    EXPECT_EQ(make("gaussian").fixed({0}), static_cast<int32_t>(static_cast<float>(1 - std::exp(-6.25)) * 65536.0f));
}

TEST_F(FunctorTest, FiltersAtOffsets) {
    const struct {
        const char *name;
        std::vector<double> v;
        double expect;
    } cases[] = {
        {"box", {1}, 1},
        {"box", {-1.0001}, 0},
        {"box", {0.5, 1.5}, 0},
        {"disk", {1.0}, 0},
        {"disk", {0.7, 0.7}, 1},
        {"triangle", {0.5, -1}, 1.5},
        {"triangle", {3}, 0},
        {"sinc", {1}, std::sin(kPi / 2) / (kPi / 2)},
        {"lanczossinc", {2.0001}, 0},
        {"lanczossinc", {1}, std::pow(std::sin(kPi / 2) / (kPi / 2), 2)},
        {"mitchell", {1}, 1.0 / 18},  // a = 1, where both cubics give 1/3 before the scale
        {"mitchell", {2}, 0},
        {"gaussian", {3.125}, 0},  // s = width^2 reaches the rim
        {"catmullrom", {0.5}, 3 * 0.5 * 0.25 - 5 * 0.25 + 2},
        {"catmullrom", {1.5}, 5 * 2.25 - 1.5 * 2.25 - 8 * 1.5 + 4},
        {"catmullrom", {2}, 0},
        {"bessel", {3.2383}, 0},  // t = 1 at the rim
    };
    // Values multiply across coordinates: the triangle at (0.5, -1) gives 1.5 times 1, and the box
    // at (0.5, 1.5) gives 0 because one coordinate lies outside. The disk goes by squared distance
    // instead: 0.49 + 0.49 = 0.98 is inside 1. The box includes its edge at 1, the disk excludes
    // its own.
    for (const auto &c : cases) {
        Functor f = make(c.name);
        EXPECT_NEAR(f.f64(c.v), c.expect, 1e-9) << c.name << " " << c.v[0];
        EXPECT_NEAR(f.f32(std::vector<float>(c.v.begin(), c.v.end())), c.expect, 2e-6) << c.name << " " << c.v[0];
    }
}

TEST_F(FunctorTest, FixedPointKernels) {
    const struct {
        const char *name;
        std::vector<int32_t> v;
        int32_t expect;
    } cases[] = {
        {"triangle", {65536, 65536}, 65536},
        {"triangle", {0, 0}, 262144},
        {"triangle", {0}, 131072},
        {"triangle", {-200000}, 0},
        {"box", {65536}, 65536},
        {"box", {65537}, 0},
        {"box", {-65536, 0}, 65536},
        {"disk", {46341}, 65536},
        {"disk", {40000, 40000}, 65536},
        {"disk", {65536}, 0},
        {"disk", {INT32_MIN}, 0},
        {"mitchell", {0}, static_cast<int32_t>(8.0 / 9 * 65536)},
    };
    // The disk rows need sums wider than 32 bits: 46341 squared passes INT32_MAX, two squares of
    // 40000 make 3.2e9, still under the rim's 2^32, and 65536 squared would wrap to 0. INT32_MIN
    // has no positive counterpart in 32 bits.
    for (const auto &c : cases) EXPECT_EQ(make(c.name).fixed(c.v), c.expect) << c.name << " " << c.v[0];
}

TEST_F(FunctorTest, FilterAttributesMoveTheirZeros) {
    Functor s = make("sinc");
    EXPECT_EQ(set(s.get(), "width", 4), 0);
    // The zero sits at x = width, where the sine's argument is pi; in doubles that sine is only
    // nearly 0, hence the tolerance. At 3.9 the value is about 0.026.
    EXPECT_NEAR(s.f64({4}), 0, 1e-15);
    EXPECT_GT(std::fabs(s.f64({3.9})), 0.01);

    Functor m = make("mitchell");
    EXPECT_EQ(set(m.get(), "b", 0), 0);
    EXPECT_EQ(set(m.get(), "c", 0.5), 0);
    // The centre is (6 - 2b) / 6, so 8/9 at b = 1/3 becomes 1 at b = 0.
    EXPECT_DOUBLE_EQ(m.f64({0}), 1);
    // Continuous at a = 1 and a = 2 (x = 1 and 2 at width 2) for any b and c.
    for (double b : {0.0, 0.3, 1.0}) {
        set(m.get(), "b", b);
        set(m.get(), "c", 0.7 - b / 2);
        EXPECT_NEAR(m.f64({1 - 1e-9}), m.f64({1 + 1e-9}), 1e-7) << b;
        EXPECT_NEAR(m.f64({1}), b / 6, 1e-7) << b;  // float atoms carry b
        EXPECT_NEAR(m.f64({2 - 1e-9}), 0, 1e-7) << b;
    }

    Functor t = make("triangle");
    EXPECT_EQ(set(t.get(), "width", 1), 0);
    EXPECT_EQ(t.fixed({0}), 65536);
    EXPECT_DOUBLE_EQ(getf(t.get(), "width"), 1);

    Functor g = make("gaussian");
    EXPECT_EQ(set(g.get(), "alpha", 2), 0);
    // Alpha multiplies the exponent: 6.25 at creation, 12.5 at alpha 2.
    EXPECT_NEAR(g.f64({0}), 1 - std::exp(-12.5), 1e-12);
}

TEST_F(FunctorTest, FiltersNeverAnswerNaN) {
    const char *const names[] = {"bessel", "box",      "catmullrom", "disk",    "gaussian",
                                 "lanczossinc", "mitchell", "sinc",       "triangle"};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const char *name : names) {
        Functor f = make(name);
        // The setter accepts all three widths with 0, so a zero divisor, a value beyond float
        // range and a negative width do reach the kernels.
        for (double width : {0.0, 1e300, -2.0}) {
            EXPECT_EQ(set(f.get(), "width", width), 0) << name;
            for (double v : {0.0, 0.5, 3.0, nan}) {
                EXPECT_FALSE(std::isnan(f.f64({v, v}))) << name << " " << width << " " << v;
                EXPECT_FALSE(std::isnan(f.f32({static_cast<float>(v)}))) << name << " " << width << " " << v;
                // An integer cannot hold NaN, so nothing is compared and the call only has to
                // return. v == v is false for NaN alone, which becomes 0 here because converting
                // NaN to an integer is undefined.
                f.fixed({static_cast<int32_t>(v == v ? v * 65536 : 0), INT32_MIN});
            }
        }
        // No inputs stand for the centre.
        set(f.get(), "width", 2.0);
        EXPECT_EQ(f.iface->evalfloat64(f.get(), 0, nullptr), f.f64({0})) << name;
    }
}

}  // namespace
