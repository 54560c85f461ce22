// The texture's GL parameter steps on a texture bound in a real context.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>
#include <vector>

#include "gl_test_util.h"
#include "matrix/gl/pxm_gl_texture_format.h"
#include "matrix/gl/pxm_gl_texture_internal.h"
#include "pxm_gl_support.h"
#include "matrix/core/pxm_settings.h"
#include "pxm_object.h"
#include "rux_symbol.h"

namespace {

// A context with its capability record and one bound texture of the given target, and a
// texture record with the attribute defaults that matter here.
class TextureParams : public ::testing::Test {
protected:
    // Only the context is checked here. The capability record and the GL texture wait for bind(),
    // because each test picks its own target.
    void SetUp() override { ASSERT_TRUE(context_.ok()); }
    // A name of 0 means bind() never generated a texture, so there is nothing to delete. The
    // record's support pointer is cleared before the support is freed, so the context is not left
    // pointing at freed memory.
    void TearDown() override {
        if (name_) glDeleteTextures(1, &name_);
        context_.record.support = nullptr;
        pxm_gl_support_free(support_);
    }
    // The context must be current before anything else here, since the extension query and the
    // texture calls act on the current context. An ASSERT that fails in this helper ends only the
    // helper, not the test that called it.
    void bind(GLenum target) {
        context_.make_current();
        support_ = pxm_gl_support_new();
        ASSERT_EQ(pxm_gl_support_init(pxm_gl_get_extensions(), support_), 0);
        context_.record.support = support_;
        glGenTextures(1, &name_);
        glBindTexture(target, name_);
        // The target is kept in the record as well as bound, so param() asks about the same target
        // the steps under test work on.
        x_.gltarget = static_cast<int32_t>(target);
        x_.filter = gensym("linear");
        x_.mipmap = gensym("none");
        x_.correction = gensym("nicest");
        x_.apply = gensym("modulate");
        for (auto &w : x_.wrap) w = gensym("clampedge");
        x_.function[0] = x_.function[1] = gensym("replace");
        // Sources and operands are stored in pairs, RGB at 2 * i and alpha at 2 * i + 1. Source 1
        // RGB is therefore index 2, and operand 2 alpha is index 5.
        for (int i = 0; i < 3; ++i) {
            x_.source[2 * i] = x_.source[2 * i + 1] = gensym("texture");
            x_.operand[2 * i] = gensym("color");
            x_.operand[2 * i + 1] = gensym("alpha");
        }
        x_.weight[0] = x_.weight[1] = 1;
        x_.bordercolor[0] = x_.bordercolor[1] = x_.bordercolor[2] = 0.5f;
        x_.bordercolor[3] = 1;
        x_.blendcolor[3] = 1;
        x_.compare_mode = gensym("none");
        x_.compare_func = gensym("lequal");
        x_.texture_mode = gensym("luminance");
    }
    // Reads one parameter back from GL rather than from the record, so a test sees what was really
    // sent. GL writes nothing to v when a query fails, so a bad query shows up as -1.
    GLint param(GLenum pname) {
        GLint v = -1;
        glGetTexParameteriv(x_.gltarget, pname, &v);
        return v;
    }
    // Texture environment state belongs to the active unit and not to the texture, so this reads
    // whatever was last set on that unit.
    GLint env(GLenum pname) {
        GLint v = -1;
        glGetTexEnviv(GL_TEXTURE_ENV, pname, &v);
        return v;
    }

