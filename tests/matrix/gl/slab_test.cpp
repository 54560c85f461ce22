// The slab in a real context: its defaults and textures, the output size following the first
// input, the attributes' refusals and limits, the geometry (grids never larger than allocated),
// messages passed to inputs, and drawing into the output texture.
#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <utility>
#include <string>
#include <vector>

#include "core/pxm_matrix_util.h"
#include "matrix/core/pxm_settings.h"
#include "matrix/gl/capture/pxm_gl_texture_capture.h"
#include "matrix/gl/pxm_gl_texture.h"
#include "matrix/gl/pxm_gl_texture_upload.h"
#include "matrix/gl/slab/pxm_gl_slab.h"
#include "ob3d_fixture.h"
#include "plain_gl.h"
#include "texture_bytes.h"
#include "pxm_attr.h"
#include "pxm_library.h"
#include "pxm_object.h"

namespace {

using pxmtest::Matrix;

using gltest::texture_bytes;

class Slab : public pxmtest::Library {
protected:
    void SetUp() override {
        dest_ = gltest::new_dest(gensym("gl4_slab_dest"));
        ASSERT_TRUE(dest_->context->ok());
        dest_->context->make_current();
        x_ = static_cast<t_pxm_gl_slab *>(pxm_object_new(gensym("pxm_gl_slab"), gensym("gl4_slab_dest")));
        ASSERT_NE(x_, nullptr);
        glClearColor(0, 0, 0, 0);
    }
    void TearDown() override {
        dest_->context->make_current();
        pxm_object_free(x_);
        matrices_.clear();
        gltest::free_dest(dest_);
    }
    // A char matrix registered under `name`.
    void matrix(const char *name, int32_t w, int32_t h) {
        Matrix m = pxmtest::make_matrix("char", 4, {w, h});
        pxm_object_method(m.get(), _pxm_sym_register, gensym(name));
        matrices_.push_back(std::move(m));
    }
    long send(const char *msg, std::vector<t_atom> args) {
        t_method f = pxm_object_getmethod(x_, gensym(msg));
        using Gimme = void *(*)(void *, t_symbol *, long, t_atom *);
        return static_cast<long>(reinterpret_cast<intptr_t>(
            reinterpret_cast<Gimme>(f)(x_, gensym(msg), static_cast<long>(args.size()), args.data())));
    }
    static t_atom s(const char *w) {
        t_atom a;
        atom_setsym(&a, gensym(w));
        return a;
    }
    static t_atom l(long v) {
        t_atom a;
        atom_setlong(&a, v);
        return a;
    }
    std::vector<t_atom_long> longs(void *o, const char *attr, long n = 2) {
        std::vector<t_atom_long> v(static_cast<size_t>(n));
        pxm_attr_getlong_array(o, gensym(attr), n, v.data());
        return v;
    }
    void draw() {
        pxm_object_method(x_, gensym("render_ptr"), dest_);
        pxm_object_method(x_, gensym("draw"));
    }
    // The output texture's pixels as B, G, R, A bytes, first row at the bottom.
    std::vector<unsigned char> output() { return texture_bytes(x_->outtexture); }
    static bool all_of(const std::vector<unsigned char> &px, std::array<unsigned char, 4> bgra) {
        for (size_t i = 0; i < px.size(); i += 4)
            if (!std::equal(bgra.begin(), bgra.end(), px.begin() + static_cast<std::ptrdiff_t>(i))) return false;
        return !px.empty();
    }

