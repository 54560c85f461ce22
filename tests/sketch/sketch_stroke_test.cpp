// Strokes: the two kinds, their parameters, the B-spline evaluator against an independent sum of
// basis functions, and what a stroke draws when it ends.
#include <GL/gl.h>

#include <cmath>

#include "objects/sketch/sketch_spline.h"
#include "objects/sketch/sketch_stroke.h"
#include "sketch_test_util.h"

namespace {

using namespace sketchtest;
using rux::sketch::t_sketch_spline;
using rux::sketch::t_sketch_stroke;

// The sketch keeps the stroke under another pointer type, hence the cast. The result is null when
// no stroke is open, and a pointer kept from before goes stale once endstroke or another
// beginstroke replaces the stroke.
t_sketch_stroke *stroke_of(const Obj &s) { return reinterpret_cast<t_sketch_stroke *>(sk(s)->stroke); }

// Evaluates the open stroke's spline without ending or drawing it. A stroke must be open, as the
// pointer is used unchecked. The result holds one list of samples per dimension.
rux::sketch::SketchSamplesPtr samples_of(const Obj &s) {
    t_sketch_stroke *st = stroke_of(s);
    return rux::sketch::sketch_spline_evaluate(*st->spline, st->segments);
}

void points(const Obj &s, std::vector<std::array<float, 3>> ps) {
    for (const auto &p : ps) send(s, "strokepoint", {F(p[0]), F(p[1]), F(p[2])});
}

TEST(SketchStroke, BeginstrokeMakesALineStrokeUnlessAskedForBasic2d) {
    Obj s = make_sketch();
    // Only the symbol basic2d selects the other class; no argument, another name or a number gives
    // a line stroke. From the second case on, beginstroke also replaces a stroke that is still
    // open.
    const struct {
        Atoms args;
        t_class *cls;
    } cases[] = {{{}, rux::sketch::sketch_stroke_line_class()},
                 {{S("basic3d")}, rux::sketch::sketch_stroke_line_class()},
                 {{L(2)}, rux::sketch::sketch_stroke_line_class()},
                 {{S("basic2d")}, rux::sketch::sketch_stroke_basic2d_class()}};
    for (const auto &c : cases) {
        send(s, "beginstroke", c.args);
        ASSERT_NE(sk(s)->stroke, nullptr);
        EXPECT_EQ(object_class(sk(s)->stroke), c.cls);
    }
    send(s, "endstroke");
    EXPECT_EQ(sk(s)->stroke, nullptr);
    // Without a stroke the stroke messages do nothing.
    send(s, "strokepoint", {F(1), F(1)});
    send(s, "strokeparam", {S("order"), L(2)});
    send(s, "endstroke");
}

TEST(SketchStroke, SampleCountsFollowOrderAndSegments) {
    Obj s = make_sketch();
    send(s, "beginstroke");
    send(s, "strokeparam", {S("order"), L(1)});
    send(s, "strokeparam", {S("segments"), L(4)});
    // Two points make one span, and 4 segments need 5 samples: 0, 0.25, 0.5, 0.75 and 1 in x.
    points(s, {{0, 0, 0}, {1, 0, 0}});
    auto r = samples_of(s);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->samples[0].size(), 5u);
    for (size_t i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(r->samples[0][i], i / 4.0) << "a straight line";
    EXPECT_EQ(r->samples[3].size(), 1u) << "a constant colour has one sample";

    // A new stroke starts from the default of 20 segments, not from the 4 set above, so each span
    // has 21 samples.
    send(s, "beginstroke");
    points(s, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}});
    r = samples_of(s);
    ASSERT_EQ(r->samples[0].size(), 42u) << "two spans of 21";
    EXPECT_DOUBLE_EQ(r->samples[0].front(), 0);
    EXPECT_DOUBLE_EQ(r->samples[0].back(), 2);
    // Sample 20 ends the first span and sample 21 starts the second, both at the same knot.
    EXPECT_DOUBLE_EQ(r->samples[0][20], r->samples[0][21]) << "adjacent spans repeat their shared end";
}

