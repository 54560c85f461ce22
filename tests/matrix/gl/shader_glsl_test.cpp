// The GLSL back-end on the machine's GL: loading text, compiling (with the driver's log on
// failure), linking, and the parameters as the linked program receives them.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <string>
#include <vector>

#include "matrix/gl/shader/pxm_gl_shader_glsl.h"
#include "matrix/gl/shader/pxm_gl_shader_param_alloc.h"
#include "pxm_gl_proctable.h"
#include "pxm_gl_support.h"
#include "shader_record_fixture.h"

namespace {

using namespace pxm::gl;

// The text starts with exactly two whitespace characters, a newline and a tab.
// LoadingSetsKindAndStage compares the stored source with kVertex + 2, so a change here has to be
// followed there.
const char kVertex[] =
    "\n\tvoid main() {\n"
    "    gl_Position = ftransform();\n"
    "}\n";

// All three uniforms take part in gl_FragColor. A linker may drop a uniform that has no effect,
// and its location would then be -1 and its value could not be read back.
const char kFragment[] =
    "uniform mat3 m;\n"
    "uniform bvec2 b;\n"
    "uniform vec4 tint;\n"
    "void main() {\n"
    "    vec3 v = m * vec3(1.0, 2.0, 3.0);\n"
    "    gl_FragColor = vec4(v, b.x && !b.y ? 1.0 : 0.5) * tint;\n"
    "}\n";

// The undeclared x stands on the second line of the text, and the compile failure test looks for
// that line number in the driver's log.
const char kBroken[] =
    "void main() {\n"
    "    gl_FragColor = vec4(x);\n"
    "}\n";

// Loads stage text into x_ and reads uniforms back from the linked GL program, not from the
// parameter records, so expectations show what GL received. The reading helpers need a linked
// program in x_->built.
class ShaderGlsl : public shadertest::ShaderRecord {
protected:
    void TearDown() override {
        // Lifts an allocation failure that a test has set up, also when the test stopped halfway,
        // so it does not reach the base class's teardown or the next test.
        param_alloc_fail(0, 0);
        ShaderRecord::TearDown();
    }
    // A null stage is left as it is. The lengths leave out the terminating zero. A failed ASSERT
    // ends only this helper, and the calling test goes on.
    void load(const char *vertex, const char *fragment) {
        if (vertex) ASSERT_EQ(pxm_gl_shader_glsl_vertex_text(x_, vertex, static_cast<long>(strlen(vertex))), 0);
        if (fragment)
            ASSERT_EQ(pxm_gl_shader_glsl_fragment_text(x_, fragment, static_cast<long>(strlen(fragment))), 0);
    }
    GLint location(const char *name) {
        return _pxm_gl_get_proctable()->glGetUniformLocationARB(static_cast<GLhandleARB>(x_->built), name);
    }
    std::vector<float> uniform_floats(const char *name, int n) {
        // The -1 filling shows up in the comparison if GL writes nothing, as for a name without a
        // location. GL writes as many components as the uniform has, so n must cover them all: 9
        // for a mat3, 16 for a mat4.
        std::vector<float> v(static_cast<size_t>(n), -1.f);
        _pxm_gl_get_proctable()->glGetUniformfvARB(static_cast<GLhandleARB>(x_->built), location(name), v.data());
        return v;
    }
    std::vector<int> uniform_ints(const char *name, int n) {
        std::vector<int> v(static_cast<size_t>(n), -1);
        _pxm_gl_get_proctable()->glGetUniformivARB(static_cast<GLhandleARB>(x_->built), location(name), v.data());
        return v;
    }
};

TEST_F(ShaderGlsl, LoadingSetsKindAndStage) {
    EXPECT_EQ(pxm_gl_shader_glsl_compile(x_), 0);  // nothing loaded: nothing to compile
    load(kVertex, kFragment);
    EXPECT_EQ(x_->kind, gensym("glsl"));
    EXPECT_EQ(x_->language, gensym("glsl"));
    t_pxm_gl_shader_program *v = x_->programs[PXM_GL_SHADER_VERTEX];
    EXPECT_EQ(v->type, gensym("vertex"));
    EXPECT_EQ(v->name, _pxm_sym_nothing);
    // The stored source begins after the leading newline and tab.
    EXPECT_EQ(std::string(*v->source), std::string(kVertex + 2));
    EXPECT_EQ(x_->programs[PXM_GL_SHADER_FRAGMENT]->type, gensym("fragment"));
    // A stage that was never loaded keeps its placeholder type.
    EXPECT_EQ(x_->programs[PXM_GL_SHADER_GEOMETRY]->type, gensym("<unknown>"));
}

TEST_F(ShaderGlsl, OperationsOfAnotherKindAnswerMismatch) {
    // The kind is set by hand with nothing loaded, so each operation has to turn the object down
    // on its kind alone.
    x_->kind = gensym("asm");
    EXPECT_EQ(pxm_gl_shader_glsl_link(x_), PXM_ERR_MISMATCH_TYPE);
    EXPECT_EQ(pxm_gl_shader_glsl_bind(x_), PXM_ERR_MISMATCH_TYPE);
    EXPECT_EQ(pxm_gl_shader_glsl_submit_params(x_), PXM_ERR_MISMATCH_TYPE);
    EXPECT_EQ(pxm_gl_shader_glsl_unbind(x_), PXM_ERR_MISMATCH_TYPE);
    EXPECT_EQ(pxm_gl_shader_glsl_delete(x_), PXM_ERR_MISMATCH_TYPE);
    t_atom a;
    // A well-formed argument is passed because dump answers the same code when it gets no
    // arguments at all; here the kind must be the cause.
    atom_setsym(&a, gensym("source"));
    EXPECT_EQ(pxm_gl_shader_glsl_dump(x_, 1, &a), PXM_ERR_MISMATCH_TYPE);
}

TEST_F(ShaderGlsl, SupportNeedsACurrentContextWithItsRecord) {
    EXPECT_EQ(pxm_gl_shader_glsl_check_support(x_), 0);
    pxm_gl_set_context(nullptr);
    x_->verbose = 1;
    const auto lines = pxmtest::posts_of([&] { EXPECT_EQ(pxm_gl_shader_glsl_check_support(x_), PXM_ERR_INVALID_PTR); });
    EXPECT_EQ(lines, (std::vector<std::string>{"pxm.gl.shader: unable to verify system support for GLSL"}));
    x_->verbose = 0;
    // Loading text makes the same check, so it fails with the same code when no context is
    // current.
    EXPECT_EQ(pxm_gl_shader_glsl_vertex_text(x_, kVertex, sizeof kVertex - 1), PXM_ERR_INVALID_PTR);
}

TEST_F(ShaderGlsl, SupportNeedsTheShaderObjectExtensions) {
    x_->verbose = 1;
    // Clears one flag in the context's support record while the real GL stays as capable as
    // before. The flag is put back at the end of the test.
    context_.record.support->fragmentshader = 0;
    const auto lines = pxmtest::posts_of([&] { EXPECT_EQ(pxm_gl_shader_glsl_check_support(x_), PXM_ERR_HW_UNAVAILABLE); });
    EXPECT_EQ(lines, (std::vector<std::string>{"pxm.gl.shader: GLSL not supported for current hardware config"}));
    x_->verbose = 0;
    // verbose governs only the post: the error code is the same without it.
    EXPECT_TRUE(pxmtest::posts_of([&] { EXPECT_EQ(pxm_gl_shader_glsl_check_support(x_), PXM_ERR_HW_UNAVAILABLE); }).empty());
    context_.record.support->fragmentshader = 1;
}

// Programs that compile but cannot link: the log is titled by the description's path ("<null>"
// without one), the GL objects are gone and the answer is 'INOB'.
TEST_F(ShaderGlsl, LinkFailurePostsTheLogAndDeletesTheObjects) {
    // colour() is declared but has no body in any stage, which is legal for a single compile and
    // an error at link time.
    const char fragment[] =
        "vec4 colour();\n"
        "void main() { gl_FragColor = colour(); }\n";
    load(kVertex, fragment);
    ASSERT_EQ(pxm_gl_shader_glsl_compile(x_), 0);
    const auto lines = pxmtest::posts_of([&] { EXPECT_EQ(pxm_gl_shader_glsl_link(x_), PXM_ERR_INVALID_OBJ); });
    // Two frame lines and at least one line from the driver.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "-- START GLSL INFO LOG: <null> --");
    EXPECT_EQ(lines.back(), "-- END GLSL INFO LOG: <null> --");
    // Zero in built and -1 in globject are the marks for having no GL object.
    EXPECT_EQ(x_->built, 0);
    EXPECT_EQ(x_->programs[PXM_GL_SHADER_VERTEX]->globject, -1);
    EXPECT_EQ(x_->programs[PXM_GL_SHADER_FRAGMENT]->globject, -1);
    // A bind tries again and fails the same way.
    EXPECT_EQ(pxm_gl_shader_glsl_bind(x_), PXM_ERR_INVALID_OBJ);
}

TEST_F(ShaderGlsl, CompileFailurePostsTheDriversLogBetweenItsFrame) {
    load(nullptr, kBroken);
    x_->programs[PXM_GL_SHADER_FRAGMENT]->name = gensym("broken");
    // Nothing was compiled beforehand: bind compiles and links by itself, so the compile error
    // comes out through it.
    std::vector<std::string> lines = pxmtest::posts_of([&] { EXPECT_EQ(pxm_gl_shader_glsl_bind(x_), PXM_ERR_GENERIC); });
    // The opening frame line, at least one driver line, the closing frame line and the final
    // message.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.front(), "-- START GLSL INFO LOG: broken --");
    EXPECT_EQ(lines[lines.size() - 2], "-- END GLSL INFO LOG: broken --");
    EXPECT_EQ(lines.back(), "pxm.gl.shader: GLSL program failed to compile.");
    // The driver's lines, one post each, naming the undeclared identifier.
    bool named = false;
    // Skips the first line and the last two, which leaves the driver's own lines: with four lines
    // in all, only index 1 is looked at.
    for (size_t i = 1; i + 2 < lines.size(); ++i) {
        EXPECT_EQ(lines[i].find('\n'), std::string::npos);
        if (lines[i].find("0:2(") == 0 && lines[i].find("undeclared") != std::string::npos) named = true;
    }
    EXPECT_TRUE(named);
    EXPECT_EQ(x_->built, 0);
    EXPECT_EQ(x_->programs[PXM_GL_SHADER_FRAGMENT]->globject, -1);

    // Fixed text compiles, links and binds.
    load(nullptr, kFragment);
    EXPECT_EQ(pxm_gl_shader_glsl_bind(x_), 0);
    EXPECT_NE(x_->built, 0);
}

TEST_F(ShaderGlsl, LinksLoadedStagesAndAReloadUnbuildsThem) {
    load(kVertex, kFragment);
    ASSERT_EQ(pxm_gl_shader_glsl_compile(x_), 0);
    EXPECT_GT(x_->programs[PXM_GL_SHADER_VERTEX]->globject, 0);
    // A stage without text is passed over, and compiling still succeeds.
    EXPECT_EQ(x_->programs[PXM_GL_SHADER_GEOMETRY]->globject, -1);
    ASSERT_EQ(pxm_gl_shader_glsl_link(x_), 0);
    EXPECT_NE(x_->built, 0);
    // Loading one stage again deletes its shader object and the linked program.
    load(nullptr, kFragment);
    EXPECT_EQ(x_->built, 0);
    EXPECT_EQ(x_->programs[PXM_GL_SHADER_FRAGMENT]->globject, -1);
    // The stage that was not reloaded keeps its compiled object, so only the fragment shader has
    // to be built again.
    EXPECT_GT(x_->programs[PXM_GL_SHADER_VERTEX]->globject, 0);
    // Linking compiles what is missing first.
    ASSERT_EQ(pxm_gl_shader_glsl_link(x_), 0);
    EXPECT_GT(x_->programs[PXM_GL_SHADER_FRAGMENT]->globject, 0);
    ASSERT_EQ(pxm_gl_shader_glsl_delete(x_), 0);
    EXPECT_EQ(x_->built, 0);
    // Deleting takes the stages' shader objects along with the linked program.
    EXPECT_EQ(x_->programs[PXM_GL_SHADER_VERTEX]->globject, -1);
}

TEST_F(ShaderGlsl, UniformsReachTheProgramShapedByTheirTypes) {
    load(kVertex, kFragment);
    add_param(PXM_GL_SHADER_FRAGMENT, "m", "mat3", {1, 2, 3, 4, 5, 6, 7, 8, 9}, nullptr, "TRANSPOSE");
    add_param(PXM_GL_SHADER_FRAGMENT, "b", "bvec2", {2, -1});
    add_param(PXM_GL_SHADER_FRAGMENT, "tint", "vec4", {0.5});
    ASSERT_EQ(pxm_gl_shader_glsl_bind(x_), 0);
    // The parameter gives the matrix row by row, and with TRANSPOSE the value at 3 * r + c arrives
    // at 3 * c + r. The 2, at index 1 for row 0 and column 1, comes back at index 3.
    EXPECT_EQ(uniform_floats("m", 9), (std::vector<float>{1, 4, 7, 2, 5, 8, 3, 6, 9}));
    // 2 arrives as true but -1 as false, so being non-zero is not enough.
    EXPECT_EQ(uniform_ints("b", 2), (std::vector<int>{1, 0}));
    // The single value 0.5 was spread over all four components.
    EXPECT_EQ(uniform_floats("tint", 4), (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f}));
    // A successful bind clears the object's flag and the flag of each parameter that was sent,
    // which is what lets the next bind skip them.
    EXPECT_EQ(x_->paramsdirty, 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(x_->programs[PXM_GL_SHADER_FRAGMENT]->params[i]->dirty, 0);
    pxm_gl_shader_glsl_unbind(x_);
    // The start value -1 is no answer that GL would give, so the 0 must come from the query.
    GLint in_use = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &in_use);
    EXPECT_EQ(in_use, 0);
}

