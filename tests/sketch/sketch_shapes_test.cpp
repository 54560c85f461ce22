// The shapes of a sketch: the pen, the primitives and vertex counts the solids emit (seen through
// GL's feedback mode), their placement, and the state messages of shapes and text.
#include <GL/gl.h>

#include <cmath>

#include "objects/sketch/sketch_shapes.h"
#include "sketch_test_util.h"

namespace {

using namespace sketchtest;

// Each test gets a new sketch. Within a test, state set through send stays in force for the later
// draws, so the order of messages matters.
class SketchShapes : public ::testing::Test {
protected:
    void SetUp() override {
        // 50 x 50 pixels without fsaa over the default view: world (x, y) is window
        // (25 (x + 1), 25 (y + 1)), y counted from the bottom.
        s = make_sketch({L(50), L(50)});
        object_method(s.get(), gensym("nofsaa"), 1L);
    }
    // Returns only what this one message emits, in drawing order, which lets tests index the
    // primitives. Messages that merely set state go through send instead.
    std::vector<Primitive> draw(const char *message, Atoms args = {}) {
        return feedback(s, [&] { send(s, message, args); });
    }
    Obj s;
};

TEST_F(SketchShapes, CircleIsAFanOfTheCentreAndCountPlusOnePoints) {
    // A radius of 0.5 is 0.5 x 25 = 12.5 pixels around the window centre (25, 25). Vertex 0 of
    // every triangle is that centre, and the other two lie on the rim.
    const auto fan = draw("circle", {F(0.5)});
    ASSERT_EQ(count_of(fan, GL_POLYGON_TOKEN), 40u) << "42 vertices make 40 triangles";
    for (const Primitive &t : fan) {
        ASSERT_EQ(t.vertices.size(), 3u);
        EXPECT_NEAR(t.vertices[0][0], 25, 1e-3);
        EXPECT_NEAR(t.vertices[0][1], 25, 1e-3);
        for (int k : {1, 2}) EXPECT_NEAR(std::hypot(t.vertices[k][0] - 25, t.vertices[k][1] - 25), 12.5, 1e-3);
    }
}

TEST_F(SketchShapes, FramecircleIsAStripThroughThePointsOfTheArc) {
    // The radius is 0.8 x 25 = 20 pixels. The arc starts at 0 degrees, at (45, 25), and runs
    // counterclockwise to 90 degrees, at (25, 45).
    const auto strip = draw("framecircle", {F(0.8), F(0), F(90)});
    ASSERT_EQ(count_of(strip, GL_LINE_TOKEN), 40u) << "41 points make 40 segments";
    EXPECT_NEAR(strip.front().vertices[0][0], 45, 1e-3);
    EXPECT_NEAR(strip.front().vertices[0][1], 25, 1e-3);
    EXPECT_NEAR(strip.back().vertices[1][0], 25, 1e-3);
    EXPECT_NEAR(strip.back().vertices[1][1], 45, 1e-3);
    const auto ellipse = draw("frameellipse", {F(0.8), F(0.4)});
    ASSERT_EQ(count_of(ellipse, GL_LINE_TOKEN), 40u);
    // 40 segments over a full turn are 9 degrees each, so segment 10 starts at 90 degrees, where y
    // is 25 + 0.4 x 25 = 35.
    EXPECT_NEAR(ellipse[10].vertices[0][1], 35, 1e-3) << "a quarter of the way round: the y radius";
}

TEST_F(SketchShapes, CubeIsSixFacesOfTwentyBands) {
    send(s, "default3d");
    send(s, "shapeorient", {F(30), F(40), F(0)});
    const auto cube = draw("cube", {F(0.3)});
    // 6 faces x 20 bands x 20 quads, each quad two triangles.
    EXPECT_EQ(count_of(cube, GL_POLYGON_TOKEN), 6u * 20 * 20 * 2);
    // A slice value of 8 gives 4 bands of 4 quads on a face, half the value each way, hence 6 x 16
    // x 2 = 192 triangles.
    send(s, "shapeslice", {L(8)});
    EXPECT_EQ(count_of(draw("cube", {F(0.3)}), GL_POLYGON_TOKEN), 6u * 4 * 4 * 2);
}

TEST_F(SketchShapes, ShapesliceAloneMakesTheSolidsDrawNothing) {
    send(s, "shapeslice", {L(10)});
    // A single value fills all four entries. A second value replaces only entry 1, and a message
    // without values sets all four to zero, which is what makes the solids below draw nothing.
    EXPECT_EQ(std::vector<int32_t>(sk(s)->shapeslice, sk(s)->shapeslice + 4), (std::vector<int32_t>{10, 10, 10, 10}));
    send(s, "shapeslice", {L(6), L(3)});
    EXPECT_EQ(std::vector<int32_t>(sk(s)->shapeslice, sk(s)->shapeslice + 4), (std::vector<int32_t>{6, 3, 6, 6}));
    send(s, "shapeslice");
    EXPECT_EQ(std::vector<int32_t>(sk(s)->shapeslice, sk(s)->shapeslice + 4), (std::vector<int32_t>{0, 0, 0, 0}));
    for (const char *solid : {"sphere", "cylinder", "torus", "plane", "roundedplane", "cube", "circle"})
        EXPECT_TRUE(draw(solid, {F(0.5)}).empty()) << solid;
}

TEST_F(SketchShapes, SolidsDrawTheirBandsInTheShapePrimitive) {
    send(s, "default3d");
    send(s, "shapeorient", {F(20), F(30), F(10)});
    // The first value is the count along a band and the second the number of bands: 4 bands of 6 +
    // 1 = 7 pairs.
    send(s, "shapeslice", {L(6), L(4)});
    send(s, "shapeprim", {S("lines")});
    // In lines every band of count + 1 pairs gives count + 1 segments.
    for (const char *solid : {"cylinder", "torus", "plane"})
        EXPECT_EQ(count_of(draw(solid, {F(0.3)}), GL_LINE_TOKEN), 4u * 7) << solid;
    send(s, "shapeprim", {S("points")});
    // In points both vertices of a pair show, so 4 bands of 7 pairs give 56 points where lines
    // gave 28 segments.
    EXPECT_EQ(count_of(draw("sphere", {F(0.3)}), GL_POINT_TOKEN), 4u * 7 * 2);
}

TEST_F(SketchShapes, ShapeprimTakesItsOwnTable) {
    // Only the short names tri_strip and tri_fan select the triangle primitives. The long
    // spellings, a missing argument and a number all end up as a quad strip.
    const struct {
        Atoms name;
        GLenum prim;
    } cases[] = {{{S("triangle_strip")}, GL_QUAD_STRIP}, {{S("tri_strip")}, GL_TRIANGLE_STRIP},
                 {{S("triangle_fan")}, GL_QUAD_STRIP},   {{S("tri_fan")}, GL_TRIANGLE_FAN},
                 {{S("quad_grid")}, GL_QUAD_STRIP},      {{S("line_loop")}, GL_LINE_LOOP},
                 {{}, GL_QUAD_STRIP},                    {{L(4)}, GL_QUAD_STRIP}};
    for (const auto &c : cases) {
        // Setting points first makes sure that a quad strip found afterwards was set by the
        // message under test and is not left over from the case before.
        send(s, "shapeprim", {S("points")});
        send(s, "shapeprim", c.name);
        EXPECT_EQ(static_cast<GLenum>(sk(s)->shapeprim), c.prim);
    }
}

TEST_F(SketchShapes, RoundedplaneClampsItsRadius) {
    // The radius is held between 0 and the smaller of the two sizes: 5 against 1 and 0.5 becomes
    // 0.5.
    EXPECT_EQ(rux::sketch::roundedplane_radius(5, 1, 0.5), 0.5);
    EXPECT_EQ(rux::sketch::roundedplane_radius(0.3, 1, 0.5), 0.3);
    EXPECT_EQ(rux::sketch::roundedplane_radius(-1, 1, 1), 0);
    EXPECT_EQ(rux::sketch::roundedplane_radius(2, -1, 1), 1) << "a negative size does not limit";
    // The sizes are half extents: a half height of 0.5 spans 25 x 0.5 = 12.5 to 25 x 1.5 = 37.5,
    // and a half width of 1 fills the window from 0 to 50. The oversized radius must not push the
    // shape beyond them.
    const auto shape = draw("roundedplane", {F(5), F(1), F(0.5)});
    ASSERT_FALSE(shape.empty());
    float lo = 1e9, hi = -1e9, left = 1e9, right = -1e9;
    for (const Primitive &p : shape)
        for (const auto &v : p.vertices) {
            lo = std::min(lo, v[1]);
            hi = std::max(hi, v[1]);
            left = std::min(left, v[0]);
            right = std::max(right, v[0]);
        }
    EXPECT_NEAR(lo, 12.5, 1e-3);
    EXPECT_NEAR(hi, 37.5, 1e-3);
    EXPECT_NEAR(left, 0, 1e-3);
    EXPECT_NEAR(right, 50, 1e-3);
}

TEST_F(SketchShapes, ThePenMovesAndLinesDrawFromIt) {
    // The projection maps 8 units to 50 pixels, 6.25 pixels a unit, and the identity modelview
    // leaves world coordinates unchanged.
    send(s, "glmatrixmode", {S("projection")});
    send(s, "glloadidentity");
    send(s, "glortho", {F(-4), F(4), F(-4), F(4), F(-10), F(10)});
    send(s, "glmatrixmode", {S("modelview")});
    send(s, "glloadidentity");
    // move is relative: two steps of 1 put the pen at x = 2, and line, relative as well, runs from
    // there to x = 3 and leaves the pen at its end.
    send(s, "move", {F(1), F(0), F(0)});
    send(s, "move", {F(1), F(0), F(0)});
    auto line = draw("line", {F(1), F(0), F(0)});
    ASSERT_EQ(count_of(line, GL_LINE_TOKEN), 1u);
    // x from -4 to 4 across 50 pixels.
    EXPECT_NEAR(line[0].vertices[0][0], 6.25 * 6, 1e-3);
    EXPECT_NEAR(line[0].vertices[1][0], 6.25 * 7, 1e-3);
    EXPECT_EQ(sk(s)->pen[0], 3);
    // point takes absolute coordinates and moves the pen there: (-2, 2) lands on (2 x 6.25, 6 x
    // 6.25) = (12.5, 37.5).
    auto point = draw("point", {F(-2), F(2), F(0)});
    ASSERT_EQ(count_of(point, GL_POINT_TOKEN), 1u);
    EXPECT_NEAR(point[0].vertices[0][0], 12.5, 1e-3);
    EXPECT_NEAR(point[0].vertices[0][1], 37.5, 1e-3);
    EXPECT_EQ(sk(s)->pen[1], 2);
    draw("lineto", {F(0), F(0), F(0)});
    EXPECT_EQ(sk(s)->pen[0], 0);
    draw("linesegment", {F(1), F(1), F(0), F(2), F(3), F(0)});
    EXPECT_EQ(sk(s)->pen[1], 3);
    // Coordinates that are left out count as 0, so y and z do not keep the pen's former values.
    send(s, "moveto", {F(0.5)});
    EXPECT_EQ(std::vector<float>(sk(s)->pen, sk(s)->pen + 3), (std::vector<float>{0.5f, 0, 0}));
    // A quad leaves the pen on its fourth vertex and a triangle on its third, framed or not being
    // no matter for the quad's and frametri's checks here.
    draw("quad", {F(0), F(0), F(0), F(1), F(0), F(0), F(1), F(1), F(0), F(0), F(1), F(0)});
    EXPECT_EQ(std::vector<float>(sk(s)->pen, sk(s)->pen + 3), (std::vector<float>{0, 1, 0}));
    auto tri = draw("frametri", {F(0), F(0), F(0), F(1), F(0), F(0), F(0), F(2), F(0)});
    EXPECT_EQ(count_of(tri, GL_LINE_TOKEN), 3u);
    EXPECT_EQ(sk(s)->pen[1], 2);
}

TEST_F(SketchShapes, FaceNormalsFollowTheWinding) {
    using rux::sketch::face_normal;
    using rux::sketch::Vec3;
    // These points run clockwise seen from +z, and the normal points to +z: the reverse of the
    // usual counterclockwise rule.
    const Vec3 n = face_normal({0, 0, 0}, {0, 1, 0}, {1, 0, 0});
    EXPECT_EQ(n.z, 1);
    // Two equal points span no area, and the normal must come out as zero rather than as NaN from
    // dividing by a zero length.
    const Vec3 flat = face_normal({1, 1, 1}, {1, 1, 1}, {2, 2, 2});
    EXPECT_EQ(flat.x, 0);
    EXPECT_EQ(flat.y, 0);
    EXPECT_EQ(flat.z, 0);
}

TEST_F(SketchShapes, ShapesCloseAnOpenPrimitiveFirst) {
    // The line is still open when point arrives. Its two vertices must be drawn as a segment, and
    // the point must then appear as a primitive of its own.
    auto prims = feedback(s, [&] {
        send(s, "glbegin", {S("lines")});
        send(s, "glvertex", {F(0), F(0), F(0)});
        send(s, "glvertex", {F(0.5), F(0.5), F(0)});
        send(s, "point", {F(0.1), F(0.1), F(0)});
    });
    EXPECT_EQ(count_of(prims, GL_LINE_TOKEN), 1u);
    EXPECT_EQ(count_of(prims, GL_POINT_TOKEN), 1u);
    EXPECT_EQ(sk(s)->inprimitive, 0);
}

TEST_F(SketchShapes, FontAndAlignmentState) {
    const struct {
        Atoms args;
        const char *font;
    } fonts[] = {{{S("Sans Serif")}, "Arial"}, {{}, "Arial"}, {{S("Courier New")}, "Courier New"}, {{L(3)}, ""}};
    for (const auto &f : fonts) {
        send(s, "font", f.args);
        EXPECT_STREQ(sk(s)->font->name, f.font);
    }
    send(s, "fontsize", {F(14.5)});
    EXPECT_EQ(sk(s)->fontsize, 14.5f);
    send(s, "fontsize");
    EXPECT_EQ(sk(s)->fontsize, 9.f);
    send(s, "textalign", {S("right")});
    EXPECT_STREQ(sk(s)->halign->name, "right");
    EXPECT_STREQ(sk(s)->valign->name, "bottom");
    send(s, "textalign", {S("center"), S("top")});
    EXPECT_STREQ(sk(s)->valign->name, "top");
    send(s, "textalign", {L(1)});
    EXPECT_STREQ(sk(s)->halign->name, "");
}

}  // namespace
