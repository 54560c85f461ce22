// Cg programs through the test double of the compiler runtime: profiles, compiled objects, the
// parameters handed over by name, errors with their listing, the dump; GLSL compiled by Cg into
// ARB programs that draw on the machine's GL, with the "#var" lines read into local parameters;
// and the shader cache in use.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "arb_plain.h"
#include "cg_double.h"
#include "matrix/gl/shader/cg/pxm_gl_shader_cg.h"
#include "matrix/gl/shader/pxm_gl_shader_cache.h"
#include "matrix/gl/shader/pxm_gl_shader_glsl.h"
#include "pxm_attr.h"
#include "pxm_gl_proctable.h"
#include "shader_fixture.h"
#include "shader_record_fixture.h"

namespace {

using namespace gltest;
using namespace pxm::gl;

const char *const kVertexArb = kArbColourVertex;

// The fragment output is program local 0 and nothing else. The double is told that "tint" lives in
// register 0, so the colour drawn proves that the parameter's value reached the program.
const char kTintArb[] = "!!ARBfp1.0\nMOV result.color, program.local[0];\nEND\n";

// Compares whole lines. A post that merely contains the text does not count, so the expected
// strings must carry the full prefix and punctuation.
bool has(const std::vector<std::string> &posts, const std::string &line) {
    return std::find(posts.begin(), posts.end(), line) != posts.end();
}

// A "cg" description: programs of inline text (or a compiled object for the fragment program),
// with the parameters given.
std::string cg_description(const std::string &params, const std::string &binds, const char *fragment_profile = "arbfp1",
                           bool object = false) {
    // Parameters are declared ahead of the language, binds inside it. With object set, the
    // fragment program has no text and names gl6_fp.o instead; the vertex program stays inline
    // either way, so both kinds of program can meet in one shader.
    return "<shader>\n" + params + "<language name=\"cg\">\n" + binds +
           "<program name=\"vp\" type=\"vertex\" profile=\"arbvp1\"><![CDATA[void main() {}]]></program>\n" +
           (object ? std::string("<program name=\"fp\" type=\"fragment\" profile=\"") + fragment_profile +
                         "\" object=\"gl6_fp.o\"/>\n"
                   : std::string("<program name=\"fp\" type=\"fragment\" profile=\"") + fragment_profile +
                         "\"><![CDATA[float4 main() : COLOR { return tint; }]]></program>\n") +
           "</language>\n</shader>\n";
}

// Four different components, so a swapped or dropped one shows in the pixel. As bytes they are
// 0.25 * 255 = 63.75, 0.5 * 255 = 127.5, 0.75 * 255 = 191.25 and 255, which the tests expect as
// 64, 128, 191 and 255.
const char kTintParam[] = "<param name=\"tint\" type=\"vec4\" default=\"0.25 0.5 0.75 1\"/>\n";
const char kTintBind[] = "<bind param=\"tint\" program=\"fp\"/>\n";

// Fixture for shaders that go through the Cg runtime. The tests steer the double by changing its
// tables before a bind, and afterwards read the calls it recorded.
class ShaderCg : public ShaderTest {
protected:
    void SetUp() override {
        ShaderTest::SetUp();
        // The double answers with these texts by profile, so the Cg source in a description has no
        // influence on what is drawn. Tests that need another outcome replace or erase an entry
        // here.
        cg_.compiled = {{plat::cg::kProfileARBVP1, kVertexArb}, {plat::cg::kProfileARBFP1, kTintArb}};
        cg_.registers = {{"tint", 0}};
        // The cache is shared between shader objects. Without a flush, programs stored by an
        // earlier test could be found again, and the exact counts of compilations and cache
        // entries below would not hold.
        send(x_, "flush_cache");
    }
    void TearDown() override {
        // The hook is not tied to one shader object, so it would stay in force for later tests.
        // Clearing it here also covers a test that stops early at a failed assertion.
        pxm_gl_shader_glsl_set_log_hook(nullptr);
        ShaderTest::TearDown();
    }
    // Binds and unbinds; the posts.
    std::vector<std::string> bind_once(t_pxm_gl_shader *s, t_pxm_result *bound = nullptr) {
        // Messages appear while the shader is bound, so the whole draw runs inside the capture.
        // The result pointer is passed on as it is; null means that the caller does not look at
        // the bind's result.
        return posts_of([&] { draw_with(s, bound); });
    }
    // GoogleTest builds a new fixture for every test, so the call counts start at zero. As a
    // member it is destroyed after TearDown has run, and so still answers while the base class
    // cleans up.
    CgDouble cg_;
};

TEST_F(ShaderCg, ACgDescriptionDrawsWithItsParametersThroughTheRuntime) {
    write_shader_file("gl6_cg.xml", cg_description(kTintParam, kTintBind));
    ASSERT_EQ(read(x_, "gl6_cg.xml"), 0);
    EXPECT_EQ(x_->kind, gensym("cg"));
    // Starts at a value that is not success, so the check for 0 below also proves that the bind
    // wrote its result.
    t_pxm_result bound = -1;
    EXPECT_TRUE(pixel_near(draw_with(x_, &bound), {64, 128, 191, 255}));
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(cg_.count("cgGLSetParameter4fv tint"), 1);
    // One frame with two programs: the vertex and the fragment program are bound once and unbound
    // once each.
    EXPECT_EQ(cg_.count("cgGLBindProgram"), 2);
    EXPECT_EQ(cg_.count("cgGLUnbindProgram"), 2);
    // The value is sent again only once it changed.
    send(x_, "param", {sym_atom("tint"), float_atom(1), float_atom(0), float_atom(0), float_atom(1)});
    EXPECT_TRUE(pixel_near(draw_with(x_), {255, 0, 0, 255}));
    draw_with(x_);
    // Three draws but two sends: the first draw sends the default, the second the red value, and
    // the third finds nothing changed. A count of 3 would mean that unchanged values are sent at
    // every bind.
    EXPECT_EQ(cg_.count("cgGLSetParameter4fv tint"), 2);
}

TEST_F(ShaderCg, AnUnsupportedProfileFallsBackToTheLatestOfItsStage) {
    x_->verbose = 1;
    write_shader_file("gl6_fp40.xml", cg_description(kTintParam, kTintBind, "fp40"));
    ASSERT_EQ(read(x_, "gl6_fp40.xml"), 0);
    t_pxm_result bound = -1;
    const auto posts = bind_once(x_, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_TRUE(has(posts, "pxm.gl.shader: CG profile not supported for current hardware config: 'fp40'"))
        << ::testing::PrintToString(posts);
    EXPECT_TRUE(has(posts, "pxm.gl.shader: using CG profile 'arbfp1' for program 'fp'"));
    // The fallback is written back into the program, so later binds start from the profile that
    // works and not from the one the description asked for.
    EXPECT_EQ(x_->programs[PXM_GL_SHADER_FRAGMENT]->profile, gensym("arbfp1"));

    // When the latest profile of the stage is refused too, the program cannot be made.
    cg_.latest.erase(plat::cg::kGLFragment);
    // The earlier fallback left "arbfp1" here, which is supported. The refused profile has to be
    // put back, or the choice would succeed at once and never ask for the latest one.
    x_->programs[PXM_GL_SHADER_FRAGMENT]->profile = gensym("fp40");
    EXPECT_EQ(pxm_gl_shader_cg_choose_profile(PXM_GL_SHADER_FRAGMENT, x_), PXM_ERR_HW_UNAVAILABLE);
    // Slot 7 belongs to no stage. That is a wrong argument and gives the generic error, kept apart
    // from the code for hardware that lacks a profile.
    EXPECT_EQ(pxm_gl_shader_cg_choose_profile(7, x_), PXM_ERR_GENERIC);
}

TEST_F(ShaderCg, ACompiledObjectIsMadeFromItsFileUnread) {
    write_shader_file("gl6_object.xml", cg_description(kTintParam, kTintBind, "arbfp1", true));
    ASSERT_EQ(read(x_, "gl6_object.xml"), 0);
    // A negative length marks a program whose text was never loaded. Code that uses sourcelength
    // as a size has to look at isobject first.
    EXPECT_LT(x_->programs[PXM_GL_SHADER_FRAGMENT]->sourcelength, 0) << "not read";
    EXPECT_EQ(x_->programs[PXM_GL_SHADER_FRAGMENT]->isobject, 1);
    EXPECT_TRUE(pixel_near(draw_with(x_), {64, 128, 191, 255}));
    // The two programs take different routes: the fragment program is handed over as a file name,
    // the vertex program as text. Drawing comes first because the programs are created on the way
    // to the first bind.
    EXPECT_EQ(cg_.count("cgCreateProgramFromFile 4113 gl6_fp.o 7000 main"), 1) << ::testing::PrintToString(cg_.calls);
    EXPECT_EQ(cg_.count("cgCreateProgram 4112 6150 main"), 1);
}

TEST_F(ShaderCg, ParametersAreHandedOverByKind) {
    // One parameter for each way of handing over: a plain vector, a matrix taken from GL state, a
    // 3x3 matrix that is refused, a sampler fed from a texture unit, and a name that the program
    // does not have.
    const std::string params = std::string(kTintParam) +
                               "<param name=\"inv\" type=\"mat4\" state=\"MODELVIEW_MATRIX\" transform=\"INVERSE\"/>\n"
                               "<param name=\"rot\" type=\"mat3\" default=\"1 0 0 0 1 0 0 0 1\"/>\n"
                               "<param name=\"tex\" type=\"int\" state=\"TEXUNIT2\"/>\n"
                               "<param name=\"missing\" type=\"float\"/>\n";
    const std::string binds = std::string(kTintBind) +
                              "<bind param=\"inv\" program=\"fp\"/><bind param=\"rot\" program=\"fp\"/>"
                              "<bind param=\"tex\" program=\"fp\"/><bind param=\"missing\" program=\"fp\"/>\n";
    // "missing" is left out on purpose, which makes its lookup fail. The others have registers of
    // their own: the 4x4 matrix at 4 ends at 7, just before "rot" at 8.
    cg_.registers = {{"tint", 0}, {"inv", 4}, {"rot", 8}, {"tex", 12}};
    write_shader_file("gl6_params.xml", cg_description(params, binds));
    ASSERT_EQ(read(x_, "gl6_params.xml"), 0);
    // The direct GL calls that follow act on whichever context is current, so the destination's
    // own context must be made current first.
    dest_->context->make_current();
    // Unit 1 is neither GL's initial unit 0 nor the unit 2 that "tex" refers to. Both a bind that
    // leaves its own unit active and one that resets to unit 0 would therefore be noticed.
    _pxm_gl_get_proctable()->glActiveTextureARB(GL_TEXTURE1);
    std::vector<std::string> posts = bind_once(x_);
    EXPECT_TRUE(has(posts, "pxm.gl.shader: 3x3 matrix parameters not supported for CG.")) << ::testing::PrintToString(posts);
    EXPECT_TRUE(has(posts, "no texture currently bound to unit TEXUNIT2"));
    EXPECT_TRUE(has(posts, "pxm.gl.shader: given parameter name not present in CG program: 'missing'"));
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE1) << "the active unit is kept";

    // The state matrix goes to the runtime at every bind; a refused matrix is not tried again
    // until it changes; a name the program lacks is told every time.
    posts = bind_once(x_);
    // The count covers both binds so far, one call in each. State matrices can change outside the
    // shader, so they are not held back the way unchanged user values are.
    EXPECT_EQ(cg_.count("cgGLSetStateMatrixParameter inv 4 2"), 2);
    EXPECT_FALSE(has(posts, "pxm.gl.shader: 3x3 matrix parameters not supported for CG.")) << ::testing::PrintToString(posts);
    EXPECT_TRUE(has(posts, "pxm.gl.shader: given parameter name not present in CG program: 'missing'"));

    // With a texture on unit 2 the sampler takes it.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    _pxm_gl_get_proctable()->glActiveTextureARB(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Enabling a texture target acts on the active unit, so it has to happen while unit 2 is
    // selected. The unit goes back to 0 afterwards, before the shader is bound.
    glEnable(GL_TEXTURE_2D);
    _pxm_gl_get_proctable()->glActiveTextureARB(GL_TEXTURE0);
    send(x_, "param", {sym_atom("tex"), float_atom(2)});
    bind_once(x_);
    // The texture's GL name is part of the recorded call, so this checks that the sampler got this
    // very texture and not just some texture.
    EXPECT_EQ(cg_.count("cgGLSetTextureParameter tex " + std::to_string(texture)), 1) << ::testing::PrintToString(cg_.calls);
    EXPECT_EQ(cg_.count("cgGLEnableTextureParameter tex"), 1);
    // Disabling also works on the active unit, so unit 2 is selected once more. Otherwise
    // texturing would stay on there for whatever this context draws next.
    _pxm_gl_get_proctable()->glActiveTextureARB(GL_TEXTURE2);
    glDisable(GL_TEXTURE_2D);
    _pxm_gl_get_proctable()->glActiveTextureARB(GL_TEXTURE0);
    glDeleteTextures(1, &texture);
}

TEST_F(ShaderCg, ARuntimeErrorIsPostedWithTheListingAndDisposesTheShader) {
    write_shader_file("gl6_error.xml", cg_description(kTintParam, kTintBind));
    ASSERT_EQ(read(x_, "gl6_error.xml"), 0);
    // Set after the read has succeeded: reading creates no program, so the failure turns up at the
    // bind and is returned through its result.
    cg_.error_on_create = 1;
    cg_.error_text = "syntax error";
    // The listing holds a line break and must come out as two posts, since a post is one line of
    // the console.
    cg_.listing = "(1) : error C0000: syntax error\n(2) : note";
    t_pxm_result bound = 0;
    const auto posts = bind_once(x_, &bound);
    EXPECT_EQ(bound, PXM_ERR_GENERIC);
    const auto at = std::find(posts.begin(), posts.end(),
                              "pxm.gl.shader: pxm.gl.shader: error creating CG program : syntax error");
    ASSERT_NE(at, posts.end()) << ::testing::PrintToString(posts);
    // The error line and the four lines after it make five. This must hold before at + 5 is
    // formed, or the range would run past the end of the posts.
    ASSERT_GE(posts.end() - at, 5);
    EXPECT_EQ(std::vector<std::string>(at + 1, at + 5),
              (std::vector<std::string>{"-- START CG INFO LOG --", "(1) : error C0000: syntax error", "(2) : note",
                                        "-- END CG INFO LOG --"}));
    // A failed creation disposes of the whole shader. After it the object has no kind, and a
    // description must be read again before anything can be drawn.
    EXPECT_EQ(x_->kind, nullptr);
}

TEST_F(ShaderCg, TheParamsDumpListsTheRuntimesParametersThenTheShaders) {
    write_shader_file("gl6_dump.xml", cg_description(kTintParam, kTintBind));
    ASSERT_EQ(read(x_, "gl6_dump.xml"), 0);
    // The dump shows what the runtime holds, so the programs must exist and the default value must
    // have been sent before it is asked for.
    draw_with(x_);
    const auto posts = posts_of([&] { send(x_, "dump", {sym_atom("params")}); });
    // Two blocks in a fixed order: first the parameters as the runtime knows them, with the
    // register they were given, then the same values as the shader object keeps them. Equal
    // numbers in both show that the handover worked.
    const std::vector<std::string> fragment = {
        "-- START INTERNAL PARAMS: cg : fp -> <null> --",
        "internal param: CG_UNIFORM float4 tint -> c[0] : ",
        "    [ 0.250000 0.500000 0.750000 1.000000 ]",
        "-- END INTERNAL PARAMS: cg : fp -> <null> --",
        "-- START PARAMS: cg : fp -> <null> --",
        " user param: vec4 tint : ",
        "    [ 0.250000 0.500000 0.750000 1.000000 ]",
        "-- END PARAMS: cg : fp -> <null> --",
    };
    // Protects the subtraction in the next check, which would step in front of the first post if
    // there were fewer posts than expected lines.
    ASSERT_GE(posts.size(), fragment.size()) << ::testing::PrintToString(posts);
    // Compares the tail of the posts alone, so the test does not depend on what is listed ahead of
    // the fragment program.
    EXPECT_EQ(std::vector<std::string>(posts.end() - static_cast<long>(fragment.size()), posts.end()), fragment)
        << ::testing::PrintToString(posts);
    const auto source = posts_of([&] { send(x_, "dump", {sym_atom("assembly")}); });
    EXPECT_TRUE(has(source, "-- START ASM CODE: cg : fp -> <null> --")) << ::testing::PrintToString(source);
    EXPECT_TRUE(has(source, "MOV result.color, program.local[0];"));
}

TEST_F(ShaderCg, CompilingAgainLeavesNothingBehind) {
    write_shader_file("gl6_again.xml", cg_description(kTintParam, kTintBind));
    ASSERT_EQ(read(x_, "gl6_again.xml"), 0);
    for (int i = 0; i < 10; ++i) {
        // Calls compile and load directly and so repeats them without a bind in between, which
        // would not compile a program that is already loaded.
        ASSERT_EQ(pxm_gl_shader_cg_compile(x_), 0);
        ASSERT_EQ(pxm_gl_shader_cg_load(x_), 0);
    }
    // Ten rounds of two programs. The draw comes after this check, so these creations all stem
    // from the loop.
    EXPECT_EQ(cg_.count("cgCreateProgram"), 20);
    EXPECT_TRUE(pixel_near(draw_with(x_), {64, 128, 191, 255}));
    // The first round has nothing to replace, which leaves nine rounds of two programs: 18. The
    // last pair is still alive, and the draw just before this line used it.
    EXPECT_EQ(cg_.count("cgDestroyProgram"), 18) << "each program compiled again lets its former one go";
}

TEST_F(ShaderCg, TheCgMessageLoadsProgramFilesThatBindWithoutACacheKey) {
    write_shader_file("gl6_msg.vp", "void main() {}\n");
    write_shader_file("gl6_msg.fp", "float4 main() : COLOR { return 1; }\n");
    EXPECT_EQ(send(x_, "cg", {sym_atom("gl6_msg.vp"), sym_atom("gl6_msg.fp")}), 0);
    EXPECT_EQ(x_->kind, gensym("cg"));
    EXPECT_EQ(x_->programs[PXM_GL_SHADER_FRAGMENT]->file, gensym("gl6_msg.fp"));
    t_pxm_result bound = -1;
    const auto posts = bind_once(x_, &bound);
    EXPECT_EQ(bound, 0);
    // Not one post is allowed, so in particular nothing may complain that a program could not be
    // stored in the cache.
    EXPECT_TRUE(posts.empty()) << ::testing::PrintToString(posts);
    EXPECT_EQ(cg_.count("cgCreateProgram 4112 7000 main"), 1);
    // SetUp emptied the cache, so 0 means that neither program was put in. Programs loaded
    // straight from files this way are compiled for each shader anew.
    EXPECT_EQ(pxm_gl_shader_cache_size(), 0);
}

// GLSL compiled by the runtime: the driver's refusal of rectangle samplers hands the shader over,
// and the compiled text runs as ARB programs with the "#var" registers as locals.
const char kGlslVertex[] = "void main() { gl_Position = ftransform(); gl_FrontColor = gl_Vertex * 0.5 + 0.5; }";
// "rectangle_sampled" is declared nowhere, so the driver is sure to refuse this text. The test's
// log hook then adds the message that makes the refusal look like one about rectangle samplers.
const char kGlslFragment[] = "uniform vec4 tint;\nvoid main() { gl_FragColor = gl_Color * tint + rectangle_sampled; }";

// The "#var" line says that the matrix fills four registers from c[0], and the PARAM line maps
// c[0..3] to locals 0 to 3. The reader has to put one matrix row in each of them, or the four DP4
// lines give a wrong position.
const char kVarVertex[] = R"(!!ARBvp1.0
# cgc version 2.0
#var float4x4 gl_ModelViewProjectionMatrix :  : c[0], 4 : -1 : 1
PARAM c[4] = { program.local[0..3] };
PARAM half = { 0.5, 0.5, 0.5, 0.5 };
DP4 result.position.x, c[0], vertex.position;
DP4 result.position.y, c[1], vertex.position;
DP4 result.position.z, c[2], vertex.position;
DP4 result.position.w, c[3], vertex.position;
MAD result.color, vertex.position, half, half;
END
)";