    gltest::TestDest *dest_ = nullptr;
    t_pxm_gl_slab *x_ = nullptr;
    std::vector<Matrix> matrices_;
};

TEST_F(Slab, ACreatedSlabHasTwoInputsAnOutputAndAShader) {
    EXPECT_EQ(pxm_attr_getlong(x_, gensym("inputs")), 2);
    EXPECT_EQ(longs(x_, "dim"), (std::vector<t_atom_long>{256, 256}));
    EXPECT_EQ(pxm_attr_getsym(x_, gensym("shape")), gensym("quad"));
    EXPECT_NE(x_->intextures[0], nullptr);
    EXPECT_NE(x_->intextures[1], nullptr);
    EXPECT_EQ(x_->intextures[2], nullptr);
    ASSERT_NE(x_->outtexture, nullptr);
    EXPECT_EQ(x_->outtexture->flip, 0);
    EXPECT_EQ(x_->outtexture->capture_depthbits, 0);
    EXPECT_EQ(x_->outtexture->defaultimage, gensym("black"));
    EXPECT_EQ(pxm_object_classname(x_->shader), gensym("pxm_gl_shader"));
    // "out_name" names the output, which the drawing cycle captures into; the slab draws only when
    // it is sent the drawing message.
    t_symbol *out = pxm_attr_getsym(x_->outtexture, gensym("name"));
    EXPECT_EQ(pxm_attr_getsym(x_, gensym("out_name")), out);
    EXPECT_EQ(pxm_attr_getsym(x_, gensym("capture")), out);
    EXPECT_EQ(pxm_attr_getlong(x_, gensym("automatic")), 0);
    EXPECT_EQ(object_attr_usercanset(x_, gensym("out_name")), 0);
    EXPECT_EQ(x_->quadcount, 1);
}

TEST_F(Slab, AMatrixOnTheFirstInputSizesTheOutput) {
    struct Case {
        double scale;
        const char *colormode;
        t_atom_long w, h;
    };
    matrix("gl4_slab_m", 320, 240);
    for (const Case &c : {Case{0.5, "argb", 160, 120}, Case{1, "uyvy", 640, 240}, Case{1, "argb", 320, 240},
                          Case{0.001, "argb", 1, 1}}) {
        SCOPED_TRACE(std::string(c.colormode) + " " + std::to_string(c.scale));
        t_atom a[2];
        atom_setfloat(a, c.scale);
        atom_setfloat(a + 1, c.scale);
        object_attr_setvalueof(x_, gensym("dimscale"), 2, a);
        pxm_attr_setsym(x_, gensym("colormode"), gensym(c.colormode));
        EXPECT_EQ(send("pxm_matrix", {s("gl4_slab_m")}), 0);
        EXPECT_EQ(longs(x_, "dim"), (std::vector<t_atom_long>{c.w, c.h}));
        EXPECT_EQ(longs(x_->outtexture, "dim"), (std::vector<t_atom_long>{c.w, c.h}));
    }
    EXPECT_EQ(x_->outtexture->type, gensym("char"));
    EXPECT_EQ(x_->matrixinput[0], 1);
    EXPECT_EQ(pxm_attr_getsym(x_, gensym("texture")), pxm_attr_getsym(x_->intextures[0], gensym("name")));
}

TEST_F(Slab, OnlyTheFirstInputOrAFirstMatrixSizesTheOutput) {
    matrix("gl4_slab_small", 40, 30);
    matrix("gl4_slab_big", 80, 60);
    auto *tex = pxm::gl::pxm_gl_texture_new(gensym("gl4_slab_dest"));
    pxm_attr_setsym(tex, gensym("name"), gensym("gl4_slab_tex"));
    t_atom_long d[2] = {500, 400};
    pxm_attr_setlong_array(tex, gensym("dim"), 2, d);
    pxm_attr_setlong(x_, gensym("activeinput"), 1);
    // A texture on input 1 never sizes the output.
    EXPECT_EQ(send("pxm_gl_texture", {s("gl4_slab_tex")}), 0);
    EXPECT_EQ(longs(x_, "dim"), (std::vector<t_atom_long>{256, 256}));
    EXPECT_EQ(x_->inputnames[1], gensym("gl4_slab_tex"));
    // A matrix on input 1 does while no matrix has arrived yet, and not afterwards.
    EXPECT_EQ(send("pxm_matrix", {s("gl4_slab_small")}), 0);
    EXPECT_EQ(longs(x_, "dim"), (std::vector<t_atom_long>{40, 30}));
    EXPECT_EQ(send("pxm_matrix", {s("gl4_slab_big")}), 0);
    EXPECT_EQ(longs(x_, "dim"), (std::vector<t_atom_long>{40, 30}));
    // On input 0 a texture sizes it; unknown names are refused.
    pxm_attr_setlong(x_, gensym("activeinput"), 0);
    EXPECT_EQ(send("pxm_gl_texture", {s("gl4_slab_tex")}), 0);
    EXPECT_EQ(longs(x_, "dim"), (std::vector<t_atom_long>{500, 400}));
    std::vector<std::string> posts = gltest::posts_of([&] {
        EXPECT_EQ(send("pxm_gl_texture", {s("gl4_slab_none")}), PXM_ERR_GENERIC);
        EXPECT_EQ(send("pxm_matrix", {s("gl4_slab_none")}), PXM_ERR_GENERIC);
    });
    EXPECT_EQ(posts, (std::vector<std::string>{"pxm.gl.slab: couldn't get texture object!",
                                               "pxm.gl.slab: couldn't get matrix object!"}));
    // An active input past the eight slots takes nothing.
    pxm_attr_setlong(x_, gensym("activeinput"), 9);
    EXPECT_EQ(send("pxm_matrix", {s("gl4_slab_big")}), 0);
    EXPECT_EQ(longs(x_, "dim"), (std::vector<t_atom_long>{500, 400}));
    pxm_object_free(tex);
}

TEST_F(Slab, RefusedWordsKeepTheValue) {
    std::vector<std::string> posts = gltest::posts_of([&] {
        pxm_attr_setsym(x_, gensym("shape"), gensym("cube"));
        pxm_attr_setsym(x_, gensym("colormode"), gensym("rgb"));
    });
    EXPECT_EQ(posts, (std::vector<std::string>{"pxm.gl.slab: invalid shape specified.",
                                               "pxm.gl.slab: invalid colormode specified."}));
    EXPECT_EQ(x_->shape, gensym("quad"));
    EXPECT_EQ(x_->colormode, gensym("argb"));
}

TEST_F(Slab, InputsAreLimitedToTheEightSlots) {
    struct Case {
        long asked, kept;
    };
    for (const Case &c : {Case{12, 8}, Case{-3, 0}, Case{3, 3}, Case{8, 8}}) {
        pxm_attr_setlong(x_, gensym("inputs"), c.asked);
        EXPECT_EQ(x_->inputs, c.kept) << c.asked;
        EXPECT_EQ(x_->texcoordsets, c.kept);
        for (int32_t i = 0; i < c.kept; ++i) EXPECT_NE(x_->intextures[i], nullptr) << i;
    }
    EXPECT_EQ(x_->ob3d->texturecount, 8);
}

// Every texture-coordinate set of a grid covers its input's texrect exactly once.
void expect_cover(const t_pxm_gl_slab *x, int32_t set, const float *g) {
    float lo_s = 1e9f, hi_s = -1e9f, lo_t = 1e9f, hi_t = -1e9f;
    double area = 0;
    for (int64_t q = 0; q < x->quadcount; ++q) {
        const float *t = x->texcoords[set] + 8 * q;
        for (int k = 0; k < 4; ++k) {
            lo_s = std::min(lo_s, t[2 * k]), hi_s = std::max(hi_s, t[2 * k]);
            lo_t = std::min(lo_t, t[2 * k + 1]), hi_t = std::max(hi_t, t[2 * k + 1]);
        }
        area += static_cast<double>(t[4] - t[0]) * static_cast<double>(t[5] - t[1]);
    }
    EXPECT_FLOAT_EQ(lo_s, g[0]);
    EXPECT_FLOAT_EQ(lo_t, g[1]);
    EXPECT_FLOAT_EQ(hi_s, g[2]);
    EXPECT_FLOAT_EQ(hi_t, g[3]);
    EXPECT_NEAR(area, static_cast<double>(g[2] - g[0]) * (g[3] - g[1]), 1e-5);
}

TEST_F(Slab, AGridOfFourByThreeHasTwelveQuadsCoveringEachTexrect) {
    float texrect[8] = {0, 0, 1, 1, 0.25f, 0.5f, 0.75f, 1};
    pxm_attr_setfloat_array(x_, gensym("texrect"), 8, texrect);
    pxm_attr_setsym(x_, gensym("shape"), gensym("grid"));
    t_atom_long sub[2] = {4, 3};
    pxm_attr_setlong_array(x_, gensym("subdiv"), 2, sub);
    EXPECT_EQ(x_->quadcount, 12);
    EXPECT_EQ(x_->vertexfloats, 12 * 5 * 4);
    expect_cover(x_, 0, texrect);
    expect_cover(x_, 1, texrect + 4);
    // Subdivisions below 1 become 1.
    t_atom_long none[2] = {0, -4};
    pxm_attr_setlong_array(x_, gensym("subdiv"), 2, none);
    EXPECT_EQ(longs(x_, "subdiv"), (std::vector<t_atom_long>{1, 1}));
    EXPECT_EQ(x_->quadcount, 1);
}

TEST_F(Slab, AGridNeverHoldsMoreQuadsThanAllocatedAndHugeOnesAreRefused) {
    pxm_attr_setsym(x_, gensym("shape"), gensym("grid"));
    // Steps whose float sums fall short of the edge made an extra row or column.
    float rect[4] = {0.1f, 0.2f, 0.7f, 0.9f};
    pxm_attr_setfloat_array(x_, gensym("rect"), 4, rect);
    for (t_atom_long n : {3, 7, 10, 49, 97}) {
        t_atom_long sub[2] = {n, n + 2};
        pxm_attr_setlong_array(x_, gensym("subdiv"), 2, sub);
        EXPECT_EQ(x_->quadcount, n * (n + 2)) << n;
        EXPECT_LE(x_->quadcount * 12, x_->vertexfloats) << n;
    }
    // (subdiv + 1) squared wraps in 32 bits and would not fit in memory: refused, nothing kept.
    t_atom_long huge[2] = {100000, 100000};
    std::vector<std::string> posts =
        gltest::posts_of([&] { pxm_attr_setlong_array(x_, gensym("subdiv"), 2, huge); });
    EXPECT_EQ(posts, (std::vector<std::string>{"pxm.gl.slab: geometry too large: subdiv 100000 100000"}));
    EXPECT_EQ(x_->quadcount, 0);
    EXPECT_EQ(x_->vertices, nullptr);
    EXPECT_EQ(pxm::gl::pxm_gl_slab_build_geometry(x_), PXM_ERR_INVALID_PTR);
    draw();  // nothing to draw, nothing read past
}

TEST_F(Slab, SendinputReachesOnlyTheSlabsOwnTextures) {
    auto *tex = pxm::gl::pxm_gl_texture_new(gensym("gl4_slab_dest"));
    pxm_attr_setsym(tex, gensym("name"), gensym("gl4_slab_named"));
    pxm_attr_setlong(x_, gensym("inputs"), 3);
    auto dim_of = [&](int i) { return longs(x_->intextures[i], "dim"); };
    EXPECT_EQ(send("sendinput", {l(2), s("dim"), l(10), l(12)}), 0);
    EXPECT_EQ(dim_of(1), (std::vector<t_atom_long>{10, 12}));
    EXPECT_EQ(dim_of(0), (std::vector<t_atom_long>{256, 256}));
    EXPECT_EQ(dim_of(2), (std::vector<t_atom_long>{256, 256}));
    // Numbers outside 1 to 8 name no input.
    for (long n : {0L, 9L, -1L}) {
        EXPECT_EQ(send("sendinput", {l(n), s("dim"), l(5), l(5)}), 0);
        for (int i = 0; i < 3; ++i) EXPECT_NE(dim_of(i), (std::vector<t_atom_long>{5, 5})) << n;
    }
    // A texture given by name is never addressed; without a number every own texture is.
    pxm_attr_setlong(x_, gensym("activeinput"), 2);
    send("pxm_gl_texture", {s("gl4_slab_named")});
    EXPECT_EQ(send("sendinput", {s("dim"), l(20), l(22)}), 0);
    EXPECT_EQ(dim_of(0), (std::vector<t_atom_long>{20, 22}));
    EXPECT_EQ(dim_of(1), (std::vector<t_atom_long>{20, 22}));
    EXPECT_EQ(dim_of(2), (std::vector<t_atom_long>{256, 256}));
    EXPECT_EQ(longs(tex, "dim"), (std::vector<t_atom_long>{256, 256}));
    pxm_object_free(tex);
}

TEST_F(Slab, AnUnshadedQuadFillsTheOutputAndTriOrEdgesDrawNothing) {
    pxm_attr_setlong(x_, gensym("inputs"), 0);
    t_atom_long d[2] = {32, 16};
    pxm_attr_setlong_array(x_, gensym("dim"), 2, d);
    draw();
    ASSERT_EQ(x_->outtexture->capturing, 2);
    EXPECT_EQ(x_->outtexture->width, 32);
    EXPECT_TRUE(all_of(output(), {255, 255, 255, 255}));
    // A grid covers the output without gaps or overlaps showing.
    pxm_attr_setsym(x_, gensym("shape"), gensym("grid"));
    t_atom_long sub[2] = {4, 3};
    pxm_attr_setlong_array(x_, gensym("subdiv"), 2, sub);
    draw();
    EXPECT_TRUE(all_of(output(), {255, 255, 255, 255}));
    for (const char *shape : {"tri", "edges"}) {
        pxm_attr_setsym(x_, gensym("shape"), gensym(shape));
        EXPECT_EQ(x_->quadcount, 0) << shape;
        draw();
        EXPECT_TRUE(all_of(output(), {0, 0, 0, 0})) << shape;
    }
    // A display list draws the same and is dropped when the destination closes.
    pxm_attr_setsym(x_, gensym("shape"), gensym("quad"));
    pxm_attr_setlong(x_, gensym("displaylist"), 1);
    float half[4] = {0.5f, 0.5f, 0.5f, 1};
    pxm_attr_setfloat_array(x_, gensym("color"), 4, half);
    draw();
    EXPECT_GT(x_->listid, 0);
    EXPECT_TRUE(all_of(output(), {128, 128, 128, 255}));
    pxm_object_method(x_, gensym("dest_closing"));
    EXPECT_EQ(x_->listid, -1);
    EXPECT_EQ(x_->update, 1);
}

}  // namespace

