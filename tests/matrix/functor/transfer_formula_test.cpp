// Every transfer against its formula, with its attributes at their first values and set anew,
// over inputs across and beyond its limits, in the three forms, through "eval", and through the
// evaluation operator in float64; and the separable sums and products of a one-value function
// against theirs.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "functor_test_util.h"
#include "ops/ops_test_util.h"

namespace {

using namespace functortest;
using pxmtest::get;
using pxmtest::make_matrix;

// The cubic ramp 3t^2 - 2t^3, with s(0) = 0, s(0.5) = 0.5 and s(1) = 1. It does not clamp, so
// callers must pick the range and scale t into 0 to 1 first.
double s(double t) { return (3 - 2 * t) * t * t; }

struct Attr {
    const char *name;
    double value;
};

// One transfer in one state. The formula h describes the functor after all of attrs have been
// applied, so a change to either needs a matching change to the other.
struct Transfer {
    const char *name;
    std::vector<Attr> attrs;  // set in this order
    std::function<double(double)> h;
};

// The one-value functions, with the limits the settings leave (pairs kept ordered).
const std::vector<Transfer> &transfers() {
    // Built on the first call and then shared by both tests, which take it by reference.
    static const std::vector<Transfer> t = {
        {"bias", {}, [](double x) { return x; }},
        {"bias", {{"beta", 0.25}}, [](double x) { return x / (2 * (1 - x) + 1); }},
        {"gain", {}, [](double x) { return x; }},
        {"gain", {{"beta", 0.25}}, [](double x) {  // k = 2; x and g rounded to float32
             // The inputs are exact in float32, and so is 2 - 4x for them, so the casts lose
             // nothing here. For x = 0.25, g is 1 and the result 0.25 / 2 = 0.125; for x = 0.75, g
             // is -1 and the result -1.75 / -2 = 0.875.
             const double g = static_cast<float>((1 - 2 * x) * 2);
             const double xf = static_cast<float>(x);
             // Neither denominator can reach zero: below 0.5 g is positive, so g + 1 exceeds 1,
             // and from 0.5 on g is at most 0, so g - 1 is at most -1. Both branches give 0.5 at x
             // = 0.5.
             return x < 0.5 ? xf / (g + 1) : (g - xf) / (g - 1);
         }},
        {"cubic", {}, [](double x) { return 3 * x * x - 2 * x * x * x; }},
        {"cubic", {{"a", 0.5}, {"b", -1}, {"c", 0.25}, {"d", 2}}, [](double x) { return 0.5 - x + 0.25 * x * x + 2 * x * x * x; }},
        {"quintic", {}, [](double x) { return 10 * std::pow(x, 3) - 15 * std::pow(x, 4) + 6 * std::pow(x, 5); }},
        {"quintic", {{"a", 1}, {"e", 0}, {"f", -0.5}}, [](double x) { return 1 + 10 * std::pow(x, 3) - 0.5 * std::pow(x, 5); }},
        {"transfer.linear", {}, [](double x) { return x; }},
        {"transfer.linear", {{"high", 2}}, [](double x) { return 2 * x; }},
        {"transfer.linear", {{"high", -0.5}}, [](double x) { return -0.5 + 0.5 * x; }},  // low -0.5, high 0
        {"pulse", {}, [](double x) { return 0 <= x && x < 1 ? 1.0 : 0.0; }},
        {"pulse", {{"high", 0.25}, {"low", 0.5}}, [](double x) { return 0.25 <= x && x < 0.5 ? 1.0 : 0.0; }},
        {"saw", {}, [](double x) { return x - std::floor(x); }},
        {"sine", {}, [](double x) { return std::sin(6.283185307179586 * x); }},
        {"smoothstep", {}, [](double x) { return x < 0 ? 0 : (x >= 1 ? 1 : s(x)); }},
        {"smoothstep", {{"low", 0.25}, {"high", 0.75}},
         [](double x) { return x < 0.25 ? 0 : (x >= 0.75 ? 1 : s((x - 0.25) / 0.5)); }},
        {"smoothpulse", {}, [](double x) {
             // The order of the tests matters, as each one relies on the earlier ones having
             // returned. The pulse is half open: 0 at x = 1, and a ramp up over the first tenth
             // and down over the last.
             if (x < 0 || x >= 1) return 0.0;
             if (x < 0.1) return s(x / 0.1);
             if (x < 0.9) return 1.0;
             return 1 - s((x - 0.9) / 0.1);
         }},
        // startlow 0.25, starthigh 0.5, endlow 0.625, endhigh 0.875, whichever order they come in
        {"smoothpulse", {{"starthigh", 0.5}, {"startlow", 0.25}, {"endlow", 0.625}, {"endhigh", 0.875}}, [](double x) {
             // For x = 0.3125 the rising edge gives s(0.25) = 0.15625, and for x = 0.75 the
             // falling edge gives 1 - s(0.5) = 0.5.
             if (x < 0.25 || x >= 0.875) return 0.0;
             if (x < 0.5) return s((x - 0.25) / 0.25);
             if (x < 0.625) return 1.0;
             return 1 - s((x - 0.625) / 0.25);
         }},
        {"smoothpulse",
         {{"startlow", 0.5}, {"startlow", 0.25}, {"endhigh", 0.5}, {"endhigh", 0.875}, {"endlow", 0.625}},
         [](double x) {
             // The same limits as in the entry before, reached by another path. starthigh is not
             // set at all: it gets its 0.5 because startlow = 0.5 pushes it up from 0.1, and it
             // must stay there when startlow goes back to 0.25. In the same way endhigh = 0.5
             // passes below endlow's 0.9 before both are moved to their final places.
             if (x < 0.25 || x >= 0.875) return 0.0;
             if (x < 0.5) return s((x - 0.25) / 0.25);
             if (x < 0.625) return 1.0;
             return 1 - s((x - 0.625) / 0.25);
         }},
        {"solarize", {}, [](double x) { return 2 * std::fabs(x - 0.5); }},
        {"solarize", {{"threshold", 0.25}, {"scale", -3}}, [](double x) { return -3 * std::fabs(x - 0.25); }},
        {"step", {}, [](double x) { return x >= 1 ? 1.0 : 0.0; }},
        {"step", {{"threshold", -0.25}}, [](double x) { return x >= -0.25 ? 1.0 : 0.0; }},
    };
    return t;
}

// Exact in float32 and in 16.16, across and beyond the limits above.
const double kInputs[] = {-1.5, -0.25, 0, 0.03125, 0.0625, 0.125, 0.25,  0.3125, 0.375, 0.5,
                          0.5625, 0.625, 0.75, 0.8125, 0.875, 0.9375, 0.96875, 1,  1.25,  2.5};

// Names the failing case, for example "step threshold=-0.250000 at 0.500000".
std::string label(const Transfer &t, double x) {
    std::string l = t.name;
    for (const Attr &a : t.attrs) l += std::string(" ") + a.name + "=" + std::to_string(a.value);
    return l + " at " + std::to_string(x);
}

// The attributes must be set in the listed order, since setting one limit can move its partner.
// EXPECT reports a refused value and still lets the functor be returned.
Functor made(const Transfer &t) {
    Functor f = make(t.name);
    for (const Attr &a : t.attrs) EXPECT_EQ(set(f.get(), a.name, a.value), 0) << a.name;
    return f;
}

TEST_F(FunctorTest, TransfersFollowTheirFormulasInEveryForm) {
    for (const Transfer &t : transfers()) {
        Functor f = made(t);
        for (double x : kInputs) {
            const double want = t.h(x);
            EXPECT_NEAR(f.f64({x}), want, 1e-12) << label(t, x);
            // Two coordinates give the product of the two single results: for smoothstep at 0.5
            // and 0.625 that is 0.5 * 0.68359375 = 0.341796875.
            EXPECT_NEAR(f.f64({x, 0.625}), want * t.h(0.625), 1e-12) << label(t, x);
            // The tolerance grows with the result but keeps a floor near zero. The default cubic
            // at 2.5 is -12.5, which allows 2.7e-5. The two-coordinate check below doubles it, as
            // two rounded factors are multiplied.
            EXPECT_NEAR(f.f32({static_cast<float>(x)}), want, 2e-6 * (1 + std::fabs(want))) << label(t, x);
            EXPECT_NEAR(f.f32({static_cast<float>(x), 0.625f}), want * t.h(0.625), 4e-6 * (1 + std::fabs(want)))
                << label(t, x);
            // Exact, because the inputs are multiples of 1/32, which is 2048 in 16.16. The
            // expected results are truncated toward zero: bias with beta 0.25 at 0.25 is 0.1, or
            // 6553.6, and must read 6553.
            const int32_t q = static_cast<int32_t>(x * 65536);
            // The mask keeps the fraction of a turn, for negative inputs too: -0.25 is -16384,
            // which masks to 49152, or 0.75 of a turn, where the sine is -1 as well.
            if (std::string(t.name) == "sine")  // the shared table: its entry for the fraction
                EXPECT_EQ(f.fixed({q}), static_cast<int32_t>(std::sin(6.283185307179586 * (q & 0xFFFF) / 65536) * 65536))
                    << label(t, x);
            else
                EXPECT_EQ(f.fixed({q}), static_cast<int32_t>(want * 65536)) << label(t, x);
            // "eval": float32 atoms, a float32 result.
            t_atom a = num(x), r;
            object_method_typed(f.get(), gensym("eval"), 1, &a, &r);
            EXPECT_NEAR(atom_getfloat(&r), want, 2e-6 * (1 + std::fabs(want))) << label(t, x);
        }
    }
}

// The evaluation operator in float64 over a float64 input: each output cell is the transfer of
// its input cell, attributes set through "setattr" in the same order.
TEST_F(FunctorTest, TransfersFollowTheirFormulasThroughTheEvaluationOperator) {
    const int32_t n = static_cast<int32_t>(sizeof kInputs / sizeof kInputs[0]);
    pxmtest::Matrix in = make_matrix("float64", 1, {n, 1});
    for (int32_t i = 0; i < n; ++i) pxmtest::put<double>(in.get(), {i, 0}, 0, kInputs[i]);
    for (const Transfer &t : transfers()) {
        // A new operator for each entry, so that attributes set for one state, such as a beta of
        // 0.25, do not carry over into the next.
        Obj o(pxm_object_new(gensym("pxm_functor_evaluate")));
        // The basis comes first because the "setattr" messages below are addressed to the functor
        // it names.
        ASSERT_EQ(set(o.get(), "basis", std::vector<t_atom>{sym(t.name)}), 0);
        // Float32 evaluation could not meet the 1e-12 tolerance used below.
        ASSERT_EQ(set(o.get(), "precision", std::vector<t_atom>{sym("float64")}), 0);
        ASSERT_EQ(set(o.get(), "align", 0.0), 0);
        for (const Attr &a : t.attrs) {
            t_atom atoms[3] = {sym("basis"), sym(a.name), num(a.value)};
            // The result is not looked at here; a setting that failed to arrive shows up as a
            // wrong cell value.
            object_method_typed(o.get(), gensym("setattr"), 3, atoms, nullptr);
        }
        pxmtest::Matrix out = make_matrix("float64", 1, {n, 1});
        ASSERT_EQ(opstest::calc(o.get(), in.get(), out.get()), 0) << t.name;
        for (int32_t i = 0; i < n; ++i)
            EXPECT_NEAR(get<double>(out.get(), {i, 0}), t.h(kInputs[i]), 1e-12) << label(t, kInputs[i]);
    }
}

// The first argument is the object, unused here, so the helpers can be called with a null one.
// Doubling a 16.16 value needs no shift, so the fixed version is also a plain 2 * v.
double twice64(void *, double v) { return 2 * v; }
float twice32(void *, float v) { return 2 * v; }
int32_t twice_fixed(void *, int32_t v) { return 2 * v; }

// Sums and products of 2x over the inputs in order, in each form.
TEST(FunctorEval, SeparableSumsAndProductsOfTwiceTheInput) {
    struct Case {
        std::vector<double> in;
        double sum, product;
    };
    // Each input is doubled before it is combined: {4, -5} gives 8 - 10 = -2 and 8 * -10 = -80.
    const Case cases[] = {
        {{-80}, -160, -160},         {{4, -5}, -2, -80},          {{-4, 10}, 12, -160},
        {{2, -5, 2}, -2, -160},      {{0.5, 0.25, 1}, 3.5, 1},    {{-0.75, 0.5}, -0.5, -1.5},
    };
    for (const Case &c : cases) {
        const int32_t n = static_cast<int32_t>(c.in.size());
        std::vector<float> f(c.in.begin(), c.in.end());
        std::vector<int32_t> q;
        for (double v : c.in) q.push_back(static_cast<int32_t>(v * 65536));
        // Equality without a tolerance works because the inputs and their partial sums and
        // products are short binary fractions, exact in float32 and float64.
        EXPECT_EQ(pxm_functor_eval_float64_with_scalar_sum(nullptr, n, c.in.data(), twice64), c.sum) << n;
        EXPECT_EQ(pxm_functor_eval_float64_with_scalar_product(nullptr, n, c.in.data(), twice64), c.product) << n;
        EXPECT_EQ(pxm_functor_eval_float32_with_scalar_sum(nullptr, n, f.data(), twice32), c.sum) << n;
        EXPECT_EQ(pxm_functor_eval_float32_with_scalar_product(nullptr, n, f.data(), twice32), c.product) << n;
        EXPECT_EQ(pxm_functor_eval_fixed_with_scalar_sum(nullptr, n, q.data(), twice_fixed), c.sum * 65536) << n;
        // 16.16 products within its range (of magnitude below 2^11 after the 12-bit factors).
        if (std::fabs(c.product) < 100 && c.in.size() < 4)
            EXPECT_EQ(pxm_functor_eval_fixed_with_scalar_product(nullptr, n, q.data(), twice_fixed), c.product * 65536)
                << n;
    }
}

}  // namespace
