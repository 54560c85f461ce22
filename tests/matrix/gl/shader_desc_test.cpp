// Reading shader descriptions: programs in CDATA sections, parameters and their binds, textures
// by name, the language choice, reading again, and bad files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "matrix/gl/shader/pxm_gl_shader_desc.h"
#include "matrix/gl/shader/pxm_gl_shader_program.h"
#include "pxm_attr.h"
#include "pxm_library.h"
#include "common/open_pipe.h"
#include "shader_fixture.h"

namespace {

using namespace gltest;
using pxm::gl::pxm_gl_shader_findparam;

// The text starts with a line break and a tab inside the CDATA section, which lets a test check
// that leading blanks are dropped. The position depends on "mvp" and "offs", so a parameter that
// is not handed over moves the quad.
const char *const kVertex = R"(<program name="vp" type="vertex"><![CDATA[
	uniform mat4 mvp;
	uniform vec2 offs;
	void main() { gl_Position = mvp * gl_Vertex + vec4(offs, 0.0, 0.0); }
]]></program>)";

// The body lands in the middle of a line, after the opening brace of main. A body with
// preprocessor lines must therefore begin with a line break, because a directive has to start its
// own line.
std::string fragment(const std::string &body) {
    return R"(<program name="fp" type="fragment"><![CDATA[
uniform vec4 tint;
uniform float gain;
void main() { )" + body + R"( }
]]></program>)";
}

// Params in this order: tint (bound twice, last to fp), gain (fp), offs (vp), mvp (vp, state),
// orphan (bound by nothing).
std::string description(const std::string &fragment_body = "gl_FragColor = tint * gain;",
                        const std::string &extra = "") {
    // The binds stand in another order than the parameters, and "tint" is bound twice. This lets
    // the tests tell description order from bind order and check which of two binds counts. With
    // gain at 1 the colour drawn is tint itself.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<shader name="test">
  <texture unit="1" name="gl4b_named_tex"/>
  <param name="tint" type="vec4" default="0.25 0.5 0.75 1."/>
  <param name="gain" type="float" default="1."/>
  <param name="offs" type="vec2" default="0. 0."/>
  <param name="mvp" type="mat4" state="MODELVIEW_PROJECTION_MATRIX"/>
  <param name="orphan" type="float" default="9."/>
  )" + extra + R"(
  <language name="glsl" version="1.0">
    <bind param="mvp" program="vp"/>
    <bind param="tint" program="vp"/>
    <bind param="offs" program="vp"/>
    <bind param="tint" program="fp"/>
    <bind param="gain" program="fp"/>
    )" + kVertex + fragment(fragment_body) +
           R"(
  </language>
</shader>
)";
}

// Fixture for reading descriptions. It keeps a texture object under the name that description()
// refers to, so the texture element finds something to use.
class ShaderDesc : public ShaderTest {
protected:
    void SetUp() override {
        ShaderTest::SetUp();
        texture_ = pxm_object_new(gensym("pxm_gl_texture"), gensym(dest_name()));
        ASSERT_NE(texture_, nullptr);
        pxm_attr_setsym(texture_, gensym("name"), gensym("gl4b_named_tex"));
    }
    void TearDown() override {
        // TearDown also runs when SetUp stopped at its assertion, so the pointer can still be
        // null. The shader uses this texture without owning it, which is why the fixture has to
        // free it.
        if (texture_) pxm_object_free(texture_);
        ShaderTest::TearDown();
    }
    // Asks through the object's messages, as a patch would, and not by looking into the parameter.
    // "what" picks the message, so the same helper reads the current value or the default.
    std::vector<float> value_of(const char *param, const char *what = "getparamval") {
        return floats_of(typed_answer(x_, what, {sym_atom(param)}));
    }
    void *texture_ = nullptr;
};

