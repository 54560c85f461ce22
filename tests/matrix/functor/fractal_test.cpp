// The fractal functors: their state at creation, the attribute rules, the spectral weights, the
// rotations, and the six combination rules checked against their formulas with a basis that
// answers its first coordinate (so n(b) is the first coordinate of octave b).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "first_basis.h"
#include "functor_test_util.h"

#include "matrix/functor/fractal/pxm_fractal.h"
#include "matrix/functor/noise/pxm_functor_gradient.h"

namespace {

using namespace functortest;
using Fractal = t_pxm_functor_fractal;

// The fractal's basis replaced by the first-coordinate basis.
void use_first(void *o) { firstbasis::install(&static_cast<Fractal *>(o)->basis_functor); }

Fractal *fr(const Functor &f) { return static_cast<Fractal *>(f.get()); }

// Most tests loop over these names, and expected_over picks its rule by the same strings, so a
// name added here needs a branch there; without one its expected value would be 0.
const char *const kNames[] = {"mono", "multi", "hetero", "multi.hybrid", "multi.ridged", "turbulence"};

class Fractals : public FunctorTest {};

TEST_F(Fractals, CreationStateOfEveryClass) {
    // Powers of lacunarity^(roughness - 1), here 2.112^-0.35 = 0.769763, then its square and cube.
    // Detail 3 gives four weights: one per full octave and one more for a fractional octave.
    const double want[] = {1.0, 0.769763, 0.592535, 0.456112};
    for (const char *name : kNames) {
        Functor f = make(name);
        Fractal *x = fr(f);
        ASSERT_EQ(x->weights.count, 4) << name;
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(x->weights.float64_values[i], want[i], 5e-7) << name;
            EXPECT_EQ(x->weights.float32_values[i], static_cast<float>(x->weights.float64_values[i]));
            // The 16.16 weight is truncated from the double, not from the float32 copy.
            EXPECT_EQ(x->weights.fixed_values[i], static_cast<int32_t>(x->weights.float64_values[i] * 65536.0));
        }
        EXPECT_EQ(x->weights.float64_values[1], std::pow(2.112, -0.35));
        EXPECT_STREQ(pxm_attr_getsym(f.get(), gensym("basis"))->name, "noise.gradient");
        EXPECT_STREQ(pxm_attr_getsym(f.get(), gensym("type"))->name, "noise.gradient");
        // Rotations are built by the first evaluation that needs them, so a new fractal holds
        // none.
        for (t_pxm_fractal_rotation *r : x->rotations.matrices) EXPECT_EQ(r, nullptr);
        const std::string n = name;
        // The two rules that take the magnitude of their full octaves start their basis with sign
        // 1, the other four with 0.
        const long sign = (n == "turbulence" || n == "multi.ridged") ? 1 : 0;
        EXPECT_EQ(getl(x->basis_functor.object, "sign"), sign) << name;
        EXPECT_EQ(x->roughness.f64, 0.65);
        EXPECT_EQ(x->lacunarity.f64, 2.112);
        EXPECT_EQ(getf(f.get(), "detail"), 3.0);
        EXPECT_EQ(getl(f.get(), "seed"), -1138);
        // Truncated products with 65536: 0.65 gives 42598.4 and 2.112 gives 138412.03.
        EXPECT_EQ(x->roughness.fixed, 42598);
        EXPECT_EQ(x->lacunarity.fixed, 138412);
        EXPECT_EQ(x->detail.fixed, 196608);
        const bool gain = n == "multi.ridged" || n == "multi.hybrid";
        EXPECT_EQ(pxm_object_attr_get(f.get(), gensym("gain")) != nullptr, gain) << name;
    }
}