// "tint" sits in c[3] and not in the first register. A reader that ignored the register and
// counted from 0 would leave local 3 unset, and the frame would differ from the plain one.
const char kVarFragment[] = R"(!!ARBfp1.0
#var float4 tint :  : c[3] : 1 : 1
PARAM c[4] = { program.local[0..3] };
MUL result.color, fragment.color, c[3];
END
)";

// Binds "tint" alone. The matrix is not declared here; it becomes a parameter through the "#var"
// line of the compiled vertex text. The default must stay equal to the fragment local in
// plain_locals().
std::string glsl_description() {
    return std::string("<shader>\n<param name=\"tint\" type=\"vec4\" default=\"1 0.5 0.25 1\"/>\n"
                       "<language name=\"glsl\">\n<bind param=\"tint\" program=\"fp\"/>\n"
                       "<program name=\"vp\" type=\"vertex\"><![CDATA[") +
           kGlslVertex + "]]></program>\n<program name=\"fp\" type=\"fragment\"><![CDATA[" + kGlslFragment +
           "]]></program>\n</language>\n</shader>\n";
}

// Adds GLSL to the Cg fixture: the double, the cache flush and the removal of the log hook are
// inherited, and just the compiled texts are exchanged.
class ShaderGlslCg : public ShaderCg {
protected:
    void SetUp() override {
        ShaderCg::SetUp();
        cg_.compiled = {{plat::cg::kProfileARBVP1, kVarVertex}, {plat::cg::kProfileARBFP1, kVarFragment}};
    }
    std::vector<unsigned char> frame_of(t_pxm_gl_shader *s) { return frame_with(s); }
    // The locals that the plain ARB programs need in order to draw the same frame without any of
    // the shader code: what the "#var" lines should lead to, written out by hand.
    static std::vector<ArbLocal> plain_locals() {
        std::vector<ArbLocal> l;
        // The rows of an identity matrix, one for each vertex local; i = 2 gives {0, 0, 1, 0} in
        // local 2. This fits as long as the fixture draws with identity matrices.
        for (GLuint i = 0; i < 4; ++i) {
            std::array<float, 4> row = {0, 0, 0, 0};
            row[i] = 1;
            l.push_back({GL_VERTEX_PROGRAM_ARB, i, row});
        }
        l.push_back({GL_FRAGMENT_PROGRAM_ARB, 3, {1, 0.5f, 0.25f, 1}});
        return l;
    }
};