TEST_F(Slab, ADestinationChangeMovesTheShaderAndTexturesAlong) {
    pxm_attr_setsym(x_, gensym("drawto"), gensym("gl4_slab_elsewhere"));
    pxm_object_method(x_, gensym("dest_changed"));
    for (void *part : {static_cast<void *>(x_->shader), static_cast<void *>(x_->outtexture),
                       static_cast<void *>(x_->intextures[0]), static_cast<void *>(x_->intextures[1])})
        EXPECT_EQ(pxm_attr_getsym(part, gensym("drawto")), gensym("gl4_slab_elsewhere"));
    EXPECT_EQ(x_->ob3d->dest_name, gensym("gl4_slab_elsewhere"));
}

// ---------------------------------------------------------------------------------------------
// Shaded slabs against a plain program: the same GLSL over the same textures in a context made
// outside the library gives the same bytes.

namespace {

const char *const kVertex = R"(varying vec2 texcoord0;
varying vec2 texcoord1;
void main() {
    gl_Position = ftransform();
    texcoord0 = vec2(gl_TextureMatrix[0] * gl_MultiTexCoord0);
    texcoord1 = vec2(gl_TextureMatrix[1] * gl_MultiTexCoord1);
}
)";

const char *const kInvert = R"(uniform sampler2DRect tex0;
varying vec2 texcoord0;
void main() {
    vec4 c = texture2DRect(tex0, texcoord0);
    gl_FragColor = vec4(1.0 - c.rgb, c.a);
}
)";