// What the bound program draws: boolean and float uniforms as the pixels show them.
TEST_F(ShaderGlsl, BoundProgramDrawsWithItsUniforms) {
    const char fragment[] =
        "uniform bvec2 b;\n"
        "uniform vec4 tint;\n"
        "void main() { gl_FragColor = vec4(b.x ? 1.0 : 0.0, b.y ? 1.0 : 0.0, tint.b, tint.a); }\n";
    load(kVertex, fragment);
    add_param(PXM_GL_SHADER_FRAGMENT, "b", "bvec2", {0.5, 3});
    add_param(PXM_GL_SHADER_FRAGMENT, "tint", "vec4", {0, 0, 0.6, 1});
    // With identity matrices, the quad from -1 to 1 covers the whole 16 x 16 viewport, so the
    // pixel at 8, 8 lies well inside it.
    glViewport(0, 0, 16, 16);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_EQ(pxm_gl_shader_glsl_bind(x_), 0);
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
    pxm_gl_shader_glsl_unbind(x_);
    // 9 is none of the expected channel values, so a read that wrote nothing cannot pass.
    unsigned char p[4] = {9, 9, 9, 9};
    glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    // 0.5 is truncated to 0 before it becomes a boolean; 0.6 of 255 rounds to 153.
    EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{0, 255, 153, 255}));
}