// The formulas of the six rules over the octave values n(b), with level L, gain g, result r.
double expected_over(const std::string &rule, const std::function<double(int)> &n, double detail, double L, double g,
                     double r, double rough, double lac) {
    // Detail splits into full octaves and a fraction: 2.5 gives N = 2 and phi = 0.5, so octaves 0
    // and 1 count in full and octave 2 by half.
    const int N = static_cast<int>(detail);
    const double phi = detail - N;
    auto W = [&](int b) { return std::pow(lac, b * (rough - 1.0)); };
    // The rules that take octave 0 unconditionally use M for the fraction. Below detail 1, N is 0,
    // and weighting the fraction by W(0) would reuse the weight of octave 0; M makes it W(1).
    const int M = N > 1 ? N : 1;
    double s = 0;
    if (rule == "turbulence") {
        for (int b = 0; b < N; ++b) s += W(b) * (L + std::fabs(n(b)));
        if (phi != 0) s += W(N) * phi * (L + std::fabs(n(N)));
    } else if (rule == "mono") {
        for (int b = 0; b < N; ++b) s += (n(b) + L) * W(b);
        if (phi != 0) s += (n(N) + L) * phi * W(N);
    } else if (rule == "multi") {
        // The product starts at 1 and each factor has 1 added, so an octave whose signal is 0
        // leaves the product as it was instead of wiping it out.
        s = 1;
        for (int b = 0; b < N; ++b) s *= (n(b) + L) * W(b) + 1;
        if (phi != 0) s *= (n(N) + L) * phi * W(N) + 1;
    } else if (rule == "hetero") {
        s = n(0) + L;
        // Each octave is scaled by the sum so far, so the order of octaves matters and a sum of 0
        // stays 0 to the end.
        for (int b = 1; b < N; ++b) s += (n(b) + L) * W(b) * s;
        if (phi != 0) s += (n(M) + L) * W(M) * s * phi;
    } else if (rule == "multi.hybrid") {
        s = (n(0) + L) * W(0);
        double w = s * g;
        for (int b = 1; b < N; ++b) {
            // The running weight is capped at 1 before it is used and has no lower bound, so a
            // negative one passes through. It takes in the current signal only afterwards, for the
            // next octave. The fractional octave below is added without this weight.
            w = std::min(w, 1.0);
            const double sig = (n(b) + L) * W(b);
            s += w * sig;
            w *= sig * g;
        }
        if (phi != 0) s += (n(M) + L) * phi * W(M);
    } else if (rule == "multi.ridged") {
        double sig = (L - std::fabs(n(0))) * (L - std::fabs(n(0)));
        s = sig;
        double w = 1;
        for (int b = 1; b < N; ++b) {
            // The weight comes from the previous octave's signal and is held within 0 to 1. That
            // signal already contains its own weight, so once one octave falls to 0 the later full
            // octaves stay at 0.
            w = std::max(0.0, std::min(1.0, w * sig * g));
            sig = (L - std::fabs(n(b))) * (L - std::fabs(n(b))) * w;
            s += W(b) * sig;
        }
        // The fractional octave at the last full octave's coordinates (p(0) below 2).
        if (phi != 0) s += (n(N >= 2 ? N - 1 : 0) + L) * phi * W(M);
    }
    return s * r;
}

// The same at n(b) = lacunarity^b x.
double expected(const std::string &rule, double x, double detail, double L, double g, double r, double rough, double lac) {
    return expected_over(rule, [&](int b) { return std::pow(lac, b) * x; }, detail, L, g, r, rough, lac);
}

TEST_F(Fractals, EveryRuleFollowsItsFormula) {
    struct Case {
        double detail, level, gain, result;
    };
    // The details cover no full octave (0.5, 0.25), exact integers, where no fraction may be
    // added, and mixed values. Gain 0 silences the later octaves of the ridged rule, and result 0
    // must cancel any sum.
    const Case cases[] = {{3, 0, 1, 1},   {2.5, 0, 1, 1},  {0.5, 0, 1, 1},    {1, 0.2, 1, 1},  {1.5, 0, 1, 1},
                          {4.25, 0.3, 0.7, 2}, {3, -0.4, 0, 1}, {2, 0, 1, 0},  {0.25, 0.1, 1.5, 1}, {6.75, 0, 2, 1}};
    for (const char *name : kNames) {
        for (const Case &c : cases) {
            for (double x : {0.3, -0.45, 0.02}) {
                // A fresh functor for each point keeps attributes and cached state of one case out
                // of the next.
                Functor f = make(name);
                use_first(f.get());
                set(f.get(), "detail", c.detail);
                set(f.get(), "level", c.level);
                set(f.get(), "gain", c.gain);
                set(f.get(), "result", c.result);
                // Float atoms carry single precision.
                const double gain = fr(f)->gain.f64;  // classes without "gain" keep 1
                // The attributes set above are narrowed to float to match what the functor
                // received. Roughness and lacunarity keep their creation values, which never
                // passed through an atom, so they stay plain doubles.
                const double want = expected(name, x, static_cast<float>(c.detail), static_cast<float>(c.level), gain,
                                             static_cast<float>(c.result), 0.65, 2.112);
                // The tolerance grows with the expected value, since high details multiply x by
                // large powers of 2.112, but never drops below the absolute one. The second
                // coordinate, 0.7, must have no effect, because the basis answers the first.
                EXPECT_NEAR(f.f64({x, 0.7}), want, 1e-12 * std::max(1.0, std::fabs(want)))
                    << name << " detail " << c.detail << " x " << x;
                EXPECT_NEAR(f.f32({static_cast<float>(x), 0.7f}), want, 2e-5 * std::max(1.0, std::fabs(want)))
                    << name << " detail " << c.detail << " x " << x;
            }
        }
    }
}

