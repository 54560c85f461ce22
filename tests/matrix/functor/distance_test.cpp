// The distance functors: each measure on a table of vectors in its three forms, minkovsky's
// exponents, the per-axis arrays and their setters, and the inputs beyond 32 or none at all.
#include <cmath>
#include <string>
#include <vector>

#include "functor_test_util.h"

namespace {

using namespace functortest;

// One expected value serves three forms: it is compared as a double, narrowed to float, and scaled
// by 65536 for the 16.16 form. The last comparison is exact, so a new row needs inputs and a
// result that 16.16 can hold, as 3.5 does (229376).
struct Case {
    const char *name;
    std::vector<double> v;
    double expect;
};

// The rows rely on the defaults of the measures with settings. The radial one weighs an axis by
// 0.5, so (3, -4) gives 1.5 + 2 = 3.5, and minkovsky starts at exponent 0.5, so (1, 1) gives (1 +
// 1)^2 = 4.
TEST_F(FunctorTest, DistancesMeasureByTheirFormula) {
    const Case cases[] = {
        {"euclidean", {3, -4}, 5},         {"euclidean.squared", {3, -4}, 25}, {"manhattan", {3, -4}, 7},
        {"chebychev", {3, -4}, 4},         {"manhattan.radial", {3, -4}, 3.5}, {"superquadratic", {3, -4}, 7},
        {"chebychev", {-2}, 2},            {"euclidean", {-2}, 2},             {"manhattan", {-2}, 2},
        {"euclidean.squared", {-2}, 4},    {"superquadratic", {-2}, 2},        {"manhattan.radial", {-2}, 1},
        {"minkovsky", {1, 1}, 4},          {"minkovsky", {1, 0}, 1},           {"chebychev", {1, -5, 5, 2}, 5},
        {"euclidean", {1, 2, 2}, 3},       {"distance.manhattan", {1, 2, 3}, 6},
    };
    for (const Case &c : cases) {
        Functor f = make(c.name);
        EXPECT_DOUBLE_EQ(f.f64(c.v), c.expect) << c.name;
        EXPECT_FLOAT_EQ(f.f32(std::vector<float>(c.v.begin(), c.v.end())), static_cast<float>(c.expect)) << c.name;
        std::vector<int32_t> fx;
        for (double d : c.v) fx.push_back(static_cast<int32_t>(d * 65536));
        EXPECT_EQ(f.fixed(fx), static_cast<int32_t>(c.expect * 65536)) << c.name;
    }
    // The 3-4-5 triangle in literal 16.16: 3 * 65536, -4 * 65536 and 5 * 65536, independent of the
    // casts in the loop.
    EXPECT_EQ(make("euclidean").fixed({196608, -262144}), 327680);
}

TEST_F(FunctorTest, MinkovskyExponents) {
    Functor f = make("minkovsky");
    struct E {
        double exponent;
        std::vector<double> v;
        double expect;
    };
    // The result is the sum of |v|^e raised to 1/e. Exponent 3 on (1, 2) gives the cube root of 1
    // + 8, and 0.5 on (1, 1) gives 2^2 = 4.
    const E cases[] = {
        {2, {3, -4}, 5}, {1, {3, -4}, 7}, {4, {1, 1}, std::pow(2.0, 0.25)}, {3, {1, 2}, std::cbrt(9.0)}, {0.5, {1, 1}, 4},
    };
    for (const E &c : cases) {
        EXPECT_EQ(set(f.get(), "exponent", c.exponent), 0);
        EXPECT_DOUBLE_EQ(getf(f.get(), "exponent"), c.exponent);
        // Powers and roots round, hence a tolerance here where the stored exponent is compared
        // exactly.
        EXPECT_NEAR(f.f64(c.v), c.expect, 1e-12) << c.exponent;
    }
    // A symbol stores 0: the sum of ones raised to the infinite inverse.
    EXPECT_EQ(set(f.get(), "exponent", std::vector<t_atom>{sym("x")}), 0);
    EXPECT_EQ(getf(f.get(), "exponent"), 0.0);
    EXPECT_TRUE(std::isinf(f.f64({1, 1})));
}

TEST_F(FunctorTest, PerAxisArraysTakeTheAtomsGiven) {
    Functor s = make("superquadratic");
    // Three atoms change elements 0 to 2; a symbol sets its element to 0.
    EXPECT_EQ(set(s.get(), "coefficients", {num(2), sym("x"), lng(3)}), 0);
    // The coefficients are the exponents of the axes: 2^2 + 5^0 + 2^3 + 3^1 = 16. The fourth input
    // still uses the default 1.
    EXPECT_DOUBLE_EQ(s.f64({2, 5, 2, 3}), 4 + 1 + 8 + 3);
    // Filled with -1, a value no element should have, so an element that the getter leaves
    // unwritten would show.
    std::vector<double> back(32, -1);
    EXPECT_EQ(pxm_attr_getdouble_array(s.get(), gensym("coefficients"), 32, back.data()), 32);
    EXPECT_EQ(back[0], 2);
    EXPECT_EQ(back[1], 0);
    EXPECT_EQ(back[2], 3);
    EXPECT_EQ(back[31], 1);

    Functor r = make("manhattan.radial");
    std::vector<t_atom> many;
    for (int i = 0; i < 40; ++i) many.push_back(num(i + 1));
    EXPECT_EQ(set(r.get(), "radius", many), 0);  // the atoms past 32 are ignored
    // The radii are now 1, 2, 3 and so on, weighing absolute values: 1 * 1 + 1 * 2 + 1 * 3 = 6.
    EXPECT_DOUBLE_EQ(r.f64({1, 1, -1}), 6);
    EXPECT_EQ(pxm_attr_getdouble_array(r.get(), gensym("radius"), 32, back.data()), 32);
    EXPECT_EQ(back[31], 32);
}

// With 256 ones on offer, a measure that read past 32 would give manhattan 256 instead of 32.
// Minkovsky's 1024 is 32^2, from its default exponent 0.5.
TEST_F(FunctorTest, DistancesReadAtMost32InputsAndNoneGivesZero) {
    std::vector<double> v(256, 1.0);
    std::vector<float> v32(256, 1.0f);
    const struct {
        const char *name;
        double expect;  // of 32 ones
    } cases[] = {{"chebychev", 1},          {"euclidean", std::sqrt(32.0)}, {"euclidean.squared", 32},
                 {"manhattan", 32},         {"manhattan.radial", 16},       {"minkovsky", 1024},
                 {"superquadratic", 32}};
    for (const auto &c : cases) {
        Functor f = make(c.name);
        EXPECT_DOUBLE_EQ(f.f64(v), c.expect) << c.name;
        EXPECT_FLOAT_EQ(f.f32(v32), static_cast<float>(c.expect)) << c.name;
        for (int32_t n : {0, -3}) {
            EXPECT_EQ(f.iface->evalfloat64(f.get(), n, v.data()), 0.0) << c.name << n;
            EXPECT_EQ(f.iface->evalfloat32(f.get(), n, v32.data()), 0.0f) << c.name << n;
            // The array is null here, so the count has to be tested before any element is read.
            EXPECT_EQ(f.iface->evalfixed(f.get(), n, nullptr), 0) << c.name << n;
        }
    }
}

}  // namespace