TEST_F(ShaderGlsl, OnlyChangedUniformsAreSentAgain) {
    load(kVertex, kFragment);
    t_pxm_gl_shader_param *tint = add_param(PXM_GL_SHADER_FRAGMENT, "tint", "vec4", {1, 2, 3, 4});
    ASSERT_EQ(pxm_gl_shader_glsl_bind(x_), 0);
    // A value changed behind the parameter's back is not sent while the parameter is clean.
    tint->floats[0] = 9;
    ASSERT_EQ(pxm_gl_shader_glsl_bind(x_), 0);
    EXPECT_EQ(uniform_floats("tint", 4), (std::vector<float>{1, 2, 3, 4}));
    t_atom a;
    atom_setfloat(&a, 0.25);
    // Setting through the parameter's own function marks it dirty. One value given to a vec4 fills
    // all four components.
    pxm_gl_shader_param_setvalueof(tint, nullptr, 1, &a);
    ASSERT_EQ(pxm_gl_shader_glsl_bind(x_), 0);
    EXPECT_EQ(uniform_floats("tint", 4), (std::vector<float>{0.25f, 0.25f, 0.25f, 0.25f}));
}

TEST_F(ShaderGlsl, AnUnusedUniformIsReportedOnceUntilItChanges) {
    load(kVertex, kFragment);
    t_pxm_gl_shader_param *ghost = add_param(PXM_GL_SHADER_FRAGMENT, "ghost", "float", {1});
    // The name is replaced after the parameter is added, since _pxm_sym_nothing is what bind
    // reports as unnamed.
    add_param(PXM_GL_SHADER_FRAGMENT, "", "float", {1})->name = _pxm_sym_nothing;
    const std::string message = "pxm.gl.shader: unable to bind GLSL uniform param: 'ghost'";
    // Neither report is an error for the bind, which still answers 0. The second bind is silent
    // because a parameter counts as dealt with after its report.
    auto lines = pxmtest::posts_of([&] { ASSERT_EQ(pxm_gl_shader_glsl_bind(x_), 0); });
    EXPECT_EQ(lines, (std::vector<std::string>{message, "pxm.gl.shader: invalid glsl unnamed uniform parameter!"}));
    lines = pxmtest::posts_of([&] { ASSERT_EQ(pxm_gl_shader_glsl_bind(x_), 0); });
    EXPECT_TRUE(lines.empty());
    t_atom a;
    atom_setfloat(&a, 2);
    pxm_gl_shader_param_setvalueof(ghost, nullptr, 1, &a);
    // Only ghost was set again, so the unnamed parameter is not reported a second time.
    lines = pxmtest::posts_of([&] { ASSERT_EQ(pxm_gl_shader_glsl_bind(x_), 0); });
    EXPECT_EQ(lines, std::vector<std::string>{message});
}

