// The simplex noise functor: values against a plain transcription of the simplex sum, the origin,
// one coordinate as two, the fixed gradients, "tablesize" doubling, seeds, the refusal of five
// coordinates, the three forms against each other, and many threads on one fresh object.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "functor_test_util.h"

#include "pxm_memory.h"
#include "matrix/functor/noise/pxm_noise_simplex.h"

namespace {

using namespace functortest;

// The cast is unchecked, so f must have been made as a simplex noise.
const t_pxm_functor_noise_simplex *noise_of(const Functor &f) {
    return static_cast<const t_pxm_functor_noise_simplex *>(f.get());
}

// The simplex sum of n = 2 .. 4 coordinates, corner by corner with the corner order taken from
// sorting the offsets, before the output mapping. Equal offsets put the higher axis first in two
// and four coordinates and the lower one in three.
double reference(const int32_t *perm, int32_t mask, int32_t n, const double *x) {
    const pxm::SimplexGrid *g = pxm::simplex_grid(n);
    double s = 0;
    for (int32_t k = 0; k < n; ++k) s += x[k];
    // Skewing moves the point onto a grid of unit cubes, where floor finds its cell. For three
    // coordinates, (1.2, 0.5, 0.1) sums to 1.8, a third of which is 0.6; the skewed point (1.8,
    // 1.1, 0.7) lies in cell (1, 1, 0).
    s *= g->skew64;
    int32_t i[4];
    double t = 0;
    for (int32_t k = 0; k < n; ++k) {
        i[k] = static_cast<int32_t>(std::floor(x[k] + s));
        t += i[k];
    }
    t *= g->unskew64;
    double d0[4];
    // The offset from the cell's first corner, taken back in unskewed space, since distances only
    // have meaning there.
    for (int32_t k = 0; k < n; ++k) d0[k] = x[k] - (i[k] - t);
    int32_t order[4] = {0, 1, 2, 3};
    // The order decides which corners are visited: offsets 0.1, 0.4, 0.2 give axes 1, 2, 0, so the
    // walk is (0,0,0), (0,1,0), (0,1,1), (1,1,1). Comparing indices on a tie keeps the ordering
    // strict, as std::sort requires.
    std::sort(order, order + n, [&](int32_t a, int32_t b) {
        return d0[a] != d0[b] ? d0[a] > d0[b] : (n == 3 ? a < b : a > b);
    });
    const double radius = n == 2 ? 0.5 : 0.6, scale = n == 2 ? 70 : (n == 3 ? 32 : 27);
    const int32_t records = n == 4 ? 32 : 12;
    int32_t step[4] = {0, 0, 0, 0};
    double sum = 0;
    for (int32_t m = 0; m <= n; ++m) {
        // Steps accumulate, so corner m has exactly m axes advanced and the last corner has all of
        // them.
        if (m > 0) step[order[m - 1]] = 1;
        double d[4], q = radius;
        for (int32_t k = 0; k < n; ++k) {
            // Each of the m steps taken shifts every axis by the unskew factor, whether or not
            // that axis itself was advanced.
            d[k] = d0[k] - step[k] + m * g->unskew64;
            q -= d[k] * d[k];
        }
        int32_t h = 0;
        // Folds from the highest axis down to axis 0, with the inner result added to the next cell
        // before masking. Changing the direction would pick other gradients.
        for (int32_t k = n - 1; k >= 0; --k) h = perm[((i[k] & mask) + step[k] + h) & mask];
        // A corner beyond the radius must be skipped, because the even power below would turn a
        // negative q into a positive weight.
        if (q < 0) continue;
        // The hash is reduced by the number of records, so hash 25 picks record 1 of 12 but record
        // 25 of 32.
        const double *grad = g->gradients[h % records].float64;
        double dot = 0;
        for (int32_t k = 0; k < n; ++k) dot += grad[k] * d[k];
        sum += q * q * q * q * dot;
    }
    return scale * sum;
}

std::vector<std::vector<double>> points(int32_t n, int count) {
    std::vector<std::vector<double>> out;
    for (int i = 0; i < count; ++i) {
        std::vector<double> p;
        // The sine stays within 7.3 of zero and drifts down by 0.017 a point, so the points are
        // repeatable and cover cells on both sides of zero.
        for (int32_t k = 0; k < n; ++k) p.push_back(std::sin(i * 1.3 + k * 2.9) * 7.3 - 0.017 * i);
        out.push_back(p);
    }
    // Points on the grid's diagonals, where offsets tie.
    out.push_back(std::vector<double>(static_cast<size_t>(n), 0.25));
    out.push_back(std::vector<double>(static_cast<size_t>(n), -3.0));
    return out;
}

TEST_F(FunctorTest, SimplexMatchesTheCornerSum) {
    Functor f = make("simplex");
    set(f.get(), "sign", 1);
    double lo = 0, hi = 0;
    for (int32_t n = 2; n <= 4; ++n) {
        for (const auto &p : points(n, 300)) {
            // With "sign" on, the output is the bare sum that reference() returns; the default
            // mapping would turn a sum of 0 into 0.5.
            const double v = f.f64(p);
            EXPECT_NEAR(v, reference(noise_of(f)->perm, noise_of(f)->mask, n, p.data()), 1e-12) << n << " " << p[0];
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    // The gradients of 4c - 1 lean the sum and stretch it past [-1, 1].
    EXPECT_LT(lo, -0.3);
    EXPECT_GT(hi, 0.3);
}

TEST_F(FunctorTest, SimplexOriginOneCoordinateAndForms) {
    Functor f = make("noise.simplex");
    for (int32_t n = 1; n <= 4; ++n) {
        const std::vector<double> zero(static_cast<size_t>(n), 0.0);
        // At the origin the first corner's offset is zero and the other corners lie outside the
        // radius, so the sum is 0, which maps to 0.5, or 32768 in 16.16.
        EXPECT_EQ(f.f64(zero), 0.5) << n;
        EXPECT_EQ(f.f32(std::vector<float>(static_cast<size_t>(n), 0.0f)), 0.5f) << n;
        EXPECT_EQ(f.fixed(std::vector<int32_t>(static_cast<size_t>(n), 0)), 32768) << n;
    }
    for (double x : {-5.3, -0.7, 0.31, 2.0, 9.77}) {
        EXPECT_EQ(f.f64({x}), f.f64({x, 0.0})) << x;
        EXPECT_EQ(f.f32({static_cast<float>(x)}), f.f32({static_cast<float>(x), 0.0f})) << x;
    }
    // 16.16 is the float32 value of the coordinates / 65536, times 65536 truncated.
    for (int32_t n = 1; n <= 4; ++n) {
        for (const auto &p : points(n, 50)) {
            std::vector<int32_t> fx;
            std::vector<float> fl;
            for (double v : p) {
                fx.push_back(static_cast<int32_t>(v * 65536));
                // Rebuilt from the truncated 16.16 value rather than from v, so that every form is
                // given the same coordinates. These values are small enough for a float to hold
                // exactly.
                fl.push_back(static_cast<float>(fx.back()) / 65536.0f);
            }
            EXPECT_EQ(f.fixed(fx), static_cast<int32_t>(f.f32(fl) * 65536.0f)) << n;
            EXPECT_NEAR(f.f32(fl), f.f64(std::vector<double>(fl.begin(), fl.end())), 2e-5) << n;
        }
    }
    // "abs" folds the signed value.
    set(f.get(), "sign", 1);
    set(f.get(), "abs", 1);
    for (const auto &p : points(3, 40)) EXPECT_GE(f.f64(p), 0.0);
}

TEST_F(FunctorTest, SimplexGradientsAreFixed) {
    const pxm::SimplexGrid *two = pxm::simplex_grid(2);
    ASSERT_NE(two, nullptr);
    // One coordinate shares the very grid of two, in keeping with its evaluation as two
    // coordinates with the second 0.
    EXPECT_EQ(pxm::simplex_grid(1), two);
    EXPECT_EQ(two->count, 12);
    // A component c is stored as 4c - 1, so -1, 0 and 1 become -5, -1 and 3; this first record is
    // (0, 1).
    EXPECT_EQ(two->gradients[0].float64[0], -1);
    EXPECT_EQ(two->gradients[0].float64[1], 3);
    EXPECT_EQ(two->gradients[0].fixed[1], 3 * 65536);
    EXPECT_EQ(two->gradients[0].float32[0], -1.0f);
    const pxm::SimplexGrid *three = pxm::simplex_grid(3);
    const double last3[] = {-5, -5, -1};  // (-1, -1, 0)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(three->gradients[11].float64[k], last3[k]);
    EXPECT_EQ(three->skew32, 0.33333334f);
    const double second3[] = {-1, 3, -5};  // (0, 1, -1)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(three->gradients[1].float64[k], second3[k]);
    const pxm::SimplexGrid *four = pxm::simplex_grid(4);
    EXPECT_EQ(four->count, 32);
    const double last4[] = {-5, -5, -5, -1};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(four->gradients[31].float64[k], last4[k]);
    EXPECT_DOUBLE_EQ(four->skew64, (std::sqrt(5.0) - 1) / 4);
    EXPECT_EQ(pxm::simplex_grid(5), nullptr);
    EXPECT_EQ(pxm::simplex_grid(0), nullptr);
}

TEST_F(FunctorTest, SimplexTablesizeDoubles) {
    Functor f = make("simplex");
    EXPECT_EQ(getl(f.get(), "tablesize"), 2048);
    // The request is rounded up to a power of two and then doubled: 1025 gives 2048, then 4096.
    // The rows depend on their order, since 0 and -4 leave the 8192 set by the row before them.
    // The doubled size is capped at 1 << 20.
    const struct {
        long asked, size;
    } cases[] = {{1, 2}, {1000, 2048}, {1024, 2048}, {1025, 4096}, {3000, 8192}, {0, 8192}, {-4, 8192},
                 {1 << 19, 1 << 20}, {(1 << 19) + 1, 1 << 20}, {2147483647, 1 << 20}};
    for (const auto &c : cases) {
        EXPECT_EQ(set(f.get(), "tablesize", std::vector<t_atom>{lng(c.asked)}), 0);
        EXPECT_EQ(getl(f.get(), "tablesize"), c.size) << c.asked;
        // The mask works as a wrap only because the size is a power of two.
        EXPECT_EQ(noise_of(f)->mask, c.size - 1) << c.asked;
        EXPECT_TRUE(std::isfinite(f.f64({0.3, 7.1, 2.2, -1e6})));
        EXPECT_TRUE(std::isfinite(f.f64({1e6, -3e5})));
    }
}

TEST_F(FunctorTest, SimplexSeedsAndObjects) {
    Functor a = make("simplex"), b = make("simplex");
    const auto pts = points(3, 40);
    set(a.get(), "seed", 77);
    set(b.get(), "seed", -77);
    // Counts the points where seed 77 departs from the default seed kept by c. A few equal values
    // are tolerated, so 31 of the 42 points are enough.
    int differs = 0;
    Functor c = make("simplex");
    for (const auto &p : pts) {
        EXPECT_EQ(a.f64(p), b.f64(p));
        differs += a.f64(p) != c.f64(p);
    }
    EXPECT_GT(differs, 30);
    // A rebuild with the same seed gives the same values.
    set(a.get(), "tablesize", 4096);
    set(a.get(), "tablesize", 1024);
    // The last request of 1024 doubles to 2048, the default size that b still has, so both tables
    // hold the same draws again.
    for (const auto &p : pts) EXPECT_EQ(a.f64(p), b.f64(p));
}

TEST_F(FunctorTest, SimplexRefusesFiveCoordinates) {
    Functor f = make("simplex");
    std::vector<double> five(5, 0.3);
    // Starts at -1 so that the 0.0 checked below can only come from the evaluation.
    double v = -1;
    const auto lines = pxmtest::posts_of([&] { v = f.f64(five); });
    EXPECT_EQ(v, 0.0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("pxm.noise.simplex: dimcount too high -- max dimcount is 4"), std::string::npos) << lines[0];
    std::vector<float> forty(40, 1.5f);
    EXPECT_EQ(pxmtest::posts_of([&] { EXPECT_EQ(f.f32(forty), 0.0f); }).size(), 1u);
    // Evaluation goes on afterwards; none stands for the one coordinate 0.
    EXPECT_EQ(f.iface->evalfloat64(f.get(), 0, nullptr), 0.5);
    EXPECT_EQ(f.f64({0.0, 0.0, 0.0}), 0.5);
}

// Eight threads on one fresh object, its permutation table discarded first, see one thread's values.
TEST_F(FunctorTest, SimplexOnEightThreads) {
    std::vector<std::vector<double>> pts;
    for (int32_t n = 1; n <= 4; ++n)
        for (const auto &p : points(n, 30)) pts.push_back(p);
    // Computed on one thread by an object with the same default seed, so the threads' results can
    // be compared exactly.
    std::vector<double> expected;
    {
        Functor alone = make("simplex");
        for (const auto &p : pts) expected.push_back(alone.f64(p));
    }
    for (int round = 0; round < 3; ++round) {
        Functor shared = make("simplex");
        auto *x = static_cast<t_pxm_functor_noise_simplex *>(shared.get());
        // Done before any thread starts, so the first evaluations find no table and have to build
        // it while others are evaluating. Clearing the pointer keeps the released table from being
        // read or released again.
        pxm_disposeptr(x->perm);
        x->perm = nullptr;
        std::atomic<int> ready{0}, mismatches{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&, t] {
                // Each thread reports in and then waits for all eight, so that they reach the
                // absent table as close together as possible.
                ++ready;
                while (ready.load() < 8) std::this_thread::yield();
                for (size_t i = 0; i < pts.size(); ++i) {
                    // Thread t starts 7t points further on and wraps round, so at any moment the
                    // threads tend to be at different points and coordinate counts.
                    const size_t k = (i + static_cast<size_t>(t) * 7) % pts.size();
                    if (shared.f64(pts[k]) != expected[k]) ++mismatches;
                }
            });
        }
        // The threads hold references to shared and the counters, so they must end before the
        // count is read and the round's objects go out of scope.
        for (std::thread &t : threads) t.join();
        EXPECT_EQ(mismatches.load(), 0) << round;
    }
}

}  // namespace
