// Assembly programs on the machine's GL: ARB programs from descriptions, text and files, drawn
// as a plain EGL program draws them; their load errors, instruction counts and headers; NV
// programs, which this GL lacks; and the default texture fragment programs.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "arb_plain.h"
#include "matrix/gl/shader/asm/pxm_gl_shader_asm.h"
#include "pxm_attr.h"
#include "pxm_gl_proctable.h"
#include "shader_fixture.h"

namespace {

using namespace gltest;
using namespace pxm::gl;

const char *const kVertex = kArbColourVertex;

// Three tints from local[2..4], a matrix from local[6..9].
const char kFragment[] = R"(!!ARBfp1.0
PARAM t0 = program.local[2];
PARAM t1 = program.local[3];
PARAM t2 = program.local[4];
PARAM m0 = program.local[6];
PARAM m1 = program.local[7];
PARAM m2 = program.local[8];
PARAM m3 = program.local[9];
TEMP c;
MAD c, fragment.color, t0, t1;
ADD c, c, t2;
DP4 result.color.x, m0, c;
DP4 result.color.y, m1, c;
DP4 result.color.z, m2, c;
DP4 result.color.w, m3, c;
END
)";

// For a white input the tints give c = (0.5 + 0.1, 0.25 + 0.2 + 0.1, 1 + 0.2, 1) = (0.6, 0.55,
// 1.2, 1). The matrix then gives y = 0.5 * 0.55 + 0.25 * 1.2 = 0.575 and z = 0.75 * 1.2 = 0.9. The
// single 0.25 off the diagonal makes a transposed matrix visible.
const std::vector<float> kTints = {0.5f, 0.25f, 1, 1, 0.1f, 0.2f, 0, 0, 0, 0.1f, 0.2f, 0};
const std::vector<float> kMatrix = {1, 0, 0, 0, 0, 0.5f, 0.25f, 0, 0, 0, 0.75f, 0, 0, 0, 0, 1};

// to_string writes six decimals. The values used here have at most two, so they read back as the
// same floats, which the exact comparison of the locals relies on. A value such as 1e-7 would
// become 0.
std::string numbers(const std::vector<float> &v) {
    std::string s;
    for (float f : v) s += (s.empty() ? "" : " ") + std::to_string(f);
    return s;
}

// Each parameter is bound by its first local only: three vec4 from local[2] fill 2 to 4, the four
// rows of the mat4 from local[6] fill 6 to 9. The CDATA sections keep characters such as < in a
// program from being read as XML.
std::string arb_description(const std::string &vertex = kVertex, const std::string &fragment = kFragment) {
    return "<shader>\n<param name=\"tints\" type=\"vec4\" count=\"3\" default=\"" + numbers(kTints) +
           "\"/>\n<param name=\"mix\" type=\"mat4\" default=\"" + numbers(kMatrix) +
           "\"/>\n<language name=\"arb\">\n"
           "<bind param=\"tints\" program=\"fp\" target=\"local[2]\"/>\n"
           "<bind param=\"mix\" program=\"fp\" target=\"local[6]\"/>\n"
           "<program name=\"vp\" type=\"vertex\"><![CDATA[" +
           vertex + "]]></program>\n<program name=\"fp\" type=\"fragment\"><![CDATA[" + fragment +
           "]]></program>\n</language>\n</shader>\n";
}

// The locals the description gives the fragment program.
std::vector<ArbLocal> description_locals() {
    // The same numbers cut into groups of four, one for each local, for the plain program that has
    // no description to read.
    std::vector<ArbLocal> l;
    for (GLuint i = 0; i < 3; ++i)
        l.push_back({GL_FRAGMENT_PROGRAM_ARB, 2 + i, {kTints[4 * i], kTints[4 * i + 1], kTints[4 * i + 2], kTints[4 * i + 3]}});
    for (GLuint i = 0; i < 4; ++i)
        l.push_back({GL_FRAGMENT_PROGRAM_ARB, 6 + i, {kMatrix[4 * i], kMatrix[4 * i + 1], kMatrix[4 * i + 2], kMatrix[4 * i + 3]}});
    return l;
}

class ShaderAsm : public ShaderTest {
protected:
    // Drawing the plain frame makes another context current and does not put the old one back, so
    // the fixture's context is made current again before the test goes on.
    std::vector<unsigned char> plain(const std::string &vertex, const std::string &fragment,
                                     const std::vector<ArbLocal> &locals) {
        std::vector<unsigned char> out = plain_arb_frame(vertex, fragment, locals);
        dest_->context->make_current();
        return out;
    }
};

