// The gl and glu messages of a sketch: arguments, defaults and names reach GL as its state shows
// (read back with glGet in the sketch's context) and as its feedback mode sees the drawing.
#include <GL/gl.h>

#include "sketch_test_util.h"

namespace {

using namespace sketchtest;

// Each test starts from its own 50 x 50 sketch. Values are read back with plain GL calls, which
// answer for whatever context is current, so the three readers below call here() first. A test
// that calls glGet directly has to do the same after its last message.
class SketchGl : public ::testing::Test {
protected:
    // The order matters: sk(s) is dereferenced only once the object is known to exist. The
    // assertion on the context stops a test before its body runs, where GL reads without a context
    // would tell nothing.
    void SetUp() override {
        s = make_sketch({L(50), L(50)});
        ASSERT_TRUE(s);
        ASSERT_NE(sk(s)->context, nullptr);
    }
    // Makes the sketch's context current for glGet.
    void here() { send(s, "setcontext"); }
    // Returns the first value of a state. The buffer has room for four because glGetIntegerv
    // writes as many values as the state has, whatever the caller wants; a state with more than
    // four, such as a matrix, must not be read through here.
    GLint integer(GLenum name) {
        here();
        GLint v[4] = {0, 0, 0, 0};
        glGetIntegerv(name, v);
        return v[0];
    }
    // The buffer holds four values, so n must not exceed 4: a viewport or scissor box uses four of
    // them, the polygon mode two.
    std::vector<GLint> integers(GLenum name, int n) {
        here();
        GLint v[4] = {0, 0, 0, 0};
        glGetIntegerv(name, v);
        return std::vector<GLint>(v, v + n);
    }
    // Sixteen floats make room for a whole matrix, the largest state read here; n must not exceed
    // 16.
    std::vector<GLfloat> floats(GLenum name, int n) {
        here();
        GLfloat v[16] = {0};
        glGetFloatv(name, v);
        return std::vector<GLfloat>(v, v + n);
    }
    Obj s;
};

using V = std::vector<GLfloat>;

// Four vertices tell the primitive kinds apart by how many tokens come out: separate lines give 2,
// a strip 3, a closed loop 4. Triangle strips and fans give 4 - 2 = 2 triangles, and tri_grid
// counts as a strip does. A missing name, an unknown name and a number all end up as lines.
TEST_F(SketchGl, GlbeginTakesThePrimitiveTableWithLinesForAnyOtherName) {
    const struct {
        Atoms name;
        GLenum kind;
        size_t count;  // primitives from four vertices
    } cases[] = {
        {{}, GL_LINE_TOKEN, 2},
        {{S("nonsense")}, GL_LINE_TOKEN, 2},
        {{L(4)}, GL_LINE_TOKEN, 2},
        {{S("points")}, GL_POINT_TOKEN, 4},
        {{S("line_strip")}, GL_LINE_TOKEN, 3},
        {{S("line_loop")}, GL_LINE_TOKEN, 4},
        {{S("tri_grid")}, GL_POLYGON_TOKEN, 2},
        {{S("triangle_strip")}, GL_POLYGON_TOKEN, 2},
        {{S("tri_fan")}, GL_POLYGON_TOKEN, 2},
        {{S("quads")}, GL_POLYGON_TOKEN, 2},  // quads and polygons reach feedback as triangles
        {{S("polygon")}, GL_POLYGON_TOKEN, 2},
    };
    for (const auto &c : cases) {
        auto prims = feedback(s, [&] {
            send(s, "glbegin", c.name);
            // The four corners of a square from -0.5 to 0.5 lie well inside the view, so clipping
            // neither drops nor splits a primitive and the counts depend on the primitive kind
            // alone.
            for (std::pair<float, float> p : {std::pair<float, float>{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}})
                send(s, "glvertex", {F(p.first), F(p.second), F(0)});
            // The primitive must be closed before the feedback is collected, since GL refuses to
            // change its render mode between glBegin and glEnd. It also lets the next case start
            // with no primitive open.
            send(s, "glend");
        });
        EXPECT_EQ(count_of(prims, c.kind), c.count) << (c.name.empty() ? "(none)" : atom_getsym(&c.name[0])->name);
        // The total equals the count of the expected kind, so no token of another kind was
        // produced beside it.
        EXPECT_EQ(prims.size(), count_of(prims, c.kind));
        EXPECT_EQ(sk(s)->inprimitive, 0);
    }
}

// GL rejects a glBegin inside an open primitive, so the message has to end the open one first.
// Without that the third vertex would join the unfinished lines: one line would come out and no
// point.
TEST_F(SketchGl, GlbeginClosesAnOpenPrimitiveAndGlvertexMovesThePen) {
    auto prims = feedback(s, [&] {
        send(s, "glbegin", {S("lines")});
        send(s, "glvertex", {F(0), F(0), F(0)});
        send(s, "glvertex", {F(0.5), F(0), F(0)});
        send(s, "glbegin", {S("points")});
        EXPECT_EQ(sk(s)->inprimitive, 1);
        // The three coordinates differ, so swapped components of the pen would show, and they are
        // exact in binary, which allows the comparisons by equality below.
        send(s, "glvertex", {F(0.25), F(0.5), F(0.75)});
        // No glend is sent for the points; the single point is expected in the feedback all the
        // same.
        send(s, "glfinish");
    });
    EXPECT_EQ(count_of(prims, GL_LINE_TOKEN), 1u);
    EXPECT_EQ(count_of(prims, GL_POINT_TOKEN), 1u);
    EXPECT_EQ(sk(s)->pen[0], 0.25f);
    EXPECT_EQ(sk(s)->pen[1], 0.5f);
    EXPECT_EQ(sk(s)->pen[2], 0.75f);
}

// Missing arguments take the usual alpha blending factors. Numbers are places in the message's own
// table, not GL constants: 10 selects GL_SRC_ALPHA_SATURATE and 9 GL_ONE_MINUS_DST_ALPHA. An
// unknown name and the number 11, past the last entry, both give GL_ZERO.
TEST_F(SketchGl, GlblendfuncByNameAndByNumber) {
    const struct {
        Atoms args;
        GLint src, dst;
    } cases[] = {
        {{}, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {{L(1)}, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
        {{S("one"), S("one")}, GL_ONE, GL_ONE},
        {{S("dst_color"), S("zero")}, GL_DST_COLOR, GL_ZERO},
        {{L(10), L(9)}, GL_SRC_ALPHA_SATURATE, GL_ONE_MINUS_DST_ALPHA},
        {{S("what"), L(0)}, GL_ZERO, GL_ZERO},
        {{L(11), S("src_alpha_saturate")}, GL_ZERO, GL_SRC_ALPHA_SATURATE},
    };
    // The cases share one context, so a message that set nothing would leave the factors of the
    // case before it and fail the comparison wherever the two differ.
    for (const auto &c : cases) {
        send(s, "glblendfunc", c.args);
        EXPECT_EQ(integer(GL_BLEND_SRC), c.src);
        EXPECT_EQ(integer(GL_BLEND_DST), c.dst);
    }
}

// One message has to reach three places: GL's current colour, the diffuse and ambient material of
// both faces, and the sketch's own colour field. If they drift apart, lit and unlit drawing differ
// in colour.
TEST_F(SketchGl, GlcolorSetsTheColourAndTheMaterial) {
    send(s, "glcolor", {L(1), L(0), L(0)});
    EXPECT_EQ(floats(GL_CURRENT_COLOR, 4), (V{1, 0, 0, 1}));
    here();
    for (GLenum face : {GL_FRONT, GL_BACK})
        for (GLenum p : {GL_DIFFUSE, GL_AMBIENT}) {
            // Both material parameters have four components, and glGetMaterialfv writes all of
            // them.
            GLfloat m[4];
            glGetMaterialfv(face, p, m);
            EXPECT_EQ(V(m, m + 4), (V{1, 0, 0, 1}));
        }
    send(s, "glcolor", {F(0), F(0.5), F(1), F(0.25)});
    EXPECT_EQ(floats(GL_CURRENT_COLOR, 4), (V{0, 0.5f, 1, 0.25f}));
    EXPECT_EQ(V(sk(s)->color, sk(s)->color + 4), (V{0, 0.5f, 1, 0.25f}));
    // Values left out are not carried over from the colour before: after (0, 0.5, 1, 0.25) a
    // single 0.5 gives (0.5, 0, 0, 1), so green and blue fall to 0 and alpha to 1.
    send(s, "glcolor", {F(0.5)});
    EXPECT_EQ(V(sk(s)->color, sk(s)->color + 4), (V{0.5f, 0, 0, 1}));
}

// The messages share one numbering of faces: 1 is back, 2 front and 3 both. A missing or unknown
// face means back for glcullface.
TEST_F(SketchGl, FaceNamesAndNumbers) {
    const struct {
        Atoms args;
        GLint mode;
    } cull[] = {{{}, GL_BACK}, {{L(1)}, GL_BACK}, {{L(2)}, GL_FRONT}, {{L(3)}, GL_FRONT_AND_BACK},
                {{S("front")}, GL_FRONT}, {{S("front_and_back")}, GL_FRONT_AND_BACK}, {{S("x")}, GL_BACK}};
    for (const auto &c : cull) {
        // Culling is put on front faces first, so that a result of GL_BACK proves that the message
        // under test set it and not that it was left from the case before.
        send(s, "glcullface", {S("front")});
        send(s, "glcullface", c.args);
        EXPECT_EQ(integer(GL_CULL_FACE_MODE), c.mode);
    }
    // "glmaterial" 1 addresses back faces, "glpolygonmode" 2 front faces.
    send(s, "glmaterial", {L(1), S("specular"), F(0.25), F(0.5), F(0.75), F(1)});
    here();
    GLfloat m[4];
    glGetMaterialfv(GL_BACK, GL_SPECULAR, m);
    EXPECT_EQ(V(m, m + 4), (V{0.25f, 0.5f, 0.75f, 1}));
    glGetMaterialfv(GL_FRONT, GL_SPECULAR, m);
    // The front material must keep its own specular colour; a message that addressed both faces
    // would have put 0.25 here too.
    EXPECT_NE(m[0], 0.25f);
    send(s, "glpolygonmode", {L(2), S("line")});
    // GL_POLYGON_MODE answers two values, front first and back second, so one read shows both the
    // changed face and the untouched one.
    EXPECT_EQ(integers(GL_POLYGON_MODE, 2), (std::vector<GLint>{GL_LINE, GL_FILL}));
    send(s, "glpolygonmode", {S("back")});
    EXPECT_EQ(integers(GL_POLYGON_MODE, 2), (std::vector<GLint>{GL_LINE, GL_FILL})) << "one argument: fill";
    // The second argument may be a number as well; 2 selects points, and face front_and_back
    // applies it to both values.
    send(s, "glpolygonmode", {S("front_and_back"), L(2)});
    EXPECT_EQ(integers(GL_POLYGON_MODE, 2), (std::vector<GLint>{GL_POINT, GL_POINT}));
}

// The target has twice the logical width and height under fsaa, so the viewport, line width and
// point size are multiplied by 2 on their way to GL: 100 becomes 200, 1.5 becomes 3 and 3 becomes
// 6. The scissor box is passed on as given.
TEST_F(SketchGl, ViewportIsDoubledUnderFsaaAndScissorIsNot) {
    send(s, "glviewport", {L(0), L(0), L(100), L(100)});
    EXPECT_EQ(integers(GL_VIEWPORT, 4), (std::vector<GLint>{0, 0, 200, 200}));
    send(s, "glscissor", {L(0), L(0), L(100), L(100)});
    EXPECT_EQ(integers(GL_SCISSOR_BOX, 4), (std::vector<GLint>{0, 0, 100, 100}));
    send(s, "gllinewidth", {F(1.5)});
    EXPECT_EQ(floats(GL_LINE_WIDTH, 1), V{3});
    send(s, "glpointsize", {F(3)});
    EXPECT_EQ(floats(GL_POINT_SIZE, 1), V{6});
    object_method(s.get(), gensym("nofsaa"), 1L);
    // With fsaa suppressed the numbers arrive unchanged. The four values differ from each other,
    // so a swapped or still doubled one would be noticed.
    send(s, "glviewport", {L(1), L(2), L(30), L(40)});
    EXPECT_EQ(integers(GL_VIEWPORT, 4), (std::vector<GLint>{1, 2, 30, 40}));
}

// Up to four values follow the two names, and missing ones are 0, alpha included: diffuse with 1 1
// reads back as (1, 1, 0, 0). This differs from glcolor, where a missing alpha is 1.
TEST_F(SketchGl, GllightReadsItsFourValuesAfterTheNames) {
    send(s, "gllight", {S("light2"), S("diffuse"), F(1), F(1)});
    here();
    GLfloat v[4];
    glGetLightfv(GL_LIGHT2, GL_DIFFUSE, v);
    EXPECT_EQ(V(v, v + 4), (V{1, 1, 0, 0}));
    send(s, "gllight", {L(3), S("specular"), F(0.5), F(0.25), F(0.125), F(1)});
    here();
    glGetLightfv(GL_LIGHT3, GL_SPECULAR, v);
    EXPECT_EQ(V(v, v + 4), (V{0.5f, 0.25f, 0.125f, 1}));
    // Both fallbacks are tried at once: 9 is no light of the table and the name is no parameter,
    // so the value lands in the ambient colour of light 0.
    send(s, "gllight", {L(9), S("nonsense"), F(0.75)});
    here();
    glGetLightfv(GL_LIGHT0, GL_AMBIENT, v);
    EXPECT_EQ(V(v, v + 4), (V{0.75f, 0, 0, 0})) << "any other light is light 0, parameter ambient";
}

// A value is set first and the bare message sent after it, so the first value must survive. Width
// and size read 4 because the 2 is doubled under fsaa. The edge flag is sent without a value alone
// and keeps GL's initial GL_TRUE.
TEST_F(SketchGl, OneArgumentMessagesDoNothingWithoutIt) {
    send(s, "gllinewidth", {F(2)});
    send(s, "glpointsize", {F(2)});
    send(s, "gldepthmask", {L(0)});
    send(s, "glcleardepth", {F(0.5)});
    for (const char *m : {"gllinewidth", "glpointsize", "gldepthmask", "glcleardepth", "gledgeflag"}) send(s, m);
    EXPECT_EQ(floats(GL_LINE_WIDTH, 1), V{4});
    EXPECT_EQ(floats(GL_POINT_SIZE, 1), V{4});
    EXPECT_EQ(integer(GL_DEPTH_WRITEMASK), GL_FALSE);
    EXPECT_EQ(floats(GL_DEPTH_CLEAR_VALUE, 1), V{0.5f});
    EXPECT_EQ(integer(GL_EDGE_FLAG), GL_TRUE);
}

// The second argument goes to a different state depending on the mode: the density for exp and
// exp2, the end distance for linear. An unknown name is taken as linear, so mist with 3 sets the
// end to 3.
TEST_F(SketchGl, GlfogSetsTheModeAndItsValue) {
    send(s, "glfog", {S("exp2"), F(0.25)});
    EXPECT_EQ(integer(GL_FOG_MODE), GL_EXP2);
    EXPECT_EQ(floats(GL_FOG_DENSITY, 1), V{0.25f});
    send(s, "glfog", {S("linear"), F(7)});
    EXPECT_EQ(integer(GL_FOG_MODE), GL_LINEAR);
    EXPECT_EQ(floats(GL_FOG_END, 1), V{7});
    send(s, "glfog", {S("exp"), F(0.5)});
    EXPECT_EQ(integer(GL_FOG_MODE), GL_EXP);
    EXPECT_EQ(floats(GL_FOG_DENSITY, 1), V{0.5f});
    // The mode is GL_EXP at this point, so reading GL_LINEAR shows that the unknown name changed
    // it.
    send(s, "glfog", {S("mist"), F(3)});
    EXPECT_EQ(integer(GL_FOG_MODE), GL_LINEAR);
    EXPECT_EQ(floats(GL_FOG_END, 1), V{3});
    here();
    // GL keeps an error until it is read, so one check at the end covers the fog messages sent
    // above.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SketchGl, EnableDisableColourMaskClearAndShading) {
    send(s, "glenable", {S("cull_face")});
    send(s, "glenable", {S("light5")});
    send(s, "glenable", {S("no_such_thing")});
    here();
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT5));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "an unknown name calls nothing";
    send(s, "gldisable", {S("blend")});
    here();
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    // Three values leave alpha out, and a missing mask value is 0: writing alpha is switched off.
    send(s, "glcolormask", {L(1), L(1), L(1)});
    here();
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(std::vector<int>(mask, mask + 4), (std::vector<int>{1, 1, 1, 0}));
    // Writing is switched back on for the four channels, so that the clears further down are not
    // masked.
    send(s, "glcolormask", {L(1), L(1), L(1), L(1)});
    // The expected modes alternate between flat and smooth, so from the second case on a message
    // without effect would leave the wrong mode and fail. Number 0 is flat, 2 is smooth, and no
    // argument is flat.
    for (const auto &c : std::vector<std::pair<Atoms, GLint>>{{{}, GL_FLAT}, {{S("smooth")}, GL_SMOOTH}, {{L(0)}, GL_FLAT},
                                                             {{L(2)}, GL_SMOOTH}, {{S("flat")}, GL_FLAT}}) {
        send(s, "glshademodel", c.first);
        EXPECT_EQ(integer(GL_SHADE_MODEL), c.second);
    }
    // An unknown buffer name clears colour and depth.
    send(s, "default3d");
    send(s, "glclearcolor", {F(1), F(0), F(0), F(1)});
    send(s, "glcleardepth", {F(0.25)});
    send(s, "glclear", {S("everything")});
    EXPECT_EQ(ask(s, "getpixel").values, (std::vector<double>{1, 0, 0, 1}));
    // Sixteen bits cannot hold 0.25 exactly: 0.25 x 65535 = 16383.75 is stored as 16384, which
    // reads back as about 0.250004. The tolerance allows for such a step.
    EXPECT_NEAR(ask(s, "depthatpixel", {F(2), F(2)}).values.at(0), 0.25, 1e-4) << "a 16-bit depth buffer";
    // The clear colour turns green, but the next clear names depth alone, so the pixel has to stay
    // red.
    send(s, "glclearcolor", {F(0), F(1), F(0), F(1)});
    send(s, "glclear", {S("depth")});
    EXPECT_EQ(ask(s, "getpixel").values, (std::vector<double>{1, 0, 0, 1})) << "depth only";
}

TEST_F(SketchGl, MatricesModesAndTheirMessages) {
    send(s, "glmatrixmode", {L(1)});
    EXPECT_EQ(integer(GL_MATRIX_MODE), GL_PROJECTION);
    send(s, "glmatrixmode", {S("texture")});
    EXPECT_EQ(integer(GL_MATRIX_MODE), GL_TEXTURE);
    // Without an argument the mode is the model view. The matrix messages below act on the current
    // mode, so this also prepares them.
    send(s, "glmatrixmode");
    EXPECT_EQ(integer(GL_MATRIX_MODE), GL_MODELVIEW);
    // Missing values of a matrix keep the identity's.
    send(s, "glloadmatrix", {F(2), F(0), F(0), F(0), F(0), F(3)});
    V m = floats(GL_MODELVIEW_MATRIX, 16);
    // The matrix is column by column as GL stores it: the first value is the x scale and the sixth
    // the y scale. The ten values that were not sent come from the identity.
    EXPECT_EQ(m, (V{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    // The thirteenth value is the x translation. It is multiplied onto a matrix that scales x by
    // 2, so index 12 becomes 2 x 5 = 10.
    send(s, "glmultmatrix", {F(1), F(0), F(0), F(0), F(0), F(1), F(0), F(0), F(0), F(0), F(1), F(0), F(5)});
    m = floats(GL_MODELVIEW_MATRIX, 16);
    EXPECT_EQ(m[12], 10);
    // Translation, scale and rotation change the pushed copy, and the pop has to bring back the
    // 10.
    send(s, "glpushmatrix");
    send(s, "gltranslate", {F(1), F(2), F(3)});
    send(s, "glscale", {F(2), F(2), F(2)});
    send(s, "glrotate", {F(90), F(0), F(0), F(1)});
    send(s, "glpopmatrix");
    EXPECT_EQ(floats(GL_MODELVIEW_MATRIX, 16)[12], 10);
    send(s, "glloadidentity");
    EXPECT_EQ(floats(GL_MODELVIEW_MATRIX, 16), (V{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    // glulookat multiplies onto the current matrix, hence the identity before it. An eye at z = 5
    // that looks at the origin moves the world by -5 along z, which is index 14.
    send(s, "glulookat", {F(0), F(0), F(5), F(0), F(0), F(0), F(0), F(1), F(0)});
    EXPECT_EQ(floats(GL_MODELVIEW_MATRIX, 16)[14], -5);
}

// Names and numbers are mixed through the parameter, environment and generation messages. GL is
// queried directly here, so here() is repeated after each message.
TEST_F(SketchGl, TextureParametersEnvironmentAndGeneration) {
    send(s, "gltexparameter", {S("min_filter"), S("nearest")});
    here();
    GLint v = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &v);
    EXPECT_EQ(v, GL_NEAREST);
    send(s, "gltexparameter", {S("border_color"), F(0.5), F(0.25), F(1), F(1)});
    here();
    GLfloat c[4];
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, c);
    EXPECT_EQ(V(c, c + 4), (V{0.5f, 0.25f, 1, 1}));
    send(s, "gltexenv", {S("mode"), S("replace")});
    here();
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &v);
    EXPECT_EQ(v, GL_REPLACE);
    // The mode was just set to replace, so GL_MODULATE shows that an unknown name falls back to it
    // instead of leaving the state alone.
    send(s, "gltexenv", {S("mode"), S("whatever")});
    here();
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &v);
    EXPECT_EQ(v, GL_MODULATE);
    send(s, "gltexgen", {S("t"), S("texture_gen_mode"), S("sphere_map")});
    here();
    glGetTexGeniv(GL_T, GL_TEXTURE_GEN_MODE, &v);
    EXPECT_EQ(v, GL_SPHERE_MAP);
    // GL multiplies an eye plane by the inverse of the model view at the time it is given. With
    // the identity loaded, the plane reads back as it was sent.
    send(s, "glloadidentity");
    // Numbers stand for names here: coordinate 3 is q and parameter 2 the eye plane, with its four
    // coefficients after them.
    send(s, "gltexgen", {L(3), L(2), F(1), F(2), F(3), F(4)});
    here();
    GLfloat plane[4];
    glGetTexGenfv(GL_Q, GL_EYE_PLANE, plane);
    EXPECT_EQ(plane[3], 4);  // transformed by the identity model view
    send(s, "gltexgen", {S("r"), S("texture_gen_mode"), L(3)});
    here();
    glGetTexGeniv(GL_R, GL_TEXTURE_GEN_MODE, &v);
    EXPECT_EQ(v, GL_EYE_LINEAR);
}

TEST_F(SketchGl, GlbindtextureRoundsThePictureUpToPowersOfTwoAndScalesTheTextureMatrix) {
    // Neither side is a power of two, so both have to be rounded: 100 to 128 and 30 to 32.
    Obj image = make_image({L(100), L(30)});
    send(image, "setpixel", {L(0), L(0), F(1), F(0), F(0), F(1)});
    send(image, "setpixel", {L(99), L(29), F(0), F(0), F(1), F(1)});
    send(s, "glbindtexture", {O(image.get())});
    here();
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 32);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    V tm = floats(GL_TEXTURE_MATRIX, 16);
    // The texture matrix shrinks coordinates from 0 to 1 onto the part the picture fills: 100 /
    // 128 = 0.78125 across and 30 / 32 = 0.9375 down. Without it the repeated border would be
    // drawn too.
    EXPECT_FLOAT_EQ(tm[0], 0.78125f);
    EXPECT_FLOAT_EQ(tm[5], 0.9375f);
    EXPECT_FLOAT_EQ(tm[10], 1.f);
    // Scaling the texture matrix needs another matrix mode, which must not remain set, or later
    // transforms would go to the texture.
    EXPECT_EQ(integer(GL_MATRIX_MODE), GL_MODELVIEW);
    // Row 0 of the texture is the picture's top row; the last pixel and row repeat.
    std::vector<unsigned char> texels(128 * 32 * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // Picks the four bytes of a texel from rows of 128: (99, 29) starts at byte (29 x 128 + 99) x
    // 4 = 15244.
    auto at = [&](int x, int y) { return std::vector<int>(texels.begin() + (y * 128 + x) * 4, texels.begin() + (y * 128 + x) * 4 + 4); };
    EXPECT_EQ(at(0, 0), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(at(99, 29), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(at(127, 31), (std::vector<int>{0, 0, 255, 255}));
    // Column 50 of the filler rows repeats row 29 of the picture, which is black there, and not
    // its blue corner.
    EXPECT_EQ(at(50, 31), (std::vector<int>{0, 0, 0, 255}));
    const GLuint name = sk(s)->texture_name;
    send(s, "glbindtexture", {O(image.get())});
    EXPECT_EQ(sk(s)->texture_name, name) << "the name is reused";
    // Anything but an image does nothing.
    Obj other = make_sketch();
    send(s, "glbindtexture", {O(other.get())});
    send(s, "glbindtexture", {L(3)});
    EXPECT_EQ(sk(s)->texture_width, 128);
}

// A width one above GL's limit can only round up further past it. The height of 1 keeps the
// picture itself small.
TEST_F(SketchGl, ATextureSideGlCannotTakeIsRefusedWithTheMemoryError) {
    GLint most = integer(GL_MAX_TEXTURE_SIZE);
    ASSERT_GT(most, 0);
    Obj image = make_image({L(most + 1), L(1)});
    ConsoleCapture console;
    send(s, "glbindtexture", {O(image.get())});
    EXPECT_EQ(console.lines(), std::vector<std::string>{"sketch: could not allocate memory for texture"});
    // After the refusal no texture buffer is left behind, and the binding below has to work from
    // that state.
    EXPECT_EQ(sk(s)->texture_buffer, nullptr);
    // A picture that fits afterwards binds as usual.
    Obj small = make_image({L(4), L(4)});
    send(s, "glbindtexture", {O(small.get())});
    EXPECT_NE(sk(s)->texture_buffer, nullptr);
}

// The identity is loaded first because GL transforms a clip plane by the inverse model view when
// it is given. An unknown plane name addresses plane 0.
TEST_F(SketchGl, ClipPlanesAndHints) {
    send(s, "glloadidentity");
    send(s, "glclipplane", {L(3), F(1), F(2), F(3), F(4)});
    here();
    GLdouble eq[4];
    glGetClipPlane(GL_CLIP_PLANE3, eq);
    EXPECT_EQ(eq[3], 4);
    send(s, "glclipplane", {S("nonsense"), F(5)});
    here();
    glGetClipPlane(GL_CLIP_PLANE0, eq);
    EXPECT_EQ(eq[0], 5);
    send(s, "glhint", {S("fog"), S("nicest")});
    EXPECT_EQ(integer(GL_FOG_HINT), GL_NICEST);
    // Setting xor first makes the fallback visible: the unnamed operation has to change the mode
    // back to GL_COPY.
    send(s, "gllogicop", {S("xor")});
    EXPECT_EQ(integer(GL_LOGIC_OP_MODE), GL_XOR);
    send(s, "gllogicop", {S("and_inverted")});
    EXPECT_EQ(integer(GL_LOGIC_OP_MODE), GL_COPY) << "GL_AND_INVERTED has no name";
    // Without arguments the stipple has its defaults, pattern 240 and repeat 1.
    send(s, "gllinestipple");
    EXPECT_EQ(integer(GL_LINE_STIPPLE_PATTERN), 240);
    EXPECT_EQ(integer(GL_LINE_STIPPLE_REPEAT), 1);
    send(s, "gllightmodel", {S("two_side"), F(0)});
    EXPECT_EQ(integer(GL_LIGHT_MODEL_TWO_SIDE), GL_FALSE);
}

// With fsaa off and a view from -1 to 1, the rectangle fills the lower left quarter. getpixel
// counts y from the top, so (10, 40) lies inside it and (40, 10) in the quarter that is still
// white.
TEST_F(SketchGl, GlrectDrawsInTheCurrentColour) {
    object_method(s.get(), gensym("nofsaa"), 1L);
    send(s, "glcolor", {F(0), F(0), F(1)});
    send(s, "glrect", {F(-1), F(-1), F(0), F(0)});
    EXPECT_EQ(ask(s, "getpixel", {L(10), L(40)}).values, (std::vector<double>{0, 0, 1, 1}));
    EXPECT_EQ(ask(s, "getpixel", {L(40), L(10)}).values, (std::vector<double>{1, 1, 1, 1}));
}

}  // namespace
