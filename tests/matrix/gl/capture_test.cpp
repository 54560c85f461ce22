// Capturing drawings into textures in a real context: an object whose "capture" names a texture
// draws into it through a framebuffer object or a pbuffer, as the mode asks; the texture reads
// back upright; sizes follow "dim"; the framebuffer, context, viewport and matrix stacks come
// back; refusals are posted.
#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/pxm_matrix_util.h"
#include "matrix/core/pxm_settings.h"
#include "matrix/gl/capture/pxm_gl_texture_capture.h"
#include "matrix/gl/pxm_gl_texture.h"
#include "matrix/gl/pxm_gl_texture_upload.h"
#include "ob3d_fixture.h"
#include "pxm_attr.h"
#include "pxm_library.h"
#include "pxm_object.h"

namespace {

using pxmtest::Matrix;
using pxmtest::get;

GLint integer(GLenum which) {
    GLint v = 0;
    glGetIntegerv(which, &v);
    return v;
}

// Draws, in the unit square, a red rectangle over the upper half and a green one over the lower
// left quarter; the rest keeps the clear colour.
void draw_halves(gltest::TestOb *) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glColor4f(1, 0, 0, 1);
    glRectf(0, 0.5f, 1, 1);
    glColor4f(0, 1, 0, 1);
    glRectf(0, 0, 0.5f, 0.5f);
}

class Capture : public pxmtest::Library {
protected:
    void SetUp() override {
        dest_ = gltest::new_dest(gensym("gl4_cap_dest"));
        ASSERT_TRUE(dest_->context->ok());
        dest_->context->make_current();
        ob_ = gltest::new_ob();
        ob_->on_draw = draw_halves;
        pxm_attr_setsym(ob_, gensym("drawto"), gensym("gl4_cap_dest"));
        tex_ = pxm::gl::pxm_gl_texture_new(gensym("gl4_cap_dest"));
        ASSERT_NE(tex_, nullptr);
        pxm_attr_setsym(tex_, gensym("name"), gensym("gl4_cap_tex"));
        t_atom_long dim[2] = {64, 48};
        pxm_attr_setlong_array(tex_, gensym("dim"), 2, dim);
        pxm_attr_setsym(ob_, gensym("capture"), gensym("gl4_cap_tex"));
        word_ = pxm::settings().glreadback.load();
        glClearColor(0, 0, 1, 1);
    }
    void TearDown() override {
        pxm::settings().glreadback.store(word_);
        dest_->context->make_current();
        gltest::free_ob(ob_);
        pxm_object_free(tex_);
        gltest::free_dest(dest_);
    }
    void draw() { gltest::render(dest_, "gl4_cap_dest"); }
    t_pxm_gl_readback *readback() { return reinterpret_cast<t_pxm_gl_readback *>(tex_->readback); }

    // The texture read back into a char ARGB matrix.
    Matrix read_back() {
        Matrix out = pxmtest::make_matrix("char", 4, {1, 1});
        t_atom a;
        atom_setobj(&a, out.get());
        EXPECT_EQ(pxm::gl::pxm_gl_texture_tomatrix(tex_, 1, &a), 0);
        return out;
    }
    // The ARGB cell at (x, y) of a matrix, row 0 on top.
    static std::array<int, 4> cell(pxm_matrix *m, int32_t x, int32_t y) {
        return {get<uint8_t>(m, {x, y}, 0), get<uint8_t>(m, {x, y}, 1), get<uint8_t>(m, {x, y}, 2),
                get<uint8_t>(m, {x, y}, 3)};
    }
    // The drawing of draw_halves at w x h, read back upright.
    void expect_halves(int32_t w, int32_t h) {
        Matrix out = read_back();
        ASSERT_EQ(out->info.dim[0], w);
        ASSERT_EQ(out->info.dim[1], h);
        const std::array<int, 4> red{255, 255, 0, 0}, green{255, 0, 255, 0}, blue{255, 0, 0, 255};
        EXPECT_EQ(cell(out.get(), 0, 0), red);
        EXPECT_EQ(cell(out.get(), w - 1, h / 2 - 1), red);
        EXPECT_EQ(cell(out.get(), 0, h - 1), green);
        EXPECT_EQ(cell(out.get(), w / 2 - 1, h / 2), green);
        EXPECT_EQ(cell(out.get(), w / 2, h / 2), blue);
        EXPECT_EQ(cell(out.get(), w - 1, h - 1), blue);
    }

    gltest::TestDest *dest_ = nullptr;
    gltest::TestOb *ob_ = nullptr;
    t_pxm_gl_texture *tex_ = nullptr;
    t_symbol *word_ = nullptr;
};

