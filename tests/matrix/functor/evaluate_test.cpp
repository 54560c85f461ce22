// The functor evaluation operator: generator and input modes, the per-plane shifts and weights,
// the conversions of each precision into each cell type, the attribute rules, the rotation, the
// refusals, results that do not depend on how many workers share the rows, and the lock that
// keeps the functor alive while "basis" is set on another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#include "first_basis.h"
#include "functor_test_util.h"
#include "ops/ops_test_util.h"

#include "pxm_rand.h"
#include "matrix/functor/evaluate/pxm_functor_evaluate.h"

namespace {

using namespace functortest;
using namespace opstest;
using pxmtest::get;
using pxmtest::make_matrix;
using Evaluate = t_pxm_functor_evaluate;

// The cast is unchecked, so it holds only for objects made by make_evaluate. It lets the tests
// read fields such as the shifts and the functor directly.
Evaluate *ev(const Obj &o) { return static_cast<Evaluate *>(o.get()); }

// Without a name the object has no functor. Such a test either installs the first-coordinate
// functor afterwards or checks that nothing is written.
Obj make_evaluate(const char *basis = nullptr) {
    Obj o(pxm_object_new(gensym("pxm_functor_evaluate")));
    EXPECT_NE(o, nullptr);
    if (basis) {
        EXPECT_EQ(set(o.get(), "basis", std::vector<t_atom>{sym(basis)}), 0);
    }
    return o;
}

// An input without data: the generator mode.
struct NoData {
    Matrix m;
    NoData() {
        // The two flags keep the matrix from getting cells of its own, so its data pointer stays
        // null, as ANewObjectWritesNothing asserts.
        pxm_matrix_info info = pxmtest::info_of("char", 1, {1, 1}, PXM_MATRIX_DATA_REFERENCE | PXM_MATRIX_DATA_FLAGS_USE);
        m.reset(static_cast<pxm_matrix *>(pxm_object_new(gensym("pxm_matrix"), &info)));
    }
};

// The expected conversion of a real result into char: scale by weight and 255, cut the fraction,
// clamp. A result of 0.5 with weight 0.5 is 63.75 and gives 63.
uint8_t char_of(float v, float w) {
    const float x = v * w * 255.0f;
    // Written as a negated comparison so that NaN, which compares false with everything, also
    // gives 0.
    if (!(x > 0.0f)) return 0;
    // The range is tested before the cast because converting a float outside the target's range is
    // undefined.
    return x < 255.0f ? static_cast<uint8_t>(static_cast<int32_t>(x)) : 255;
}

class Evaluation : public FunctorTest {};

// Having no functor is not an error: the calculation returns 0 and the cells keep the 33 they were
// filled with.
TEST_F(Evaluation, ANewObjectWritesNothing) {
    Obj o = make_evaluate();
    NoData in;
    ASSERT_EQ(in.m->data, nullptr);
    Matrix out = make_matrix("char", 4, {8, 8});
    fill(out.get(), [](const std::vector<int32_t> &, int32_t) { return 33; });
    EXPECT_EQ(calc(o.get(), in.m.get(), out.get()), 0);
    each_cell(out->info, [&](const std::vector<int32_t> &at) { EXPECT_EQ(get<uint8_t>(out.get(), {at[0], at[1]}, 2), 33); });
}

TEST_F(Evaluation, ShiftsAreDrawnFromTheSeedAsTheSharedGeneratorDrawsThem) {
    Obj o = make_evaluate();
    // Replays the object's draws with its default seed. The generator is shared, so it must be
    // seeded after the object has been made, and nothing else may draw from it before the loop
    // ends.
    pxm_rand_setseed(-1138);
    for (int32_t i = 0; i < 1024; ++i) {
        // Adding 0.5 keeps the shift above 0 even for a draw of 0. The factor 10 is the default
        // "align".
        const double want = (static_cast<double>(pxm_rand()) + 0.5) / 4294967296.0 * 10.0;
        // The first index is the coordinate and the second the plane, so the draws run through 32
        // planes before moving to the next coordinate.
        ASSERT_EQ(ev(o)->shift[i / 32][i % 32], want) << i;
        ASSERT_GT(want, 0.0);
        // The bound is 5 and not 10 because the draws stay below 2^31, half of the divisor.
        ASSERT_LT(want, 5.0);
    }
    set(o.get(), "align", 0.0);
    for (int32_t i = 0; i < 1024; ++i) ASSERT_EQ(ev(o)->shift[i / 32][i % 32], 0.0);
    set(o.get(), "seed", 7.0);
    set(o.get(), "align", 2.0);
    // Both settings redraw the shifts, so the generator is seeded again only after them. The first
    // shift is then the first draw of seed 7, scaled by 2 instead of 10.
    pxm_rand_setseed(7);
    EXPECT_EQ(ev(o)->shift[0][0], (static_cast<double>(pxm_rand()) + 0.5) / 4294967296.0 * 2.0);
}

TEST_F(Evaluation, GradientNoiseFillsEveryPlaneAtTheCellCoordinatesShifted) {
    Obj o = make_evaluate("gradient");
    NoData in;
    Matrix out = make_matrix("char", 4, {64, 64});
    ASSERT_EQ(calc(o.get(), in.m.get(), out.get()), 0);
    const Evaluate *x = ev(o);
    // 64 cells have 63 gaps, so the first cell lies at 0 and the last at 1. The division is done
    // in double and rounded once to float.
    const float step = static_cast<float>(1.0 / 63.0);
    size_t spread = 0;
    for (int32_t j = 0; j < 64; ++j) {
        // The row's coordinate is a product, while the column's is a running sum. The two round
        // differently in float, and the comparison below is exact, so the test has to accumulate
        // in the same way as the operator.
        const float y = 0.0f + static_cast<float>(j) * step;
        float c = 0.0f;
        for (int32_t i = 0; i < 64; ++i, c += step)
            for (int32_t p = 0; p < 4; ++p) {
                // The shift is added after narrowing it to float, and it differs by plane, so the
                // four planes show different parts of the noise.
                const float v[2] = {c + static_cast<float>(x->shift[0][p]), y + static_cast<float>(x->shift[1][p])};
                const uint8_t want = char_of(x->functor.iface->evalfloat32(x->functor.object, 2, v), 1.0f);
                ASSERT_EQ(get<uint8_t>(out.get(), {i, j}, p), want) << i << "," << j << " plane " << p;
                // Counts cells strictly between the clamping limits. Without this, an output stuck
                // at 0 or 255 could agree with its expectation and prove little.
                spread += want != 0 && want != 255;
            }
    }
    EXPECT_GT(spread, 1000u);
    // Unchanged, it computes nothing: what was written in between stays.
    pxmtest::msg(out.get(), "clear");
    // The object remembers that nothing has changed since the last calculation and returns 0
    // without writing, so the cleared cells stay 0.
    ASSERT_EQ(calc(o.get(), in.m.get(), out.get()), 0);
    each_cell(out->info, [&](const std::vector<int32_t> &at) { ASSERT_EQ(get<uint8_t>(out.get(), {at[0], at[1]}, 0), 0); });
    // A change of an attribute computes again.
    set(o.get(), "weight", std::vector<t_atom>{num(1), num(1)});  // the same values: nothing changes
    ASSERT_EQ(calc(o.get(), in.m.get(), out.get()), 0);
    EXPECT_EQ(get<uint8_t>(out.get(), {10, 10}, 0), 0);
    set(o.get(), "weight", std::vector<t_atom>{num(0.5)});
    ASSERT_EQ(calc(o.get(), in.m.get(), out.get()), 0);
    size_t nonzero = 0;
    // Plane 1 was cleared too, so nonzero cells there show that the new calculation covers more
    // than the first plane.
    each_cell(out->info, [&](const std::vector<int32_t> &at) { nonzero += get<uint8_t>(out.get(), {at[0], at[1]}, 1) != 0; });
    EXPECT_GT(nonzero, 100u);
}

TEST_F(Evaluation, AnExtentOfOneStaysAtItsStartAndAutocenterCentres) {
    Obj o = make_evaluate();
    // This functor returns its first coordinate unchanged, so the output cells show the
    // coordinates that the operator generates.
    firstbasis::install(&ev(o)->functor);
    set(o.get(), "align", 0.0);
    set(o.get(), "offset", std::vector<t_atom>{num(0), num(0.25)});
    NoData in;
    Matrix out = make_matrix("float32", 2, {5, 1});
    ASSERT_EQ(calc(o.get(), in.m.get(), out.get()), 0);
    // Five cells have four gaps, hence steps of 0.25. The offset 0.25 belongs to dimension 1 and
    // must not show in the first coordinate.
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(get<float>(out.get(), {i, 0}, 1), 0.25f * i);
    // The first coordinate answers; with dimension 0 and 1 swapped it is the start of dimension 1.
    Matrix col = make_matrix("float32", 1, {1, 4});
    set(o.get(), "offset", std::vector<t_atom>{num(0.75)});
    ASSERT_EQ(calc(o.get(), in.m.get(), col.get()), 0);
    // Dimension 0 has a single cell and so no gap to divide by. Its coordinate stays at the
    // offset, 0.75, in all four rows.
    for (int32_t j = 0; j < 4; ++j) EXPECT_EQ(get<float>(col.get(), {0, j}), 0.75f);
    set(o.get(), "offset", std::vector<t_atom>{num(0)});
    set(o.get(), "autocenter", 1.0);
    ASSERT_EQ(calc(o.get(), in.m.get(), out.get()), 0);
    // Centring a width of 5 adds 2 to the coordinates, which now run from 2 to 3 instead of from 0
    // to 1.
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(get<float>(out.get(), {i, 0}), 2.0f + 0.25f * i);
}

TEST_F(Evaluation, OriginIsRefusedWhileAutocenterIsOn) {
    Obj o = make_evaluate();
    set(o.get(), "autocenter", 1.0);
    // Preset to 0, the success code, so the error checked below can only come from the setter
    // called inside the lambda.
    long r = 0;
    const std::vector<std::string> lines =
        pxmtest::posts_of([&] { r = set(o.get(), "origin", std::vector<t_atom>{num(2), num(3)}); });
    EXPECT_EQ(r, PXM_ERR_GENERIC);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("pxm.functor.evaluate: disable autocenter in order to set origin."), std::string::npos);
    // A refused setter leaves the stored origin as it was; the same atoms are taken once
    // autocenter is off.
    EXPECT_EQ(ev(o)->origin[0], 0.0);
    set(o.get(), "autocenter", 0.0);
    EXPECT_EQ(set(o.get(), "origin", std::vector<t_atom>{num(2), num(3)}), 0);
    EXPECT_EQ(ev(o)->origin[1], 3.0);
}