TEST_F(ShaderDesc, AGlslDescriptionLoadsItsProgramsParametersAndTextures) {
    const std::string file = write_shader_file("gl4b_desc.xml", description());
    ASSERT_EQ(read(x_, "gl4b_desc.xml"), 0);
    EXPECT_EQ(x_->kind, gensym("glsl"));
    EXPECT_EQ(x_->language, gensym("glsl"));
    // The read was given the bare file name, but the object keeps the full path under which the
    // file was found.
    EXPECT_EQ(x_->file, gensym(file.c_str()));
    EXPECT_EQ(x_->reload, 0);
    // Programs of each slot, named by the description, with their text.
    EXPECT_EQ(x_->programs[PXM_GL_SHADER_VERTEX]->name, gensym("vp"));
    EXPECT_EQ(x_->programs[PXM_GL_SHADER_FRAGMENT]->name, gensym("fp"));
    // rfind with position 0 is a test for a prefix: it can match at the very start and nowhere
    // else.
    EXPECT_EQ(std::string(*x_->programs[PXM_GL_SHADER_VERTEX]->source).rfind("uniform mat4 mvp;", 0), 0u)
        << "inline text starts at its first character that is not blank";
    // The key joins the description's path and the program's name, so programs of the same name in
    // different files stay apart.
    EXPECT_EQ(x_->programs[PXM_GL_SHADER_FRAGMENT]->key, gensym((file + ":fp").c_str()));

    // Names in program order, then description order; the unbound one is dropped.
    EXPECT_EQ(names_of(typed_answer(x_, "getparamlist")), (std::vector<std::string>{"offs", "mvp", "tint", "gain"}));
    EXPECT_EQ(names_of(typed_answer(x_, "getparamlist", {sym_atom("state")})), (std::vector<std::string>{"mvp"}));
    EXPECT_EQ(names_of(typed_answer(x_, "getparamlist", {sym_atom("user")})),
              (std::vector<std::string>{"offs", "tint", "gain"}));
    EXPECT_EQ(value_of("tint"), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.f}));
    EXPECT_EQ(value_of("tint", "getparamdefault"), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.f}));
    EXPECT_EQ(value_of("gain"), (std::vector<float>{1.f}));
    EXPECT_EQ(names_of(typed_answer(x_, "getparamtype", {sym_atom("tint")})), (std::vector<std::string>{"vec4"}));
    // An unbound parameter belongs to no program. Asking for it gives no answer at all, not its
    // default of 9.
    EXPECT_TRUE(typed_answer(x_, "getparamval", {sym_atom("orphan")}).empty());
    // The later bind of "tint" wins: the fragment program has it, the vertex program does not.
    EXPECT_EQ(pxm::gl::pxm_gl_shader_program_findparam(x_->programs[PXM_GL_SHADER_VERTEX], gensym("tint")), nullptr);
    EXPECT_NE(pxm::gl::pxm_gl_shader_program_findparam(x_->programs[PXM_GL_SHADER_FRAGMENT], gensym("tint")), nullptr);
    EXPECT_EQ(x_->stateflags, 0x4);
    EXPECT_EQ(pxm_attr_getlong(x_, gensym("stateflags")), 0x4);
    // The named texture is used on its unit and not owned.
    EXPECT_EQ(x_->textures[1], texture_);
    // Not owned means that disposing of the shader must leave the texture alone; the fixture frees
    // it in TearDown, and a second free would follow otherwise.
    EXPECT_EQ(x_->textureowned[1], 0);
    EXPECT_EQ(x_->texturecount, 1);

    // Bound while the object draws, the programs colour the quad with the parameters.
    t_pxm_result bound = -1;
    EXPECT_TRUE(pixel_near(draw_with(x_, &bound), {64, 128, 191, 255}));
    EXPECT_EQ(bound, 0);
    // Reading leaves the programs unbuilt, and the first bind builds them. This can therefore hold
    // only after the draw.
    EXPECT_NE(x_->built, 0);
    EXPECT_EQ(x_->drawobject, nullptr) << "unbind forgets the drawing object";
    send(x_, "param", {sym_atom("tint"), float_atom(1), float_atom(0), float_atom(0), float_atom(1)});
    EXPECT_TRUE(pixel_near(draw_with(x_), {255, 0, 0, 255}));
}

