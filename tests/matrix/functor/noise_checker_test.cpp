// The checker: parity of the cells in any number of dimensions, the smooth pulse of its edges,
// "smooth" and its range, "sign" and "abs", and the three forms.
#include <cmath>
#include <vector>

#include "functor_test_util.h"

namespace {

using namespace functortest;

struct Case {
    std::vector<double> at;
    double smooth;  // the value given to "smooth"
    int sign;
    double want;
};

// (3 - 2u) u^2, the pulse at a fraction below the edge width 1 ("smooth" 2).
double rise(double u) { return (3 - 2 * u) * u * u; }

const std::vector<Case> kCases = {
    // smooth 0: 1 and 0 in alternating cells, +1 and -1 with "sign"
    {{0.5}, 0, 0, 1},
    {{1.5}, 0, 0, 0},
    {{-0.5}, 0, 0, 0},
    {{-1.5}, 0, 1, 1},
    {{1.5}, 0, 1, -1},
    {{0.25, 0.25}, 0, 0, 1},  // (0, 0)
    {{1.25, 1.75}, 0, 0, 1},  // (1, 1)
    {{1.25, 0.75}, 0, 0, 0},  // (1, 0)
    {{0.25, 1.75}, 0, 0, 0},  // (0, 1)
    {{0.5, 1.5, 2.5}, 0, 1, -1},  // cells 0 + 1 + 2: odd
    {{2.99999999}, 0, 0, 0},  // counts as the cell 3
    // smooth 1 (edge width 0.5): 1.5 or -0.5 at a cell's centre, 1.25 or 0.25 mapped
    {{0.5}, 1, 0, 1.25},
    {{1.5}, 1, 0, 0.25},
    {{0.5, 0.5}, 1, 1, 1.5},
    {{0.5, 1.5}, 1, 1, -0.5},
    {{0.25}, 1, 1, 0.5 + rise(0.5)},  // halfway up the rise of width 0.5
    {{0.0}, 1, 1, 0.5},                // at a face the pulse is 0
    // smooth 2 (edge width 1): every fraction rises
    {{0.25}, 2, 1, 0.5 + rise(0.25)},
    {{1.25}, 2, 1, 0.5 - rise(0.25)},
    {{0.25, 0.5}, 2, 0, 0.5 * (0.5 + rise(0.25) * rise(0.5)) + 0.5},
};

TEST_F(FunctorTest, CheckerValues) {
    for (const Case &c : kCases) {
        Functor f = make("checker");
        ASSERT_EQ(set(f.get(), "smooth", c.smooth), 0);
        ASSERT_EQ(set(f.get(), "sign", std::vector<t_atom>{lng(c.sign)}), 0);
        std::vector<float> s(c.at.begin(), c.at.end());
        std::vector<int32_t> q;
        for (double v : c.at) q.push_back(static_cast<int32_t>(std::floor(v * 65536)));
        const std::string label = std::to_string(c.at[0]) + " smooth " + std::to_string(c.smooth);
        EXPECT_NEAR(f.f64(c.at), c.want, 1e-12) << label;
        if (c.at[0] != 2.99999999) {  // not a float32 nor a 16.16 value
            EXPECT_NEAR(f.f32(s), c.want, 1e-6) << label;
            EXPECT_NEAR(f.fixed(q) / 65536.0, c.want, 1e-4) << label;
        }
    }
}

// Just below a whole number counts as that number for the parity, but the fraction stays.
TEST_F(FunctorTest, CheckerFractionBelowAWholeNumberIsNotRounded) {
    Functor f = make("checker");
    ASSERT_EQ(set(f.get(), "smooth", 1.0), 0);
    ASSERT_EQ(set(f.get(), "sign", 1.0), 0);
    // Parity of the cell 3 (odd), pulse of 0.99999999 (near 0): 0.5 - P.
    EXPECT_NEAR(f.f64({2.99999999}), 0.5, 1e-6);
    EXPECT_LT(f.f64({2.99999999}), 0.5);
}

TEST_F(FunctorTest, CheckerSmoothTakesHalfOfValuesUpToTwo) {
    Functor f = make("checker");
    ASSERT_EQ(set(f.get(), "smooth", 1.0), 0);
    EXPECT_EQ(getf(f.get(), "smooth"), 0.5);
    for (double ignored : {3.0, -1.0, 2.01}) {
        ASSERT_EQ(set(f.get(), "smooth", ignored), 0);
        EXPECT_EQ(getf(f.get(), "smooth"), 0.5) << ignored;
    }
    ASSERT_EQ(set(f.get(), "smooth", 2.0), 0);
    EXPECT_EQ(getf(f.get(), "smooth"), 1.0);
    ASSERT_EQ(set(f.get(), "smooth", 0.0), 0);
    EXPECT_EQ(f.f64({0.3}), 1.0);
}

TEST_F(FunctorTest, CheckerFixedPointParityAndSeed) {
    Functor f = make("checker");
    EXPECT_EQ(f.fixed({65536}), 0);     // cell 1
    EXPECT_EQ(f.fixed({65535}), 65536);  // cell 0
    EXPECT_EQ(f.fixed({-1}), 0);         // cell -1
    ASSERT_EQ(set(f.get(), "sign", 1.0), 0);
    EXPECT_EQ(f.fixed({65536}), -65536);
    ASSERT_EQ(set(f.get(), "abs", 1.0), 0);
    EXPECT_EQ(f.fixed({65536}), 65536);
    EXPECT_EQ(f.f64({1.5}), 1.0);
    // No tables: "seed" is kept and changes nothing.
    const double before = f.f64({0.7, 3.2});
    ASSERT_EQ(set(f.get(), "seed", std::vector<t_atom>{lng(99)}), 0);
    EXPECT_EQ(getl(f.get(), "seed"), 99);
    EXPECT_EQ(f.f64({0.7, 3.2}), before);
}

}  // namespace