TEST_F(Evaluation, AnUnknownBasisIsRefused) {
    Obj o = make_evaluate("gradient");
    long r = 0;
    // Two atoms are a category and a name. They are joined with a dot in the message, which
    // therefore reads 'cat.nosuch'.
    std::vector<std::string> lines =
        pxmtest::posts_of([&] { r = set(o.get(), "basis", std::vector<t_atom>{sym("cat"), sym("nosuch")}); });
    EXPECT_EQ(r, PXM_ERR_INVALID_PTR);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("pxm.functor.evaluate: unable to create object for evaluation 'cat.nosuch'"),
              std::string::npos)
        << lines[0];
    // A failed change does not fall back to the earlier functor: the gradient is gone and the
    // object is left with none.
    EXPECT_EQ(ev(o)->functor.object, nullptr);
    Obj plain = make_evaluate();
    // Setting "classname" fails with the same code as "basis" but posts nothing, so a caller has
    // only the return value to go by.
    lines = pxmtest::posts_of([&] { r = set(plain.get(), "classname", std::vector<t_atom>{sym("nosuch")}); });
    EXPECT_EQ(r, PXM_ERR_INVALID_PTR);
    EXPECT_TRUE(lines.empty());
    // Both forms of a name make the same functor, whatever the category.
    EXPECT_EQ(set(plain.get(), "basis", std::vector<t_atom>{sym("filter"), sym("gradient")}), 0);
    EXPECT_STREQ(pxm_object_classname(ev(plain)->functor.object)->name, "pxm_functor_noise_gradient");
    NoData in;
    Matrix out = make_matrix("float32", 1, {3, 3});
    fill(out.get(), [](const std::vector<int32_t> &, int32_t) { return 2; });
    // The object whose basis was refused now behaves like a new one: the call succeeds and the 2s
    // stay.
    EXPECT_EQ(calc(o.get(), in.m.get(), out.get()), 0);
    EXPECT_EQ(get<float>(out.get(), {1, 1}), 2.0f);
}