TEST_F(Capture, ADrawingCapturedIntoATextureReadsBackUpright) {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 1, 1);
    const std::vector<std::string> posts = gltest::posts_of([&] { draw(); });
    EXPECT_TRUE(posts.empty()) << ::testing::PrintToString(posts);
    EXPECT_EQ(tex_->capturing, 2);
    ASSERT_NE(readback(), nullptr);
    EXPECT_EQ(readback()->mode, 3) << "\"ctt\" from start-up";
    EXPECT_EQ(tex_->width, 64);
    EXPECT_EQ(tex_->height, 48);
    expect_halves(64, 48);
    // The destination's own drawing is untouched: the capture went elsewhere.
    EXPECT_EQ(plat::wglGetCurrentContext(), dest_->context->record.rc);
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING_EXT), 0);
    EXPECT_EQ(gltest::centre_pixel(), (std::array<int, 4>{0, 0, 0, 0}));
}

TEST_F(Capture, EachModeCapturesThroughItsTarget) {
    struct Case {
        const char *word;
        int32_t asked;  // 0: none given
        int32_t mode;   // the readback's
    };
    // Without render to texture, "rtt" copies as "ctt" does.
    for (const Case &c : {Case{"fbo", 0, 1}, Case{"rtt", 0, 3}, Case{"ctt", 0, 3}, Case{"ctt", 1, 1}, Case{"fbo", 2, 3},
                          Case{"fbo", 3, 3}}) {
        SCOPED_TRACE(std::string(c.word) + " " + std::to_string(c.asked));
        pxm::settings().glreadback.store(gensym(c.word));
        pxm::gl::pxm_gl_texture_release_readback(tex_);
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        const GLint mv = integer(GL_MODELVIEW_STACK_DEPTH), pj = integer(GL_PROJECTION_STACK_DEPTH);
        t_atom mode;
        atom_setlong(&mode, c.asked);
        ASSERT_EQ(pxm::gl::pxm_gl_texture_begin_capture(tex_, c.asked ? 1 : 0, &mode), 0);
        EXPECT_EQ(tex_->capturing, 3);
        ASSERT_EQ(readback()->mode, c.mode);
        if (c.mode == 1) {
            EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING_EXT), readback()->fbo->framebuffer);
        } else {
            ASSERT_NE(readback()->pbuffer, nullptr);
            EXPECT_EQ(plat::wglGetCurrentContext(), readback()->pbuffer->context->rc);
            EXPECT_EQ(pxm_gl_get_context(), readback()->pbuffer->context);
        }
        draw_halves(ob_);
        ASSERT_EQ(pxm::gl::pxm_gl_texture_end_capture(tex_, 0, nullptr), 0);
        EXPECT_EQ(pxm_gl_get_context(), &dest_->context->record);
        EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING_EXT), 0);
        GLint after[4];
        glGetIntegerv(GL_VIEWPORT, after);
        EXPECT_EQ(std::vector<GLint>(after, after + 4), std::vector<GLint>(viewport, viewport + 4));
        EXPECT_EQ(integer(GL_MODELVIEW_STACK_DEPTH), mv);
        EXPECT_EQ(integer(GL_PROJECTION_STACK_DEPTH), pj);
        expect_halves(64, 48);
    }
}

TEST_F(Capture, AModeNoReadbackHasBindsNothing) {
    for (long asked : {0L, 4L, -1L}) {
        t_atom mode;
        atom_setlong(&mode, asked);
        EXPECT_EQ(pxm::gl::pxm_gl_texture_begin_capture(tex_, 1, &mode), PXM_ERR_INVALID_PTR);
        EXPECT_EQ(tex_->capturing, 0);
        EXPECT_EQ(tex_->readback, nullptr);
        EXPECT_EQ(pxm_gl_get_context(), &dest_->context->record);
    }
}