TEST_F(ShaderGlsl, ShapesAUniformCannotTakeAreReported) {
    load(kVertex, kFragment);
    // Both names exist in kFragment, so their locations are found and only the shapes float2x3 and
    // int1x3 are refused. Each gives one post, and the bind succeeds all the same.
    add_param(PXM_GL_SHADER_FRAGMENT, "m", "float2x3", {1, 2, 3, 4, 5, 6});
    add_param(PXM_GL_SHADER_FRAGMENT, "b", "int1x3", {1, 2, 3});
    const auto lines = pxmtest::posts_of([&] { ASSERT_EQ(pxm_gl_shader_glsl_bind(x_), 0); });
    EXPECT_EQ(lines, (std::vector<std::string>{"pxm.gl.shader: invalid matrix parameter for GLSL uniform.",
                                               "pxm.gl.shader: invalid matrix parameter for GLSL uniform."}));
}

// A parameter whose arrays could not be had sends nothing rather than reading past them.
TEST_F(ShaderGlsl, SubmissionNeverReadsPastTheArrays) {
    load(kVertex, kFragment);
    t_pxm_gl_shader_param *tint = add_param(PXM_GL_SHADER_FRAGMENT, "tint", "vec4", {1, 2, 3, 4});
    ASSERT_EQ(pxm_gl_shader_glsl_bind(x_), 0);
    // Eight numbers, 5 to 12, are enough for two vec4 values.
    std::vector<t_atom> eight(8);
    for (int i = 0; i < 8; ++i) atom_setfloat(&eight[static_cast<size_t>(i)], 5 + i);
    param_alloc_fail(1, 1);  // the atoms are had, the floats are not
    EXPECT_EQ(pxm_gl_shader_param_setvalueof(tint, nullptr, 8, eight.data()), PXM_ERR_INVALID_PTR);
    ASSERT_EQ(tint->floatcount, 0);
    // The count already says two vec4 values although no float is held, so the submission has to
    // go by floatcount.
    EXPECT_EQ(tint->count, 2);
    ASSERT_EQ(pxm_gl_shader_glsl_bind(x_), 0);
    // With nothing sent, the program still holds the values of the first bind.
    EXPECT_EQ(uniform_floats("tint", 4), (std::vector<float>{1, 2, 3, 4}));
    // Counts above what the array holds send only what it holds.
    param_alloc_fail(0, 0);
    ASSERT_EQ(pxm_gl_shader_param_setvalueof(tint, nullptr, 4, eight.data()), 0);
    // Three vec4 values would need 12 floats where the array holds 4, so only one may be sent.
    tint->count = 3;
    ASSERT_EQ(pxm_gl_shader_glsl_bind(x_), 0);
    EXPECT_EQ(uniform_floats("tint", 4), (std::vector<float>{5, 6, 7, 8}));
    // GL raises GL_INVALID_OPERATION for a count above 1 on a uniform that is no array, so the
    // absence of an error also shows that the count was cut.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ShaderGlsl, StateParametersAreRefreshedAtEveryBind) {
    const char vertex[] =
        "uniform mat4 mv;\n"
        "void main() { gl_Position = mv * gl_Vertex; }\n";
    load(vertex, kFragment);
    // No values are given: the state name makes bind take them from GL's current modelview matrix.
    add_param(PXM_GL_SHADER_VERTEX, "mv", "mat4", {}, "MODELVIEW_MATRIX");
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1, 2, 3);
    ASSERT_EQ(pxm_gl_shader_glsl_bind(x_), 0);
    // GL keeps matrices column by column, so the translation 1, 2, 3 stands at indexes 12 to 14.
    EXPECT_EQ(uniform_floats("mv", 16), (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}));
    glLoadIdentity();
    // Nothing touched the parameter since the last bind, only GL's matrix changed, so a state
    // parameter must be sent whether or not it was set again.
    ASSERT_EQ(pxm_gl_shader_glsl_bind(x_), 0);
    EXPECT_EQ(uniform_floats("mv", 16), (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
}

// A transposed state matrix arrives transposed once: the refresh transposes it, the hand-over
// does not transpose it back.
TEST_F(ShaderGlsl, TransposedStateMatrixArrivesTransposed) {
    // Both matrices go into gl_Position, so neither is dropped at linking.
    const char vertex[] =
        "uniform mat4 mvt;\n"
        "uniform mat4 user;\n"
        "void main() { gl_Position = mvt * user * gl_Vertex; }\n";
    load(vertex, kFragment);
    add_param(PXM_GL_SHADER_VERTEX, "mvt", "mat4", {}, "MODELVIEW_MATRIX", "TRANSPOSE");
    add_param(PXM_GL_SHADER_VERTEX, "user", "mat4", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, nullptr,
              "TRANSPOSE");
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1, 2, 3);
    ASSERT_EQ(pxm_gl_shader_glsl_bind(x_), 0);
    // The translation moves from indexes 12 to 14 to indexes 3, 7 and 11. Transposing twice would
    // put it back where it was.
    EXPECT_EQ(uniform_floats("mvt", 16), (std::vector<float>{1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1}));
    // A matrix with the user's own values has no refresh to transpose it, so here the hand-over
    // has to: the 2 goes from index 1 to index 4.
    EXPECT_EQ(uniform_floats("user", 16),
              (std::vector<float>{1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16}));
    glLoadIdentity();
}