TEST_F(ShaderGlslCg, ARefusedRectangleSamplerHandsTheShaderToCgAndItDrawsAsThePlainArbProgram) {
    // The hook changes the driver's log before it is examined. The handover depends on the words
    // in that log, so the test works even where the driver itself supports rectangle samplers.
    pxm_gl_shader_glsl_set_log_hook([](std::string &log) { log += "\nERROR: 0:1: 'sampler2DRect' : Reserved word\n"; });
    write_shader_file("gl6_glslcg.xml", glsl_description());
    ASSERT_EQ(read(x_, "gl6_glslcg.xml"), 0);
    // Reading does not compile, so the shader is still GLSL here. The kind turns to "asm" during
    // the bind, once the driver has refused the text and the Cg output has taken its place.
    EXPECT_EQ(x_->kind, gensym("glsl"));
    x_->verbose = 1;
    std::vector<std::string> posts;
    std::vector<unsigned char> got;
    posts = posts_of([&] { got = frame_of(x_); });
    EXPECT_EQ(x_->kind, gensym("asm"));
    // A refusal that the second compiler makes good is no error for the user, so the driver's log
    // must not be posted.
    EXPECT_FALSE(std::any_of(posts.begin(), posts.end(), [](const std::string &l) { return l.find("GLSL INFO LOG") != std::string::npos; }))
        << ::testing::PrintToString(posts);
    EXPECT_TRUE(has(posts, "pxm.gl.shader: attempting to compile GLSL via CG compiler"));
    EXPECT_EQ(cg_.count("cgCreateProgram 4112 7000 main -oglsl -D__GLSL_CG_DATA_TYPES -D__GLSL_CG_STDLIB"), 1)
        << ::testing::PrintToString(cg_.calls);
    EXPECT_EQ(cg_.contexts_alive(), 0) << "the runtime's context went once the text was compiled";
    const std::vector<unsigned char> want = plain_arb_frame(kVarVertex, kVarFragment, plain_locals());
    // The reference frame is drawn by separate code with a context of its own concern; the
    // destination's context is made current again for what follows.
    dest_->context->make_current();
    EXPECT_TRUE(got == want) << "the frames differ";
    // Two black frames would also be equal. At least one byte must differ from 0, or the
    // comparison above proves nothing.
    EXPECT_NE(std::count(got.begin(), got.end(), 0), static_cast<long>(got.size()));
}