TEST_F(Capture, SizesFollowDimAndPowersOfTwoWithoutRectangles) {
    for (const char *word : {"fbo", "ctt"}) {
        SCOPED_TRACE(word);
        pxm::settings().glreadback.store(gensym(word));
        pxm::gl::pxm_gl_texture_release_readback(tex_);
        pxm_attr_setlong(tex_, gensym("rectangle"), 1);
        t_atom_long first[2] = {64, 48};
        pxm_attr_setlong_array(tex_, gensym("dim"), 2, first);
        draw();
        expect_halves(64, 48);
        EXPECT_GT(tex_->glid, 0) << "the capture lies in a GL texture";
        t_atom_long smaller[2] = {32, 16};
        pxm_attr_setlong_array(tex_, gensym("dim"), 2, smaller);
        draw();
        EXPECT_EQ(readback()->width, 32);
        EXPECT_EQ(readback()->height, 16);
        expect_halves(32, 16);
        // Without rectangles the capture is a square power of two: 100 x 60 draws at 128 x 128.
        pxm_attr_setlong(tex_, gensym("rectangle"), 0);
        t_atom_long odd[2] = {100, 60};
        pxm_attr_setlong_array(tex_, gensym("dim"), 2, odd);
        std::vector<std::string> posts = gltest::posts_of([&] { draw(); });
        EXPECT_TRUE(posts.empty()) << ::testing::PrintToString(posts);
        EXPECT_EQ(tex_->rebuild, 0);
        EXPECT_EQ(tex_->capturing, 2);
        EXPECT_EQ(tex_->gltarget, GL_TEXTURE_2D);
        EXPECT_EQ(readback()->width, 128);
        EXPECT_EQ(readback()->height, 128);
        if (readback()->pbuffer) {
            EXPECT_EQ(readback()->pbuffer->width, 128);
            EXPECT_EQ(readback()->pbuffer->height, 128);
            EXPECT_EQ(readback()->pbuffer->target, GL_TEXTURE_2D);
        }
        expect_halves(128, 128);
    }
}

TEST_F(Capture, CapturesNestAndRestoreTheOuterTarget) {
    for (const char *word : {"fbo", "ctt"}) {
        SCOPED_TRACE(word);
        pxm::settings().glreadback.store(gensym(word));
        pxm::gl::pxm_gl_texture_release_readback(tex_);
        auto *inner = pxm::gl::pxm_gl_texture_new(gensym("gl4_cap_dest"));
        ASSERT_NE(inner, nullptr);
        ASSERT_EQ(pxm::gl::pxm_gl_texture_begin_capture(tex_, 0, nullptr), 0);
        const GLint outer = integer(GL_FRAMEBUFFER_BINDING_EXT);
        t_pxm_gl_context *outer_context = pxm_gl_get_context();
        ASSERT_EQ(pxm::gl::pxm_gl_texture_begin_capture(inner, 0, nullptr), 0);
        EXPECT_TRUE(integer(GL_FRAMEBUFFER_BINDING_EXT) != outer || pxm_gl_get_context() != outer_context);
        pxm::gl::pxm_gl_texture_end_capture(inner, 0, nullptr);
        EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING_EXT), outer);
        EXPECT_EQ(pxm_gl_get_context(), outer_context);
        draw_halves(ob_);
        pxm::gl::pxm_gl_texture_end_capture(tex_, 0, nullptr);
        EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING_EXT), 0);
        EXPECT_EQ(pxm_gl_get_context(), &dest_->context->record);
        expect_halves(64, 48);
        pxm_object_free(inner);
    }
}

TEST_F(Capture, AMatrixAfterACaptureReleasesTheReadback) {
    draw();
    ASSERT_NE(tex_->readback, nullptr);
    Matrix m = pxmtest::make_matrix("char", 4, {8, 4});
    pxm_object_method(m.get(), _pxm_sym_register, gensym("gl4_cap_matrix"));
    t_atom a;
    atom_setsym(&a, gensym("gl4_cap_matrix"));
    EXPECT_EQ(pxm::gl::pxm_gl_texture_matrix_message(tex_, 1, &a), 0);
    EXPECT_EQ(tex_->readback, nullptr);
    EXPECT_EQ(tex_->capturing, 0);
    // A texture freed while it holds a capture gives its readback back too (no leak under ASan).
    draw();
    EXPECT_NE(tex_->readback, nullptr);
}

TEST_F(Capture, EndingWithoutABeginDoesNothing) {
    const GLint mv = integer(GL_MODELVIEW_STACK_DEPTH);
    EXPECT_EQ(pxm::gl::pxm_gl_texture_end_capture(tex_, 0, nullptr), 0);
    EXPECT_EQ(integer(GL_MODELVIEW_STACK_DEPTH), mv);
    EXPECT_EQ(tex_->capturing, 0);
    EXPECT_EQ(pxm::gl::pxm_gl_texture_begin_capture(nullptr, 0, nullptr), PXM_ERR_GENERIC);
}