// The first coordinate (0, 0.5 and 1 along three cells) with weight 0.5, in every precision and
// cell type.
TEST_F(Evaluation, ConversionsOfEachPrecisionIntoEachCellType) {
    struct Case {
        const char *precision, *type;
        double want[3];  // at 0, 0.5, 1
    };
    // With weight 0.5 the results are 0, 0.25 and 0.5 before scaling. Char gives 0.25 * 255 =
    // 63.75, cut to 63. For long, float rounds 2147483647 up to 2^31 and gives 536870912, while
    // double keeps it and 536870911.75 is cut to 536870911. The 16.16 results fall slightly lower
    // still, by 128 and 256 against float.
    const Case cases[] = {
        {"float32", "char", {0, 63, 127}},
        {"float64", "char", {0, 63, 127}},
        {"method", "char", {0, 63, 127}},
        {"float32", "long", {0, 536870912, 1073741824}},
        {"float64", "long", {0, 536870911, 1073741823}},
        {"method", "long", {0, 536870784, 1073741568}},
        {"float32", "float32", {0, 0.25, 0.5}},
        {"float64", "float64", {0, 0.25, 0.5}},
        {"method", "float32", {0, 0.25, 0.5}},
        {"method", "float64", {0, 0.25, 0.5}},
    };
    for (const Case &c : cases) {
        Obj o = make_evaluate();
        firstbasis::install(&ev(o)->functor);
        set(o.get(), "align", 0.0);
        set(o.get(), "weight", 0.5);
        set(o.get(), "precision", std::vector<t_atom>{sym(c.precision)});
        NoData in;
        Matrix out = make_matrix(c.type, 1, {3, 1});
        ASSERT_EQ(calc(o.get(), in.m.get(), out.get()), 0);
        for (int32_t i = 0; i < 3; ++i) {
            double v = 0;
            const std::string t = c.type;
            if (t == "char") v = get<uint8_t>(out.get(), {i, 0});
            else if (t == "long") v = get<int32_t>(out.get(), {i, 0});
            else if (t == "float32") v = get<float>(out.get(), {i, 0});
            else v = get<double>(out.get(), {i, 0});
            // A double holds any char, long or float32 cell exactly, so one exact comparison
            // serves the four types.
            EXPECT_EQ(v, c.want[i]) << c.precision << " into " << c.type << " at " << i;
        }
    }
    // Into char the real results are clamped, NaN (0 times an infinite weight) giving 0.
    struct Clamp {
        const char *precision;
        double offset, weight;
        uint8_t want[5];  // at offset + 0, 0.25, 0.5, 0.75, 1 times 2
    };
    // The coordinate is the offset plus twice the position. From -0.5 this gives -0.5, 0, 0.5, 1
    // and 1.5, thus 0, 0, 127, 255, 255. With an infinite weight only the first cell, 0 times
    // infinity, is NaN; the others are infinite and are clamped by their sign.
    const Clamp clamps[] = {
        {"float32", -0.5, 1, {0, 0, 127, 255, 255}},
        {"float64", -0.5, 1, {0, 0, 127, 255, 255}},
        {"float32", 0, HUGE_VAL, {0, 255, 255, 255, 255}},
        {"float64", 0, -HUGE_VAL, {0, 0, 0, 0, 0}},
    };
    for (const Clamp &c : clamps) {
        Obj o = make_evaluate();
        firstbasis::install(&ev(o)->functor);
        set(o.get(), "align", 0.0);
        set(o.get(), "precision", std::vector<t_atom>{sym(c.precision)});
        set(o.get(), "offset", c.offset);
        set(o.get(), "scale", 2.0);
        set(o.get(), "weight", c.weight);
        NoData in;
        Matrix out = make_matrix("char", 1, {5, 1});
        ASSERT_EQ(calc(o.get(), in.m.get(), out.get()), 0);
        for (int32_t i = 0; i < 5; ++i)
            EXPECT_EQ(get<uint8_t>(out.get(), {i, 0}), c.want[i]) << c.precision << " weight " << c.weight << " at " << i;
    }
    // 16.16 read back as a real: a result of 0.5 with weight 1 is 0.5.
    {
        Obj o = make_evaluate();
        firstbasis::install(&ev(o)->functor);
        set(o.get(), "align", 0.0);
        set(o.get(), "precision", std::vector<t_atom>{sym("method")});
        NoData in;
        Matrix out = make_matrix("float32", 4, {3, 1});
        ASSERT_EQ(calc(o.get(), in.m.get(), out.get()), 0);
        // The middle of three cells lies at 0.5, which is 32768 in 16.16 and converts back without
        // loss.
        for (int32_t p = 0; p < 4; ++p) EXPECT_EQ(get<float>(out.get(), {1, 0}, p), 0.5f);  // every plane alike
    }
    // A precision the calculation does not know writes no cell.
    Obj o = make_evaluate();
    firstbasis::install(&ev(o)->functor);
    set(o.get(), "precision", std::vector<t_atom>{sym("float16")});
    NoData in;
    Matrix out = make_matrix("float32", 1, {3, 1});
    fill(out.get(), [](const std::vector<int32_t> &, int32_t) { return 9; });
    // The attribute accepts the unknown name and the calculation still returns 0, so the untouched
    // 9s are the only sign that nothing ran.
    EXPECT_EQ(calc(o.get(), in.m.get(), out.get()), 0);
    EXPECT_EQ(get<float>(out.get(), {2, 0}), 9.0f);
}