TEST_F(ShaderDesc, UserValuesOutliveReadsAndAnUnchangedFileIsNotParsedAgain) {
    write_shader_file("gl4b_again.xml", description());
    // Set before any description: kept, and given to the parameter when one is read.
    send(x_, "param", {sym_atom("gain"), float_atom(0.5f)});
    ASSERT_EQ(read(x_, "gl4b_again.xml"), 0);
    EXPECT_EQ(value_of("gain"), (std::vector<float>{0.5f}));
    EXPECT_EQ(value_of("gain", "getparamdefault"), (std::vector<float>{1.f}));
    // With gain at 0.5 every component is halved: 0.25 * 0.5 * 255 = 31.9, then 63.75, 95.6 and
    // 127.5, expected as 32, 64, 96 and 128.
    EXPECT_TRUE(pixel_near(draw_with(x_), {32, 64, 96, 128}));
    const int32_t built = x_->built;
    // Were built 0 here, the later comparison with this value would hold without proving that the
    // build was kept.
    ASSERT_NE(built, 0);

    // Set after loading: the loaded parameters take the values.
    send(x_, "param", {sym_atom("tint"), float_atom(1), float_atom(1), float_atom(1), float_atom(1)});
    // This goes to the loaded parameter and does not replace the 0.5 remembered from before the
    // first read. The next read puts that 0.5 back, so the 0.25 is lost.
    send(x_, "param", {sym_atom("gain"), float_atom(0.25f)});
    // The same file again: nothing is parsed or built anew; only the kept user value comes back.
    ASSERT_EQ(read(x_, "gl4b_again.xml"), 0);
    EXPECT_EQ(x_->built, built);
    // "tint" was set just in the loaded parameter. It keeps its value here because the unchanged
    // file is not parsed, which would have restored the default.
    EXPECT_EQ(value_of("tint"), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(value_of("gain"), (std::vector<float>{0.5f}));

    // A newer file is read whole: the defaults return, the kept user value still applies.
    write_shader_file("gl4b_again.xml", description(), true);
    ASSERT_EQ(read(x_, "gl4b_again.xml"), 0);
    // The new text has not been compiled yet. Zero tells the next bind to build it.
    EXPECT_EQ(x_->built, 0);
    EXPECT_EQ(value_of("tint"), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.f}));
    EXPECT_EQ(value_of("gain"), (std::vector<float>{0.5f}));
}

TEST_F(ShaderDesc, APreferredLanguageTheDescriptionLacksFailsTheRead) {
    write_shader_file("gl4b_prefer.xml", description());
    // On a fresh object without a file, the choice alone reads nothing.
    std::vector<std::string> posts = posts_of([&] { pxm_attr_setsym(x_, gensym("prefer"), gensym("cg")); });
    EXPECT_TRUE(posts.empty()) << ::testing::PrintToString(posts);
    // Starts as success, so the check shows that the read returned its error.
    t_pxm_result result = 0;
    posts = posts_of([&] { result = read(x_, "gl4b_prefer.xml"); });
    EXPECT_EQ(result, PXM_ERR_GENERIC);
    EXPECT_EQ(posts, (std::vector<std::string>{
                         "pxm.gl.shader: prefered language 'cg' not specified in shader description!",
                         "pxm.gl.shader: error loading shader!"}));
    // The failure is final until something changes. With reload left set, the next bind would try
    // the same description again.
    EXPECT_EQ(x_->reload, 0);
    // Choosing "auto" again reads the description again, and it loads.
    posts = posts_of([&] { pxm_attr_setsym(x_, gensym("prefer"), gensym("auto")); });
    EXPECT_TRUE(posts.empty()) << ::testing::PrintToString(posts);
    EXPECT_EQ(x_->kind, gensym("glsl"));
}

TEST_F(ShaderDesc, ALanguageThatCannotRunIsPassedOverForTheNext) {
    // The first language uses a program type that this test expects to be refused, the second is
    // ordinary GLSL. They are tried in the order of the description.
    const std::string text = R"(<shader>
  <language name="nv"><program name="avp" type="vertex"><![CDATA[!!VP1.0
END]]></program></language>
  <language name="glsl">)" + std::string(kVertex) +
                             fragment("gl_FragColor = vec4(1.0);") + R"(</language>