TEST_F(ShaderAsm, ADescriptionDrawsWhatAPlainProgramDrawsWithItsLocals) {
    write_shader_file("gl6_arb.xml", arb_description());
    ASSERT_EQ(read(x_, "gl6_arb.xml"), 0);
    EXPECT_EQ(x_->kind, gensym("asm"));
    EXPECT_EQ(x_->language, gensym("arb"));
    // Starts as -1 so that the 0 expected below has to come from the bind.
    t_pxm_result bound = -1;
    const std::vector<unsigned char> got = frame_with(x_, &bound);
    EXPECT_EQ(bound, 0);
    const std::vector<unsigned char> want = plain(kVertex, kFragment, description_locals());
    ASSERT_EQ(want.size(), got.size());
    EXPECT_TRUE(got == want) << "the frames differ";
    // Two frames left at zero would also be equal, so this makes sure that the comparison above
    // had something to compare.
    EXPECT_NE(std::count(got.begin(), got.end(), 0), static_cast<long>(got.size())) << "something was drawn";

    // The locals as the fragment program holds them after a bind.
    t_atom ob;
    atom_setobj(&ob, ob_);
    ASSERT_EQ(send(x_, "bind", {ob}), 0);
    for (const ArbLocal &l : description_locals()) {
        // Filled with -1, which is none of the expected values, so a query that writes nothing is
        // seen.
        float v[4] = {-1, -1, -1, -1};
        _pxm_gl_get_proctable()->glGetProgramLocalParameterfvARB(GL_FRAGMENT_PROGRAM_ARB, l.index, v);
        EXPECT_EQ(std::vector<float>(v, v + 4), std::vector<float>(l.value.begin(), l.value.end())) << "local " << l.index;
    }
    send(x_, "unbind", {ob});
}