TEST_F(Evaluation, InputModeReadsOneCoordinatePerInputPlane) {
    Obj o = make_evaluate("gradient");
    Matrix in = make_matrix("float32", 3, {6, 4}), out = make_matrix("float32", 2, {6, 4});
    // The value differs along both dimensions and between planes, so reading a wrong cell or plane
    // would change the result.
    fill(in.get(), [](const std::vector<int32_t> &at, int32_t p) { return 0.3 * at[0] - 0.2 * at[1] + 0.7 * p; });
    ASSERT_EQ(calc(o.get(), in.get(), out.get()), 0);
    const Evaluate *x = ev(o);
    // The number of coordinates follows the input's plane count, not its dimensions and not the
    // output's planes.
    EXPECT_EQ(x->coordcount, 3);
    each_cell(out->info, [&](const std::vector<int32_t> &at) {
        for (int32_t p = 0; p < 2; ++p) {
            float v[3];
            // One cell's three input planes form the point. The shift is picked by input plane k
            // and output plane p, so both output planes evaluate the same point displaced
            // differently.
            for (int32_t k = 0; k < 3; ++k)
                v[k] = get<float>(in.get(), {at[0], at[1]}, k) + static_cast<float>(x->shift[k][p]);
            EXPECT_EQ(get<float>(out.get(), {at[0], at[1]}, p), x->functor.iface->evalfloat32(x->functor.object, 3, v));
        }
    });
    // Char inputs are read as signed bytes; cells beyond the smaller matrix stay.
    Obj first = make_evaluate();
    firstbasis::install(&ev(first)->functor);
    set(first.get(), "align", 0.0);
    set(first.get(), "precision", std::vector<t_atom>{sym("float64")});
    Matrix cin = make_matrix("char", 1, {2, 1}), cout = make_matrix("char", 1, {3, 1});
    // Byte 200 read as signed is 200 - 256 = -56. The bytes are not scaled to 0..1 on the way in,
    // so byte 1 counts as the coordinate 1.0 and fills the output cell.
    fill(cin.get(), [](const std::vector<int32_t> &at, int32_t) { return at[0] ? 200 : 1; });
    fill(cout.get(), [](const std::vector<int32_t> &, int32_t) { return 77; });
    ASSERT_EQ(calc(first.get(), cin.get(), cout.get()), 0);
    EXPECT_EQ(get<uint8_t>(cout.get(), {0, 0}), 255);  // 1 * 255
    EXPECT_EQ(get<uint8_t>(cout.get(), {1, 0}), 0);    // -56
    EXPECT_EQ(get<uint8_t>(cout.get(), {2, 0}), 77);
    // Input and output of different types are refused.
    Matrix lin = make_matrix("long", 1, {3, 1});
    // The types are compared before any cell is written, so the output keeps its earlier contents.
    EXPECT_EQ(calc(first.get(), lin.get(), cout.get()), PXM_ERR_MISMATCH_TYPE);
    EXPECT_EQ(get<uint8_t>(cout.get(), {2, 0}), 77);
}