const char *const kMix = R"(uniform sampler2DRect tex0;
uniform sampler2DRect tex1;
uniform float amount;
varying vec2 texcoord0;
varying vec2 texcoord1;
void main() {
    gl_FragColor = mix(texture2DRect(tex0, texcoord0), texture2DRect(tex1, texcoord1), amount);
}
)";

// Red outside 0..1; green and blue between two 8-bit steps, telling the pixel's place.
const char *const kPlaces = R"(uniform sampler2DRect tex0;
varying vec2 texcoord0;
void main() {
    // The input is drawn from (its cells lie within 0..1) but adds nothing.
    gl_FragColor = vec4(1.0 - 1.5, 1.0 / 3.0 + gl_FragCoord.x / 128.0, 0.25 + gl_FragCoord.y / 128.0,
                        1.0 + step(2.0, texture2DRect(tex0, texcoord0).a));
}
)";

// A description with one vertex and one fragment program and the samplers (and "amount").
std::string description(const char *fragment) {
    return std::string("<shader>\n"
                       "<param name=\"tex0\" type=\"int\" default=\"0\"/>\n"
                       "<param name=\"tex1\" type=\"int\" default=\"1\"/>\n"
                       "<param name=\"amount\" type=\"float\" default=\"0.25\"/>\n"
                       "<language name=\"glsl\" version=\"1.0\">\n"
                       "<bind param=\"tex0\" program=\"fp\"/>\n") +
           (fragment == kMix ? "<bind param=\"tex1\" program=\"fp\"/>\n<bind param=\"amount\" program=\"fp\"/>\n"
                             : "") +
           "<program name=\"vp\" type=\"vertex\"><![CDATA[" + kVertex + "]]></program>\n" +
           "<program name=\"fp\" type=\"fragment\"><![CDATA[" + fragment + "]]></program>\n" +
           "</language>\n</shader>\n";
}