namespace {

using namespace functortest;

// Every functor object is of its own class, so messages sent to it reach its own methods: "eval"
// on each stateless measure answers by its own formula.
TEST_F(FunctorTest, EachMeasureMakesObjectsOfItsOwnClass) {
    // The results are exact in float, so they can be compared without a tolerance below.
    const struct {
        const char *name, *cls;
        float expect;  // of (3, -4)
    } cases[] = {{"chebychev", "pxm_functor_distance_chebychev", 4},
                 {"euclidean", "pxm_functor_distance_euclidean", 5},
                 {"euclidean.squared", "pxm_functor_distance_euclidean_squared", 25},
                 {"manhattan", "pxm_functor_distance_manhattan", 7},
                 {"manhattan.radial", "pxm_functor_distance_manhattan_radial", 3.5},
                 {"superquadratic", "pxm_functor_distance_superquadratic", 7}};
    for (const auto &c : cases) {
        Functor f = make(c.name);
        EXPECT_STREQ(object_classname(f.get())->name, c.cls);
        // Integer atoms are passed on purpose: "eval" has to convert them, and the answer is read
        // back as a float.
        std::vector<t_atom> atoms{lng(3), lng(-4)};
        t_atom result;
        EXPECT_EQ(object_method_typed(f.get(), gensym("eval"), 2, atoms.data(), &result), 0) << c.name;
        EXPECT_EQ(atom_getfloat(&result), c.expect) << c.name;
    }
    for (const char *name : {"bessel", "box", "catmullrom", "disk", "gaussian", "lanczossinc", "mitchell", "sinc",
                             "triangle"})
        EXPECT_EQ(std::string(object_classname(make(name).get())->name), std::string("pxm_functor_filter_") + name);
}

}  // namespace