TEST_F(Evaluation, RotationAngles) {
    Obj o = make_evaluate("gradient");
    set(o.get(), "rotation", std::vector<t_atom>{num(0.5), num(0.3)});
    EXPECT_EQ(ev(o)->rotating, 1);
    EXPECT_EQ(ev(o)->rotation_matrix, nullptr);  // no coordinates yet: nothing to build
    set(o.get(), "rotation", std::vector<t_atom>{num(0), num(0.3)});
    // One nonzero angle is enough to keep the rotation on, even when it is the second.
    EXPECT_EQ(ev(o)->rotating, 1);
    NoData in;
    Matrix out = make_matrix("float32", 1, {4, 3});
    // The matrix is built during a calculation, because its size depends on the number of
    // coordinates, here 2 from the output's dimensions.
    ASSERT_EQ(calc(o.get(), in.m.get(), out.get()), 0);
    const t_pxm_fractal_rotation *r = ev(o)->rotation_matrix;
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->n, 2);
    // The angle used is the first setting, 0, plus a fixed pi / 2000, so even a zero angle turns
    // the plane slightly. The second setting, 0.3, has no part in a matrix of two coordinates.
    const double t = 0.0 + M_PI / 2000;
    EXPECT_NEAR(r->f64[0], std::cos(t), 1e-15);
    EXPECT_NEAR(r->f64[2], std::sin(t), 1e-15);
    // Cell (1, 2): the shifted coordinates turned, then evaluated.
    const Evaluate *x = ev(o);
    // Cell (1, 2) of a 4 by 3 matrix lies at 1/3 and at 2 * 1/2 = 1. The shifts are added before
    // the rotation; turning first would give another point.
    const float c[2] = {static_cast<float>(1.0 / 3.0) + static_cast<float>(x->shift[0][0]),
                        2.0f * 0.5f + static_cast<float>(x->shift[1][0])};
    // The entries are stored row by row, and the float copy is used because the default precision
    // is float32. The order of the products matters for the exact comparison that follows.
    const float q[2] = {r->f32[0] * c[0] + r->f32[1] * c[1], r->f32[2] * c[0] + r->f32[3] * c[1]};
    EXPECT_EQ(get<float>(out.get(), {1, 2}), x->functor.iface->evalfloat32(x->functor.object, 2, q));
    set(o.get(), "rotation", std::vector<t_atom>{num(0), num(0)});
    // Only when both angles are 0 does the rotation go off.
    EXPECT_EQ(ev(o)->rotating, 0);
}