// Over gradient noise every octave is what the basis's own evaluator gives at the octave's
// coordinates, whatever the basis's output mapping and the coordinate count.
TEST_F(Fractals, OverGradientNoiseEachOctaveIsTheBasisValue) {
    const std::vector<double> at = {0.37, -1.21, 2.05, 0.66};
    for (const char *name : kNames) {
        for (int32_t count : {1, 2, 3, 4}) {
            for (int abs : {0, 1}) {
                Functor f = make(name);
                set(f.get(), "detail", 2.5);
                set(f.get(), "level", 0.1);
                // A leading "basis" hands the rest of the message to the basis object instead of
                // the fractal.
                ASSERT_EQ(setattr(f.get(), {sym("basis"), sym("abs"), lng(abs)}), 0);
                void *basis = fr(f)->basis_functor.object;
                const t_pxm_functor_interface *bi = fr(f)->basis_functor.iface;
                ASSERT_NE(basis, nullptr);
                const double lac = fr(f)->lacunarity.f64;
                // Octave b is the basis's own answer at the point multiplied b times by the
                // lacunarity in every coordinate. That holds because rotate, scale and offset are
                // left as created.
                auto n = [&](int b) {
                    std::vector<double> p(at.begin(), at.begin() + count);
                    for (int k = 0; k < b; ++k)
                        for (double &c : p) c *= lac;
                    return bi->evalfloat64(basis, count, p.data());
                };
                const double want = expected_over(name, n, 2.5, static_cast<float>(0.1), fr(f)->gain.f64,
                                                  fr(f)->result.f64, fr(f)->roughness.f64, lac);
                std::vector<double> v(at.begin(), at.begin() + count);
                std::vector<float> v32(v.begin(), v.end());
                const std::string what = std::string(name) + " of " + std::to_string(count) + " abs " +
                                         std::to_string(abs);
                EXPECT_NEAR(f.f64(v), want, 1e-9 * std::max(1.0, std::fabs(want))) << what;
                EXPECT_NEAR(f.f32(v32), want, 1e-4 * std::max(1.0, std::fabs(want))) << what;
            }
        }
    }
}

TEST_F(Fractals, TheDefiningExamples) {
    // turbulence at detail 2.5 adds half the third octave's weighted magnitude.
    Functor t = make("turbulence");
    use_first(t.get());
    set(t.get(), "detail", 2.5);
    const double l = 2.112, x = 0.4;
    const double W1 = std::pow(l, -0.35), W2 = std::pow(l, -0.7);
    // x is positive, so the magnitudes drop out: 0.4 + 0.6503 + 0.5 * 1.0572, about 1.579.
    EXPECT_NEAR(t.f64({x}), x + W1 * l * x + 0.5 * W2 * l * l * x, 1e-12);
    // multi.ridged at detail 1.5 takes its fraction at p(0); hetero at p(1).
    Functor r = make("multi.ridged");
    use_first(r.get());
    set(r.get(), "detail", 1.5);
    // One full octave gives 0.4 squared, 0.16; the fraction adds 0.5 * 0.769763 * 0.4, about
    // 0.154, from the same coordinate.
    EXPECT_NEAR(r.f64({x}), x * x + 0.5 * W1 * x, 1e-12);
    Functor h = make("hetero");
    use_first(h.get());
    set(h.get(), "detail", 1.5);
    EXPECT_NEAR(h.f64({x}), x + l * x * W1 * x * 0.5, 1e-12);
    // Below detail 1 the running rules take W(1) for their fractional octave.
    set(h.get(), "detail", 0.5);
    // The value equals that at detail 1.5: octave 0 counts in full even though detail is below 1,
    // and the fraction is 0.5 in both.
    EXPECT_NEAR(h.f64({x}), x + l * x * W1 * x * 0.5, 1e-12);
    // 16.16: the float32 value times 65536, truncated.
    Functor m = make("mono");
    use_first(m.get());
    set(m.get(), "detail", 1);
    EXPECT_EQ(m.fixed({32768}), 32768);
    // -32769 / 65536 is exact in float32, so the result is -32769 again, with no step toward zero.
    EXPECT_EQ(m.fixed({-32769}), static_cast<int32_t>(static_cast<float>(-32769 / 65536.0f) * 65536.0));
}