TEST_F(Capture, AContextWithoutFramebuffersCapturesThroughAPbuffer) {
    t_pxm_gl_support *s = dest_->context->record.support;
    ASSERT_NE(s, nullptr);
    pxm::settings().glreadback.store(gensym("fbo"));
    s->framebufferobject = 0;
    long err = 0;
    std::vector<std::string> posts = gltest::posts_of([&] { err = pxm::gl::pxm_gl_texture_begin_capture(tex_, 0, nullptr); });
    const std::string no_fbo = "pxm.gl.readback: error initializing framebuffer: framebuffer objects not supported!";
    EXPECT_EQ(posts, (std::vector<std::string>{no_fbo, no_fbo}));
    ASSERT_EQ(err, 0);
    EXPECT_EQ(readback()->mode, 3);
    draw_halves(ob_);
    pxm::gl::pxm_gl_texture_end_capture(tex_, 0, nullptr);
    s->framebufferobject = 1;
    expect_halves(64, 48);

    // Neither: refused with the reasons, nothing bound.
    pxm::gl::pxm_gl_texture_release_readback(tex_);
    s->framebufferobject = s->pbuffer = 0;
    posts = gltest::posts_of([&] { err = pxm::gl::pxm_gl_texture_begin_capture(tex_, 0, nullptr); });
    s->framebufferobject = s->pbuffer = 1;
    EXPECT_EQ(err, PXM_ERR_GENERIC);
    EXPECT_EQ(tex_->capturing, 0);
    const std::string no_pbuffer = "pxm.gl.readback: unable to create framebuffer: pbuffers not supported!!";
    EXPECT_EQ(posts, (std::vector<std::string>{no_fbo, no_fbo, no_pbuffer, no_pbuffer,
                                               "pxm.gl.texture: error creating readback mechanism for capture!"}));
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING_EXT), 0);
    EXPECT_EQ(pxm_gl_get_context(), &dest_->context->record);
}

// A framebuffer object freed before the texture it attached by name must not stay the texture's
// capture framebuffer: the texture captures through a framebuffer of its own again.
TEST_F(Capture, ATextureOutlivesTheFramebufferObjectThatAttachedIt) {
    pxm::settings().glreadback.store(gensym("fbo"));
    void *fbo = pxm_object_new(gensym("pxm_gl_fbo"), gensym("gl4_cap_dest"));
    ASSERT_NE(fbo, nullptr);
    pxm_attr_setsym(fbo, gensym("color_attachment"), gensym("gl4_cap_tex"));
    ASSERT_EQ(tex_->capture_fbo, fbo);
    draw();
    ASSERT_NE(readback(), nullptr);
    EXPECT_EQ(readback()->fbo, static_cast<t_pxm_gl_fbo *>(fbo));
    expect_halves(64, 48);
    pxm_object_free(fbo);
    EXPECT_EQ(tex_->capture_fbo, nullptr);
    EXPECT_EQ(tex_->readback, nullptr);
    const std::vector<std::string> posts = gltest::posts_of([&] { draw(); });
    EXPECT_TRUE(posts.empty()) << ::testing::PrintToString(posts);
    ASSERT_NE(readback(), nullptr);
    EXPECT_EQ(readback()->owns_fbo, 1);
    expect_halves(64, 48);
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING_EXT), 0);
}

// Attaching another texture at the point takes the first one out: it no longer points at the
// framebuffer object, which may be freed before it.
TEST_F(Capture, ATextureReplacedAtItsPointLetsGoOfTheFramebufferObject) {
    void *fbo = pxm_object_new(gensym("pxm_gl_fbo"), gensym("gl4_cap_dest"));
    ASSERT_NE(fbo, nullptr);
    auto *other = pxm::gl::pxm_gl_texture_new(gensym("gl4_cap_dest"));
    ASSERT_NE(other, nullptr);
    pxm_attr_setsym(other, gensym("name"), gensym("gl4_cap_other"));
    pxm_attr_setsym(fbo, gensym("color_attachment"), gensym("gl4_cap_tex"));
    draw();
    ASSERT_EQ(tex_->capture_fbo, fbo);
    pxm_attr_setsym(fbo, gensym("color_attachment"), gensym("gl4_cap_other"));
    EXPECT_EQ(other->capture_fbo, fbo);
    EXPECT_EQ(tex_->capture_fbo, nullptr);
    EXPECT_EQ(tex_->readback, nullptr) << "its readback drew through the framebuffer object";
    pxm_object_free(fbo);
    EXPECT_EQ(other->capture_fbo, nullptr);
    draw();
    expect_halves(64, 48);
    pxm_object_free(other);
}

TEST_F(Capture, TheDepthBufferFollowsCaptureDepthbits) {
    pxm::settings().glreadback.store(gensym("fbo"));
    draw();
    const int32_t bits = dest_->context->record.support->depthbits;
    EXPECT_EQ(tex_->capture_depthbits, bits);
    EXPECT_EQ(readback()->depth != nullptr, bits > 0);
    pxm::gl::pxm_gl_texture_release_readback(tex_);
    pxm_attr_setlong(tex_, gensym("capture_depthbits"), 0);
    draw();
    EXPECT_EQ(readback()->depth, nullptr);
    expect_halves(64, 48);
}

}  // namespace