TEST(SketchStroke, ParametersAreClamped) {
    Obj s = make_sketch();
    send(s, "beginstroke");
    t_sketch_stroke *st = stroke_of(s);
    // The rows run in sequence on one stroke, so each expects what the earlier rows left behind.
    // Order is held to 1 to 64 and segments to at least 1, slices sets the same field as segments,
    // and segments without a value or an unknown name changes nothing.
    const struct {
        Atoms args;
        int32_t order, segments;
    } cases[] = {{{S("order"), L(100)}, 64, 20}, {{S("order"), L(0)}, 1, 20}, {{S("order")}, 1, 20},
                 {{S("order"), L(5)}, 5, 20},    {{S("segments"), L(0)}, 5, 1}, {{S("slices"), L(7)}, 5, 7},
                 {{S("segments")}, 5, 7},        {{S("nonsense"), L(3)}, 5, 7}};
    for (const auto &c : cases) {
        send(s, "strokeparam", c.args);
        EXPECT_EQ(st->spline->order[0], c.order);
        EXPECT_EQ(st->spline->order[2], c.order);
        // An order of -1 marks a dimension that does not vary along the curve. Setting the order
        // must skip such dimensions, or the colour would start to be interpolated.
        EXPECT_EQ(st->spline->order[3], -1) << "constant dimensions stay constant";
        EXPECT_EQ(st->segments, c.segments);
    }
}