// However the rows are split between workers, every cell gets the same value.
TEST_F(Evaluation, WorkersComputeTheSameBytes) {
    struct Case {
        const char *basis, *type, *precision;
        bool rotate, autocenter;
    };
    // The cases cover the three precisions, with rotation and centring each on in some and off in
    // others, since these change how a row's starting point is found.
    const Case cases[] = {
        {"gradient", "char", "float32", false, false},   {"turbulence", "float32", "float32", true, true},
        {"multi.ridged", "float64", "float64", false, true}, {"gradient", "long", "method", true, false},
    };
    for (const Case &c : cases) {
        std::vector<std::vector<uint8_t>> results;
        for (int workers : {1, 2, 8}) {
            // The settings are tied to this scope, so they must be made before the calculation and
            // stay alive until it ends. The run with one worker is the baseline.
            ParallelSettings ps(workers > 1, workers, 1);
            // A fresh object per run is needed: a reused one would find nothing changed and skip
            // the work. The default seed gives the objects equal shifts, so their results can be
            // compared.
            Obj o = make_evaluate(c.basis);
            set(o.get(), "precision", std::vector<t_atom>{sym(c.precision)});
            set(o.get(), "scale", std::vector<t_atom>{num(3.7), num(5.1), num(2)});
            set(o.get(), "autocenter", c.autocenter ? 1.0 : 0.0);
            if (c.rotate) set(o.get(), "rotation", std::vector<t_atom>{num(0.4), num(1.1)});
            NoData in;
            // 61 rows do not divide evenly by 2 or 8, so the workers get unequal shares. The three
            // dimensions use the three scales set above.
            Matrix out = matrix_of(c.type, 3, {97, 61, 3});
            ASSERT_EQ(calc(o.get(), in.m.get(), out.get()), 0);
            results.push_back(cells_of(out.get()));
        }
        // Compared byte by byte, without tolerance. A coordinate summed from row to row would fail
        // here, since its rounding would depend on where a worker starts.
        EXPECT_EQ(results[0], results[1]) << c.basis << " " << c.type;
        EXPECT_EQ(results[0], results[2]) << c.basis << " " << c.type;
    }
}