</shader>)";
    write_shader_file("gl4b_fallthrough.xml", text);
    std::vector<std::string> posts;
    posts = posts_of([&] { EXPECT_EQ(read(x_, "gl4b_fallthrough.xml"), 0); });
    EXPECT_EQ(std::count(posts.begin(), posts.end(), "pxm.gl.shader: unable to load program!"), 1)
        << ::testing::PrintToString(posts);
    EXPECT_EQ(x_->kind, gensym("glsl"));
    // The refused language had its own vertex program, "avp", in the same slot. Finding "vp" shows
    // that nothing of the first attempt was left behind.
    EXPECT_EQ(x_->programs[PXM_GL_SHADER_VERTEX]->name, gensym("vp"));
    // Preferring GLSL skips the other language without trying it.
    posts = posts_of([&] { pxm_attr_setsym(x_, gensym("prefer"), gensym("glsl")); });
    // Setting the preference reads the description again, so the complaint about the first
    // language would be back if that language were still tried.
    EXPECT_TRUE(posts.empty()) << ::testing::PrintToString(posts);
    EXPECT_EQ(x_->kind, gensym("glsl"));
}

TEST_F(ShaderDesc, AReadWithoutADestinationContextLoadsAtTheNextBind) {
    write_shader_file("gl4b_later.xml", description());
    // Two ways to have no usable context: a shader that was given no destination, and one whose
    // destination fails while it is set up. Both must put the work off instead of failing.
    for (bool failing_setup : {false, true}) {
        SCOPED_TRACE(failing_setup ? "setup fails" : "no destination yet");
        t_pxm_gl_shader *s = new_shader(failing_setup);
        dest_->fail_setup = failing_setup ? 1 : 0;
        // Success here means that the read was accepted, not that it was done; the reload flag is
        // what tells them apart.
        EXPECT_EQ(read(s, "gl4b_later.xml"), 0);
        EXPECT_EQ(s->reload, 1);
        EXPECT_NE(s->kind, gensym("glsl"));
        // Must be cleared before the draw, as the postponed load needs a working setup. It also
        // keeps the failure from reaching later uses of the shared destination.
        dest_->fail_setup = 0;
        pxm_object_method(s, gensym("render_ptr"), dest_);
        // Puts the new shader in the fixture's place for the draw. The second swap undoes this, so
        // that free_shader below frees the new one and the fixture's own shader remains for
        // TearDown.
        std::swap(s, x_);
        EXPECT_TRUE(pixel_near(draw_with(x_), {64, 128, 191, 255}));
        std::swap(s, x_);
        EXPECT_EQ(s->reload, 0);
        EXPECT_EQ(s->kind, gensym("glsl"));
        free_shader(s);
    }
}

TEST_F(ShaderDesc, AMissingFileKeepsWhatIsLoaded) {
    write_shader_file("gl4b_kept.xml", description());
    ASSERT_EQ(read(x_, "gl4b_kept.xml"), 0);
    t_pxm_result result = 0;
    const std::vector<std::string> posts = posts_of([&] { result = read(x_, "gl4b_no_such_file.xml"); });
    EXPECT_EQ(result, PXM_ERR_GENERIC);
    // Compares the whole list, so the missing file gives one message and no general loading error
    // after it.
    EXPECT_EQ(posts, (std::vector<std::string>{"pxm.gl.shader: can't find file gl4b_no_such_file.xml"}));
    EXPECT_EQ(x_->kind, gensym("glsl"));
    // Through the attribute the name is kept all the same.
    posts_of([&] { pxm_attr_setsym(x_, gensym("file"), gensym("gl4b_no_such_file.xml")); });
    EXPECT_EQ(x_->file, gensym("gl4b_no_such_file.xml"));
    EXPECT_EQ(x_->kind, gensym("glsl"));
}

TEST_F(ShaderDesc, WithoutANameTheOpenDialogAsksAndHeadlessCountsAsCancelled) {
    write_shader_file("gl4b_dialog.xml", description());
    ASSERT_EQ(read(x_, "gl4b_dialog.xml"), 0);
    const char *display = std::getenv("DISPLAY");
    // The pointer from getenv may no longer be valid once the variable is removed, so the text is
    // copied first.
    const std::string kept = display ? display : "";
    unsetenv("DISPLAY");
    t_pxm_result result = 0;
    // No arguments means no file name, which leads to the open dialog. Without a display no dialog
    // can appear, and the call returns an error as if the user had cancelled.
    posts_of([&] { result = pxm::gl::pxm_gl_shader_read(x_, gensym("read"), 0, nullptr); });
    // Restored before the checks and just when it was set before, so later tests see the same
    // environment, including a variable that was absent.
    if (display) setenv("DISPLAY", kept.c_str(), 1);
    EXPECT_EQ(result, PXM_ERR_GENERIC);
    EXPECT_EQ(x_->kind, gensym("glsl")) << "what was loaded stays";
}