TEST(SketchStroke, ColourBeforeThePointsIsConstantAfterThemInterpolated) {
    Obj s = make_sketch();
    send(s, "beginstroke");
    // In a line stroke dimensions 0 to 2 are the position, 3 to 5 the colour and 6 its alpha. Set
    // before the first point, the colour stays constant and needs a single sample.
    send(s, "strokeparam", {S("color"), F(1), F(0), F(0)});
    points(s, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    auto r = samples_of(s);
    EXPECT_EQ(r->samples[3], std::vector<double>{1}) << "red throughout";
    EXPECT_EQ(r->samples[6], std::vector<double>{1}) << "alpha 1";

    send(s, "beginstroke");
    points(s, {{0, 0, 0}, {1, 0, 0}});
    // Once points exist, a new colour turns its dimensions into interpolated ones. The two earlier
    // points keep the default black, and only points added from now on carry red, so dimension 3
    // runs from 0 to 1.
    send(s, "strokeparam", {S("color"), F(1), F(0), F(0)});
    points(s, {{2, 0, 0}});
    r = samples_of(s);
    ASSERT_EQ(r->samples[3].size(), r->samples[0].size());
    EXPECT_DOUBLE_EQ(r->samples[3].front(), 0);
    EXPECT_DOUBLE_EQ(r->samples[3].back(), 1);
    EXPECT_GT(r->samples[3][r->samples[3].size() / 2], 0) << "from black to red";
    // Alpha has the same value at all points, yet it must change from constant to the curve's
    // order together with the colour.
    EXPECT_EQ(stroke_of(s)->spline->order[6], 3) << "alpha interpolates with the colour";
}

TEST(SketchStroke, Basic2dColourAlsoColoursTheOutlineUntilItHasItsOwn) {
    Obj s = make_sketch();
    send(s, "beginstroke", {S("basic2d")});
    t_sketch_stroke *st = stroke_of(s);
    // The flags are bits: 1 for closed, 2 for the outline and 4 for an outline colour of its own.
    // The steps below go 2, then 2 + 4 = 6, then 4 with the outline off, then 4 + 1 = 5 once
    // closed.
    EXPECT_EQ(st->flags, 2) << "outline on";
    // In basic2d the fill colour starts at dimension 2 and the outline colour at 6; 10 is the
    // scale and 11 the texture. Until outcolor arrives, color writes both colours.
    send(s, "strokeparam", {S("color"), F(0.5), F(0.25)});
    EXPECT_EQ((*st->tmpl)[6], 0.5);
    EXPECT_EQ((*st->tmpl)[7], 0.25);
    // Without values outcolor keeps the 0.5 copied from the fill and only sets its flag, which
    // stops the next color from reaching dimension 6.
    send(s, "strokeparam", {S("outcolor")});
    EXPECT_EQ(st->flags, 6);
    send(s, "strokeparam", {S("color"), F(1), F(1)});
    EXPECT_EQ((*st->tmpl)[6], 0.5) << "the outline keeps its own";
    send(s, "strokeparam", {S("outline"), F(0)});
    EXPECT_EQ(st->flags, 4);
    send(s, "strokeparam", {S("closed")});
    EXPECT_EQ(st->flags, 5);
    EXPECT_EQ(st->spline->flags, 1);
    send(s, "strokeparam", {S("scale"), F(0.3)});
    send(s, "strokeparam", {S("texture"), F(0.7)});
    // The value passes through a float before it is stored as a double, so the exact comparison
    // needs 0.3f widened, not 0.3.
    EXPECT_EQ((*st->tmpl)[10], static_cast<double>(0.3f));
    EXPECT_EQ((*st->tmpl)[11], static_cast<double>(0.7f));
    send(s, "strokepoint", {F(1), F(2), F(3)});
    EXPECT_EQ(st->spline->points.at(0).at(0), 1);
    EXPECT_EQ(st->spline->points.at(0).at(1), 2);
    // Slot 2 holds the fill's red, set to 1 above. The third coordinate, 3, must not land in it.
    EXPECT_EQ(st->spline->points.at(0).at(2), 1) << "basic2d takes x and y only";
    // As with colour, a scale sent after the first point becomes interpolated and takes the
    // curve's order, 3.
    send(s, "strokeparam", {S("scale"), F(0.6)});
    EXPECT_EQ(st->spline->order[10], 3);
}

// The B-spline of degree k through the controls with the clamped knots, as a sum of Cox-de Boor
// basis functions: an evaluation written apart from the one under test.
double basis(const std::vector<double> &t, size_t i, long k, double x) {
    if (k == 0) {
        // The last non-empty interval is closed so that the curve reaches its end.
        const bool last = t[i + 1] == t.back() && t[i] < t[i + 1];
        // The half-open interval makes exactly one piece count at an inner knot; closed at both
        // ends, two neighbours would both count there.
        return (t[i] <= x && (x < t[i + 1] || (last && x == t[i + 1]))) ? 1 : 0;
    }
    double v = 0;
    // Repeated knots give a zero denominator, and such a term counts as 0 by convention. With
    // knots 0 0 1 1, k = 1 and x = 0.25, function 0 gives 0.75 and function 1 gives 0.25, which
    // add up to 1.
    if (t[i + k] != t[i]) v += (x - t[i]) / (t[i + k] - t[i]) * basis(t, i, k - 1, x);
    if (t[i + k + 1] != t[i + 1]) v += (t[i + k + 1] - x) / (t[i + k + 1] - t[i + 1]) * basis(t, i + 1, k - 1, x);
    return v;
}

TEST(SketchStroke, OpenCurvesMatchASumOfBasisFunctions) {
    // Covers orders above the number of points as well, such as n = 2 with k = 5, where the
    // repeated last control makes up the missing ones.
    for (long n = 2; n <= 7; ++n) {
        for (long k = 1; k <= 5; ++k) {
            t_sketch_spline spline;
            spline.dimcount = 1;
            spline.order = {static_cast<int32_t>(k)};
            std::vector<double> c;
            for (long i = 0; i < n; ++i) {
                // An irregular sequence, so that swapped or shifted controls change the sum
                // instead of cancelling out.
                const double v = std::sin(1.7 * i + k) * 3 + i;
                spline.points.push_back({v});
                c.push_back(v);
            }
            // The controls end with the last value repeated k - 1 times; the knots are clamped
            // with multiplicity k + 1 at 0 and at n - 1.
            for (long j = 0; j + 1 < k; ++j) c.push_back(c.back());
            // For n = 4 and k = 2 this gives the knots 0 0 0 1 2 3 3 3: 8 of them, for 5 controls
            // plus k + 1.
            std::vector<double> t(static_cast<size_t>(k + 1), 0.0);
            for (long j = 1; j < n - 1; ++j) t.push_back(j);
            for (long j = 0; j <= k; ++j) t.push_back(n - 1);
            ASSERT_EQ(t.size(), c.size() + k + 1);
            auto r = rux::sketch::sketch_spline_evaluate(spline, 7);
            ASSERT_TRUE(r);
            const auto &got = r->samples[0];
            ASSERT_EQ(got.size(), static_cast<size_t>((n - 1) * 8)) << "n " << n << " k " << k;
            for (size_t m = 0; m < got.size(); ++m) {
                // Seven segments make 8 samples per span, so m = 7 gives 0 + 7/7 = 1 and m = 8
                // gives 1 + 0 = 1: the knot is sampled from both sides. The inner knots are
                // simple, so the curve is continuous there and both samples expect the same value.
                const double x = static_cast<double>(m / 8) + (m % 8) / 7.0;
                double want = 0;
                for (size_t i = 0; i < c.size(); ++i) want += c[i] * basis(t, i, k, x);
                EXPECT_NEAR(got[m], want, 1e-12) << "n " << n << " k " << k << " x " << x;
            }
        }
    }
}

TEST(SketchStroke, DeBoorOfDepthOneIsLinear) {
    const double c[] = {0, 10, 30}, q[] = {0, 1, 2};
    // One step interpolates between two neighbouring controls: 0 + 0.25 x 10 = 2.5 here, and 10 +
    // 0.5 x 20 = 20 between the knots 1 and 2 below.
    EXPECT_DOUBLE_EQ(rux::sketch::sketch_spline_deboor(0, 1, c, q, 0.25), 2.5);
    EXPECT_DOUBLE_EQ(rux::sketch::sketch_spline_deboor(1, 1, c, q, 1.5), 20);
}

TEST(SketchStroke, ClosedCurvesWrapTheirControlsAndKnots) {
    t_sketch_spline spline;
    spline.dimcount = 1;
    // Flag 1 on the spline is the one that the closed parameter sets.
    spline.flags = 1;
    spline.order = {1};
    for (double v : {0.0, 10.0, 20.0, 30.0}) spline.points.push_back({v});
    auto r = rux::sketch::sketch_spline_evaluate(spline, 1);
    ASSERT_TRUE(r);
    // Order 1 over the knots 0 1 2 3: the spans between the points, both ends of each.
    EXPECT_EQ(r->samples[0], (std::vector<double>{0, 10, 10, 20, 20, 30}));
    spline.order = {3};
    r = rux::sketch::sketch_spline_evaluate(spline, 4);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->samples[0].empty());
    spline.points.clear();
    EXPECT_FALSE(rux::sketch::sketch_spline_evaluate(spline, 4)) << "no points, no result";
}