TEST_F(ShaderGlslCg, CachedProgramsAreSharedUntilFlushedOrOutdated) {
    // Chooses the Cg compiler from the start. No log hook is needed here, since the driver's
    // refusal plays no part in the choice.
    pxm_attr_setsym(x_, gensym("compiler"), gensym("internal"));
    write_shader_file("gl6_cached.xml", glsl_description());
    ASSERT_EQ(read(x_, "gl6_cached.xml"), 0);
    const std::vector<unsigned char> first = frame_of(x_);
    EXPECT_EQ(cg_.count("cgCreateProgram"), 2);
    EXPECT_EQ(cg_.count("cgCreateContext"), 1);

    // A second shader of the same description compiles nothing and makes no context.
    t_pxm_gl_shader *s = new_shader();
    // The second shader needs the same compiler setting, or it would try the driver first and the
    // unchanged counts would say nothing about the cache.
    pxm_attr_setsym(s, gensym("compiler"), gensym("internal"));
    ASSERT_EQ(read(s, "gl6_cached.xml"), 0);
    EXPECT_TRUE(frame_of(s) == first);
    EXPECT_EQ(cg_.count("cgCreateProgram"), 2);
    EXPECT_EQ(cg_.count("cgCreateContext"), 1);

    // Flushed: compiled again.
    send(s, "flush_cache");
    // Flushing empties the cache but does not unload this shader. Without the dispose, the read
    // would find the same unchanged file already loaded and nothing would be compiled.
    send(s, "dispose");
    ASSERT_EQ(read(s, "gl6_cached.xml"), 0);
    EXPECT_TRUE(frame_of(s) == first);
    EXPECT_EQ(cg_.count("cgCreateProgram"), 4);
    EXPECT_EQ(pxm_gl_shader_cache_size(), 2);

    // A newer description replaces the entries with its own compilation.
    write_shader_file("gl6_cached.xml", glsl_description(), true);
    send(s, "dispose");
    ASSERT_EQ(read(s, "gl6_cached.xml"), 0);
    frame_of(s);
    // Two programs in each of three compilations: the first one, the one after the flush and the
    // one after the file changed.
    EXPECT_EQ(cg_.count("cgCreateProgram"), 6);
    // Still one entry for each program: the outdated ones were replaced. Were they merely added
    // to, the size would be 4.
    EXPECT_EQ(pxm_gl_shader_cache_size(), 2);
    free_shader(s);
}