// "basis" set on one thread while another calculates: the functor a calculation uses stays
// alive until it ends.
TEST_F(Evaluation, SettingTheBasisWhileAnotherThreadCalculates) {
    Obj o = make_evaluate("gradient");
    Matrix in = make_matrix("float32", 2, {32, 16});
    // Atomic because this thread writes it while the worker reads it.
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        Matrix out = make_matrix("float32", 2, {32, 16});
        while (!stop.load()) calc(o.get(), in.get(), out.get());
    });
    const char *names[] = {"turbulence", "gradient", "mono", "noise.gradient"};
    // Each round replaces the functor and then sends a setting to the new one, so both kinds of
    // change meet a running calculation. The second call's result is ignored, as not every functor
    // need know "detail".
    for (int i = 0; i < 200; ++i) {
        set(o.get(), "basis", std::vector<t_atom>{sym(names[i % 4])});
        t_atom a[3] = {sym("basis"), sym("detail"), num(1 + i % 3)};
        object_method_typed(o.get(), gensym("setattr"), 3, a, nullptr);
    }
    stop = true;
    // The worker uses the object and the input by reference, so it must have ended before they are
    // destroyed and before the functor is read below.
    worker.join();
    // The last round, 199, sets "noise.gradient" (199 % 4 = 3), a valid name, so a functor must be
    // there.
    EXPECT_NE(ev(o)->functor.object, nullptr);
}

}  // namespace