// One input of a plain pass: B, G, R, A bytes of a w x h rectangle texture and whether the
// texture matrix turns it upside down (as a texture fed from a matrix is drawn).
struct PlainInput {
    std::vector<unsigned char> bgra;
    bool flip;
};

// Runs the fragment program with kVertex over the inputs into a w x h RGBA8 rectangle texture,
// drawing a quad over the unit square as the slab does; answers its B, G, R, A bytes.
std::vector<unsigned char> plain_pass(const char *fragment, const std::vector<PlainInput> &in, int w, int h,
                                      float amount) {
    constexpr GLenum kRect = GL_TEXTURE_RECTANGLE_ARB;
    const gltest::PlainGl gl;
    std::vector<GLuint> tex(in.size() + 1);
    glGenTextures(static_cast<GLsizei>(tex.size()), tex.data());
    for (size_t i = 0; i <= in.size(); ++i) {
        glBindTexture(kRect, tex[i]);
        glTexParameteri(kRect, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(kRect, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(kRect, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, i < in.size() ? in[i].bgra.data() : nullptr);
    }
    GLuint fbo = 0;
    gl.GenFramebuffers(1, &fbo);
    gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, kRect, tex.back(), 0);
    const GLuint vs = gl.shader(GL_VERTEX_SHADER, kVertex), fs = gl.shader(GL_FRAGMENT_SHADER, fragment);
    const GLuint program = gl.CreateProgram();
    gl.AttachShader(program, vs);
    gl.AttachShader(program, fs);
    gl.LinkProgram(program);
    gl.UseProgram(program);
    gl.Uniform1i(gl.GetUniformLocation(program, "tex0"), 0);
    gl.Uniform1i(gl.GetUniformLocation(program, "tex1"), 1);
    gl.Uniform1f(gl.GetUniformLocation(program, "amount"), amount);
    for (size_t i = 0; i < in.size(); ++i) {
        gl.ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
        glBindTexture(kRect, tex[i]);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glScalef(static_cast<float>(w), in[i].flip ? -static_cast<float>(h) : static_cast<float>(h), 1);
        if (in[i].flip) glTranslatef(0, -1, 0);
    }
    gl.ActiveTexture(GL_TEXTURE0);
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto &c : corners) {
        for (size_t i = 0; i < in.size(); ++i) gl.MultiTexCoord2f(GL_TEXTURE0 + static_cast<GLenum>(i), c[0], c[1]);
        glVertex2f(c[0], c[1]);
    }
    glEnd();
    glFinish();
    std::vector<unsigned char> out(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glBindTexture(kRect, tex.back());
    glGetTexImage(kRect, 0, GL_BGRA, GL_UNSIGNED_BYTE, out.data());
    gl.UseProgram(0);
    gl.DeleteProgram(program);
    gl.DeleteShader(vs);
    gl.DeleteShader(fs);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.DeleteFramebuffers(1, &fbo);
    glDeleteTextures(static_cast<GLsizei>(tex.size()), tex.data());
    return out;
}

// The B, G, R, A bytes of a texture in the current context.

class ShadedSlab : public Slab {
protected:
    void SetUp() override {
        Slab::SetUp();
        dir_ = std::filesystem::temp_directory_path() / ("gl4_slab_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        for (auto [name, fragment] : {std::pair{"invert.xml", kInvert}, std::pair{"mix.xml", kMix},
                                        std::pair{"places.xml", kPlaces}}) {
            std::ofstream out(dir_ / name, std::ios::binary);
            out << description(fragment);
        }
        // Cells of distinct values in every plane, different in the two matrices.
        for (auto [name, seed] : {std::pair{"gl4_pix_a", 0}, std::pair{"gl4_pix_b", 97}}) {
            matrix(name, 64, 48);
            pxm_matrix *m = matrices_.back().get();
            for (int32_t y = 0; y < 48; ++y)
                for (int32_t x = 0; x < 64; ++x)
                    for (int32_t p = 0; p < 4; ++p)
                        *reinterpret_cast<uint8_t *>(pxmtest::cell_at(m, {x, y}, p)) =
                            static_cast<uint8_t>((x * 7 + y * 13 + p * 61 + seed * (x + 1)) % 251);
        }
    }
    void TearDown() override {
        for (t_pxm_gl_slab *s : others_) pxm_object_free(s);
        Slab::TearDown();
        std::filesystem::remove_all(dir_);
    }
    // Reads the description into a slab and makes its inputs sample the nearest texel.
    void load(t_pxm_gl_slab *s, const char *file) {
        t_pxm_gl_slab *keep = x_;
        x_ = s;
        EXPECT_EQ(send("read", {s_path(file)}), 0);
        send("sendinput", {Slab::s("filter"), Slab::s("nearest")});
        x_ = keep;
    }
    t_atom s_path(const char *file) {
        t_atom a;
        atom_setsym(&a, gensym((dir_ / file).string().c_str()));
        return a;
    }
    long to(t_pxm_gl_slab *s, const char *msg, std::vector<t_atom> args) {
        t_pxm_gl_slab *keep = x_;
        x_ = s;
        const long r = send(msg, std::move(args));
        x_ = keep;
        return r;
    }
    // The destination draws its clients in order: each slab with its textures and shader.
    void render() { gltest::render(dest_, "gl4_slab_dest"); }
    t_pxm_gl_slab *another() {
        auto *s = static_cast<t_pxm_gl_slab *>(pxm_object_new(gensym("pxm_gl_slab"), gensym("gl4_slab_dest")));
        others_.push_back(s);
        return s;
    }
    // Runs a plain pass in a context of its own and makes the destination's current again.
    std::vector<unsigned char> plain(const char *fragment, const std::vector<PlainInput> &in, float amount = 0.25f) {
        std::vector<unsigned char> out;
        {
            gltest::OutsideContext outside;
            EXPECT_TRUE(outside.ok());
            if (outside.ok()) out = plain_pass(fragment, in, 64, 48, amount);
        }
        dest_->context->make_current();
        return out;
    }

    std::filesystem::path dir_;
    std::vector<t_pxm_gl_slab *> others_;
};