TEST_F(ShaderCg, AProgramWithoutCompiledTextCannotBeCached) {
    // Takes away the text that the double returns for the fragment profile. The program can then
    // be created, but there is nothing to store.
    cg_.compiled.erase(plat::cg::kProfileARBFP1);
    write_shader_file("gl6_nocache.xml", cg_description(kTintParam, kTintBind));
    ASSERT_EQ(read(x_, "gl6_nocache.xml"), 0);
    const auto posts = bind_once(x_);
    // Exactly one complaint, for the fragment program. The vertex program still has its text and
    // accounts for the single cache entry checked below.
    EXPECT_EQ(std::count(posts.begin(), posts.end(), "pxm.gl.shader: error storing program in shader cache."), 1)
        << ::testing::PrintToString(posts);
    EXPECT_EQ(pxm_gl_shader_cache_size(), 1);
}

// The "#var" reader on compiled text given directly.
class GlslAsmVars : public shadertest::ShaderRecord {
protected:
    // Puts text in a program as if it had just been compiled. The program owns the buffer and it
    // is released with free(), so it must come from malloc(). The stored size counts the closing
    // NUL.
    void compiled(int slot, const std::string &text) {
        t_pxm_gl_shader_program *p = x_->programs[slot];
        std::free(p->compiled);
        p->compiled = static_cast<char *>(std::malloc(text.size() + 1));
        std::memcpy(p->compiled, text.c_str(), text.size() + 1);
        p->compiledsize = static_cast<int32_t>(text.size() + 1);
        p->name = gensym(slot == PXM_GL_SHADER_VERTEX ? "vp" : "fp");
    }
    // Copies the pointers and not the parameters, which stay in the program's hands. The list is a
    // snapshot and does not follow later changes.
    std::vector<t_pxm_gl_shader_param *> params(int slot) {
        t_pxm_gl_shader_program *p = x_->programs[slot];
        return std::vector<t_pxm_gl_shader_param *>(p->params, p->params + p->paramcount);
    }
};

