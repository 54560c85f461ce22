// The transfer functors and the linear curve: their values in the three forms, their attributes
// and the shared sine table.
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "functor_test_util.h"

#include "matrix/functor/pxm_functor_sine.h"

namespace {

using namespace functortest;

struct Attr {
    const char *name;
    double value;
};

struct Case {
    const char *functor;
    std::vector<Attr> attrs;
    std::vector<double> in;
    double out;
};

// Values at inputs, with the attributes set first; every one exact in float32 too.
const std::vector<Case> kCases = {
    {"step", {}, {1.0}, 1.0},
    {"step", {}, {0.999}, 0.0},
    {"step", {}, {2.0, 0.5}, 0.0},
    {"step", {{"threshold", 0.25}}, {0.25, 3.0}, 1.0},
    {"pulse", {}, {0.0}, 1.0},
    {"pulse", {}, {1.0}, 0.0},
    {"smoothstep", {}, {0.0}, 0.0},
    {"smoothstep", {}, {0.25}, 0.15625},
    {"smoothstep", {}, {0.5}, 0.5},
    {"smoothstep", {}, {1.0}, 1.0},
    {"smoothstep", {{"low", 0.5}, {"high", 0.5}}, {0.5}, 1.0},  // an empty interval is never divided by
    {"smoothpulse", {}, {0.05}, 0.5},
    {"smoothpulse", {}, {0.5}, 1.0},
    {"smoothpulse", {}, {0.95}, 0.5},
    {"smoothpulse", {}, {1.0}, 0.0},
    {"smoothpulse", {}, {-0.5}, 0.0},
    {"solarize", {}, {0.0}, 1.0},
    {"solarize", {}, {0.5}, 0.0},
    {"solarize", {}, {0.75}, 0.5},
    {"solarize", {}, {1.0}, 1.0},
    {"cubic", {}, {0.0}, 0.0},
    {"cubic", {}, {0.5}, 0.5},
    {"cubic", {}, {1.0}, 1.0},
    {"quintic", {}, {0.0}, 0.0},
    {"quintic", {}, {0.5}, 0.5},
    {"quintic", {}, {1.0}, 1.0},
    {"bias", {}, {0.375}, 0.375},
    {"bias", {{"beta", 0.25}}, {0.5}, 0.25},
    {"bias", {{"beta", 0.0}}, {0.5}, 0.0},  // an infinite k
    {"gain", {}, {0.625}, 0.625},
    {"gain", {{"beta", 0.25}}, {0.5}, 0.5},
    {"gain", {{"beta", 0.25}}, {0.25}, 0.125},
    {"saw", {}, {-0.25}, 0.75},
    {"saw", {}, {3.0}, 0.0},
    {"saw", {}, {2.5}, 0.5},
    {"saw", {}, {-2.0}, 0.0},
    {"sine", {}, {0.25}, 1.0},
    {"sine", {}, {0.25, 1.25}, 1.0},
    {"transfer.linear", {}, {0.25}, 0.25},
    {"transfer.linear", {{"low", 2.0}}, {0.5}, 1.5},  // the limits exchanged: low 1, high 2
    {"solarize", {}, {0.0, 0.75}, 0.5},
};

std::string label(const Case &c) {
    std::string s = c.functor;
    for (double v : c.in) s += " " + std::to_string(v);
    return s;
}

// Sets the attributes in the order listed, which counts where limits exchange. EXPECT_EQ is used
// because an ASSERT needs a function returning void; a setter that fails is reported and the case
// still runs.
Functor made_with(const Case &c) {
    Functor f = make(c.functor);
    for (const Attr &a : c.attrs) EXPECT_EQ(set(f.get(), a.name, a.value), 0) << a.name;
    return f;
}

TEST_F(FunctorTest, TransfersInFloat64) {
    for (const Case &c : kCases) EXPECT_NEAR(made_with(c).f64(c.in), c.out, 1e-12) << label(c);
}

TEST_F(FunctorTest, TransfersInFloat32) {
    for (const Case &c : kCases) {
        std::vector<float> in(c.in.begin(), c.in.end());
        EXPECT_NEAR(made_with(c).f32(in), c.out, 1e-5) << label(c);
    }
}

TEST_F(FunctorTest, TransfersInFixedPoint) {
    for (const Case &c : kCases) {
        std::vector<int32_t> in;
        // The cast drops the fraction: 0.999 * 65536 = 65470.46 becomes 65470, still under step's
        // threshold of 65536.
        for (double v : c.in) in.push_back(static_cast<int32_t>(v * 65536.0));
        // Inputs are cut to 1/65536, which steep transfers carry into their values.
        EXPECT_NEAR(made_with(c).fixed(in) / 65536.0, c.out, 1e-3) << label(c);
    }
}

// Solarize is chosen because it gives 1 at 0, so a plain 0 returned for an empty input would show.
TEST_F(FunctorTest, TransfersGivenNoInputsEvaluateTheInputZero) {
    Functor solarize = make("solarize");
    EXPECT_EQ(solarize.f64({}), 1.0);
    EXPECT_EQ(solarize.f32({}), 1.0f);
    EXPECT_EQ(solarize.fixed({}), 65536);
    // A vector cannot have a negative size, so this call goes to the interface directly. The count
    // of -4 is taken as no inputs, and the null pointer must not be read.
    EXPECT_EQ(solarize.iface->evalfloat64(solarize.get(), -4, nullptr), 1.0);
}

// Fixed inputs count turns in 1/65536: 16384 is a quarter turn with sine 1, 81920 is 1.25 turns
// and wraps to the same place, and -16384 wraps to three quarters with sine -1.
TEST_F(FunctorTest, FixedSineReadsTheSharedTableFilledOnce) {
    Functor a = make("sine"), b = make("sine");
    EXPECT_EQ(a.fixed({16384}), 65536);
    EXPECT_EQ(b.fixed({81920}), 65536);
    EXPECT_EQ(a.fixed({-16384}), -65536);
    EXPECT_EQ(a.fixed({16384, 16384}), 65536);
    EXPECT_EQ(a.fixed({0}), 0);
    // Filled by several threads at once, still only once.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) threads.emplace_back([&] { EXPECT_EQ(b.fixed({16384}), 65536); });
    for (std::thread &t : threads) t.join();
    int fills = 0;
    // The number of fills comes back through the pointer. It must still be 1 after both functors,
    // the threads and other tests in the process have read the table.
    const int32_t *table = pxm::sine_table(&fills);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(fills, 1);
    // Entry 8192 is an eighth of a turn: 0.70710678 * 65536 = 46340.95, cut to 46340.
    EXPECT_EQ(table[8192], static_cast<int32_t>(std::sin(6.283185307179586 * 8192 / 65536) * 65536));
}

TEST_F(FunctorTest, CoefficientsAreHeldAsTheNearestFloat32) {
    Functor cubic = make("cubic");
    // The other three coefficients sum to -2: c is 3 by default, which gives the cubic its value
    // of 1 at 1.
    ASSERT_EQ(set(cubic.get(), "c", 0.1), 0);
    EXPECT_EQ(getf(cubic.get(), "c"), static_cast<double>(0.1f));
    // Both forms use that one value: at 1 the polynomial is a + b + c + d.
    EXPECT_EQ(cubic.f64({1.0}), static_cast<double>(0.1f) - 2.0);
    EXPECT_EQ(cubic.f32({1.0f}), 0.1f - 2.0f);
    Functor quintic = make("quintic");
    ASSERT_EQ(set(quintic.get(), "a", 1.0 / 3.0), 0);
    EXPECT_EQ(getf(quintic.get(), "a"), static_cast<double>(1.0f / 3.0f));
    EXPECT_EQ(getf(quintic.get(), "f"), 6.0);
}

// A limit set past its partner trades places with it instead of being refused or clamped. Linear
// starts at 0 and 1, so high = -1 leaves low at -1 and high at 0.
TEST_F(FunctorTest, LimitsStayOrdered) {
    Functor linear = make("transfer.linear");
    ASSERT_EQ(set(linear.get(), "high", -1.0), 0);
    EXPECT_EQ(getf(linear.get(), "low"), -1.0);
    EXPECT_EQ(getf(linear.get(), "high"), 0.0);
    Functor pulse = make("pulse");
    ASSERT_EQ(set(pulse.get(), "low", 2.0), 0);
    EXPECT_EQ(getf(pulse.get(), "low"), 1.0);
    EXPECT_EQ(getf(pulse.get(), "high"), 2.0);
    Functor sp = make("smoothpulse");
    ASSERT_EQ(set(sp.get(), "starthigh", -1.0), 0);
    ASSERT_EQ(set(sp.get(), "endhigh", 0.5), 0);
    // Each pair on its own: the start pair and the end pair are not ordered against each other.
    EXPECT_EQ(getf(sp.get(), "startlow"), -1.0);
    EXPECT_EQ(getf(sp.get(), "starthigh"), 0.0);
    EXPECT_EQ(getf(sp.get(), "endlow"), 0.5);
    EXPECT_FLOAT_EQ(getf(sp.get(), "endhigh"), 0.9);  // read back through a float atom
}

// A word reads as 0 and is no error, and atoms after the first are ignored. The 3 set before the
// word shows that the 0 was really stored.
TEST_F(FunctorTest, SettersReadTheFirstAtomAsANumber) {
    Functor step = make("step");
    EXPECT_EQ(set(step.get(), "threshold", std::vector<t_atom>{lng(3)}), 0);
    EXPECT_EQ(getf(step.get(), "threshold"), 3.0);
    EXPECT_EQ(set(step.get(), "threshold", std::vector<t_atom>{sym("word")}), 0);
    EXPECT_EQ(getf(step.get(), "threshold"), 0.0);
    EXPECT_EQ(set(step.get(), "threshold", std::vector<t_atom>{lng(2), num(5)}), 0);
    EXPECT_EQ(getf(step.get(), "threshold"), 2.0);
    Functor bias = make("bias");
    ASSERT_EQ(set(bias.get(), "beta", 0.25), 0);
    EXPECT_EQ(getf(bias.get(), "beta"), 0.25);
}

TEST_F(FunctorTest, TransferLinearIsCreatableByItsClassName) {
    Obj x(pxm_object_new(gensym("pxm_functor_transfer_linear")));
    ASSERT_NE(x, nullptr);
    auto eval = reinterpret_cast<t_pxm_functor_evalfloat64>(object_getmethod(x.get(), gensym("evalfloat64")));
    const double v = 0.75;
    EXPECT_EQ(eval(x.get(), 1, &v), 0.75);
}

// The linear curve.

Functor curve(std::vector<double> knots) {
    Functor f = make("linear");
    std::vector<t_atom> atoms;
    for (double k : knots) atoms.push_back(num(k));
    EXPECT_EQ(set(f.get(), "knots", atoms), 0);
    return f;
}

// Three knots sit at 0, 0.5 and 1. At 0.25 the input is half way between 0 and 10, giving 5;
// inputs outside 0 to 1 take the nearest end knot, so 7 gives 20 and -3 gives 0.
TEST_F(FunctorTest, LinearCurveJoinsEvenlySpreadKnots) {
    Functor f = curve({0, 10, 20});
    const std::vector<std::pair<double, double>> at{{0.25, 5}, {0.5, 10}, {1.0, 20}, {7.0, 20}, {-3.0, 0}, {0.75, 15}};
    for (const auto &p : at) {
        EXPECT_DOUBLE_EQ(f.f64({p.first}), p.second) << p.first;
        EXPECT_FLOAT_EQ(f.f32({static_cast<float>(p.first)}), static_cast<float>(p.second)) << p.first;
        EXPECT_EQ(f.fixed({static_cast<int32_t>(p.first * 65536)}), static_cast<int32_t>(p.second * 65536)) << p.first;
    }
    // The curve is 2 at 0.5, and the values at the two inputs multiply to 4.
    EXPECT_DOUBLE_EQ(curve({1, 3}).f64({0.5, 0.5}), 4.0);
    // One knot spans no interval, so the result is 0 and not the knot's 4.
    EXPECT_EQ(curve({4}).f64({0.5}), 0.0);
    EXPECT_EQ(curve({}).f64({0.5}), 0.0);
}

TEST_F(FunctorTest, LinearCurveKnotsAreReplacedAndReadBack) {
    Functor f = curve({0, 10, 20, 30});
    std::vector<t_atom> atoms{num(5), num(1)};
    ASSERT_EQ(set(f.get(), "knots", atoms), 0);
    // Half way from 5 to 1. A leftover of the four former knots would move this value.
    EXPECT_DOUBLE_EQ(f.f64({0.5}), 3.0);
    double back[4] = {};
    EXPECT_EQ(pxm_attr_getdouble_array(f.get(), gensym("knots"), 4, back), 2);
    EXPECT_EQ(back[0], 5.0);
    EXPECT_EQ(back[1], 1.0);
    ASSERT_EQ(set(f.get(), "knots", std::vector<t_atom>{}), 0);
    EXPECT_EQ(pxm_attr_getdouble_array(f.get(), gensym("knots"), 4, back), 0);
    EXPECT_EQ(f.f64({0.5}), 0.0);
}

// NaN fails ordered comparisons, so limiting the input to 0..1 can let it through, and converting
// it to an integer knot index is undefined in C++. It has to be caught before an index is worked
// out.
TEST_F(FunctorTest, LinearCurveGivesANaNInputBackWithoutReadingAKnot) {
    Functor f = curve({1, 2});
    EXPECT_TRUE(std::isnan(f.f64({std::nan("")})));
    EXPECT_TRUE(std::isnan(f.f32({std::nanf("")})));
}

}  // namespace