TEST_F(ShaderGlsl, AttributesTakeConstantValues) {
    // The attribute reaches the pixel through the varying, which keeps it active and gives it a
    // location.
    const char vertex[] =
        "attribute vec3 weight;\n"
        "varying vec3 w;\n"
        "void main() { w = weight; gl_Position = ftransform(); }\n";
    const char fragment[] =
        "varying vec3 w;\n"
        "void main() { gl_FragColor = vec4(w, 1.0); }\n";
    load(vertex, fragment);
    t_pxm_gl_shader_param *weight = add_param(PXM_GL_SHADER_VERTEX, "weight", "vec3", {0.25, 0.5, 0.75});
    // Parameters are uniforms unless their target says otherwise; this one has to be changed
    // before the first bind looks up its location.
    weight->target = gensym("attribute");
    t_pxm_gl_shader_param *missing = add_param(PXM_GL_SHADER_VERTEX, "nothing", "vec3", {1});
    missing->target = gensym("attribute");
    const std::string error = "pxm.gl.shader: GLSL attribute name not valid: 'nothing'";
    for (int bind = 0; bind < 2; ++bind) {
        // The missing attribute is reported at every bind; the valid one is sent every time.
        const auto lines = pxmtest::posts_of([&] { ASSERT_EQ(pxm_gl_shader_glsl_bind(x_), 0); });
        EXPECT_EQ(lines, std::vector<std::string>{error});
        ASSERT_GE(weight->index, 0);
        // Reads the attribute's current value, the constant that GL uses for every vertex when no
        // array is enabled.
        float v[4] = {0};
        _pxm_gl_get_proctable()->glGetVertexAttribfvARB(static_cast<GLuint>(weight->index),
                                                        GL_CURRENT_VERTEX_ATTRIB_ARB, v);
        EXPECT_EQ(std::vector<float>(v, v + 3), (std::vector<float>{0.25f, 0.5f, 0.75f}));
        // Unlike a uniform, an attribute stays dirty after it is sent. Its value belongs to the
        // context and not to the program, so other code can overwrite it between binds.
        EXPECT_EQ(weight->dirty, 1);
        // Overwrites the value so that the second round cannot pass on what the first one left
        // behind.
        _pxm_gl_get_proctable()->glVertexAttrib3fARB(static_cast<GLuint>(weight->index), 0, 0, 0);
    }
}