TEST_F(Fractals, MultiScalesBeforeItOffsets) {
    for (const char *name : kNames) {
        Functor f = make(name);
        use_first(f.get());
        set(f.get(), "detail", 1);
        set(f.get(), "scale", std::vector<t_atom>{num(2)});
        set(f.get(), "offset", std::vector<t_atom>{num(1)});
        const std::string n = name;
        // From x = 1, multi computes 1 * 2 + 1 = 3 and the others (1 + 1) * 2 = 4. The ridged rule
        // then squares to 16, and multi adds its 1 to reach 4; offsetting first would have given
        // it 5.
        const double p0 = n == "multi" ? 3.0 : 4.0;
        const double want = n == "multi.ridged" ? p0 * p0 : (n == "multi" ? p0 + 1.0 : p0);
        EXPECT_EQ(f.f64({1.0}), want) << name;
    }
}

TEST_F(Fractals, AttributeRules) {
    for (const char *name : kNames) {
        const bool multi = std::string(name) == "multi";
        Functor f = make(name);
        Fractal *x = fr(f);
        // Zero and negative details are ignored without an error: the call returns 0 and the
        // creation value 3 stays.
        for (double d : {0.0, -1.0}) {
            EXPECT_EQ(set(f.get(), "detail", d), 0);
            EXPECT_EQ(getf(f.get(), "detail"), 3.0);
        }
        EXPECT_EQ(set(f.get(), "detail", 32.0), 0);
        EXPECT_EQ(getf(f.get(), "detail"), multi ? 32.0 : 3.0) << name;
        // Multi takes 32 and grows its weights to 32 + 1; the others keep the four they had.
        EXPECT_EQ(x->weights.count, multi ? 33 : 4) << name;
        set(f.get(), "detail", 2000.0);  // beyond what multi takes
        EXPECT_EQ(getf(f.get(), "detail"), multi ? 32.0 : 3.0);
        EXPECT_EQ(set(f.get(), "lacunarity", 40.0), 0);
        // Multi also refuses a lacunarity of 40, and its value still equals the double 2.112
        // exactly, which shows that nothing was written.
        EXPECT_EQ(x->lacunarity.f64, multi ? 2.112 : 40.0) << name;
        set(f.get(), "lacunarity", 2.112);
        set(f.get(), "detail", 2.5);
        EXPECT_EQ(x->weights.count, 3);
        set(f.get(), "roughness", 1.0);
        // Roughness 1 makes the exponent b * (1 - 1) zero, so all octaves weigh the same. The
        // check also shows that setting an attribute recomputes the weights at once, before any
        // evaluation.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(x->weights.float64_values[i], 1.0);
        set(f.get(), "roughness", 0.0);
        // Read back rather than written as 2.112, because the lacunarity has since been set
        // through a float atom and differs from the double in its last digits.
        const double lac = x->lacunarity.f64;
        EXPECT_NEAR(x->weights.float64_values[2], 1.0 / (lac * lac), 1e-15);
        set(f.get(), "rotate", 5.0);
        // Rotate is a switch: 5 is clamped to 1 and -3 to 0. Seed below is truncated instead, 2.9
        // to 2.
        EXPECT_EQ(getl(f.get(), "rotate"), 1);
        set(f.get(), "rotate", -3.0);
        EXPECT_EQ(getl(f.get(), "rotate"), 0);
        set(f.get(), "seed", 2.9);
        EXPECT_EQ(getl(f.get(), "seed"), 2);
    }
}