TEST(SketchStroke, ALineStrokeDrawsAStripThroughItsSamples) {
    Obj s = make_sketch();
    send(s, "beginstroke");
    // Five segments give 6 samples per span and 12 for the two spans. The strip through them has
    // 11 segments, counting the one of zero length where the spans meet.
    send(s, "strokeparam", {S("segments"), L(5)});
    points(s, {{-0.5f, 0, 0}, {0, 0.5f, 0}, {0.5f, 0, 0}});
    auto lines = feedback(s, [&] { send(s, "endstroke"); });
    EXPECT_EQ(count_of(lines, GL_LINE_TOKEN), 11u) << "12 samples";
    EXPECT_EQ(sk(s)->stroke, nullptr);
}

TEST(SketchStroke, AStrokeOfOnePointDrawsNothing) {
    // "line" is not a name that beginstroke treats specially; like any name other than basic2d it
    // gives a line stroke. A single point has no span to sample, so both kinds must end quietly.
    for (const char *kind : {"line", "basic2d"}) {
        Obj s = make_sketch();
        send(s, "beginstroke", {S(kind)});
        send(s, "strokepoint", {F(0.2), F(0.2)});
        auto drawn = feedback(s, [&] { send(s, "endstroke"); });
        EXPECT_TRUE(drawn.empty()) << kind;
        send(s, "beginstroke", {S(kind)});
        auto none = feedback(s, [&] { send(s, "endstroke"); });
        EXPECT_TRUE(none.empty()) << kind << " without points";
    }
}