TEST_F(GlslAsmVars, LinesBecomeLocalParameters) {
    // Of these eight lines five give parameters. The one without a register, the one whose
    // register number does not fit an int and the one of an unknown type are skipped without
    // failing the call. Units 12 and 100 check that all digits in the brackets are read.
    compiled(PXM_GL_SHADER_VERTEX, "!!ARBvp1.0\n"
                                   "#var float4x4 gl_TextureMatrix[12] :  : c[8], 4 : -1 : 1\n"
                                   "#var float4x4 gl_TextureMatrix[100] :  : c[4], 4 : -1 : 1\n"
                                   "#var float4 color :  : c[3] : 1 : 1\n"
                                   "#var float3x3 gl_NormalMatrix :  : c[0], 3 : -1 : 1\n"
                                   "#var float4x4 gl_ModelViewMatrixInverse :  : c[20], 4 : -1 : 1\n"
                                   "#var float4 unplaced :  :  : 1 : 0\n"
                                   "#var float4 huge :  : c[99999999999] : 1 : 1\n"
                                   "#var half4 unknown_type :  : c[1] : 1 : 1\n"
                                   "END\n");
    compiled(PXM_GL_SHADER_FRAGMENT, "!!ARBfp1.0\n#var float4 color :  : c[5] : 1 : 1\nEND\n");
    // Names the fragment program alone, yet the vertex program's lines are read in the same call,
    // as its five parameters show.
    ASSERT_EQ(pxm_gl_shader_parse_glsl_asm(x_, x_->programs[PXM_GL_SHADER_FRAGMENT]), 0);
    const auto v = params(PXM_GL_SHADER_VERTEX);
    ASSERT_EQ(v.size(), 5u);
    struct Want {
        const char *name, *type, *state, *transform;
        int unit, index;
    };
    // Known 4x4 matrices lose their GLSL name and take that of the GL state, with type "float";
    // "Inverse" at the end becomes the transform. The normal matrix keeps name and type but still
    // gets its state, and "color" has none.
    const Want want[] = {
        {"TEXTURE_MATRIX", "float", "TEXTURE_MATRIX", "IDENTITY", 12, 8},
        {"TEXTURE_MATRIX", "float", "TEXTURE_MATRIX", "IDENTITY", 100, 4},
        {"color", "float4", nullptr, nullptr, 0, 3},
        {"gl_NormalMatrix", "float3x3", "NORMAL_MATRIX", "IDENTITY", 0, 0},
        {"MODELVIEW_MATRIX", "float", "MODELVIEW_MATRIX", "INVERSE", 0, 20},
    };
    for (size_t i = 0; i < v.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(v[i]->name->name, want[i].name);
        EXPECT_STREQ(v[i]->type->name, want[i].type);
        // Symbols are unique for each string, so comparing the pointers is enough. A parameter
        // that follows no GL state has null here, not an empty symbol.
        EXPECT_EQ(v[i]->state, want[i].state ? gensym(want[i].state) : nullptr);
        EXPECT_EQ(v[i]->transform, want[i].transform ? gensym(want[i].transform) : nullptr);
        EXPECT_EQ(v[i]->unit, want[i].unit);
        EXPECT_EQ(v[i]->index, want[i].index);
        EXPECT_EQ(v[i]->target, gensym("local"));
    }
    // The fragment program's line found the vertex program's "color": one parameter, its index
    // kept, now given to the fragment program.
    EXPECT_TRUE(params(PXM_GL_SHADER_FRAGMENT).empty());
    // The index checked in the loop is still 3, from the vertex line, although the fragment line
    // says c[5]: the first register read stays and the program is what changes.
    EXPECT_EQ(v[2]->program, gensym("fp"));
    EXPECT_EQ(v[2]->columns, 4);
}

TEST_F(GlslAsmVars, ANameRunsToTheEndOfTheStoredText) {
    // The text is given without a NUL within its size.
    const std::string text = "#var float4 tail";
    // The buffer is exactly as long as the 16 characters, so a reader that looks for a NUL instead
    // of obeying compiledsize would run past the end of the allocation.
    t_pxm_gl_shader_program *p = x_->programs[PXM_GL_SHADER_FRAGMENT];
    p->compiled = static_cast<char *>(std::malloc(text.size()));
    std::memcpy(p->compiled, text.data(), text.size());
    p->compiledsize = static_cast<int32_t>(text.size());
    EXPECT_EQ(pxm_gl_shader_parse_glsl_asm(x_, p), 0);
    EXPECT_EQ(p->paramcount, 0) << "no register";
}

}  // namespace