// Loading and binding are judged apart. Loading looks at the header of the text, while the GL's
// ability to run the program counts only at the bind, which is why the NV case loads with 0 and
// then fails to bind.
TEST_F(ShaderAsm, HeadersDecideWhatLoads) {
    struct Case {
        const char *message, *file, *text;
        t_pxm_result load, bind;
        const char *post;
    };
    const Case cases[] = {
        {"arbfp", "gl6_plain.fp", "!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n", 0, 0, nullptr},
        // A file is taken as it is: a blank line before the header is no header.
        {"arbfp", "gl6_blank.fp", "\n!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n", PXM_ERR_GENERIC, 0,
         "pxm.gl.shader: invalid ASM program!"},
        {"arbfp", "gl6_v2.fp", "!!ARBfp2.0\nMOV result.color, fragment.color;\nEND\n", PXM_ERR_GENERIC, 0,
         "pxm.gl.shader: invalid ASM program!"},
        // An NV program loads, but this GL cannot run it.
        {"arbvp", "gl6_nv.vp", "!!VP1.0\nMOV o[HPOS], v[OPOS];\nEND\n", 0, PXM_ERR_HW_UNAVAILABLE, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // A shader for each case, so that what one load leaves behind cannot affect the next.
        t_pxm_gl_shader *s = new_shader();
        write_shader_file(c.file, c.text);
        t_pxm_result loaded = -1;
        const auto posts = posts_of([&] { loaded = send(s, c.message, {sym_atom(c.file)}); });
        EXPECT_EQ(loaded, c.load);
        if (c.post) {
            EXPECT_NE(std::find(posts.begin(), posts.end(), c.post), posts.end()) << ::testing::PrintToString(posts);
        }
        // Only a shader that loaded is bound. The lines posted by the bind are collected and
        // dropped, since just its result matters here.
        if (!c.load) {
            t_pxm_result bound = -1;
            posts_of([&] { frame_with(s, &bound); });
            EXPECT_EQ(bound, c.bind);
        }
        free_shader(s);
    }
    // The text starts at its first character that is no blank.
    ASSERT_EQ(pxm_gl_shader_asm_fragment_text(x_, "  \r\n!!ARBfp1.0\nEND\n", 19), 0);
    EXPECT_EQ(x_->programs[PXM_GL_SHADER_FRAGMENT]->gltarget, GL_FRAGMENT_PROGRAM_ARB);
    // Of the 19 characters given, the 4 leading blanks are skipped: 10 for the header, 3 for END
    // and 2 line ends remain.
    EXPECT_EQ(x_->programs[PXM_GL_SHADER_FRAGMENT]->sourcelength, 15);
}

TEST_F(ShaderAsm, AnNvDescriptionIsPassedOverOnThisGl) {
    // substr(8) cuts the opening <shader> tag, 8 characters, off the ARB description, so that the
    // NV language comes first inside one shared element. The reader then has to pass over it to
    // reach the ARB one.
    write_shader_file("gl6_nv.xml", "<shader><language name=\"nv\"><program name=\"v\" type=\"vertex\"><![CDATA[!!VP1.0\n"
                                    "END\n]]></program></language>" +
                                        arb_description().substr(8));
    ASSERT_EQ(read(x_, "gl6_nv.xml"), 0);
    EXPECT_EQ(x_->language, gensym("arb"));
    EXPECT_EQ(pxm_gl_shader_asm_check_nv(x_), PXM_ERR_HW_UNAVAILABLE);
}

TEST_F(ShaderAsm, ALoadErrorNamesItsLineAndColumnAndTheShaderIsDisposed) {
    const std::string bad = "!!ARBfp1.0\nTEMP c;\nMOV c, fragment.colour;\nMOV result.color, c;\nEND\n";
    write_shader_file("gl6_bad.xml", arb_description(kVertex, bad));
    // Reading succeeds although the program is wrong, as its header is good. The error comes out
    // when the frame binds the shader.
    ASSERT_EQ(read(x_, "gl6_bad.xml"), 0);
    t_pxm_result bound = 0;
    const auto posts = posts_of([&] { frame_with(x_, &bound); });
    EXPECT_EQ(bound, PXM_ERR_GENERIC);
    // The driver places the error at the token before the one it could not take, here on line 3.
    const auto at = std::find_if(posts.begin(), posts.end(), [](const std::string &l) {
        return l.rfind("pxm.gl.shader: ASM ERROR (3:10) : line 3, char 16: error: syntax error", 0) == 0;
    });
    ASSERT_NE(at, posts.end()) << ::testing::PrintToString(posts);
    // Guards the two lines read after the match.
    ASSERT_GE(posts.end() - at, 3);
    EXPECT_NE(at->back(), '\n') << "the driver's line end is not posted";
    EXPECT_EQ(at[1], "MOV c, fragment.colour;");
    EXPECT_EQ(at[2], "pxm.gl.shader: unable to load ARB fp program");
    EXPECT_EQ(x_->kind, nullptr) << "disposed";
}

TEST_F(ShaderAsm, AnErrorPositionIsTakenWithinTheText) {
    const char text[] = "ab\ncd";
    struct Case {
        long position;
        const char *head, *line;
    };
    const Case cases[] = {
        {4, "pxm.gl.shader: ASM ERROR (2:2) : oops", "cd"},
        {-1, "pxm.gl.shader: ASM ERROR (1:1) : oops", "ab"},
        {4000, "pxm.gl.shader: ASM ERROR (2:3) : oops", "cd"},
    };
    for (const Case &c : cases) {
        const auto posts = posts_of([&] { pxm_gl_shader_asm_error("oops", text, 5, c.position); });
        EXPECT_EQ(posts, (std::vector<std::string>{c.head, c.line})) << c.position;
    }
}

// A line counts once however many instructions it holds, and each counter has its own set of them.
// In the first case the vertex counter takes only the MOV line, the fragment counter the TEX line
// too; in the second, ARL counts for vertex alone and the comment not at all. The third gives its
// length, 32, because a string made without it would stop at the NUL after 21 characters.
TEST_F(ShaderAsm, InstructionsAreCountedOncePerLineWithinTheStoredLength) {
    struct Case {
        std::string text;
        long vertex, fragment;
    };
    const Case cases[] = {
        {"!!ARBfp1.0\nTEX a, b, texture[0], 2D;\nMOV r, a; ADD r, r, a;\nEND\n", 1, 2},
        {"!!ARBvp1.0\n# MOV in a comment\nARL a0.x, b.x;\nEND\n", 1, 0},
        // A NUL inside the text does not end it.
        {std::string("!!ARBfp1.0\nMOV a, b;\n\0ADD c, d;\n", 32), 2, 2},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(pxm_gl_shader_asm_count_vertex(c.text.data(), static_cast<long>(c.text.size())), c.vertex) << c.text;
        EXPECT_EQ(pxm_gl_shader_asm_count_fragment(c.text.data(), static_cast<long>(c.text.size())), c.fragment) << c.text;
    }
    // A NUL in the text is compared like another character, so it differs from the f of the
    // prefix.
    EXPECT_FALSE(pxm_gl_shader_prefix_match("!!ARBfp1.0", "!!ARB\0fp1.0", 11));
    // The length given, 9, is shorter than the 10 characters of the prefix, so it fails although
    // the memory behind it would match.
    EXPECT_FALSE(pxm_gl_shader_prefix_match("!!ARBfp1.0", "!!ARBfp1.0", 9));
    EXPECT_TRUE(pxm_gl_shader_prefix_match("", "", 0));

    // With verbose on, the count is posted at the load. The TEX in the comment line must not raise
    // it to 2.
    x_->verbose = 1;
    write_shader_file("gl6_count.fp", "!!ARBfp1.0\n# TEX is not counted here\nMOV result.color, fragment.color;\nEND\n");
    const auto posts = posts_of([&] { EXPECT_EQ(send(x_, "arbfp", {sym_atom("gl6_count.fp")}), 0); });
    EXPECT_NE(std::find(posts.begin(), posts.end(), "pxm.gl.shader: ARB program instructions = 1"), posts.end())
        << ::testing::PrintToString(posts);
}

// The program's header, not the message, decides which stage the single file goes to. The vertex
// stage stays without text, shown by its negative length, and nothing is posted about it. The same
// file sent as "arbvp" is an error, as there the stage is fixed.
TEST_F(ShaderAsm, OneFileOfTheArbMessageMayHoldAFragmentProgram) {
    write_shader_file("gl6_only.fp", "!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n");
    std::vector<std::string> posts = posts_of([&] { EXPECT_EQ(send(x_, "arb", {sym_atom("gl6_only.fp")}), 0); });
    EXPECT_TRUE(posts.empty()) << ::testing::PrintToString(posts);
    EXPECT_EQ(x_->programs[PXM_GL_SHADER_FRAGMENT]->gltarget, GL_FRAGMENT_PROGRAM_ARB);
    EXPECT_LT(x_->programs[PXM_GL_SHADER_VERTEX]->sourcelength, 0);
    // The fixed vertex stage passes the quad's colour (white) on.
    EXPECT_TRUE(pixel_near(draw_with(x_), {255, 255, 255, 255}));
    // A vertex program given alone to "arbvp" that is a fragment program is refused aloud.
    posts = posts_of([&] { EXPECT_EQ(send(x_, "arbvp", {sym_atom("gl6_only.fp")}), PXM_ERR_GENERIC); });
    EXPECT_EQ(posts, (std::vector<std::string>{"pxm.gl.shader: invalid ASM program!"}));
}

// Default programs: a textured quad through them equals the fixed-function textured quad, in
// each of two contexts that share nothing.
TEST(ShaderAsmDefault, TexturesDrawAsFixedFunctionInEveryContext) {
    pxmtest::library_started();
    const unsigned char texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    const auto draw = [](GLenum target, bool program) {
        glClear(GL_COLOR_BUFFER_BIT);
        // Rectangle textures are addressed in texels, so 2 spans this 2 x 2 image, where a 2-D
        // texture takes 0 to 1.
        const float s = target == GL_TEXTURE_RECTANGLE_ARB ? 2.f : 1.f;
        // A fragment program samples the bound texture without its target being enabled, so only
        // the fixed-function draw enables it.
        if (program) pxm_gl_shader_default_program_bind(target == GL_TEXTURE_RECTANGLE_ARB);
        else glEnable(target);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0), glVertex2f(-1, -1);
        glTexCoord2f(s, 0), glVertex2f(1, -1);
        glTexCoord2f(s, s), glVertex2f(1, 1);
        glTexCoord2f(0, s), glVertex2f(-1, 1);
        glEnd();
        // A fragment program left enabled would take the place of the fixed-function texturing in
        // the next draw, and the comparison would set the program against itself.
        glDisable(program ? GL_FRAGMENT_PROGRAM_ARB : target);
        glFinish();
        return frame_pixels();
    };
    // Program names belong to their context. The second round fails if names made in the first are
    // kept and used again in a context that does not have them.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        LayerContext context(64, 64);
        ASSERT_TRUE(context.ok());
        context.add_support();
        context.make_current();
        glViewport(0, 0, 64, 64);
        glClearColor(0, 0, 0, 0);
        // A name used before in this context: the programs' own names come after it.
        GLuint other = 0;
        _pxm_gl_get_proctable()->glGenProgramsARB(1, &other);
        for (GLenum target : {GLenum(GL_TEXTURE_2D), GLenum(GL_TEXTURE_RECTANGLE_ARB)}) {
            GLuint texture = 0;
            glGenTextures(1, &texture);
            glBindTexture(target, texture);
            // The default minifying filter needs mipmaps, and with level 0 alone the 2-D texture
            // would be incomplete. Nearest filtering also keeps the texels unmixed, so the frames
            // can be compared exactly.
            glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexImage2D(target, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
            const std::vector<unsigned char> fixed = draw(target, false);
            EXPECT_TRUE(draw(target, true) == fixed) << (target == GL_TEXTURE_2D ? "2-D" : "rectangle");
            // The red of the first pixel, from the red texel at coordinate 0, 0. Without it two
            // empty frames would pass as equal.
            EXPECT_EQ(fixed[0], 255) << "the first texel was drawn";
            glDeleteTextures(1, &texture);
        }
        // Lets go of the context before the object that holds it is destroyed at the end of the
        // round.
        pxm_gl_set_context(nullptr);
    }
}

}  // namespace