TEST(SketchStroke, CoincidentPointsGiveARibbonAcrossTheXDirection) {
    Obj s = make_sketch({L(50), L(50)});
    object_method(s.get(), gensym("nofsaa"), 1L);
    send(s, "beginstroke", {S("basic2d")});
    send(s, "strokeparam", {S("scale"), F(0.4)});
    // An outline colour of its own makes the caps separate lines, which is what the search below
    // relies on.
    send(s, "strokeparam", {S("outcolor"), F(1), F(0), F(0)});
    // Three equal points leave the curve without a direction of travel, so the ribbon must fall
    // back to the x direction instead of dividing by a zero length.
    for (int i = 0; i < 3; ++i) send(s, "strokepoint", {F(0), F(0)});
    auto drawn = feedback(s, [&] { send(s, "endstroke"); });
    // The caps run from the left edge point (x, y + 0.2) to the right one (x, y - 0.2).
    bool cap = false;
    // The scale of 0.4 is the full width: 0.2 to either side is 5 pixels, from y = 30 down to y =
    // 20 at x = 25. The order of the two ends is checked too.
    for (const Primitive &p : drawn)
        if (p.kind == GL_LINE_TOKEN && std::fabs(p.vertices[0][1] - 30) < 1e-3 && std::fabs(p.vertices[1][1] - 20) < 1e-3 &&
            std::fabs(p.vertices[0][0] - 25) < 1e-3 && std::fabs(p.vertices[1][0] - 25) < 1e-3)
            cap = true;
    EXPECT_TRUE(cap);
}

TEST(SketchStroke, Basic2dDrawsOneStripAndAClosedOutlineInTheFillColour) {
    Obj s = make_sketch({L(50), L(50)});
    object_method(s.get(), gensym("nofsaa"), 1L);
    send(s, "beginstroke", {S("basic2d")});
    send(s, "strokeparam", {S("scale"), F(0.2)});
    // Three segments give 4 samples for each of the two spans. The 8 samples have two edge points
    // each, and a strip of 16 vertices makes 14 triangles.
    send(s, "strokeparam", {S("segments"), L(3)});
    send(s, "strokeparam", {S("color"), F(0), F(0), F(1)});
    for (float x : {-0.6f, 0.f, 0.6f}) send(s, "strokepoint", {F(x), F(0)});
    auto drawn = feedback(s, [&] { send(s, "endstroke"); });
    // 8 samples: a strip of 14 triangles and a loop of 16 edges.
    EXPECT_EQ(count_of(drawn, GL_POLYGON_TOKEN), 14u);
    EXPECT_EQ(count_of(drawn, GL_LINE_TOKEN), 16u);
}

TEST(SketchStroke, Basic2dWithItsOwnOutlineColourDrawsSegmentsAndCaps) {
    Obj s = make_sketch({L(50), L(50)});
    send(s, "beginstroke", {S("basic2d")});
    send(s, "strokeparam", {S("scale"), F(0.2)});
    send(s, "strokeparam", {S("segments"), L(3)});
    // With this colour the outline is no longer one loop: 7 segments with 2 side edges each make
    // 14 lines, and the 2 caps bring them to 16, the same total as the loop.
    send(s, "strokeparam", {S("outcolor"), F(1), F(0), F(0)});
    for (float x : {-0.6f, 0.f, 0.6f}) send(s, "strokepoint", {F(x), F(0)});
    auto drawn = feedback(s, [&] { send(s, "endstroke"); });
    // 7 segments of two triangles, two edges each, and the two caps.
    EXPECT_EQ(count_of(drawn, GL_POLYGON_TOKEN), 14u);
    EXPECT_EQ(count_of(drawn, GL_LINE_TOKEN), 16u);
}

