// The gradient noise functor: its values at lattice points, its output mappings, its tables (drawn
// as the library's generator draws, kept per count, rebuilt by "seed" and "tablesize"), its
// filter, the three forms against each other, and evaluation on many threads at once.
#include <atomic>
#include <climits>
#include <cmath>
#include <thread>
#include <vector>

#include "functor_test_util.h"

#include "pxm_rand.h"
#include "matrix/functor/noise/pxm_functor_gradient.h"
#include "matrix/functor/noise/pxm_noise_lattice.h"

namespace {

using namespace functortest;
using pxm::GradientLattice;

// Tests a gradient noise functor through its public evaluators and through the lattice view
// beneath them. noise_of() exposes the object's fields and lattice() fills a view of its tables
// for a coordinate count, on which the tests run the unrolled, walking and inline variants side by
// side. points() supplies repeatable coordinates, and as_float() and as_fixed() turn them into the
// other two forms. Changing "seed", "tablesize" or "filter" alters what the view describes, so
// tests call lattice() again after a setting.
t_pxm_functor_noise_gradient *noise_of(const Functor &f) {
    return static_cast<t_pxm_functor_noise_gradient *>(f.get());
}

// Starts from a zeroed view, so that a failure gives null pointers, not leftovers. The expectation
// only records the failure; the caller still gets the view.
GradientLattice lattice(const Functor &f, int32_t n) {
    GradientLattice g{};
    EXPECT_TRUE(pxm::noise_gradient_lattice(noise_of(f), n, &g));
    return g;
}

// Points of n coordinates spread over a few cells on both sides of 0.
std::vector<std::vector<double>> points(int32_t n, int count) {
    std::vector<std::vector<double>> out;
    for (int i = 0; i < count; ++i) {
        std::vector<double> p;
        // The sine stays within 3.1 of 0 and the small drift keeps later points from falling on
        // earlier ones. The first coordinate of the first point is exactly 0.
        for (int32_t k = 0; k < n; ++k) p.push_back(std::sin(i * 1.7 + k * 2.3) * 3.1 + 0.013 * i);
        out.push_back(p);
    }
    return out;
}

std::vector<float> as_float(const std::vector<double> &p) { return std::vector<float>(p.begin(), p.end()); }

std::vector<int32_t> as_fixed(const std::vector<double> &p) {
    std::vector<int32_t> out;
    // Converting a double that does not fit an int32 is undefined, so far points such as 3e9
    // become INT32_MIN instead. The rest are cut toward 0: 1.5 gives 98304 and -0.3 gives -19660.
    for (double v : p) out.push_back(std::fabs(v * 65536) < 2147483647.0 ? static_cast<int32_t>(v * 65536) : INT32_MIN);
    return out;
}

// At a lattice point the offset to that point is 0, so its gradient adds nothing, and the other
// corners have weight 0. The raw noise is 0, which the default mapping 0.5 * r + 0.5 turns into
// 0.5, or 32768 in 16.16.
TEST_F(FunctorTest, WholeNumberPointsGiveOneHalf) {
    Functor f = make("gradient");
    for (int32_t n = 1; n <= 5; ++n) {
        for (int i = -3; i <= 3; ++i) {
            std::vector<double> p(static_cast<size_t>(n), static_cast<double>(i));
            // Moves the first axis away from the others, so that the points are not all on the
            // diagonal.
            p[0] = i * 7.0;
            EXPECT_EQ(f.f64(p), 0.5) << n << " " << i;
            EXPECT_EQ(f.f32(as_float(p)), 0.5f) << n << " " << i;
            EXPECT_EQ(f.fixed(as_fixed(p)), 32768) << n << " " << i;
        }
    }
    // No coordinates: the one coordinate 0.
    EXPECT_EQ(f.iface->evalfloat64(f.get(), 0, nullptr), 0.5);
    // A negative count is treated like 0, and the null pointer must not be read.
    EXPECT_EQ(f.iface->evalfixed(f.get(), -1, nullptr), 32768);
}

TEST_F(FunctorTest, GradientNoiseVariesWithinItsRange) {
    Functor f = make("gradient");
    for (int32_t n = 1; n <= 4; ++n) {
        // Start values the wrong way round, so the first point replaces both.
        double lo = 1, hi = 0;
        for (const auto &p : points(n, 200)) {
            const double v = f.f64(p);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        EXPECT_GE(lo, 0.0) << n;
        EXPECT_LE(hi, 1.0) << n;
        // A constant 0.5 would pass the two range checks; this one asks for real variation.
        EXPECT_GT(hi - lo, 0.2) << n;
    }
}

TEST_F(FunctorTest, UnrolledCountsMatchTheWalkOverEveryCorner) {
    Functor f = make("gradient");
    for (int32_t n = 1; n <= 3; ++n) {
        // One view serves both variants, so they share tables and filter and can differ only in
        // how they sum.
        const GradientLattice g = lattice(f, n);
        auto pts = points(n, 100);
        // Cells beyond the 32-bit range as well.
        pts.push_back(std::vector<double>(static_cast<size_t>(n), 3e9));
        pts.push_back(std::vector<double>(static_cast<size_t>(n), -2.5e10));
        // Puts one coordinate back near 0, so that for two and three axes a far cell and a near
        // one meet in the same point.
        pts.back()[0] = 0.25;
        for (const auto &p : pts) {
            // Equal to the last bit, which requires the unrolled code to combine the corners in
            // the order of the walk.
            EXPECT_EQ(pxm::gradient_noise_float64(g, n, p.data()), pxm::gradient_noise_float64_walk(g, n, p.data()));
            const std::vector<float> pf = as_float(p);
            EXPECT_EQ(pxm::gradient_noise_float32(g, n, pf.data()), pxm::gradient_noise_float32_walk(g, n, pf.data()));
            const std::vector<int32_t> px = as_fixed(p);
            EXPECT_EQ(pxm::gradient_noise_fixed(g, n, px.data()), pxm::gradient_noise_fixed_walk(g, n, px.data()));
        }
    }
}

TEST_F(FunctorTest, TheCubicWeightInLineIsItsEvaluators) {
    Functor f = make("gradient");
    for (double c : {3.0, 2.5}) {
        ASSERT_EQ(setattr(f.get(), {sym("filter"), sym("c"), num(c)}), PXM_ERR_NONE);
        for (int32_t n = 1; n <= 4; ++n) {
            const GradientLattice inline_cubic = lattice(f, n);
            ASSERT_NE(inline_cubic.cubic, nullptr);
            // The copy shares everything with the first view except the cubic pointer. Without
            // that pointer the weights come from calling the filter, so a difference can only come
            // from the inlined formula. The second value of "c" shows that the formula follows the
            // attribute.
            GradientLattice called = inline_cubic;
            called.cubic = nullptr;
            for (const auto &p : points(n, 30)) {
                EXPECT_EQ(pxm::gradient_noise_float64(inline_cubic, n, p.data()),
                          pxm::gradient_noise_float64(called, n, p.data()));
                const std::vector<float> pf = as_float(p);
                EXPECT_EQ(pxm::gradient_noise_float32(inline_cubic, n, pf.data()),
                          pxm::gradient_noise_float32(called, n, pf.data()));
                const std::vector<int32_t> px = as_fixed(p);
                EXPECT_EQ(pxm::gradient_noise_fixed(inline_cubic, n, px.data()),
                          pxm::gradient_noise_fixed(called, n, px.data()));
            }
        }
    }
    ASSERT_EQ(setattr(f.get(), {sym("filter"), sym("quintic")}), PXM_ERR_NONE);
    // Another filter class must leave the pointer null, or its weights would be computed as a
    // cubic.
    EXPECT_EQ(lattice(f, 2).cubic, nullptr);
}

TEST_F(FunctorTest, TheThreeFormsAgree) {
    Functor f = make("gradient");
    ASSERT_EQ(set(f.get(), "sign", std::vector<t_atom>{lng(1)}), 0);
    for (int32_t n = 1; n <= 4; ++n) {
        for (const auto &p : points(n, 100)) {
            const double v = f.f64(p);
            EXPECT_NEAR(f.f32(as_float(p)), v, 1e-5) << n;
            // The fixed form cuts coordinates and keeps 8 fraction bits of offsets and gradients.
            EXPECT_NEAR(f.fixed(as_fixed(p)) / 65536.0, v, 0.02 * n) << n;
        }
    }
    // Just below a cell boundary: -0.5 in 16.16 lies in cell -1, as it does in the float forms.
    const double half = -0.5;
    // -32768 is -0.5 in 16.16. Rounding down gives cell -1 and fraction 0.5; cutting toward 0
    // would give cell 0 and a point on the wrong side of it.
    EXPECT_NEAR(f.fixed({-32768}) / 65536.0, f.f64({half}), 0.01);
    EXPECT_NEAR(f.fixed({-32768, 98304}) / 65536.0, f.f64({half, 1.5}), 0.02);
}

TEST_F(FunctorTest, SignAndAbsMapTheOutput) {
    Functor plain = make("gradient"), absolute = make("gradient"), unsigned_abs = make("gradient");
    ASSERT_EQ(set(plain.get(), "sign", std::vector<t_atom>{lng(1)}), 0);
    // Nonzero settings are stored as 1, here from 2.5 and below from 7, while -3 at the end
    // becomes 0.
    ASSERT_EQ(set(absolute.get(), "sign", std::vector<t_atom>{num(2.5)}), 0);
    ASSERT_EQ(set(absolute.get(), "abs", std::vector<t_atom>{lng(1)}), 0);
    ASSERT_EQ(set(unsigned_abs.get(), "abs", std::vector<t_atom>{lng(7)}), 0);
    EXPECT_EQ(getl(absolute.get(), "sign"), 1);
    EXPECT_EQ(getl(unsigned_abs.get(), "abs"), 1);
    bool negative = false;
    for (const auto &p : points(2, 100)) {
        const double r = plain.f64(p);
        negative = negative || r < 0;
        EXPECT_EQ(absolute.f64(p), std::fabs(r));
        // Without "sign" the output is already in [0, 1], so "abs" changes nothing: r = -0.4 gives
        // 0.3 with or without it.
        EXPECT_EQ(unsigned_abs.f64(p), 0.5 * r + 0.5);
        EXPECT_EQ(absolute.fixed(as_fixed(p)), std::abs(plain.fixed(as_fixed(p))));
    }
    // If no point had a negative value, the comparisons with fabs() above would prove nothing.
    EXPECT_TRUE(negative);
    ASSERT_EQ(set(absolute.get(), "sign", std::vector<t_atom>{lng(-3)}), 0);
    EXPECT_EQ(getl(absolute.get(), "sign"), 0);
}

TEST_F(FunctorTest, GradientsAreDrawnAsTheLibraryGeneratorWouldDrawThem) {
    Functor f = make("gradient");
    // Asks for two coordinates and still gets vectors of three, the table shared by the counts 1
    // to 3.
    const GradientLattice g3 = lattice(f, 2);
    ASSERT_EQ(g3.table->size, 1024);
    ASSERT_EQ(g3.table->dims, 3);
    // Seeds the library's global generator with the functor's initial seed, so the draws below
    // repeat those behind the table.
    pxm_rand_setseed(-1138);
    for (int32_t j = 0; j < 1024; ++j) {
        // Two draws make a unit vector: first the height z, then the angle around it. A draw of
        // 256 gives z = 0.5 and rho = sqrt(0.75), about 0.866. The order of the two draws matters,
        // as swapping them would give another table from the same seed.
        const double z = 1.0 - 2.0 * (pxm_rand() % 1024) / 1024.0;
        const double rho = std::sqrt(std::fmax(0.0, 1.0 - z * z));
        const double theta = 6.283185307179586 * (pxm_rand() % 1024) / 1024.0;
        const double *c = g3.table->float64 + j * 3;
        // Compared without tolerance, so the builder has to use the same expressions in double
        // precision; the float and fixed tables are then cut from these values.
        ASSERT_EQ(c[0], rho * std::cos(theta)) << j;
        ASSERT_EQ(c[1], rho * std::sin(theta)) << j;
        ASSERT_EQ(c[2], z) << j;
        ASSERT_EQ(g3.table->float32[j * 3 + 1], static_cast<float>(c[1]));
        ASSERT_EQ(g3.table->fixed[j * 3 + 2], static_cast<int32_t>(z * 65536));
    }
    const GradientLattice g5 = lattice(f, 5);
    ASSERT_EQ(g5.table->dims, 5);
    // The table for five coordinates starts from the seed again and does not continue after the
    // first table, so its content does not depend on which count was evaluated first.
    pxm_rand_setseed(-1138);
    for (int32_t j = 0; j < 1024; ++j) {
        double v[5], length = 0;
        for (double &c : v) {
            // Here the vector is one draw per axis in (-1, 1], scaled to length 1 afterwards.
            c = 1.0 - 2.0 * (pxm_rand() % 1024) / 1024.0;
            length += c * c;
        }
        length = std::sqrt(length);
        // Five draws of 512 would make a vector of length 0; it is kept as it is, because dividing
        // would give NaN.
        for (int k = 0; k < 5; ++k) ASSERT_EQ(g5.table->float64[j * 5 + k], length > 0 ? v[k] / length : v[k]) << j;
    }
}

TEST_F(FunctorTest, BuildingTablesLeavesTheLibraryGeneratorAlone) {
    pxm_rand_setseed(123);
    const int32_t first = pxm_rand();
    pxm_rand_setseed(123);
    pxm_rand();
    const int32_t second = pxm_rand();
    // Leaves the global generator one draw past the seed. Whatever the functor draws in the block
    // below, the next number has to be the second one recorded above.
    pxm_rand_setseed(123);
    EXPECT_EQ(pxm_rand(), first);
    {
        Functor f = make("gradient");  // draws its permutation table
        ASSERT_EQ(set(f.get(), "seed", std::vector<t_atom>{lng(5)}), 0);
        f.f64({0.5, 0.5, 0.5, 0.5});  // draws two gradient tables
        f.f64({0.5});
    }
    EXPECT_EQ(pxm_rand(), second);
}

TEST_F(FunctorTest, OneTableServesOneToThreeCoordinatesAndLargerCountsKeepTheirOwn) {
    Functor f = make("gradient");
    f.f64({0.5});
    t_pxm_functor_noise_gradient *x = noise_of(f);
    // Slot 0 holds the table for one to three coordinates. The pointer is kept to show that
    // evaluations with other counts neither rebuild nor replace it.
    const pxm::GradientTable *small = x->gradients[0];
    ASSERT_NE(small, nullptr);
    f.f64({0.5, 0.5, 0.5});
    f.f64({0.5, 0.5, 0.5, 0.5});
    f.f64({0.5, 0.5});
    f.f64({0.5, 0.5, 0.5, 0.5});
    EXPECT_EQ(x->gradients[0], small);
    EXPECT_NE(x->gradients[pxm::gradient_table_slot(4)], nullptr);
    // A table is built only when its count is evaluated, and no call here had five coordinates.
    EXPECT_EQ(x->gradients[pxm::gradient_table_slot(5)], nullptr);
}

TEST_F(FunctorTest, OneSeedGivesTheSameValuesAfterEveryRebuild) {
    Functor f = make("gradient");
    const auto pts = points(3, 50);
    std::vector<double> v64;
    std::vector<float> v32;
    std::vector<int32_t> vfx;
    for (const auto &p : pts) {
        v64.push_back(f.f64(p));
        v32.push_back(f.f32(as_float(p)));
        vfx.push_back(f.fixed(as_fixed(p)));
    }
    // Compares all three forms exactly with the values recorded before any setting was changed.
    auto same = [&](const Functor &g) {
        for (size_t i = 0; i < pts.size(); ++i) {
            EXPECT_EQ(g.f64(pts[i]), v64[i]) << i;
            EXPECT_EQ(g.f32(as_float(pts[i])), v32[i]) << i;
            EXPECT_EQ(g.fixed(as_fixed(pts[i])), vfx[i]) << i;
        }
    };
    ASSERT_EQ(set(f.get(), "seed", std::vector<t_atom>{lng(9)}), 0);
    // Makes sure that the seed has an effect at all, as otherwise going back to the first seed
    // would prove nothing.
    EXPECT_NE(f.f64(pts[3]), v64[3]);
    ASSERT_EQ(set(f.get(), "seed", std::vector<t_atom>{lng(-1138)}), 0);
    same(f);
    ASSERT_EQ(set(f.get(), "tablesize", std::vector<t_atom>{lng(64)}), 0);
    // 1000 is rounded up to 1024, the initial size. Going through 64 first makes the size really
    // change, so the tables have to be drawn again.
    ASSERT_EQ(set(f.get(), "tablesize", std::vector<t_atom>{lng(1000)}), 0);
    EXPECT_EQ(getl(f.get(), "tablesize"), 1024);
    same(f);
    Functor fresh = make("gradient");
    same(fresh);
    // Seeds s and -s draw the same tables.
    ASSERT_EQ(set(f.get(), "seed", std::vector<t_atom>{lng(1138)}), 0);
    same(f);
}

TEST_F(FunctorTest, TablesizeSetsThePeriodOfTheLattice) {
    Functor f = make("gradient");
    // Sizes of 0 and less are passed over and the old size stays.
    for (int32_t asked : {0, -5}) {
        ASSERT_EQ(set(f.get(), "tablesize", std::vector<t_atom>{lng(asked)}), 0);
        EXPECT_EQ(getl(f.get(), "tablesize"), 1024);
    }
    // One coordinate indexes the gradients by its cell alone: the noise repeats after the table.
    EXPECT_EQ(f.f64({3.25}), f.f64({3.25 + 1024}));
    ASSERT_EQ(set(f.get(), "tablesize", std::vector<t_atom>{lng(4096)}), 0);
    EXPECT_EQ(noise_of(f)->mask, 4095);
    // With mask 4095 cell 1027 keeps its own gradient, so the old period is gone.
    EXPECT_NE(f.f64({3.25}), f.f64({3.25 + 1024}));
    EXPECT_EQ(f.f64({3.25}), f.f64({3.25 + 4096}));
    const GradientLattice g = lattice(f, 1);
    EXPECT_EQ(g.table->size, 4096);
    EXPECT_EQ(g.mask, 4095);
    // Entries serve as indexes into tables of the same size, so one of 4096 or more would read
    // past the end.
    for (int32_t i = 0; i < 4096; ++i) ASSERT_LT(g.perm[i], 4096);

    ASSERT_EQ(set(f.get(), "tablesize", std::vector<t_atom>{lng(1)}), 0);
    EXPECT_EQ(noise_of(f)->mask, 0);
    // With a single entry all cells share one gradient and only the fraction counts. It is 0.25
    // for both, as -16.75 lies in cell -17.
    EXPECT_EQ(f.f64({3.25}), f.f64({-16.75}));
    EXPECT_EQ(lattice(f, 2).perm[0], 0);
}

TEST_F(FunctorTest, TablesizeIsLimitedTo2To20) {
    Functor f = make("gradient");
    // Rounding this up to a power of two would need 2^31, one more than an int32 holds, so the
    // limit has to apply before that.
    ASSERT_EQ(set(f.get(), "tablesize", std::vector<t_atom>{lng((1 << 30) + 1)}), 0);
    EXPECT_EQ(getl(f.get(), "tablesize"), 1 << 20);
    EXPECT_EQ(noise_of(f)->mask, (1 << 20) - 1);
    const double v = f.f64({0.5, 0.25});
    EXPECT_GE(v, 0.0);
    EXPECT_LE(v, 1.0);
}

TEST_F(FunctorTest, AnUnknownFilterLeavesNoWeightsAndEvaluatesToZero) {
    Functor f = make("gradient");
    long r = 0;
    const std::vector<std::string> lines = pxmtest::posts_of(
        [&] { r = set(f.get(), "filter", std::vector<t_atom>{sym("nosuch")}); });
    EXPECT_EQ(r, PXM_ERR_INVALID_PTR);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("pxm.functor.noise.gradient: unable to create filter object 'nosuch'."),
              std::string::npos)
        << lines[0];
    // The attribute keeps the name that failed, although there is no filter behind it.
    EXPECT_EQ(pxm_attr_getsym(f.get(), gensym("filter")), gensym("nosuch"));
    // The result is a plain 0, not the 0.5 that the mapping would make of an empty sum.
    EXPECT_EQ(f.f64({0.3, 0.7}), 0.0);
    EXPECT_EQ(f.f32({0.3f}), 0.0f);
    EXPECT_EQ(f.fixed({100}), 0);
    EXPECT_EQ(pxm_object_method(f.get(), gensym("subfunctor"), gensym("filter")), nullptr);
    ASSERT_EQ(set(f.get(), "filter", std::vector<t_atom>{sym("cubic")}), 0);
    // Once a filter exists again, a whole-number point gives 0.5 as before.
    EXPECT_EQ(f.f64({2.0, 1.0}), 0.5);
}

TEST_F(FunctorTest, SetattrReplacesTheFilterAndReachesIt) {
    Functor f = make("gradient");
    const double cubic_value = f.f64({0.3, 0.6});
    // With just a class name after "filter" the functor is replaced; further down, an attribute
    // name and a value are passed on to the filter that is there.
    ASSERT_EQ(setattr(f.get(), {sym("filter"), sym("smoothstep")}), PXM_ERR_NONE);
    void *filter = pxm_object_method(f.get(), gensym("subfunctor"), gensym("filter"));
    ASSERT_NE(filter, nullptr);
    EXPECT_STREQ(object_classname(filter)->name, "pxm_functor_transfer_smoothstep");
    // smoothstep over [0, 1] is the initial cubic: the same values.
    EXPECT_DOUBLE_EQ(f.f64({0.3, 0.6}), cubic_value);
    ASSERT_EQ(setattr(f.get(), {sym("filter"), sym("high"), num(0.5)}), PXM_ERR_NONE);
    // The pointer fetched earlier is still good, since setting "high" changes the filter in place.
    EXPECT_EQ(getf(filter, "high"), 0.5);
    EXPECT_NE(f.f64({0.3, 0.6}), cubic_value);
    ASSERT_EQ(setattr(f.get(), {sym("seed"), lng(7)}), PXM_ERR_NONE);
    EXPECT_EQ(getl(f.get(), "seed"), 7);
    EXPECT_EQ(pxm_object_method(f.get(), gensym("subfunctor"), gensym("basis")), nullptr);
}

TEST_F(FunctorTest, AtMost32CoordinatesAreRead) {
    Functor f = make("gradient");
    GradientLattice g{};
    // 40 coordinates are cut to 32 and counts below 1 become 1, so neither table sizes nor loops
    // see a count outside 1 .. 32.
    EXPECT_TRUE(pxm::noise_gradient_lattice(noise_of(f), 40, &g));
    EXPECT_EQ(g.table->dims, 32);
    EXPECT_EQ(pxm::noise_gradient_coordinates(40), 32);
    EXPECT_EQ(pxm::noise_gradient_coordinates(0), 1);
    EXPECT_EQ(pxm::noise_gradient_coordinates(-7), 1);
    EXPECT_EQ(pxm::noise_gradient_coordinates(3), 3);
}

// Many threads evaluating one fresh functor get what one thread alone gets: the tables it lacks
// are built once, under its lock, and published whole.
TEST_F(FunctorTest, EightThreadsEvaluatingAFreshNoiseGetTheSingleThreadedValues) {
    struct Expected {
        std::vector<double> v64;
        std::vector<float> v32;
        std::vector<int32_t> vfx;
    };
    // Counts 1 to 3 compete for one shared table, while 4 and 6 need tables of their own.
    const int32_t counts[] = {1, 2, 3, 4, 6};
    std::vector<std::vector<std::vector<double>>> pts;
    std::vector<Expected> expected;
    {
        Functor alone = make("gradient");
        for (int32_t n : counts) {
            pts.push_back(points(n, 40));
            Expected e;
            for (const auto &p : pts.back()) {
                e.v64.push_back(alone.f64(p));
                e.v32.push_back(alone.f32(as_float(p)));
                e.vfx.push_back(alone.fixed(as_fixed(p)));
            }
            expected.push_back(e);
        }
    }
    // Whether threads collide during a build is a matter of timing, so it is tried three times,
    // each on a new functor without gradient tables.
    for (int round = 0; round < 3; ++round) {
        Functor shared = make("gradient");
        std::atomic<int> ready{0};
        std::atomic<int> mismatches{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&, t] {
                ++ready;
                while (ready.load() < 8) std::this_thread::yield();
                // Each thread starts with another count, so builds of different tables overlap.
                for (size_t c = 0; c < pts.size(); ++c) {
                    // Thread 0 begins with one coordinate, thread 3 with four and thread 4 with
                    // six; thread 5 wraps around to one again.
                    const size_t k = (c + static_cast<size_t>(t)) % pts.size();
                    for (size_t i = 0; i < pts[k].size(); ++i) {
                        const auto &p = pts[k][i];
                        // Exact comparison: a table seen half built, or drawn twice with different
                        // results, would show up as a mismatch.
                        if (shared.f64(p) != expected[k].v64[i]) ++mismatches;
                        if (shared.f32(as_float(p)) != expected[k].v32[i]) ++mismatches;
                        if (shared.fixed(as_fixed(p)) != expected[k].vfx[i]) ++mismatches;
                    }
                }
            });
        }
        // All threads have to end before the count is read and the shared functor is released.
        for (std::thread &t : threads) t.join();
        EXPECT_EQ(mismatches.load(), 0) << "round " << round;
    }
}

}  // namespace