TEST_F(Fractals, ScaleAndOffsetArrays) {
    Functor f = make("mono");
    double v[32] = {};
    set(f.get(), "scale", std::vector<t_atom>{num(2), num(3)});
    EXPECT_EQ(pxm_attr_getdouble_array(f.get(), gensym("scale"), 32, v), 2);
    EXPECT_EQ(v[0], 2.0);
    EXPECT_EQ(v[1], 3.0);
    set(f.get(), "scale", std::vector<t_atom>{num(2)});  // nothing changes: the count stays
    EXPECT_EQ(pxm_attr_getdouble_array(f.get(), gensym("scale"), 32, v), 2);
    std::vector<t_atom> forty;
    // Forty values against room for 32: the surplus is dropped without an error, and the last one
    // kept is index 31, which holds 31.5.
    for (int i = 0; i < 40; ++i) forty.push_back(num(i + 0.5));
    set(f.get(), "offset", forty);
    EXPECT_EQ(pxm_attr_getdouble_array(f.get(), gensym("offset"), 32, v), 32);
    EXPECT_EQ(v[31], 31.5);
    EXPECT_EQ(fr(f)->offset.fixed[31], static_cast<int32_t>(31.5 * 65536));
    EXPECT_EQ(fr(f)->offset.f32[1], 1.5f);
}

TEST_F(Fractals, AnUnknownBasisGivesZerosUntilAValidOne) {
    Functor f = make("turbulence");
    EXPECT_NE(f.f64({0.3, 0.6}), 0.0);
    // The setter reports the error yet still stores the name. The fractal is then left without a
    // usable basis, and all three evaluators answer 0 until a valid name arrives.
    EXPECT_EQ(set(f.get(), "basis", std::vector<t_atom>{sym("nosuch")}), PXM_ERR_INVALID_PTR);
    EXPECT_STREQ(pxm_attr_getsym(f.get(), gensym("basis"))->name, "nosuch");
    EXPECT_EQ(f.f64({0.3, 0.6}), 0.0);
    EXPECT_EQ(f.f32({0.3f, 0.6f}), 0.0f);
    EXPECT_EQ(f.fixed({20000, 40000}), 0);
    EXPECT_EQ(set(f.get(), "basis", std::vector<t_atom>{sym("nosuch")}), 0);  // the same name: nothing
    EXPECT_EQ(set(f.get(), "type", std::vector<t_atom>{num(3)}), PXM_ERR_INVALID_PTR);
    // The short name finds the same basis as "noise.gradient".
    EXPECT_EQ(set(f.get(), "basis", std::vector<t_atom>{sym("gradient")}), 0);
    EXPECT_NE(f.f64({0.3, 0.6}), 0.0);
    // A replacement basis is a new object, so the fractal has to give it sign 1 again; that was
    // not carried over from the old one.
    EXPECT_EQ(getl(fr(f)->basis_functor.object, "sign"), 1);
}

TEST_F(Fractals, SubfunctorAndSetattrReachTheBasis) {
    Functor f = make("mono");
    void *basis = fr(f)->basis_functor.object;
    // Methods are stored under a generic function type, so the cast has to match the real
    // signature before the call.
    auto sub = reinterpret_cast<void *(*)(void *, t_symbol *)>(pxm_object_getmethod(f.get(), gensym("subfunctor")));
    EXPECT_EQ(sub(f.get(), gensym("basis")), basis);
    EXPECT_EQ(sub(f.get(), gensym("filter")), nullptr);
    // Prefixed with "basis" the message reaches the inner functor; below, without the prefix, it
    // sets the fractal's own attribute.
    EXPECT_EQ(setattr(f.get(), {sym("basis"), sym("seed"), lng(7)}), 0);
    EXPECT_EQ(getl(basis, "seed"), 7);
    EXPECT_EQ(setattr(f.get(), {sym("roughness"), num(0.5)}), 0);
    EXPECT_EQ(fr(f)->roughness.f64, 0.5);
}

