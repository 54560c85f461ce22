// The distorted noise: the outer functor at the point displaced by the inner one, its factors and
// its scale, its two functors by name and their output ranges, and its three forms.
#include <cmath>
#include <vector>

#include "functor_test_util.h"

#include "pxm_attr.h"

namespace {

using namespace functortest;

void *sub(const Functor &f, const char *name) {
    return pxm_object_method(f.get(), gensym("subfunctor"), gensym(name));
}

// A functor's own evaluator, called on it directly.
double eval_of(void *functor, std::vector<double> v) {
    auto e = reinterpret_cast<t_pxm_functor_evalfloat64>(object_getmethod(functor, gensym("evalfloat64")));
    return e(functor, static_cast<int32_t>(v.size()), v.data());
}

std::vector<double> factors_of(const Functor &f) {
    std::vector<double> d(32);
    d.resize(static_cast<size_t>(pxm_attr_getdouble_array(f.get(), gensym("distortion"), 32, d.data())));
    return d;
}

TEST_F(FunctorTest, DistortedDisplacesTheOuterFunctorByTheInnerOne) {
    Functor f = make("distorted");
    void *outer = sub(f, "outer");
    void *inner = sub(f, "inner");
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(sub(f, "basis"), nullptr);
    EXPECT_EQ(pxm_attr_getsym(f.get(), gensym("outer")), gensym("noise.gradient"));
    EXPECT_EQ(pxm_attr_getsym(f.get(), gensym("inner")), gensym("noise.simplex"));
    // Both were told "sign" 0: values in [0, 1), so each displacement has its factor's sign.
    EXPECT_EQ(pxm_attr_getlong(inner, gensym("sign")), 0);
    EXPECT_EQ(factors_of(f), (std::vector<double>{1, 1, 1}));
    ASSERT_EQ(set(f.get(), "distortion", std::vector<t_atom>{num(0.25), num(-0.5), num(2)}), 0);
    for (const std::vector<double> &x : {std::vector<double>{0.3, 1.7, -2.2}, std::vector<double>{4.1}}) {
        const double b = eval_of(inner, x);
        const double k[3] = {0.25, -0.5, 2};
        std::vector<double> y = x;
        for (size_t i = 0; i < y.size(); ++i) y[i] += b * k[i];
        EXPECT_DOUBLE_EQ(f.f64(x), eval_of(outer, y)) << x.size();
    }
}

TEST_F(FunctorTest, DistortedWithoutDistortionIsTheOuterFunctorTimesResult) {
    Functor f = make("distorted");
    ASSERT_EQ(set(f.get(), "distortion", std::vector<t_atom>{num(0), num(0), num(0)}), 0);
    void *outer = sub(f, "outer");
    const std::vector<double> x{0.8, -1.9, 2.6};
    EXPECT_DOUBLE_EQ(f.f64(x), eval_of(outer, x));
    ASSERT_EQ(set(f.get(), "result", 2.0), 0);
    EXPECT_DOUBLE_EQ(f.f64(x), 2 * eval_of(outer, x));
    const std::vector<float> xs{0.8f, -1.9f, 2.6f};
    const float r32 = f.f32(xs);
    EXPECT_NEAR(r32, 2 * eval_of(outer, x), 1e-5);
    EXPECT_NEAR(f.fixed({52428, -124518, 170393}) / 65536.0, 2 * eval_of(outer, x), 1e-3);
    ASSERT_EQ(set(f.get(), "result", 0.0), 0);
    EXPECT_EQ(f.f64(x), 0.0);
    EXPECT_EQ(f.f32(xs), 0.0f);
    EXPECT_EQ(f.fixed({52428, -124518, 170393}), 0);
}

TEST_F(FunctorTest, DistortionSetsItsFactorsAndCount) {
    Functor f = make("distorted");
    // One factor: the count becomes 1, the other factors keep displacing their axes.
    ASSERT_EQ(set(f.get(), "distortion", std::vector<t_atom>{num(0.5)}), 0);
    EXPECT_EQ(factors_of(f), (std::vector<double>{0.5}));
    const std::vector<double> x{0.3, 0.6};
    const double b = eval_of(sub(f, "inner"), x);
    EXPECT_DOUBLE_EQ(f.f64(x), eval_of(sub(f, "outer"), {0.3 + 0.5 * b, 0.6 + b}));
    // Values it holds already leave the count.
    ASSERT_EQ(set(f.get(), "distortion", std::vector<t_atom>{num(0.5), num(1), num(1), num(1)}), 0);
    EXPECT_EQ(factors_of(f), (std::vector<double>{0.5}));
    ASSERT_EQ(set(f.get(), "distortion", std::vector<t_atom>{num(0.5), num(3)}), 0);
    EXPECT_EQ(factors_of(f), (std::vector<double>{0.5, 3}));
}

TEST_F(FunctorTest, DistortedReplacesItsFunctorsByName) {
    Functor f = make("distorted");
    void *inner = sub(f, "inner");
    ASSERT_EQ(set(f.get(), "inner", std::vector<t_atom>{sym("noise.simplex")}), 0);
    EXPECT_EQ(sub(f, "inner"), inner);  // the name it holds: nothing happens
    // Another name of the same class makes a new functor, told "sign" 1: signed displacements.
    ASSERT_EQ(set(f.get(), "inner", std::vector<t_atom>{sym("simplex")}), 0);
    void *again = sub(f, "inner");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(pxm_attr_getlong(again, gensym("sign")), 1);
    ASSERT_EQ(set(f.get(), "outer", std::vector<t_atom>{sym("checker")}), 0);
    EXPECT_EQ(pxm_attr_getlong(sub(f, "outer"), gensym("sign")), 1);
    bool negative = false;
    for (double p = 0.1; p < 6; p += 0.37) negative |= eval_of(again, {p, 2.2}) < 0.0;
    EXPECT_TRUE(negative);
    const std::vector<double> x{0.4, 2.2};
    const double b = eval_of(again, x);
    EXPECT_DOUBLE_EQ(f.f64(x), eval_of(sub(f, "outer"), {0.4 + b, 2.2 + b}));
    // A functor that cannot be made: the failure, and 0 until there is one again.
    EXPECT_EQ(set(f.get(), "outer", std::vector<t_atom>{sym("nosuch")}), PXM_ERR_INVALID_PTR);
    EXPECT_EQ(f.f64(x), 0.0);
    EXPECT_EQ(f.fixed({1, 2}), 0);
    ASSERT_EQ(set(f.get(), "outer", std::vector<t_atom>{sym("cell")}), 0);
    EXPECT_NE(f.f64(x), 0.0);
}

// "setattr" reaches a functor through its name: the inner one's "sign" here.
TEST_F(FunctorTest, DistortedForwardsSettingsToItsFunctors) {
    Functor f = make("distorted");
    ASSERT_EQ(setattr(f.get(), {sym("inner"), sym("sign"), lng(1)}), 0);
    EXPECT_EQ(pxm_attr_getlong(sub(f, "inner"), gensym("sign")), 1);
}

}  // namespace
