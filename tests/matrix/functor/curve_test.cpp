// The spline curve: its knots in both forms, "resize", its basis by name, and inputs outside
// [0, 1) on both curves. Settings that replace what a calculation reads (the curve's knots and
// basis, the distorted noise's functors) made through the evaluation operator while it calculates.
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "functor_test_util.h"
#include "ops/ops_test_util.h"

#include "pxm_attr.h"

namespace {

using namespace functortest;
using pxmtest::make_matrix;

std::vector<t_atom> atoms_of(const std::vector<double> &v) {
    std::vector<t_atom> a;
    for (double d : v) a.push_back(num(d));
    return a;
}

Functor spline(const std::vector<double> &knots) {
    Functor f = make("cubicspline");
    EXPECT_EQ(set(f.get(), "knots", atoms_of(knots)), 0);
    return f;
}

std::vector<double> knots_of(void *x) {
    std::vector<double> k(64);
    k.resize(static_cast<size_t>(pxm_attr_getdouble_array(x, gensym("knots"), 64, k.data())));
    return k;
}

long resize(void *x, long n) { return pxmtest::result_of(pxm_object_method(x, gensym("resize"), n)); }

TEST_F(FunctorTest, ANewSplineIsACatmullRomCurveWithoutKnots) {
    Functor f = make("cubicspline");
    EXPECT_EQ(pxm_attr_getsym(f.get(), gensym("basis")), gensym("catmullrom"));
    EXPECT_EQ(f.f64({0.5}), 0.0);
    EXPECT_EQ(f.f32({0.5f}), 0.0f);
    EXPECT_EQ(f.fixed({32768}), 0);
    EXPECT_TRUE(knots_of(f.get()).empty());
}

TEST_F(FunctorTest, SplineKnotsMakeSegmentsInEveryForm) {
    // Three segments of the knots 0 0 1 2 3 3 pass through 0, 1, 2 at their starts.
    Functor f = spline({0, 0, 1, 2, 3, 3});
    const std::pair<double, double> at[] = {{0.0, 0.0}, {0.5, 1.5}, {1.0 / 3.0, 1.0}, {2.0 / 3.0, 2.0}};
    for (const auto &p : at) {
        EXPECT_NEAR(f.f64({p.first}), p.second, 1e-12) << p.first;
        EXPECT_NEAR(f.f32({static_cast<float>(p.first)}), p.second, 1e-5) << p.first;
        EXPECT_NEAR(f.fixed({static_cast<int32_t>(p.first * 65536)}) / 65536.0, p.second, 1e-3) << p.first;
    }
    // Several inputs: the values at each, multiplied.
    EXPECT_NEAR(f.f64({0.5, 2.0 / 3.0}), 3.0, 1e-12);
    EXPECT_EQ(knots_of(f.get()), (std::vector<double>{0, 0, 1, 2, 3, 3}));
}

TEST_F(FunctorTest, SplineResizeKeepsTheFirstKnotsAndAppendsZeros) {
    Functor f = spline({5, 6, 7, 8, 9});
    EXPECT_EQ(resize(f.get(), 3), 0);
    EXPECT_EQ(knots_of(f.get()), (std::vector<double>{5, 6, 7}));
    EXPECT_EQ(resize(f.get(), 6), 0);
    EXPECT_EQ(knots_of(f.get()), (std::vector<double>{5, 6, 7, 0, 0, 0}));
    // Both forms hold the same knots: 7 and 0 at the second segment's start.
    EXPECT_DOUBLE_EQ(f.f64({1.0 / 3.0}), 7.0);
    EXPECT_FLOAT_EQ(f.f32({1.0f / 3.0f}), 7.0f);
    EXPECT_EQ(resize(f.get(), 0), 0);
    EXPECT_TRUE(knots_of(f.get()).empty());
    EXPECT_EQ(f.f64({0.5}), 0.0);
}

TEST_F(FunctorTest, SplineResizeRefusesCountsItCannotHold) {
    Functor f = spline({1, 2, 3, 4});
    for (long n : {-1L, -2147483647L - 1, 2147483647L}) {
        EXPECT_EQ(resize(f.get(), n), PXM_ERR_INVALID_PTR) << n;
        EXPECT_EQ(knots_of(f.get()), (std::vector<double>{1, 2, 3, 4})) << n;
    }
    EXPECT_DOUBLE_EQ(f.f64({0.5}), 2.5);
}

TEST_F(FunctorTest, SplineBasisByName) {
    Functor f = spline({0, 1, 2, 3});
    EXPECT_DOUBLE_EQ(f.f64({0.25}), 1.25);  // catmullrom: from 1 to 2
    // An unknown name is reported back but the curve keeps its basis.
    EXPECT_EQ(set(f.get(), "basis", std::vector<t_atom>{sym("lagrange")}), 0);
    EXPECT_EQ(pxm_attr_getsym(f.get(), gensym("basis")), gensym("lagrange"));
    EXPECT_DOUBLE_EQ(f.f64({0.25}), 1.25);
    // Bezier's step is 3: the four knots make one segment from the first to the last.
    EXPECT_EQ(set(f.get(), "basis", std::vector<t_atom>{sym("bezier")}), 0);
    EXPECT_DOUBLE_EQ(f.f64({0.25}), 0.75);
    EXPECT_FLOAT_EQ(f.f32({0.25f}), 0.75f);
    // "setbasis" directly: the same basis changes nothing, no name is an error.
    EXPECT_EQ(pxmtest::result_of(pxm_object_method(f.get(), gensym("setbasis"), gensym("bezier"))), 0);
    EXPECT_EQ(pxmtest::result_of(pxm_object_method(f.get(), gensym("setbasis"), static_cast<t_symbol *>(nullptr))),
              PXM_ERR_GENERIC);
    // A non-symbol names the empty basis, which is unknown.
    EXPECT_EQ(set(f.get(), "basis", std::vector<t_atom>{num(3)}), 0);
    EXPECT_DOUBLE_EQ(f.f64({0.25}), 0.75);
}

// Inputs outside [0, 1) on both curves: the end segments (or knots) continue, an input that is not
// a number comes back; no knot outside the arrays is read.
TEST_F(FunctorTest, CurvesTakeAnyInput) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    struct Case {
        const char *curve;
        double x;
        double want;  // NaN: not a number; an infinity: that infinity
    };
    const Case cases[] = {
        {"linear", 1.0, 16},       {"linear", 7.0, 16},       {"linear", -3.0, 0},     {"linear", inf, 16},
        {"linear", -inf, 0},       {"linear", nan, nan},      {"cubicspline", 1.0, 9}, {"cubicspline", 0.0, 1},
        {"cubicspline", nan, nan},
    };
    const std::vector<double> squares{0, 1, 4, 9, 16};
    for (const Case &c : cases) {
        Functor f = make(c.curve);
        ASSERT_EQ(set(f.get(), "knots", atoms_of(squares)), 0);
        const double v = f.f64({c.x});
        if (std::isnan(c.want)) EXPECT_TRUE(std::isnan(v)) << c.curve << " " << c.x;
        else EXPECT_DOUBLE_EQ(v, c.want) << c.curve << " " << c.x;
        EXPECT_EQ(std::isnan(f.f32({static_cast<float>(c.x)})), std::isnan(c.want)) << c.curve << " " << c.x;
    }
    // The spline's end segments extend as cubics: finite at finite inputs.
    Functor s = make("cubicspline");
    ASSERT_EQ(set(s.get(), "knots", atoms_of(squares)), 0);
    for (double x : {7.0, -3.0}) EXPECT_TRUE(std::isfinite(s.f64({x}))) << x;
    for (double x : {inf, -inf}) s.f64({x});
    for (int32_t x : {65536, 7 * 65536, -3 * 65536, INT32_MAX, INT32_MIN}) s.fixed({x});
    EXPECT_EQ(s.fixed({65536}), 9 * 65536);
}