TEST_F(ShadedSlab, AnInvertSlabGivesTheBytesOfThePlainProgram) {
    load(x_, "invert.xml");
    EXPECT_EQ(send("pxm_matrix", {s("gl4_pix_a")}), 0);
    std::vector<std::string> posts = gltest::posts_of([&] { render(); });
    EXPECT_TRUE(posts.empty()) << ::testing::PrintToString(posts);
    ASSERT_EQ(x_->outtexture->width, 64);
    ASSERT_EQ(x_->outtexture->height, 48);
    const std::vector<unsigned char> in = texture_bytes(x_->intextures[0]), got = texture_bytes(x_->outtexture);
    // The shader ran: not the input, not the plain copy.
    ASSERT_NE(got, in);
    EXPECT_EQ(got, plain(kInvert, {{in, true}}));
}

TEST_F(ShadedSlab, AMixOfTwoInputsGivesTheBytesOfThePlainProgram) {
    load(x_, "mix.xml");
    EXPECT_EQ(send("pxm_matrix", {s("gl4_pix_a")}), 0);
    pxm_attr_setlong(x_, gensym("activeinput"), 1);
    EXPECT_EQ(send("pxm_matrix", {s("gl4_pix_b")}), 0);
    t_atom amount[2] = {s("amount"), {}};
    atom_setfloat(amount + 1, 0.75);
    EXPECT_EQ(send("param", {amount[0], amount[1]}), 0);
    render();
    const std::vector<unsigned char> a = texture_bytes(x_->intextures[0]), b = texture_bytes(x_->intextures[1]);
    EXPECT_EQ(texture_bytes(x_->outtexture), plain(kMix, {{a, true}, {b, true}}, 0.75f));
}