TEST_F(Fractals, RotationMatrices) {
    t_pxm_fractal_rotation *one = pxm::pxm_fractal_rotation_build(1, 5, 3);
    ASSERT_NE(one, nullptr);
    // One coordinate has no plane to turn in, so its matrix is the identity whatever the seed.
    EXPECT_EQ(one->f64[0], 1.0);
    EXPECT_EQ(one->fixed[0], 65536);
    for (int32_t n : {2, 3, 7, 32}) {
        t_pxm_fractal_rotation *r = pxm::pxm_fractal_rotation_build(n, -99, 2);
        t_pxm_fractal_rotation *again = pxm::pxm_fractal_rotation_build(n, 99, 2);  // a positive seed is negated
        ASSERT_NE(r, nullptr);
        // Compared for equality, not nearness: the matrix depends on its arguments alone, so the
        // same seed must repeat it bit for bit.
        for (int32_t i = 0; i < n * n; ++i) EXPECT_EQ(r->f64[i], again->f64[i]);
        // Orthonormal.
        for (int32_t a = 0; a < n; ++a)
            for (int32_t b = 0; b < n; ++b) {
                double dot = 0;
                // Matrices are stored by rows. Each row must have length 1 and be perpendicular to
                // the others, so that turning a point keeps its distance from the origin.
                for (int32_t k = 0; k < n; ++k) dot += r->f64[a * n + k] * r->f64[b * n + k];
                EXPECT_NEAR(dot, a == b ? 1.0 : 0.0, 1e-12);
            }
        if (n == 2) {
            // acos recovers the size of the angle but not its direction. The lower bound keeps it
            // off zero, where the matrix would turn nothing.
            const double t = std::acos(r->f64[0]);
            EXPECT_GE(t, M_PI / 2000);
            EXPECT_LT(t, 1.0 + M_PI / 2000);
            EXPECT_EQ(r->f64[1], -r->f64[2]);
            EXPECT_EQ(r->f64[3], r->f64[0]);
        }
        if (n == 3) {
            EXPECT_EQ(r->f64[1 * 3 + 2], 0.0);
        }
        for (int32_t i = 0; i < n * n; ++i) {
            EXPECT_EQ(r->f32[i], static_cast<float>(r->f64[i]));
            EXPECT_EQ(r->fixed[i], static_cast<int32_t>(r->f64[i] * 65536.0));
        }
        // What build returns belongs to the caller, who has to free it.
        EXPECT_EQ(pxm::pxm_fractal_rotation_free(r), 0);
        EXPECT_EQ(pxm::pxm_fractal_rotation_free(again), 0);
    }
    EXPECT_EQ(pxm::pxm_fractal_rotation_build(0, 1, 1), nullptr);
    EXPECT_EQ(pxm::pxm_fractal_rotation_build(33, 1, 1), nullptr);
    EXPECT_EQ(pxm::pxm_fractal_rotation_free(one), 0);
    EXPECT_EQ(pxm::pxm_fractal_rotation_free(nullptr), PXM_ERR_INVALID_PTR);
}

// A set holds one matrix per coordinate count, built once: a count met later leaves the others
// (evaluations may hold them), and only freeing the set discards them.
TEST_F(Fractals, TheRotationSetKeepsAMatrixPerCoordinateCount) {
    // The braces matter: every slot must start null, because a slot that is not null counts as
    // built and would be kept.
    t_pxm_fractal_rotation_set set{};
    EXPECT_EQ(pxm::pxm_fractal_rotation_set_build(&set, 2, -5, 3.7), 0);
    t_pxm_fractal_rotation *two = set.matrices[2];
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->n, 2);
    // The third argument is a detail, 3.7, and the matrix records its whole part.
    EXPECT_EQ(two->count, 3);
    EXPECT_EQ(pxm::pxm_fractal_rotation_set_build(&set, 5, -5, 3.7), 0);
    EXPECT_EQ(set.matrices[2], two);
    // Another seed and detail are ignored for a count already present, and the call still
    // succeeds. New settings therefore need the set freed first.
    EXPECT_EQ(pxm::pxm_fractal_rotation_set_build(&set, 2, 77, 9.0), 0);
    EXPECT_EQ(set.matrices[2], two) << "a count built already keeps its matrix";
    for (int32_t n : {0, 33, -1})
        EXPECT_EQ(pxm::pxm_fractal_rotation_set_build(&set, n, -5, 3.0), PXM_ERR_INVALID_PTR) << n;
    EXPECT_EQ(pxm::pxm_fractal_rotation_set_build(nullptr, 2, -5, 3.0), PXM_ERR_INVALID_PTR);
    EXPECT_EQ(pxm::pxm_fractal_rotation_set_free(&set), 0);
    for (t_pxm_fractal_rotation *r : set.matrices) EXPECT_EQ(r, nullptr);
    EXPECT_EQ(pxm::pxm_fractal_rotation_set_free(nullptr), PXM_ERR_INVALID_PTR);
}