    gltest::LayerContext context_;
    t_pxm_gl_support *support_ = nullptr;
    GLuint name_ = 0;
    // Value-initialised, so what bind() does not set starts at zero or null. That includes
    // anisotropy, border, texgen and compress, which a test sets itself when it needs them.
    t_pxm_gl_texture x_{};
};

TEST_F(TextureParams, WrapModesAndTheBorder) {
    bind(GL_TEXTURE_2D);
    x_.wrap[0] = gensym("repeat");
    x_.wrap[1] = gensym("clamp");
    // The border word sits on R, an axis a 2-D texture lacks. It must neither reach GL nor raise
    // the border flag.
    x_.wrap[2] = gensym("clampborder");
    pxm::gl::pxm_gl_texture_enable_wrap_mode(&x_);
    EXPECT_EQ(param(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(param(GL_TEXTURE_WRAP_T), GL_CLAMP);
    EXPECT_EQ(x_.border, 0) << "R is not set for a 2-D texture";
    // An unknown S word leaves S alone and still sets T.
    x_.wrap[0] = gensym("wobble");
    x_.wrap[1] = gensym("mirroredrepeat");
    // Comparing the whole list of posts also proves that the valid T word adds no message of its
    // own.
    EXPECT_EQ(gltest::posts_of([&] { pxm::gl::pxm_gl_texture_enable_wrap_mode(&x_); }),
              std::vector<std::string>{"pxm.gl.texture: invalid wrap mode 'wobble'"});
    // GL_REPEAT is left over from the first call, which is how the test knows that the unknown
    // word sent nothing for S.
    EXPECT_EQ(param(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(param(GL_TEXTURE_WRAP_T), 0x8370);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureParams, AThreeDimensionalTextureClampsRToTheBorder) {
    // The same clampborder word on R now counts, because this target has a third axis. The wrap
    // step must run before the border step here, as it is the one that sets x_.border.
    bind(0x806F);
    x_.wrap[0] = x_.wrap[1] = gensym("repeat");
    x_.wrap[2] = gensym("clampborder");
    x_.bordercolor[0] = 0.25f;
    pxm::gl::pxm_gl_texture_enable_wrap_mode(&x_);
    EXPECT_EQ(param(0x8072), 0x812D);
    EXPECT_EQ(x_.border, 1);
    pxm::gl::pxm_gl_texture_enable_border(&x_);
    GLfloat c[4] = {};
    glGetTexParameterfv(x_.gltarget, GL_TEXTURE_BORDER_COLOR, c);
    EXPECT_FLOAT_EQ(c[0], 0.25f);
    // Only the first component was changed. The 0.5 is the value bind() stored, so this shows the
    // colour is sent as a whole.
    EXPECT_FLOAT_EQ(c[1], 0.5f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureParams, FiltersMipmapsAndAnisotropy) {
    bind(GL_TEXTURE_2D);
    x_.filter = gensym("nearest");
    pxm::gl::pxm_gl_texture_enable_filter_mode(&x_);
    EXPECT_EQ(param(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    // With mipmap at "none" the minifying filter is the same as the magnifying one.
    EXPECT_EQ(param(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    x_.filter = gensym("linear");
    x_.mipmap = gensym("trilinear");
    pxm::gl::pxm_gl_texture_enable_filter_mode(&x_);
    // Trilinear changes only the minifying filter, since GL accepts no mipmap filter for
    // magnification.
    EXPECT_EQ(param(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(param(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(param(0x8191), 1);
    // The value that reaches GL is the largest power of two not above the given one, and at most
    // 16 here: 12 gives 8, 3 gives 2, and 40 would give 32 but ends at 16. The pair {5, 4} has to
    // stay last, because the check after the loop expects its 4 to be still in place.
    for (auto [given, set] : {std::pair{12, 8}, {1, 1}, {3, 2}, {40, 16}, {5, 4}}) {
        x_.anisotropy = given;
        pxm::gl::pxm_gl_texture_enable_filter_mode(&x_);
        GLfloat a = 0;
        glGetTexParameterfv(GL_TEXTURE_2D, 0x84FE, &a);
        EXPECT_EQ(a, static_cast<GLfloat>(set)) << given;
    }
    // 0 leaves the last value.
    x_.anisotropy = 0;
    pxm::gl::pxm_gl_texture_enable_filter_mode(&x_);
    GLfloat a = 0;
    glGetTexParameterfv(GL_TEXTURE_2D, 0x84FE, &a);
    EXPECT_EQ(a, 4.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureParams, AOneDimensionalTextureTakesNoAnisotropyAboveOneAndDraws) {
    bind(GL_TEXTURE_1D);
    const unsigned char texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    // Four RGBA texels, red, green, blue and white, fill the 16 bytes. One level is enough for a
    // complete texture, because bind() leaves mipmap at "none" and the minifying filter then needs
    // no further levels.
    glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    // On this target each request reads back as 1, including 12, which gives 8 on a 2-D texture.
    for (auto [given, set] : {std::pair{12, 1}, {2, 1}, {1, 1}}) {
        x_.anisotropy = given;
        pxm::gl::pxm_gl_texture_enable_filter_mode(&x_);
        GLfloat a = 0;
        glGetTexParameterfv(GL_TEXTURE_1D, 0x84FE, &a);
        EXPECT_EQ(a, static_cast<GLfloat>(set)) << given;
    }
    // Drawing with it works (an anisotropy above 1 crashed the software driver here).
    x_.anisotropy = 16;
    pxm::gl::pxm_gl_texture_enable_filter_mode(&x_);
    // Fixed-function drawing samples a target only while it is enabled. Without this the quad
    // would be drawn untextured and the filter state would not be exercised.
    glEnable(GL_TEXTURE_1D);
    glBegin(GL_QUADS);
    glTexCoord1f(0);
    glVertex2f(-1, -1);
    glTexCoord1f(1);
    glVertex2f(1, -1);
    glTexCoord1f(1);
    glVertex2f(1, 1);
    glTexCoord1f(0);
    glVertex2f(-1, 1);
    glEnd();
    // GL may queue commands, so this makes the driver carry out the draw inside the test, before
    // the error check.
    glFinish();
    glDisable(GL_TEXTURE_1D);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureParams, ApplyModeAndCombineState) {
    bind(GL_TEXTURE_2D);
    x_.apply = gensym("decal");
    x_.blendcolor[0] = 0.5f;
    // The blend colour is sent along with the mode even for decal, which is why the environment
    // colour can be checked before combine is chosen.
    pxm::gl::pxm_gl_texture_enable_apply_mode(&x_);
    EXPECT_EQ(env(GL_TEXTURE_ENV_MODE), GL_DECAL);
    GLfloat c[4] = {};
    glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, c);
    EXPECT_FLOAT_EQ(c[0], 0.5f);
    x_.apply = gensym("combine");
    // Index 0 is the RGB function and index 1 the alpha function. They get different words so that
    // a swap between the two would show.
    x_.function[0] = gensym("add");
    x_.function[1] = gensym("modulate");
    x_.source[2] = gensym("previous");  // source 1 RGB
    x_.operand[5] = gensym("oneminusalpha");  // operand 2 alpha
    // GL takes only 1, 2 and 4 as combine scales. Different values for RGB and alpha again tell
    // the two apart.
    x_.weight[0] = 2;
    x_.weight[1] = 4;
    pxm::gl::pxm_gl_texture_enable_apply_mode(&x_);
    EXPECT_EQ(env(GL_TEXTURE_ENV_MODE), 0x8570);
    EXPECT_EQ(env(0x8571), GL_ADD);
    EXPECT_EQ(env(0x8572), GL_MODULATE);
    EXPECT_EQ(env(0x8581), 0x8578);
    EXPECT_EQ(env(0x859A), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(env(0x8573), 2);
    EXPECT_EQ(env(GL_ALPHA_SCALE), 4);
    // An unknown apply word sets nothing.
    x_.apply = gensym("paint");
    EXPECT_EQ(gltest::posts_of([&] { pxm::gl::pxm_gl_texture_enable_apply_mode(&x_); }),
              std::vector<std::string>{"pxm.gl.texture: invalid apply mode 'paint'"});
    // Still the combine mode from the call before, so the refused word did not fall back to some
    // default.
    EXPECT_EQ(env(GL_TEXTURE_ENV_MODE), 0x8570);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureParams, CoordinateGeneration) {
    bind(GL_TEXTURE_2D);
    x_.texgen = gensym("objectspace");
    pxm::gl::pxm_gl_texture_enable_texgen(&x_);
    // Object space generates S, T and R but leaves Q off. Q comes on only with the projected word
    // below.
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_R));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_Q));
    GLint mode = 0;
    glGetTexGeniv(GL_T, GL_TEXTURE_GEN_MODE, &mode);
    EXPECT_EQ(mode, GL_OBJECT_LINEAR);
    // Generation is switched off between the two words, so what is enabled later comes from
    // "projected" alone.
    pxm::gl::pxm_gl_texture_disable_texgen(&x_);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
    x_.texgen = gensym("projected");
    pxm::gl::pxm_gl_texture_enable_texgen(&x_);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_Q));
    GLfloat m[16] = {};
    glGetFloatv(GL_TEXTURE_MATRIX, m);
    // GL matrices are stored by column, so m[0] is the x scale and m[12] the x offset. Together
    // they map -1..1 to 0..1: -1 * 0.5 + 0.5 is 0 and 1 * 0.5 + 0.5 is 1. The third axis keeps its
    // scale of 1.
    EXPECT_FLOAT_EQ(m[0], 0.5f);
    EXPECT_FLOAT_EQ(m[12], 0.5f);
    EXPECT_FLOAT_EQ(m[10], 1.0f);
    GLint matrix_mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &matrix_mode);
    // Loading the texture matrix means switching the matrix mode. The step has to switch it back,
    // or later modelview calls would change the texture matrix.
    EXPECT_EQ(matrix_mode, GL_MODELVIEW);
    x_.texgen = gensym("");
    pxm::gl::pxm_gl_texture_enable_texgen(&x_);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_Q));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
    // Puts the texture matrix back to identity whatever the calls above left in it, and then
    // returns to the modelview mode.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureParams, CompareState) {
    bind(GL_TEXTURE_2D);
    x_.compare_mode = gensym("compare_r_to_texture");
    x_.compare_func = gensym("gequal");
    x_.texture_mode = gensym("intensity");
    pxm::gl::pxm_gl_texture_enable_compare_mode(&x_);
    EXPECT_EQ(param(0x884C), 0x884E);
    EXPECT_EQ(param(0x884D), GL_GEQUAL);
    EXPECT_EQ(param(0x884B), GL_INTENSITY);
    // The mode and the texture mode stay valid, so the one expected message can come only from the
    // compare function.
    x_.compare_func = gensym("sometimes");
    EXPECT_EQ(gltest::posts_of([&] { pxm::gl::pxm_gl_texture_enable_compare_mode(&x_); }),
              std::vector<std::string>{"pxm.gl.texture: invalid compare func 'sometimes'"});
    EXPECT_EQ(param(0x884D), GL_GEQUAL);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureParams, CompressionOnlyForColourLayouts) {
    bind(GL_TEXTURE_2D);
    x_.compress = gensym("dxt1");
    x_.format_flags = PXM_GL_LUMINANCE;
    x_.glinternal = GL_LUMINANCE;
    // Starts at -1 so that the 0 expected below must have been written by the call.
    long err = -1;
    EXPECT_EQ(gltest::posts_of([&] { err = pxm::gl::pxm_gl_texture_check_compress(&x_); }),
              std::vector<std::string>{"pxm.gl.texture: compression can only be used with RGB or RGBA formats."});
    // Asking for compression on a luminance layout posts a message but is no error: the call
    // returns 0 and the internal format stays as it was.
    EXPECT_EQ(err, 0);
    EXPECT_EQ(x_.glinternal, GL_LUMINANCE);
    x_.format_flags = PXM_GL_RGB;
    EXPECT_EQ(pxm::gl::pxm_gl_texture_check_compress(&x_), 0);
    EXPECT_EQ(x_.glinternal, 0x83F0);
    x_.compress = gensym("lzw");
    // An unknown compression word, unlike an unsuitable layout, makes the call fail.
    EXPECT_NE(pxm::gl::pxm_gl_texture_check_compress(&x_), 0);
    x_.compress = gensym("");
    x_.glinternal = GL_RGB8;
    EXPECT_EQ(pxm::gl::pxm_gl_texture_check_compress(&x_), 0);
    EXPECT_EQ(x_.glinternal, GL_RGB8);
}

TEST_F(TextureParams, PixelFormatRequestOfACapture) {
    bind(GL_TEXTURE_2D);
    // The capabilities are set by hand after bind(), so the expected results do not depend on what
    // the driver reports.
    support_->halffloatpixel = support_->floattexture = support_->depthtexture = support_->rectangletexture = 1;
    support_->floattexturekind = 1;
    support_->depthbits = 24;
    // The first four fields are the request put into the texture record. The rest is the pixel
    // format expected back.
    struct Case {
        const char *type, *colormode;
        int32_t datatype, rectangle;
        int32_t colorformat, red, green, blue, alpha, floatpixels, floatkind, rect;
    };
    // The type sets the bits per channel, and channels the colormode does not use get 0. Lumalpha
    // keeps its second channel in green, so "long" gives 32, 32, 0, 0. The two float16 rows differ
    // in datatype, and only the one with GL_FLOAT asks for float pixels.
    const Case cases[] = {
        {"char", "argb", GL_UNSIGNED_BYTE, 1, 4, 8, 8, 8, 8, 0, 0, 1},
        {"auto", "luminance", GL_UNSIGNED_BYTE, 0, 1, 8, 0, 0, 0, 0, 0, 0},
        {"long", "lumalpha", GL_UNSIGNED_INT, 1, 2, 32, 32, 0, 0, 0, 0, 1},
        {"float16", "rgb", 0x140B, 1, 3, 16, 16, 16, 0, 0, 0, 1},
        {"float16", "argb", GL_FLOAT, 1, 4, 16, 16, 16, 16, 1, 1, 1},
        // A 32-bit float texture asks for 32-bit pixels though half-float pixels exist.
        {"float32", "argb", GL_FLOAT, 1, 4, 32, 32, 32, 32, 1, 1, 1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.type) + " " + k.colormode);
        x_.type = gensym(k.type);
        x_.colormode = gensym(k.colormode);
        x_.gldatatype = k.datatype;
        x_.rectangle = k.rectangle;
        t_pxm_gl_pixelformat pf{};
        // Filled with 99 so that an expected 0 proves the field was written and not merely left
        // alone.
        pf.redbits = pf.greenbits = pf.bluebits = pf.alphabits = 99;
        pf.floatpixels = pf.floatkind = 99;
        EXPECT_EQ(pxm::gl::pxm_gl_texture_choose_pixelformat(&x_, &pf), 0);
        EXPECT_EQ(pf.colorformat, k.colorformat);
        EXPECT_EQ(pf.redbits, k.red);
        EXPECT_EQ(pf.greenbits, k.green);
        EXPECT_EQ(pf.bluebits, k.blue);
        EXPECT_EQ(pf.alphabits, k.alpha);
        EXPECT_EQ(pf.floatpixels, k.floatpixels);
        EXPECT_EQ(pf.floatkind, k.floatkind);
        EXPECT_EQ(pf.rectangletexture, k.rect);
    }
    t_pxm_gl_pixelformat pf{};
    x_.type = gensym("long");
    x_.gldatatype = GL_UNSIGNED_INT;
    x_.colormode = gensym("depth");
    EXPECT_EQ(pxm::gl::pxm_gl_texture_choose_pixelformat(&x_, &pf), 0);
    EXPECT_EQ(pf.colorformat, 5);
    // The depth size is the 24 put into the capability record above, not the 32 bits of "long".
    EXPECT_EQ(pf.depthbits, 24);
    struct Refusal {
        const char *type, *colormode;
        int32_t datatype, halffloat, floattexture, depthtexture;
        const char *message;
    };
    // The first row has all three capabilities and is refused for its float datatype alone. The
    // second and third are refused for a missing capability, and the last for its colormode.
    const Refusal refusals[] = {
        {"float32", "depth", GL_FLOAT, 1, 1, 1, "pxm.gl.texture: depth textures for current datatype not supported by hardware!"},
        {"long", "depth", GL_UNSIGNED_INT, 1, 1, 0, "pxm.gl.texture: depth textures not supported by hardware!"},
        {"half", "argb", GL_FLOAT, 0, 0, 1, "pxm.gl.texture: floating point textures not supported by hardware!"},
        {"char", "cmyk", GL_UNSIGNED_BYTE, 1, 1, 1, "pxm.gl.texture: unknown colormode for pixel format."},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.message);
        // Each row sets all three flags, so no row depends on what the one before it left behind.
        support_->halffloatpixel = r.halffloat;
        support_->floattexture = r.floattexture;
        support_->depthtexture = r.depthtexture;
        x_.type = gensym(r.type);
        x_.colormode = gensym(r.colormode);
        x_.gldatatype = r.datatype;
        long err = 0;
        EXPECT_EQ(gltest::posts_of([&] { err = pxm::gl::pxm_gl_texture_choose_pixelformat(&x_, &pf); }),
                  std::vector<std::string>{r.message});
        EXPECT_EQ(err, PXM_ERR_GENERIC);
    }
    // The texture still holds the unknown colormode of the last refusal, yet the null pointer is
    // the error reported.
    EXPECT_EQ(pxm::gl::pxm_gl_texture_choose_pixelformat(&x_, nullptr), PXM_ERR_INVALID_PTR);
}

// Turns the process-wide verbose setting on for one scope. The destructor sets it to 0 even when a
// failed assertion leaves the test early, so later tests do not get extra posts.
struct Verbose {
    Verbose() { pxm::settings().texture_verbose.store(1); }
    ~Verbose() { pxm::settings().texture_verbose.store(0); }
};

TEST_F(TextureParams, TheChoiceInTheCurrentContextIsPostedWhenVerbose) {
    bind(GL_TEXTURE_2D);
    pxm::gl::TextureFormat f;
    long err = -1;
    // Returns what was posted and leaves the result code in err and the format in f, so each step
    // can check all three.
    auto choose = [&](const char *type, const char *colormode) {
        return gltest::posts_of([&] {
            err = pxm::gl::pxm_gl_texture_choose_internal_format(gensym(type), gensym(colormode), gensym("static"), 0, &f);
        });
    };
    // Runs before the Verbose object exists, so the same choice must be silent here.
    EXPECT_TRUE(choose("char", "argb").empty());
    EXPECT_EQ(err, 0);
    EXPECT_EQ(f.glformat, 0x80E1);
    Verbose verbose;
    EXPECT_EQ(choose("char", "argb"),
              (std::vector<std::string>{"format: GL_BGRA", "type: GL_UNSIGNED_BYTE", "internal: GL_RGBA"}));
    // The software renderer's record: ARB float textures with half-float pixels.
    EXPECT_EQ(choose("float16", "rgb"),
              (std::vector<std::string>{"format: GL_RGB", "type: GL_HALF_FLOAT_ARB", "internal: GL_RGB16F_ARB"}));
    // The context stays current but loses its capability record, which gives a different message
    // from having no context at all. The fixture still owns the support and frees it in TearDown.
    context_.record.support = nullptr;
    EXPECT_EQ(choose("char", "argb"), std::vector<std::string>{"no context support found."});
    EXPECT_EQ(err, PXM_ERR_INVALID_PTR);
    pxm_gl_set_context(nullptr);
    EXPECT_EQ(choose("char", "argb"), std::vector<std::string>{"no valid rendering context found."});
    EXPECT_EQ(err, PXM_ERR_INVALID_PTR);
    // TearDown deletes the texture name, and that needs a current context again.
    context_.make_current();
}

}  // namespace