TEST_F(ShadedSlab, TwoChainedSlabsGiveTheBytesOfTwoPasses) {
    t_pxm_gl_slab *second = another();
    ASSERT_NE(second, nullptr);
    load(x_, "invert.xml");
    load(second, "mix.xml");
    EXPECT_EQ(send("pxm_matrix", {s("gl4_pix_a")}), 0);
    EXPECT_EQ(to(second, "pxm_gl_texture", {s(pxm_attr_getsym(x_, gensym("out_name"))->name)}), 0);
    pxm_attr_setlong(second, gensym("activeinput"), 1);
    EXPECT_EQ(to(second, "pxm_matrix", {s("gl4_pix_b")}), 0);
    EXPECT_EQ(longs(second, "dim"), (std::vector<t_atom_long>{64, 48})) << "the first slab's output sizes the second";
    render();
    const std::vector<unsigned char> a = texture_bytes(x_->intextures[0]), b = texture_bytes(second->intextures[1]);
    const std::vector<unsigned char> first = plain(kInvert, {{a, true}});
    EXPECT_EQ(texture_bytes(x_->outtexture), first);
    // A captured texture is not turned over when drawn.
    EXPECT_EQ(texture_bytes(second->outtexture), plain(kMix, {{first, false}, {b, true}}));
}

// Whether the GL layer has pbuffer pixel formats of floats at least that wide.
bool float_pbuffers(HDC dc, int bits) {
    const int list[] = {WGL_DRAW_TO_PBUFFER_ARB, 1, WGL_PIXEL_TYPE_ARB, WGL_TYPE_RGBA_FLOAT_ARB, WGL_RED_BITS_ARB, bits, 0, 0};
    int format = 0;
    UINT count = 0;
    return plat::wglChoosePixelFormatARB(dc, list, nullptr, 1, &format, &count) && count > 0;
}

