// The voronoi noise functor: the regular shapes against the distances to their points found by
// brute force, the combination of ranks (weights, exponents, products, ids, square roots), the
// setters' messages, unreached ranks, a missing distance functor, seeds, and inputs out of range.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "functor_test_util.h"

#include "matrix/functor/noise/pxm_noise_voronoi.h"

namespace {

using namespace functortest;

constexpr double kUnreached = 99999999.0;

// The sorted squared distances from p (two coordinates) to the points of the cells around it,
// each cell holding the points `at` (as fractions of the cell on both axes).
std::vector<double> nearest(const std::vector<double> &p, const std::vector<double> &at) {
    std::vector<double> d;
    const double cx = std::floor(p[0]), cy = std::floor(p[1]);
    for (int ox = -1; ox <= 1; ++ox)
        for (int oy = -1; oy <= 1; ++oy)
            for (double a : at) {
                const double dx = cx + ox + a - p[0], dy = cy + oy + a - p[1];
                d.push_back(dx * dx + dy * dy);
            }
    std::sort(d.begin(), d.end());
    return d;
}

std::vector<std::vector<double>> points2(int count) {
    std::vector<std::vector<double>> out;
    for (int i = 0; i < count; ++i) out.push_back({std::sin(i * 1.1) * 6.3, std::cos(i * 0.7) * 5.1 - 0.01 * i});
    return out;
}

TEST_F(FunctorTest, VoronoiRegularShapesMeasureTheirPoints) {
    Functor f = make("voronoi");
    EXPECT_EQ(set(f.get(), "shape", std::vector<t_atom>{sym("square")}), 0);
    EXPECT_DOUBLE_EQ(f.f64({0.5, 0.5}), 0);
    EXPECT_DOUBLE_EQ(f.f64({0, 0}), 0.5);
    EXPECT_NEAR(f.f64({0.3}), 0.04, 1e-9);  // the shift by 100000 costs a few bits
    set(f.get(), "postsqrt", 1);
    EXPECT_DOUBLE_EQ(f.f64({0, 0}), std::sqrt(0.5));
    set(f.get(), "postsqrt", 0);

    // The first four ranks summed: the four nearest centres, whatever the cell.
    set(f.get(), "features", 4);
    for (const auto &p : points2(60)) {
        const std::vector<double> d = nearest(p, {0.5});
        EXPECT_NEAR(f.f64(p), d[0] + d[1] + d[2] + d[3], 1e-9) << p[0] << " " << p[1];
    }
    set(f.get(), "shape", std::vector<t_atom>{sym("octagon")});
    set(f.get(), "features", 2);
    EXPECT_NEAR(f.f64({0.207, 0.207}), 0.5 * 0.5 * 2, 1e-9);  // the other point is at 0.707
    for (const auto &p : points2(60)) {
        const std::vector<double> d = nearest(p, {0.207, 0.707});
        EXPECT_NEAR(f.f64(p), d[0] + d[1], 1e-9) << p[0] << " " << p[1];
    }

    // Hexagon: 0.75 on axis 0, axis 1 at 0 in even columns and 0.5 in odd ones; triangle: rows
    // alternate the two points (one coordinate takes the even row).
    set(f.get(), "features", 1);
    const struct {
        const char *shape;
        std::vector<double> at;
    } zeros[] = {{"hexagon", {0.75, 0.0}}, {"hexagon", {1.75, 0.5}},  {"hexagon", {-0.25, 3.5}},
                 {"triangle", {0.25, 0.35}}, {"triangle", {0.75, 0.65}}, {"triangle", {0.75, 1.35}},
                 {"triangle", {3.25, 1.65}}, {"triangle", {0.25}},       {"triangle", {0.75}}};
    for (const auto &z : zeros) {
        set(f.get(), "shape", std::vector<t_atom>{sym(z.shape)});
        EXPECT_NEAR(f.f64(z.at), 0, 1e-12) << z.shape << " " << z.at[0];
    }
    set(f.get(), "shape", std::vector<t_atom>{sym("hexagon")});
    EXPECT_NEAR(f.f64({1.75, 0.0}), 0.25, 1e-12);  // an odd column has no point at 0
}

TEST_F(FunctorTest, VoronoiCombinesRanks) {
    Functor two = make("voronoi"), one = make("voronoi"), mixed = make("voronoi");
    set(two.get(), "features", 2);
    set(mixed.get(), "features", 2);
    // An exponent of 0 adds 1 whatever its weight; weights scale, exponents raise.
    EXPECT_EQ(set(mixed.get(), "exp", {num(0), num(2), num(7)}), 0);
    EXPECT_EQ(set(mixed.get(), "weight", {num(5), lng(3)}), 0);
    for (const auto &p : points2(40)) {
        const double d1 = one.f64(p), d2 = two.f64(p) - d1;
        EXPECT_NEAR(mixed.f64(p), 1 + 3 * d2 * d2, 1e-9);
        EXPECT_LE(d1, d2);
    }
    // Read back: one value per rank; the third atom found no rank.
    double back[4] = {-1, -1, -1, -1};
    EXPECT_EQ(pxm_attr_getdouble_array(mixed.get(), gensym("exp"), 4, back), 2);
    EXPECT_EQ(back[0], 0);
    EXPECT_EQ(back[1], 2);

    // Products, the signed mapping and its fold.
    set(two.get(), "combiner", std::vector<t_atom>{sym("*")});
    set(mixed.get(), "combiner", std::vector<t_atom>{sym("mult")});
    set(mixed.get(), "exp", {num(1), num(1)});
    set(mixed.get(), "weight", {num(1), num(1)});
    Functor signed_ = make("voronoi");
    set(signed_.get(), "sign", 1);
    for (const auto &p : points2(20)) {
        EXPECT_DOUBLE_EQ(two.f64(p), mixed.f64(p));
        EXPECT_DOUBLE_EQ(signed_.f64(p), 2 * one.f64(p) - 1);
    }
    set(signed_.get(), "abs", 1);
    for (const auto &p : points2(20)) EXPECT_DOUBLE_EQ(signed_.f64(p), std::fabs(2 * one.f64(p) - 1));
}

TEST_F(FunctorTest, VoronoiIdIsConstantOverARegion) {
    Functor id = make("voronoi"), dist = make("voronoi");
    set(id.get(), "metric", std::vector<t_atom>{sym("id")});
    // Along a line the id changes only where the nearest feature does, and stays in [0, 1).
    int changes = 0, near_changes = 0;
    double last = id.f64({0.0, 0.37});
    for (int i = 1; i <= 4000; ++i) {
        const double x = i * 0.0025;
        const double v = id.f64({x, 0.37});
        EXPECT_GE(v, 0.0);
        EXPECT_LT(v, 1.0);
        if (v != last) {
            ++changes;
            // At a change two features are about as near: the distance's slope breaks there.
            const double a = dist.f64({x - 0.005, 0.37}), b = dist.f64({x - 0.0025, 0.37}), c = dist.f64({x, 0.37});
            const double d = dist.f64({x + 0.0025, 0.37});
            if (std::fabs((d - c) - (b - a)) > 1e-6) ++near_changes;
        }
        last = v;
    }
    EXPECT_GT(changes, 10);
    EXPECT_LT(changes, 400);
    EXPECT_GE(near_changes, changes * 9 / 10);
}

TEST_F(FunctorTest, VoronoiSetterMessages) {
    Functor f = make("voronoi");
    void *x = f.get();
    struct Case {
        const char *attr;
        std::vector<t_atom> atoms;
        long result;
        const char *text;
    };
    const Case cases[] = {
        {"features", {lng(0)}, PXM_ERR_GENERIC, "pxm.functor.noise.voronoi: invalid feature count specified"},
        {"features", {lng(-3)}, PXM_ERR_GENERIC, "pxm.functor.noise.voronoi: invalid feature count specified"},
        {"shape", {sym("circle")}, PXM_ERR_GENERIC, "pxm.functor.noise.voronoi: invalid shape specified 'circle'"},
        {"shape", {lng(3)}, PXM_ERR_GENERIC, "pxm.functor.noise.voronoi: invalid shape specified"},
        {"metric", {sym("nearness")}, PXM_ERR_GENERIC, "pxm.functor.noise.voronoi: invalid metric specified 'nearness'"},
        {"metric", {num(1)}, PXM_ERR_GENERIC, "pxm.functor.noise.voronoi: invalid metric operation specified"},
        {"combiner", {sym("-")}, PXM_ERR_GENERIC,
         "pxm.functor.noise.voronoi: invalid combination operation specified '-'"},
        {"combiner", {lng(1)}, PXM_ERR_GENERIC, "pxm.functor.noise.voronoi: invalid combination operation specified"},
        {"distance", {sym("nosuch")}, 0, "pxm.functor.noise.voronoi: unable to create distance object 'nosuch'."},
    };
    for (const Case &c : cases) {
        long r = -1;
        const auto lines = pxmtest::posts_of([&] { r = set(x, c.attr, c.atoms); });
        EXPECT_EQ(r, c.result) << c.attr;
        ASSERT_EQ(lines.size(), 1u) << c.attr;
        EXPECT_NE(lines[0].find(c.text), std::string::npos) << lines[0];
        if (std::string(c.text).back() != '\'' && std::string(c.attr) != "distance")
            EXPECT_EQ(lines[0].find('\''), std::string::npos) << lines[0];
    }
    // Refused values are not kept; the distance name is, and evaluations give 0 without one.
    EXPECT_EQ(getl(x, "features"), 1);
    EXPECT_EQ(std::string(pxm_attr_getsym(x, gensym("shape"))->name), "random");
    EXPECT_EQ(std::string(pxm_attr_getsym(x, gensym("metric"))->name), "distance");
    EXPECT_EQ(std::string(pxm_attr_getsym(x, gensym("combiner"))->name), "add");
    EXPECT_EQ(std::string(pxm_attr_getsym(x, gensym("distance"))->name), "nosuch");
    EXPECT_EQ(f.f64({0.3, 0.2}), 0.0);
    EXPECT_EQ(f.f32({0.3f}), 0.0f);
    set(x, "sign", 1);
    EXPECT_EQ(f.fixed({1000, 2000}), 0);  // before the mapping too
    set(x, "sign", 0);
    // Another measure by name; the subfunctor is it. Only the squared measure is summed in place.
    EXPECT_EQ(static_cast<t_pxm_functor_noise_voronoi *>(x)->squared_measure, 0);
    EXPECT_EQ(static_cast<t_pxm_functor_noise_voronoi *>(make("voronoi").get())->squared_measure, 1);
    EXPECT_EQ(set(x, "distance", std::vector<t_atom>{sym("euclidean")}), 0);
    set(x, "shape", std::vector<t_atom>{sym("square")});
    EXPECT_DOUBLE_EQ(f.f64({0, 0}), std::sqrt(0.5));
    EXPECT_NE(object_method(x, gensym("subfunctor"), gensym("distance")), nullptr);
    EXPECT_EQ(object_method(x, gensym("subfunctor"), gensym("filter")), nullptr);
    // "setattr" reaches the measure: manhattan.radial's weights.
    EXPECT_EQ(set(x, "distance", std::vector<t_atom>{sym("manhattan.radial")}), 0);
    EXPECT_DOUBLE_EQ(f.f64({0, 0}), 0.5);
    EXPECT_EQ(setattr(x, {sym("distance"), sym("radius"), num(2), num(2)}), PXM_ERR_NONE);
    EXPECT_DOUBLE_EQ(f.f64({0, 0}), 2);
}

TEST_F(FunctorTest, VoronoiRanksAndTheirArrays) {
    Functor f = make("voronoi");
    void *x = f.get();
    set(x, "shape", std::vector<t_atom>{sym("square")});
    // One coordinate reaches three cells: the ranks past them keep their start distance.
    set(x, "features", 5);
    EXPECT_DOUBLE_EQ(f.f64({0.5}), 0 + 1 + 1 + 2 * kUnreached);
    set(x, "metric", std::vector<t_atom>{sym("id")});
    const double id5 = f.f64({0.5});
    set(x, "features", 3);
    const double id3 = f.f64({0.5});
    EXPECT_GE(id5 - id3, 0.0);  // the two unreached ranks read the value of id -1
    EXPECT_LT(id5 - id3, 2.0);
    set(x, "metric", std::vector<t_atom>{sym("distance")});

    // 40 features search 32 ranks and keep 32 weights; a huge count allocates no more.
    for (long features : {40L, 2147483647L}) {
        EXPECT_EQ(set(x, "features", std::vector<t_atom>{lng(features)}), 0);
        EXPECT_EQ(getl(x, "features"), features);
        std::vector<double> w(40, -1);
        EXPECT_EQ(pxm_attr_getdouble_array(x, gensym("weight"), 40, w.data()), 32);
        EXPECT_EQ(w[31], 1.0);
        EXPECT_DOUBLE_EQ(f.f64({0.5}), 2 + 29 * kUnreached);
    }
    // Setting a count again starts every weight and exponent at 1.
    set(x, "features", 2);
    set(x, "weight", {num(4), num(4), num(4)});
    EXPECT_DOUBLE_EQ(f.f64({0.5}), 4);
    set(x, "features", 3);
    EXPECT_DOUBLE_EQ(f.f64({0.5}), 2);
}

TEST_F(FunctorTest, VoronoiFormsSeedsAndObjects) {
    Functor a = make("voronoi"), b = make("voronoi"), c = make("voronoi");
    set(a.get(), "seed", 5);
    set(b.get(), "seed", 5);
    int differs = 0;
    for (const auto &p : points2(40)) {
        EXPECT_EQ(a.f64(p), b.f64(p));
        differs += a.f64(p) != c.f64(p);
        const float p32[2] = {static_cast<float>(p[0]), static_cast<float>(p[1])};
        EXPECT_EQ(a.f32({p32[0], p32[1]}), static_cast<float>(a.f64({p32[0], p32[1]})));
        const std::vector<int32_t> fx = {static_cast<int32_t>(p[0] * 65536), static_cast<int32_t>(p[1] * 65536)};
        EXPECT_EQ(a.fixed(fx), static_cast<int32_t>(a.f32({fx[0] / 65536.0f, fx[1] / 65536.0f}) * 65536.0f));
    }
    EXPECT_GT(differs, 30);
    set(a.get(), "tablesize", 64);
    set(a.get(), "tablesize", 1024);
    for (const auto &p : points2(20)) EXPECT_EQ(a.f64(p), b.f64(p));
}

TEST_F(FunctorTest, VoronoiInputsOutOfRange) {
    Functor f = make("voronoi");
    void *x = f.get();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> forty(40, 0.3), huge{1e300, -1e300, 3e9}, odd{nan, 0.5};
    for (const char *shape : {"random", "triangle", "hexagon"}) {
        set(x, "shape", std::vector<t_atom>{sym(shape)});
        EXPECT_TRUE(std::isfinite(f.f64(forty))) << shape;
        EXPECT_TRUE(std::isfinite(f.f64(huge))) << shape;
        f.f64(odd);
        f.fixed(std::vector<int32_t>(40, INT32_MIN));
        EXPECT_TRUE(std::isfinite(f.iface->evalfloat64(x, 0, nullptr))) << shape;
        EXPECT_EQ(f.iface->evalfloat64(x, -5, nullptr), f.f64({0.0})) << shape;
    }
    // Only the first 32 coordinates count.
    std::vector<double> more = forty;
    more[35] = 17.0;
    set(x, "shape", std::vector<t_atom>{sym("random")});
    EXPECT_EQ(f.f64(more), f.f64(forty));
    // A huge density caps the features of a cell; the table size its limit.
    set(x, "density", 1e12);
    EXPECT_TRUE(std::isfinite(f.f64({0.2, 0.7})));
    set(x, "density", nan);
    EXPECT_TRUE(std::isfinite(f.f64({0.2, 0.7})));
    set(x, "tablesize", std::vector<t_atom>{lng(2147483647)});
    EXPECT_EQ(getl(x, "tablesize"), 1 << 20);
}

// Evaluations only read the object: eight threads see one thread's values.
TEST_F(FunctorTest, VoronoiOnEightThreads) {
    Functor f = make("voronoi");
    set(f.get(), "features", 3);
    const auto pts = points2(200);
    std::vector<double> expected;
    for (const auto &p : pts) expected.push_back(f.f64(p));
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (size_t i = 0; i < pts.size(); ++i) {
                const size_t k = (i + static_cast<size_t>(t) * 13) % pts.size();
                if (f.f64(pts[k]) != expected[k]) ++mismatches;
            }
        });
    for (std::thread &t : threads) t.join();
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