// A description or a program text that is no plain file is refused before it is read: a named
// pipe would keep the program waiting for a writer, /dev/zero would be read without end.
TEST_F(ShaderDesc, ADescriptionOrProgramThatIsNoPlainFileIsRefused) {
    // The pipe lies in the shader folder under the name of a description, so the ordinary search
    // for files finds it like any other.
    const ruxtest::OpenPipe pipe(shader_folder() + "/gl4b_pipe.xml");
    ASSERT_TRUE(pipe.made());
    const std::string &fifo = pipe.name();
    // SOURCE is a placeholder for the path. The vertex program is valid, so the fragment program's
    // file is the one thing to be refused.
    const std::string program = R"(<shader><language name="glsl" version="1.0">)" + std::string(kVertex) +
                                R"(<program name="fp" type="fragment" source="SOURCE"/></language></shader>)";
    struct Case {
        std::string description;  // the file read, written first unless it is the pipe
        std::string told;
    } cases[] = {
        {"gl4b_pipe.xml", fifo + ": can't open: it is not a regular file (a pipe, device or socket)"},
        {"gl4b_zero_source.xml", "/dev/zero: can't open: it is not a regular file (a pipe, device or socket)"},
        {"gl4b_pipe_source.xml", fifo + ": can't open: it is not a regular file (a pipe, device or socket)"},
    };
    std::string zero = program, piped = program;
    // The 6 is the length of "SOURCE". The placeholder is written once in the text, so one
    // replacement is enough.
    zero.replace(zero.find("SOURCE"), 6, "/dev/zero");
    piped.replace(piped.find("SOURCE"), 6, fifo);
    write_shader_file("gl4b_zero_source.xml", zero);
    write_shader_file("gl4b_pipe_source.xml", piped);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.description);
        t_pxm_gl_shader *s = new_shader();
        std::vector<std::string> posts;
        // Read and bind share one capture, since a refusal may come at either stage: the
        // description is opened by the read, while a program's file may be opened later. The test
        // asks that the message appears, not when.
        posts = posts_of([&] {
            read(s, c.description);
            t_pxm_result bound = 0;
            frame_with(s, &bound);
        });
        EXPECT_NE(std::find(posts.begin(), posts.end(), c.told), posts.end()) << ::testing::PrintToString(posts);
        free_shader(s);
    }
}

TEST_F(ShaderDesc, DamagedXmlIsReportedWithTheParsersCode) {
    // The text breaks off inside a tag, so the parser fails in the middle of the file and not at a
    // missing element.
    const std::string file = write_shader_file("gl4b_damaged.xml", "<shader><language name=\"glsl\">\n<program");
    t_pxm_result result = 0;
    const std::vector<std::string> posts = posts_of([&] { result = read(x_, "gl4b_damaged.xml"); });
    EXPECT_EQ(result, PXM_ERR_GENERIC);
    EXPECT_NE(std::find(posts.begin(), posts.end(), "pxm.gl.shader: error reading shader xml file '" + file + "'"),
              posts.end())
        << ::testing::PrintToString(posts);
    // Nothing of a damaged description is used, not even the language whose opening tag was
    // complete.
    EXPECT_EQ(x_->kind, nullptr);
}