TEST_F(Fractals, RotatingTurnsTheThirdOctaveOnAndOneCoordinateStaysPut) {
    Functor f = make("mono");
    use_first(f.get());
    // Both baselines are taken before rotate goes on, so any later difference comes from the
    // rotation alone.
    const double plain1 = f.f64({0.3});
    const double plain2 = f.f64({0.3, 0.8});
    set(f.get(), "rotate", 1.0);
    EXPECT_EQ(f.f64({0.3}), plain1);
    const double turned = f.f64({0.3, 0.8});
    EXPECT_NE(turned, plain2);
    // The third octave's first coordinate is row 0 of the matrix times lacunarity^2 p(0).
    const t_pxm_fractal_rotation *r = fr(f)->rotations.matrices[2];
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->count, 3);
    const double l = 2.112, W1 = std::pow(l, -0.35), W2 = std::pow(l, -0.7);
    const double q = r->f64[0] * (l * l * 0.3) + r->f64[1] * (l * l * 0.8);
    // The first two octaves use unrotated coordinates; only the third takes q.
    EXPECT_NEAR(turned, 0.3 + W1 * l * 0.3 + W2 * q, 1e-12);
    // Changing the seed discards the rotations; they are built again from the new seed.
    set(f.get(), "seed", 12.0);
    EXPECT_NE(f.f64({0.3, 0.8}), turned);
    // The evaluation in the line before rebuilt this slot, so the order of these two checks
    // matters.
    EXPECT_NE(fr(f)->rotations.matrices[2], nullptr);
}

// More coordinates than the attributes hold: the first 32 count ("eval" hands up to 256).
TEST_F(Fractals, BeyondThirtyTwoCoordinatesTheFirstThirtyTwoCount) {
    for (const char *name : kNames) {
        Functor f = make(name);
        use_first(f.get());  // gradient noise of 32 coordinates visits 2^32 corners
        set(f.get(), "rotate", 1.0);
        std::vector<t_atom> atoms;
        std::vector<double> first32;
        for (int i = 0; i < 200; ++i) {
            atoms.push_back(num(0.01 * i));
            // Narrowed to float because the atoms sent to "eval" carry single precision; otherwise
            // the exact comparisons below could differ.
            if (i < 32) first32.push_back(static_cast<float>(0.01 * i));
        }
        t_atom r;
        ASSERT_EQ(object_method_typed(f.get(), gensym("eval"), static_cast<long>(atoms.size()), atoms.data(), &r), 0);
        std::vector<float> f32(first32.begin(), first32.end());
        EXPECT_EQ(atom_getfloat(&r), f.f32(f32)) << name;
        std::vector<double> many(first32);
        // The 68 added coordinates are 0.5, so the equality below would expose them if they
        // entered the rotation. The basis alone would not, since it reads only the first.
        many.resize(100, 0.5);
        EXPECT_EQ(f.f64(many), f.f64(first32)) << name;
    }
}

// Evaluations on many threads at once build the rotations they need once, and give what one
// thread alone gives.
TEST_F(Fractals, ThreadsEvaluatingAFreshRotatingFractalAgree) {
    std::vector<std::vector<double>> points;
    for (int i = 0; i < 64; ++i) {
        std::vector<double> p;
        // Points have 1 to 5 coordinates in turn, so the evaluations need five different matrices.
        for (int k = 0; k < 1 + i % 5; ++k) p.push_back(0.13 * i - 0.07 * k);
        points.push_back(p);
    }
    Functor solo = make("multi.ridged");
    set(solo.get(), "rotate", 1.0);
    std::vector<double> want;
    for (const auto &p : points) want.push_back(solo.f64(p));
    // A second fractal, not yet evaluated, so the threads meet empty slots and compete to fill
    // them. Both have the creation seed, which makes their results comparable.
    Functor shared = make("multi.ridged");
    set(shared.get(), "rotate", 1.0);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round)
                for (size_t i = 0; i < points.size(); ++i) {
                    // Threads start 7 points apart: thread 0 begins with 1 coordinate, thread 1
                    // with 3 and thread 2 with 5, so different matrices are wanted at the same
                    // moment.
                    const size_t k = (i + static_cast<size_t>(t) * 7) % points.size();
                    // Exact comparison, since a matrix seen half built or built differently could
                    // shift a value only slightly. Mismatches go to an atomic counter, and the one
                    // assertion waits until all threads have joined.
                    if (shared.f64(points[k]) != want[k]) ++wrong;
                }
        });
    for (std::thread &t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