// "knots", "basis", "inner" and "outer" replace what a calculation reads: through the evaluation
// operator, whose calculation holds the lock that its "setattr" takes, they are never changed
// under it.
TEST_F(FunctorTest, ReplacingSettingsThroughTheEvaluationOperatorWhileItCalculates) {
    struct Case {
        const char *basis;
        std::vector<std::vector<t_atom>> settings;  // "setattr" atoms after "basis", in turn
    };
    const Case cases[] = {
        {"curve.cubicspline",
         {{sym("knots"), num(0), num(1), num(2), num(3)},
          {sym("knots"), num(4), num(3), num(2), num(1), num(0), num(-1), num(5)},
          {sym("basis"), sym("bspline")},
          {sym("basis"), sym("hermite")}}},
        {"distorted",
         {{sym("inner"), sym("gradient")}, {sym("outer"), sym("simplex")}, {sym("inner"), sym("noise.simplex")},
          {sym("outer"), sym("cell")}}},
    };
    for (const Case &c : cases) {
        Obj o(pxm_object_new(gensym("pxm_functor_evaluate")));
        ASSERT_EQ(set(o.get(), "basis", std::vector<t_atom>{sym(c.basis)}), 0);
        pxmtest::Matrix in = make_matrix("float32", 2, {16, 8});
        std::atomic<bool> stop{false};
        std::thread worker([&] {
            pxmtest::Matrix out = make_matrix("float32", 1, {16, 8});
            while (!stop.load()) opstest::calc(o.get(), in.get(), out.get());
        });
        for (int i = 0; i < 40; ++i) {
            std::vector<t_atom> a{sym("basis")};
            const std::vector<t_atom> &setting = c.settings[static_cast<size_t>(i) % c.settings.size()];
            a.insert(a.end(), setting.begin(), setting.end());
            object_method_typed(o.get(), gensym("setattr"), static_cast<long>(a.size()), a.data(), nullptr);
        }
        stop = true;
        worker.join();
    }
}

}  // namespace
