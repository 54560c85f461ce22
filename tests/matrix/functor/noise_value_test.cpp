// The value noises: the spline noise through its lattice values, its basis, its coordinates and
// its missing tables; the cell noise's cells, its one-coordinate reading and its missing tables;
// the seeds both share.
#include <cmath>
#include <vector>

#include "functor_test_util.h"

#include "pxm_cubicspline.h"
#include "matrix/functor/noise/pxm_noise_lattice.h"
#include "matrix/functor/noise/pxm_noise_value.h"

namespace {

using namespace functortest;
using SplineNoise = t_pxm_functor_noise_value_cubicspline;
using CellNoise = t_pxm_functor_noise_cell;

// Neither cast is checked; the caller must know which noise f was made as.
SplineNoise *spline_of(const Functor &f) { return static_cast<SplineNoise *>(f.get()); }
CellNoise *cell_of(const Functor &f) { return static_cast<CellNoise *>(f.get()); }

// The value-table entry of a lattice point.
template <typename Obj> double lattice(const Obj *x, std::vector<int32_t> cell) {
    // Goes through the object's own permutation and mask, so the expectation follows its current
    // seed and table size. The tables must exist when this is called.
    return x->values.float64_values[pxm::lattice_index(static_cast<int32_t>(cell.size()), cell.data(), x->perm, x->mask)];
}

TEST_F(FunctorTest, SplineNoisePassesThroughTheLatticeValues) {
    Functor f = make("value.cubicspline");
    const SplineNoise *x = spline_of(f);
    const std::vector<std::vector<int32_t>> points{{3}, {-5}, {2, 7}, {-1, 0}, {4, -9, 11}, {1, 2, 3, 4}};
    for (const auto &p : points) {
        const double want = lattice(x, p);
        std::vector<double> d(p.begin(), p.end());
        std::vector<float> s(p.begin(), p.end());
        std::vector<int32_t> q;
        for (int32_t i : p) q.push_back(i * 65536);
        // On a lattice point the fraction is zero in every axis, and the default basis then
        // returns the cell's own value without any share of its neighbours.
        EXPECT_DOUBLE_EQ(f.f64(d), want) << p.size();
        EXPECT_FLOAT_EQ(f.f32(s), static_cast<float>(want)) << p.size();
        EXPECT_NEAR(f.fixed(q) / 65536.0, want, 1.0 / 256) << p.size();  // values taken at 8.8
    }
    ASSERT_EQ(set(f.get(), "sign", 1.0), 0);
    EXPECT_DOUBLE_EQ(f.f64({2, 7}), 2 * lattice(x, {2, 7}) - 1);
    // "sign" doubles the value and with it the 8.8 rounding error, so the tolerance doubles too.
    EXPECT_NEAR(f.fixed({2 * 65536, 7 * 65536}) / 65536.0, 2 * lattice(x, {2, 7}) - 1, 2.0 / 256);
}

// Between lattice points, each run of four values along axis 0 is interpolated first, then the
// four results along axis 1.
TEST_F(FunctorTest, SplineNoiseInterpolatesAxisZeroFirst) {
    Functor f = make("value.cubicspline");
    const SplineNoise *x = spline_of(f);
    for (const char *basis : {"catmullrom", "bspline", "hermite"}) {
        ASSERT_EQ(set(f.get(), "basis", std::vector<t_atom>{sym(basis)}), 0);
        double m[16];
        int32_t step = 0;
        // The matrix and the step belong together: both are filled for the named basis and both go
        // to each evaluation below.
        ASSERT_EQ(pxm_cubicspline_fillbasis_float64(gensym(basis), m, &step), PXM_ERR_NONE);
        const double px = -3.3, py = 5.75;  // cells -4 and 5
        double run[4];
        for (int oy = 0; oy < 4; ++oy) {
            double p[4];
            // Four samples start one cell before the point's own: cells -5 to -2 along axis 0 and
            // 4 to 7 along axis 1.
            for (int ox = 0; ox < 4; ++ox) p[ox] = lattice(x, {-4 - 1 + ox, 5 - 1 + oy});
            // The fraction is the distance from the floored cell, so -3.3 lies 0.7 past cell -4,
            // and 5.75 lies 0.75 past cell 5.
            run[oy] = pxm_cubicspline_general_eval_float64(px + 4, step, 4, p, m);
        }
        EXPECT_NEAR(f.f64({px, py}), pxm_cubicspline_general_eval_float64(py - 5, step, 4, run, m), 1e-12) << basis;
    }
}

TEST_F(FunctorTest, SplineNoiseKeepsItsBasisForAnUnknownName) {
    Functor f = make("value.cubicspline");
    const double before = f.f64({0.3, 1.7});
    // The set succeeds and the attribute reports the unknown name, but the curve in use stays the
    // previous one. The attribute therefore can't be taken as proof of the active basis.
    ASSERT_EQ(set(f.get(), "basis", std::vector<t_atom>{sym("lagrange")}), 0);
    EXPECT_EQ(pxm_attr_getsym(f.get(), gensym("basis")), gensym("lagrange"));
    EXPECT_EQ(f.f64({0.3, 1.7}), before);
    ASSERT_EQ(set(f.get(), "basis", std::vector<t_atom>{sym("bspline")}), 0);
    EXPECT_NE(f.f64({0.3, 1.7}), before);
}

// The first eight coordinates are read, 65,536 lattice values; many more would never end.
TEST_F(FunctorTest, SplineNoiseReadsTheFirstEightCoordinates) {
    Functor f = make("value.cubicspline");
    std::vector<double> v(32);
    for (size_t i = 0; i < v.size(); ++i) v[i] = 0.37 * static_cast<double>(i) - 2.1;
    const std::vector<double> first8(v.begin(), v.begin() + 8);
    EXPECT_EQ(f.f64(v), f.f64(first8));
    std::vector<float> s(v.begin(), v.end());
    EXPECT_EQ(f.f32(s), f.f32(std::vector<float>(s.begin(), s.begin() + 8)));
    // 70000 is cell 1 plus 4464 / 65536, so the points lie off the lattice and the interpolation
    // takes part.
    std::vector<int32_t> q(40, 70000);
    EXPECT_EQ(f.fixed(q), f.fixed(std::vector<int32_t>(8, 70000)));
    // None stands for the one coordinate 0.
    EXPECT_EQ(f.f64({}), f.f64({0.0}));
}

TEST_F(FunctorTest, SplineNoiseBuildsMissingTablesAtItsEvaluation) {
    Functor f = make("value.cubicspline");
    SplineNoise *x = spline_of(f);
    // Taken while the tables are intact; a rebuild from the unchanged seed must give exactly these
    // values.
    const double before = f.f64({1.25, -0.5, 3.5});
    const float before32 = f.f32({1.25f, -0.5f, 3.5f});
    pxm::table_discard(&x->perm);
    // Only the float32 array goes, the other two stay, so the evaluation has to notice a single
    // absent array as well as the absent permutation.
    pxm::table_discard(&x->values.float32_values);
    EXPECT_EQ(f.f32({1.25f, -0.5f, 3.5f}), before32);
    ASSERT_NE(x->perm, nullptr);
    pxm::noise_values_discard(&x->values);
    EXPECT_EQ(f.f64({1.25, -0.5, 3.5}), before);
}

TEST_F(FunctorTest, ValueNoisesOfSeedsAndTheirNegativesAreOneField) {
    for (const char *name : {"value.cubicspline", "cell"}) {
        Functor a = make(name), b = make(name), c = make(name);
        ASSERT_EQ(set(a.get(), "seed", std::vector<t_atom>{lng(3)}), 0);
        ASSERT_EQ(set(b.get(), "seed", std::vector<t_atom>{lng(-3)}), 0);
        bool differs = false;
        // Twelve points from -4.1 to about 3.6 cover negative and positive cells. The seeds 3 and
        // -3 must agree at each of them, while one difference from the default seed is enough.
        for (double p = -4.1; p < 4; p += 0.7) {
            EXPECT_EQ(a.f64({p, 1.3 * p}), b.f64({p, 1.3 * p})) << name << " " << p;
            differs |= a.f64({p, 1.3 * p}) != c.f64({p, 1.3 * p});
        }
        EXPECT_TRUE(differs) << name;
    }
}

TEST_F(FunctorTest, CellNoiseIsConstantOverEachCell) {
    Functor f = make("cell");
    for (double k : {-2.0, 0.0, 3.0, 1000.0}) {
        const double v = f.f64({k});
        // The cell is found by flooring the coordinate plus 1e-7, so each cell begins slightly
        // early: k - 0.9e-7 already belongs to k, while k + 1 - 1.1e-7 has not yet left it.
        for (double at : {k - 0.9e-7, k + 0.5, k + 1 - 1.1e-7}) EXPECT_EQ(f.f64({at}), v) << k << " at " << at;
        // Past that threshold the next cell's value is read. The check relies on these
        // neighbouring entries differing, which drawn values don't promise for every seed.
        EXPECT_NE(f.f64({k + 1 - 0.9e-7}), v) << k;
        EXPECT_EQ(f.f32({static_cast<float>(k) + 0.5f}), static_cast<float>(v)) << k;
        EXPECT_EQ(f.fixed({static_cast<int32_t>(k * 65536) + 100}), static_cast<int32_t>(v * 65536)) << k;
    }
    EXPECT_EQ(f.f64({2.99999999}), f.f64({3.0}));
    // Nearly 5e-7 short of 3 still counts as cell 3, so the float32 form has a wider margin than
    // the 1e-7 of float64.
    EXPECT_EQ(f.f32({2.9999995f}), f.f32({3.0f}));
    // Both second coordinates floor to -2, so only the first one tests the margin.
    EXPECT_EQ(f.f64({2.99999999, -1.5}), f.f64({3.0, -1.2}));
}

TEST_F(FunctorTest, CellNoiseOfOneCoordinateReadsTheValueTableAlone) {
    Functor f = make("cell");
    CellNoise *x = cell_of(f);
    pxm::table_discard(&x->perm);  // not read for one coordinate
    for (double at : {-1.5, 0.2, 5.0, 1023.7, 1024.2}) {
        // Negative cells wrap through the mask: -1.5 floors to -2, the second entry from the
        // table's end.
        const int32_t index = static_cast<int32_t>(std::floor(at + 1e-7)) & x->mask;
        EXPECT_EQ(f.f64({at}), x->values.float64_values[index]) << at;
    }
    // Unlike the spline noise, the cell noise does not build an absent table at evaluation; it
    // answers 0.
    EXPECT_EQ(f.f64({0.5, 0.5}), 0.0);  // two coordinates need the permutation table
}

// A cell noise whose tables could not be allocated answers 0, before "sign" and "abs".
TEST_F(FunctorTest, CellNoiseWithoutTablesAnswersZero) {
    Functor f = make("cell");
    CellNoise *x = cell_of(f);
    pxm::noise_values_discard(&x->values);
    EXPECT_EQ(f.f64({0.5}), 0.0);
    EXPECT_EQ(f.f32({0.5f, 2.0f}), 0.0f);
    EXPECT_EQ(f.fixed({32768}), 0);
    ASSERT_EQ(set(f.get(), "sign", 1.0), 0);
    // The stand-by value 0 still passes through the output mapping: "sign" makes it 2 * 0 - 1 =
    // -1, which is -65536 in 16.16, and "abs" then folds it to 1.
    EXPECT_EQ(f.f64({0.5}), -1.0);
    EXPECT_EQ(f.fixed({32768}), -65536);
    ASSERT_EQ(set(f.get(), "abs", 1.0), 0);
    EXPECT_EQ(f.f64({0.5}), 1.0);
    // A new seed builds them again.
    ASSERT_EQ(set(f.get(), "seed", std::vector<t_atom>{lng(5)}), 0);
    EXPECT_NE(x->values.float64_values, nullptr);
}

TEST_F(FunctorTest, CellNoiseMapsItsValuesWithSignAndAbs) {
    Functor f = make("cell");
    const double v = f.f64({4.5, 2.5});
    // The 5 is a tiny fraction of a cell, so this reads cells 4 and 2, as the float64 call does.
    const int32_t q = f.fixed({4 * 65536 + 5, 2 * 65536});
    ASSERT_EQ(set(f.get(), "sign", 1.0), 0);
    EXPECT_DOUBLE_EQ(f.f64({4.5, 2.5}), 2 * v - 1);
    // The fixed form maps at 8.8 precision: q = 49152, or 0.75, becomes 192, less 128 is 64, and
    // times 512 is 32768, or 0.5. Bits of q below 1 / 256 are lost.
    EXPECT_EQ(f.fixed({4 * 65536 + 5, 2 * 65536}), ((q >> 8) - 128) * 512);
    ASSERT_EQ(set(f.get(), "abs", 1.0), 0);
    EXPECT_DOUBLE_EQ(f.f64({4.5, 2.5}), std::fabs(2 * v - 1));
    // "tablesize" is not the cell noise's.
    EXPECT_NE(set(f.get(), "tablesize", 16.0), 0);
}

}  // namespace