TEST_F(ShaderDesc, AProgramThatFailsToCompileIsLoggedAndAFixedFileBinds) {
    write_shader_file("gl4b_broken.xml", description("gl_FragColor = tint * undeclared_gain;"));
    // The read succeeds because the text is not compiled until the bind; the error is expected in
    // "bound" below.
    ASSERT_EQ(read(x_, "gl4b_broken.xml"), 0);
    t_pxm_result bound = 0;
    const std::vector<std::string> posts = posts_of([&] { draw_with(x_, &bound); });
    EXPECT_EQ(bound, PXM_ERR_GENERIC);
    const auto start = std::find(posts.begin(), posts.end(), "-- START GLSL INFO LOG: fp --");
    const auto end = std::find(posts.begin(), posts.end(), "-- END GLSL INFO LOG: fp --");
    ASSERT_NE(start, posts.end()) << ::testing::PrintToString(posts);
    ASSERT_NE(end, posts.end()) << ::testing::PrintToString(posts);
    // Looks between the two marker lines, so the undeclared name must stand inside the log of this
    // program. The driver's wording differs from machine to machine and is not compared.
    EXPECT_TRUE(std::any_of(start, end, [](const std::string &l) { return l.find("undeclared_gain") != std::string::npos; }))
        << ::testing::PrintToString(posts);
    // The search starts at the end marker, which also checks the order: the summary follows the
    // log.
    EXPECT_NE(std::find(end, posts.end(), "pxm.gl.shader: GLSL program failed to compile."), posts.end());
    // The object is disposed of.
    EXPECT_EQ(x_->kind, nullptr);
    EXPECT_EQ(x_->file, nullptr);
    EXPECT_EQ(x_->built, 0);

    // No newer file time is needed here. The dispose cleared the file name, so the read cannot
    // take this for the description it already has loaded.
    write_shader_file("gl4b_broken.xml", description());
    ASSERT_EQ(read(x_, "gl4b_broken.xml"), 0);
    EXPECT_TRUE(pixel_near(draw_with(x_, &bound), {64, 128, 191, 255}));
    EXPECT_EQ(bound, 0);
}

// Macros that nest into more text than the driver's preprocessor can handle are refused before the
// driver sees them, naming the description; macros of ordinary size compile as before.
TEST_F(ShaderDesc, AProgramWhoseMacrosExpandWithoutEndIsRefused) {
    std::string nested = "\n#define A0 gain\n";
    // Each macro holds the former one twice, so the size doubles: A1 is gain+gain, and An stands
    // for 2^n names with 2^n - 1 plus signs. A13 makes 16383 tokens, A14 already 32767, and A40
    // more than a million million names from 40 short lines.
    for (int i = 1; i <= 40; ++i) nested += "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + "+A" + std::to_string(i - 1) + "\n";
    write_shader_file("gl4b_nested.xml", description(nested + "gl_FragColor = tint * (A40);"));
    ASSERT_EQ(read(x_, "gl4b_nested.xml"), 0);
    t_pxm_result bound = 0;
    const std::vector<std::string> posts = posts_of([&] { draw_with(x_, &bound); });
    EXPECT_EQ(bound, PXM_ERR_GENERIC);
    const std::string refused = "pxm.gl.shader: GLSL program fp in " + shader_folder() +
                                "/gl4b_nested.xml: its macros expand past 16384 tokens";
    // The rest of the posts is searched from here on, so the reason must be given before the
    // general message about the failed compilation.
    const auto at = std::find(posts.begin(), posts.end(), refused);
    ASSERT_NE(at, posts.end()) << ::testing::PrintToString(posts);
    EXPECT_NE(std::find(at, posts.end(), "pxm.gl.shader: GLSL program failed to compile."), posts.end());
    EXPECT_EQ(x_->built, 0);

    // With gain at 1, HALF(gain + gain) is (1 + 1) * 0.5 = 1, so the colour is plain tint. Were
    // the macro expanded without its inner brackets, 1 + 1 * 0.5 = 1.5 would brighten it.
    write_shader_file("gl4b_nested.xml", description("\n#define HALF(x) ((x) * 0.5)\ngl_FragColor = tint * HALF(gain + gain);"));
    ASSERT_EQ(read(x_, "gl4b_nested.xml"), 0);
    EXPECT_TRUE(pixel_near(draw_with(x_, &bound), {64, 128, 191, 255}));
    EXPECT_EQ(bound, 0);
}