TEST_F(ShaderGlsl, DumpPostsTheSourceOfEachStage) {
    load(nullptr, kBroken);
    x_->programs[PXM_GL_SHADER_FRAGMENT]->name = gensym("frag");
    t_atom a;
    atom_setlong(&a, 0);  // a non-symbol means "source"
    const auto lines = pxmtest::posts_of([&] { EXPECT_EQ(pxm_gl_shader_glsl_dump(x_, 1, &a), 0); });
    // Only the fragment stage has text, so each of the two others posts one line saying so. The
    // source is posted line by line without an empty line for its last newline, and the title
    // shows <null> where there is no file.
    const std::vector<std::string> expected = {
        "pxm.gl.shader: program has no source code: glsl : <none> -> <none>",
        "pxm.gl.shader: program has no source code: glsl : <none> -> <none>",
        "-- START SOURCE CODE: glsl : frag -> <null> --",
        "void main() {",
        "    gl_FragColor = vec4(x);",
        "}",
        "-- END SOURCE CODE: glsl : frag -> <null> --"};
    EXPECT_EQ(lines, expected);
    // The argument is required: without one, dump answers a mismatch even though the object's kind
    // is right.
    EXPECT_EQ(pxm_gl_shader_glsl_dump(x_, 0, nullptr), PXM_ERR_MISMATCH_TYPE);
    atom_setsym(&a, gensym("assembly"));
    // Asking for assembly gives three posts, where the source gave seven.
    EXPECT_EQ(pxmtest::posts_of([&] { pxm_gl_shader_glsl_dump(x_, 1, &a); }).size(), 3u);
}

TEST_F(ShaderGlsl, GlslMessageWithOneMissingFileTriesItAsAFragmentProgram) {
    t_atom a;
    atom_setsym(&a, gensym("gl4a_no_such_program.glsl"));
    const auto lines = pxmtest::posts_of([&] {
        EXPECT_EQ(pxm_gl_shader_glsl_message(x_, gensym("glsl"), 1, &a), PXM_ERR_DATA_UNAVAILABLE);
    });
    const std::string error = "pxm.gl.shader: can't find file gl4a_no_such_program.glsl";
    // The same error comes twice because the lookup is made twice for the one name.
    EXPECT_EQ(lines, (std::vector<std::string>{error, error}));
    // The failed attempt still leaves its mark: the fragment stage keeps the type and the file
    // name it was tried with.
    EXPECT_EQ(x_->programs[PXM_GL_SHADER_FRAGMENT]->type, gensym("fragment"));
    EXPECT_EQ(x_->programs[PXM_GL_SHADER_FRAGMENT]->file, gensym("gl4a_no_such_program.glsl"));
}

}  // namespace