// The slab's output holds what its shader computed, in every readback mode, as far as its cells
// hold it: floats outside 0..1 are not clamped, and each pixel keeps the precision of its type.
// The output keeps the size of its input where it is a rectangle, else it is the square power of
// two that holds it; each pixel is read back where it was drawn.
TEST_F(ShadedSlab, TheOutputHoldsTheShadersValuesInEveryReadbackMode) {
    t_symbol *const word = pxm::settings().glreadback.load();
    struct Type {
        const char *type;
        float red, tolerance;
        int float_bits;  // 0: fixed point
    };
    const Type types[] = {{"char", 0.f, 1.f / 255, 0}, {"float16", -0.5f, 1e-3f, 16}, {"float32", -0.5f, 1e-6f, 32}};
    struct Size {
        int32_t w, h;
        const char *input;
    };
    matrix("gl4_pix_odd", 61, 37);
    const Size sizes[] = {{64, 48, "gl4_pix_a"}, {61, 37, "gl4_pix_odd"}};
    for (const Type &k : types) {
        for (const char *mode : {"fbo", "rtt", "ctt"}) {
            for (const bool rectangle : {true, false}) {
                for (const Size &size : sizes) {
                    SCOPED_TRACE(std::string(k.type) + " " + mode + (rectangle ? " rectangle " : " 2-D ") +
                                 std::to_string(size.w) + " x " + std::to_string(size.h));
                    pxm::settings().glreadback.store(gensym(mode));
                    t_pxm_gl_slab *s = another();
                    ASSERT_NE(s, nullptr);
                    pxm_attr_setsym(s, gensym("type"), gensym(k.type));
                    EXPECT_EQ(to(s, "sendoutput", {Slab::s("rectangle"), l(rectangle ? 1 : 0)}), 0);
                    load(s, "places.xml");
                    EXPECT_EQ(to(s, "pxm_matrix", {Slab::s(size.input)}), 0);
                    std::vector<std::string> posts = gltest::posts_of([&] { render(); });
                    EXPECT_TRUE(posts.empty()) << ::testing::PrintToString(posts);
                    t_pxm_gl_texture *out = s->outtexture;
                    const auto *r = reinterpret_cast<const t_pxm_gl_readback *>(out->readback);
                    ASSERT_NE(r, nullptr);
                    // A pbuffer serves where it holds the cells; a framebuffer object where it does not.
                    const int32_t pbuffer_mode = mode[0] == 'r' ? 2 : 3;
                    const bool held = k.float_bits == 0 || float_pbuffers(dest_->context->record.dc, k.float_bits);
                    EXPECT_EQ(r->mode, mode[0] == 'f' || !held ? 1 : pbuffer_mode);

                    const int32_t w = rectangle ? size.w : 64, h = rectangle ? size.h : 64;
                    EXPECT_EQ(out->width, w);
                    EXPECT_EQ(out->height, h);
                    EXPECT_EQ(out->rectangle, rectangle ? 1 : 0);
                    EXPECT_EQ(out->gltarget, rectangle ? GL_TEXTURE_RECTANGLE_ARB : GL_TEXTURE_2D);
                    Matrix back = pxmtest::make_matrix(k.float_bits ? "float32" : "char", 4, {1, 1});
                    t_atom a;
                    atom_setobj(&a, back.get());
                    ASSERT_EQ(pxm::gl::pxm_gl_texture_tomatrix(out, 1, &a), 0);
                    ASSERT_EQ(back->info.dim[0], w);
                    ASSERT_EQ(back->info.dim[1], h);
                    // Upright A R G B cells: row 0 is the top of the drawing.
                    for (const auto &[x, y] : {std::pair{0, 0}, std::pair{w - 1, 0}, std::pair{0, h - 1},
                                               std::pair{w - 1, h - 1}, std::pair{w / 2, h / 3}}) {
                        const float want[4] = {1.f, k.red, 1.f / 3 + (x + 0.5f) / 128,
                                               0.25f + (h - 1 - y + 0.5f) / 128};
                        for (int32_t p = 0; p < 4; ++p) {
                            const float got = k.float_bits ? pxmtest::get<float>(back.get(), {x, y}, p)
                                                           : pxmtest::get<uint8_t>(back.get(), {x, y}, p) / 255.f;
                            EXPECT_NEAR(got, want[p], k.tolerance) << x << " " << y << " " << p;
                        }
                    }
                    // Done with: the slabs that stay are drawn at every render.
                    pxm_object_free(s);
                    others_.pop_back();
                }
            }
        }
    }
    pxm::settings().glreadback.store(word);
}

}  // namespace