// What each of read, dispose and free leaves current: the context current before it.
TEST_F(ShaderDesc, TheContextCurrentBeforeIsCurrentAfter) {
    write_shader_file("gl4b_context.xml", description());
    // A context that has nothing to do with the shader's destination, so finding it current again
    // cannot be a side effect of the shader's own work.
    LayerContext other(8, 8);
    ASSERT_TRUE(other.ok());
    // The lambdas capture nothing, so they convert to plain function pointers. The fixture is
    // passed in as an argument because its helpers are members.
    const struct {
        const char *what;
        void (*run)(ShaderDesc *, t_pxm_gl_shader *);
    } cases[] = {
        {"read", [](ShaderDesc *t, t_pxm_gl_shader *s) { t->read(s, "gl4b_context.xml"); }},
        {"dispose", [](ShaderDesc *t, t_pxm_gl_shader *s) { t->send(s, "dispose"); }},
        {"free", [](ShaderDesc *t, t_pxm_gl_shader *s) { t->free_shader(s); }},
    };
    // Three actions, each with and without a context current before: six cases. "None" matters
    // too, as code that restores a context must also be able to restore the absence of one.
    for (const auto &c : cases)
        for (bool none : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (none ? " with no context current" : " with another context current"));
            t_pxm_gl_shader *s = new_shader();
            // The read case reads a file new to the object, which parses it.
            if (std::string(c.what) != "read") {
                // Dispose and free need something loaded to let go of. Loading comes before the
                // context is chosen below, so it cannot disturb what is checked.
                ASSERT_EQ(read(s, "gl4b_context.xml"), 0);
            }
            if (none) pxm_gl_set_context(nullptr);
            else other.make_current();
            c.run(this, s);
            EXPECT_EQ(pxm_gl_get_context(), none ? nullptr : &other.record);
            // The "free" case has already freed the shader, and freeing it again here would use a
            // dead object.
            if (std::string(c.what) != "free") free_shader(s);
        }
}

}  // namespace

namespace {

using namespace pxm::gl;

// The text a program element gives: CDATA before comments, an empty section giving none.
TEST_F(ShaderDesc, ProgramTextComesFromTheFirstCdataSectionElseTheFirstComment) {
    // One program for each source of text. In "b" the empty section still wins over the comment,
    // so it has no text. In "d" the section is found inside a nested element. In "e" the source
    // attribute makes the inline text count for nothing.
    write_shader_file("gl4b_texts.xml", R"(<shader>
  <program name="a"><!-- comment --><![CDATA[cdata]]></program>
  <program name="b"><![CDATA[]]><!-- comment --></program>
  <program name="c"><!-- first --><!-- second --></program>
  <program name="d"><inner><![CDATA[nested]]></inner></program>
  <program name="e" source="e.glsl"><![CDATA[ignored]]></program>
  <program name="f" object="f.o"/>
  <program name="g"/>
</shader>)");
    t_pxm_xml_document *doc = pxm_xml_document_new();
    ASSERT_NE(doc, nullptr);
    t_atom file = sym_atom("gl4b_texts.xml");
    ASSERT_EQ(pxm_xml_document_read(doc, nullptr, 1, &file), 0);
    // One entry for each program, in the order of the document. A null text means that the element
    // gives none, which is not the same as an empty text.
    const struct {
        const char *text, *file;
        long isobject;
    } want[] = {{"cdata", "", 0}, {nullptr, "", 0}, {" first ", "", 0}, {"nested", "", 0},
                {nullptr, "e.glsl", 0}, {nullptr, "f.o", 1}, {nullptr, "", 0}};
    const std::vector<t_pxm_xml_element *> programs = desc_elements(&doc->node, "program");
    // Must hold before the loop, which uses the same index for both lists.
    ASSERT_EQ(programs.size(), std::size(want));
    for (size_t i = 0; i < programs.size(); ++i) {
        const DescProgram p = desc_program(programs[i]);
        SCOPED_TRACE(p.name->name);
        EXPECT_EQ(p.text ? std::string(p.text, static_cast<size_t>(p.length)) : "<none>",
                  want[i].text ? want[i].text : "<none>");
        EXPECT_STREQ(p.file->name, want[i].file);
        EXPECT_EQ(p.isobject, want[i].isobject);
    }
    pxm_object_free(doc);
}

TEST_F(ShaderDesc, ADescriptionWithoutLanguagesLoadsNothingAndSucceeds) {
    write_shader_file("gl4b_nolanguage.xml", R"(<shader><param name="p" type="float" default="1."/></shader>)");
    // A description without languages is valid, just empty, and so differs from one that lacks the
    // preferred language, which fails the read.
    EXPECT_EQ(read(x_, "gl4b_nolanguage.xml"), 0);
    EXPECT_EQ(x_->reload, 0);
    // The test asks through shader_has_name and does not care how the object marks that it has no
    // kind.
    EXPECT_FALSE(shader_has_name(x_->kind));
    // Without a language there is no bind, and a parameter that is not bound is dropped, so the
    // declared "p" does not appear.
    EXPECT_TRUE(typed_answer(x_, "getparamlist").empty());
}

}  // namespace