TEST(SketchStroke, AStrokeLeavesTheLastColourAndTheClientArraysAsTheyWere) {
    Obj s = make_sketch({L(50), L(50)});
    // The query is a raw GL call and reads whichever context is current, so setcontext is sent
    // before each one.
    auto current = [&](GLenum name) {
        send(s, "setcontext");
        GLfloat v[4] = {0, 0, 0, 0};
        glGetFloatv(name, v);
        return std::array<float, 4>{v[0], v[1], v[2], v[3]};
    };
    // An interpolated colour ends at the last point's: blue.
    send(s, "beginstroke");
    // The first point keeps the default black; blue applies to the two that follow, so the colour
    // varies along the stroke.
    points(s, {{-0.5f, 0, 0}});
    send(s, "strokeparam", {S("color"), F(0), F(0), F(1)});
    points(s, {{0, 0.5f, 0}, {0.5f, 0, 0}});
    send(s, "setcontext");
    // Enabling an array that the caller owns shows that endstroke restores the client state rather
    // than switching all arrays off.
    glEnableClientState(GL_NORMAL_ARRAY);
    send(s, "endstroke");
    const auto c = current(GL_CURRENT_COLOR);
    EXPECT_NEAR(c[0], 0, 1e-6);
    EXPECT_NEAR(c[2], 1, 1e-6);
    EXPECT_NEAR(c[3], 1, 1e-6);
    // Each variable starts at the opposite of the value expected, so a query that writes nothing
    // cannot pass.
    GLboolean normals = GL_FALSE, vertices = GL_TRUE, colours = GL_TRUE;
    glGetBooleanv(GL_NORMAL_ARRAY, &normals);
    glGetBooleanv(GL_VERTEX_ARRAY, &vertices);
    glGetBooleanv(GL_COLOR_ARRAY, &colours);
    EXPECT_TRUE(normals) << "the caller's array stays enabled";
    EXPECT_FALSE(vertices);
    EXPECT_FALSE(colours);
    glDisableClientState(GL_NORMAL_ARRAY);

    // A textured ribbon without outline ends at its last right edge point's texture coordinate.
    send(s, "beginstroke", {S("basic2d")});
    // With the outline off nothing is drawn after the ribbon, so the current texture coordinate is
    // the ribbon's last one: the texture value 0.25 first, then 1 for the right edge.
    send(s, "strokeparam", {S("outline"), L(0)});
    send(s, "strokeparam", {S("texture"), F(0.25)});
    points(s, {{-0.5f, 0, 0}, {0, 0.2f, 0}, {0.5f, 0, 0}});
    send(s, "glenable", {S("texture")});
    send(s, "endstroke");
    const auto t = current(GL_CURRENT_TEXTURE_COORDS);
    EXPECT_NEAR(t[0], 0.25, 1e-6);
    EXPECT_NEAR(t[1], 1, 1e-6);
}

TEST(SketchStroke, ARebuildDropsAStrokeWithoutDrawingIt) {
    Obj s = make_sketch();
    send(s, "beginstroke");
    points(s, {{0, 0, 0}, {1, 1, 0}});
    // Changing the size while a stroke is open must discard it, leaving the pointer null.
    set_attr(s, "size", {20});
    EXPECT_EQ(sk(s)->stroke, nullptr);
    // A new stroke ends the one before, drawing it.
    send(s, "beginstroke");
    points(s, {{-0.5f, 0, 0}, {0.5f, 0, 0}});
    // The second beginstroke is captured, not an endstroke: it has to draw the open line stroke
    // before the new basic2d one takes its place.
    auto drawn = feedback(s, [&] { send(s, "beginstroke", {S("basic2d")}); });
    EXPECT_FALSE(drawn.empty());
    EXPECT_EQ(object_class(sk(s)->stroke), rux::sketch::sketch_stroke_basic2d_class());
}

}  // namespace
