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

#include "capture_fixture.h"

namespace {

using gltest::Capture;
using gltest::draw_halves;
using gltest::integer;
using pxmtest::Matrix;

// The frame is cleared to all zeros first and the clear colour then set to blue, so the capture's
// background differs from what the destination already holds. The centre pixel read at the end can
// then tell whether any of the drawing landed there.
TEST_F(Capture, ADrawingCapturedIntoATextureReadsBackUpright) {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 1, 1);
    const std::vector<std::string> posts = gltest::posts_of([&] { draw(); });
    EXPECT_TRUE(posts.empty()) << ::testing::PrintToString(posts);
    // A finished capture leaves 2 here; between begin and end the value is 3, and it is 0 when the
    // texture holds no capture.
    EXPECT_EQ(tex_->capturing, 2);
    ASSERT_NE(readback(), nullptr);
    EXPECT_EQ(readback()->mode, 3) << "\"ctt\" from start-up";
    EXPECT_EQ(tex_->width, 64);
    EXPECT_EQ(tex_->height, 48);
    // At 64 x 48 this looks at both sides of each edge: (63, 23) is the last red cell, (31, 24)
    // the last green one in its row and (32, 24) the first blue one.
    expect_halves(64, 48);
    // The destination's own drawing is untouched: the capture went elsewhere.
    EXPECT_EQ(plat::wglGetCurrentContext(), dest_->context->record.rc);
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING_EXT), 0);
    EXPECT_EQ(gltest::centre_pixel(), (std::array<int, 4>{0, 0, 0, 0}));
}

// The mode comes from the argument when one is given and from the setting otherwise: "ctt" with 1
// yields mode 1, "ctt" alone yields 3. Begin and end are called directly here, so the state
// between them can be looked at.
TEST_F(Capture, EachModeCapturesThroughItsTarget) {
    struct Case {
        const char *word;
        int32_t asked;  // 0: none given
        int32_t mode;   // the readback's
    };
    for (const Case &c : {Case{"fbo", 0, 1}, Case{"rtt", 0, 2}, Case{"ctt", 0, 3}, Case{"ctt", 1, 1},
                          Case{"fbo", 2, 2}, Case{"fbo", 3, 3}}) {
        SCOPED_TRACE(std::string(c.word) + " " + std::to_string(c.asked));
        pxm::settings().glreadback.store(gensym(c.word));
        // Without this the readback of the round before would still hang on the texture; now the
        // one checked below is made under this round's word and argument.
        pxm::gl::pxm_gl_texture_release_readback(tex_);
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        // Taken before the capture begins, to be compared after it ends: a push without its pop
        // would show as a different depth.
        const GLint mv = integer(GL_MODELVIEW_STACK_DEPTH), pj = integer(GL_PROJECTION_STACK_DEPTH);
        t_atom mode;
        atom_setlong(&mode, c.asked);
        ASSERT_EQ(pxm::gl::pxm_gl_texture_begin_capture(tex_, c.asked ? 1 : 0, &mode), 0);
        EXPECT_EQ(tex_->capturing, 3);
        ASSERT_EQ(readback()->mode, c.mode);
        // Mode 1 stays in the destination's context and changes the framebuffer binding. The other
        // modes draw into a pbuffer with a context of its own, so there the current context is
        // what changes.
        if (c.mode == 1) {
            EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING_EXT), readback()->fbo->framebuffer);
        } else {
            ASSERT_NE(readback()->pbuffer, nullptr);
            EXPECT_EQ(plat::wglGetCurrentContext(), readback()->pbuffer->context->rc);
            EXPECT_EQ(pxm_gl_get_context(), readback()->pbuffer->context);
        }
        // The test issues no clear itself, yet expect_halves wants blue at the lower right, so
        // beginning the capture has to supply the background.
        draw_halves(ob_);
        ASSERT_EQ(pxm::gl::pxm_gl_texture_end_capture(tex_, 0, nullptr), 0);
        EXPECT_EQ(pxm_gl_get_context(), &dest_->context->record);
        EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING_EXT), 0);
        GLint after[4];
        glGetIntegerv(GL_VIEWPORT, after);
        EXPECT_EQ(std::vector<GLint>(after, after + 4), std::vector<GLint>(viewport, viewport + 4));
        EXPECT_EQ(integer(GL_MODELVIEW_STACK_DEPTH), mv);
        EXPECT_EQ(integer(GL_PROJECTION_STACK_DEPTH), pj);
        // Modes 2 and 3 both have a pbuffer, so its presence alone does not tell them apart; the
        // pbuffer's own mode does.
        if (c.mode == 2) EXPECT_EQ(readback()->pbuffer->mode, pxm::gl::kPbufferRenderToTexture);
        expect_halves(64, 48);
    }
}

TEST_F(Capture, AModeNoReadbackHasBindsNothing) {
    // The values just outside 1 to 3, and a negative one. An explicit 0 is refused, unlike a
    // missing argument, which falls back to the setting. SetUp draws nothing, so the readback is
    // null beforehand and has to stay so.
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
    for (const char *word : {"fbo", "rtt", "ctt"}) {
        SCOPED_TRACE(word);
        pxm::settings().glreadback.store(gensym(word));
        pxm::gl::pxm_gl_texture_release_readback(tex_);
        // The round before left rectangles off.
        pxm_attr_setlong(tex_, gensym("rectangle"), 1);
        // The size needs setting back as well, since each round ends at 100 x 60.
        t_atom_long first[2] = {64, 48};
        pxm_attr_setlong_array(tex_, gensym("dim"), 2, first);
        draw();
        expect_halves(64, 48);
        EXPECT_GT(tex_->glid, 0) << "the capture lies in a GL texture";
        EXPECT_EQ(tex_->gltarget, GL_TEXTURE_RECTANGLE_ARB);
        // Null in the "fbo" round, where there is no pbuffer whose size and target could be
        // compared.
        if (readback()->pbuffer) {
            EXPECT_EQ(readback()->pbuffer->width, 64);
            EXPECT_EQ(readback()->pbuffer->height, 48);
            EXPECT_EQ(readback()->pbuffer->target, GL_TEXTURE_RECTANGLE_ARB);
        }
        t_atom_long smaller[2] = {32, 16};
        // The readback is not released here, so the next draw itself has to notice the new size
        // and carry it through to the readback.
        pxm_attr_setlong_array(tex_, gensym("dim"), 2, smaller);
        draw();
        EXPECT_EQ(readback()->width, 32);
        EXPECT_EQ(readback()->height, 16);
        expect_halves(32, 16);
        // Without rectangles the capture is a square power of two: 100 x 60 draws at 128 x 128.
        pxm_attr_setlong(tex_, gensym("rectangle"), 0);
        // 60 alone would fit into 64, but the longer side decides for both: 100 goes up to 128.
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
        // The read-back matrix has the drawn size, 128 x 128, not the 100 x 60 of "dim", and the
        // halves are stretched over all of it.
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
        // Both the binding and the context are kept, because which of them identifies the outer
        // target depends on the mode.
        const GLint outer = integer(GL_FRAMEBUFFER_BINDING_EXT);
        t_pxm_gl_context *outer_context = pxm_gl_get_context();
        ASSERT_EQ(pxm::gl::pxm_gl_texture_begin_capture(inner, 0, nullptr), 0);
        // Either difference will do: with "fbo" the context stays the same and the binding
        // changes, while with "ctt" each capture has its own pbuffer context and the bindings may
        // be equal.
        EXPECT_TRUE(integer(GL_FRAMEBUFFER_BINDING_EXT) != outer || pxm_gl_get_context() != outer_context);
        pxm::gl::pxm_gl_texture_end_capture(inner, 0, nullptr);
        EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING_EXT), outer);
        EXPECT_EQ(pxm_gl_get_context(), outer_context);
        // Drawn only after the inner capture has ended, so the picture reaches tex_ only if the
        // outer target really came back.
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
    // The message names its matrix by symbol, so the matrix has to be registered under that name
    // before it is sent.
    Matrix m = pxmtest::make_matrix("char", 4, {8, 4});
    pxm_object_method(m.get(), _pxm_sym_register, gensym("gl4_cap_matrix"));
    t_atom a;
    atom_setsym(&a, gensym("gl4_cap_matrix"));
    EXPECT_EQ(pxm::gl::pxm_gl_texture_matrix_message(tex_, 1, &a), 0);
    EXPECT_EQ(tex_->readback, nullptr);
    EXPECT_EQ(tex_->capturing, 0);
    // A texture freed while it holds a capture gives its readback back too (no leak under ASan).
    draw();
    // Left in place on purpose: TearDown frees the texture with this readback still attached.
    EXPECT_NE(tex_->readback, nullptr);
}

TEST_F(Capture, EndingWithoutABeginDoesNothing) {
    const GLint mv = integer(GL_MODELVIEW_STACK_DEPTH);
    // With no capture open, end returns 0 and must not pop the matrix stacks, or it would take
    // away a level that it never pushed.
    EXPECT_EQ(pxm::gl::pxm_gl_texture_end_capture(tex_, 0, nullptr), 0);
    EXPECT_EQ(integer(GL_MODELVIEW_STACK_DEPTH), mv);
    EXPECT_EQ(tex_->capturing, 0);
    EXPECT_EQ(pxm::gl::pxm_gl_texture_begin_capture(nullptr, 0, nullptr), PXM_ERR_GENERIC);
}

TEST_F(Capture, AContextWithoutFramebuffersCapturesThroughAPbuffer) {
    t_pxm_gl_support *s = dest_->context->record.support;
    ASSERT_NE(s, nullptr);
    pxm::settings().glreadback.store(gensym("fbo"));
    // Clearing the flag in the context's support record makes the library see a context without
    // framebuffer objects, whatever the driver offers.
    s->framebufferobject = 0;
    long err = 0;
    std::vector<std::string> posts = gltest::posts_of([&] { err = pxm::gl::pxm_gl_texture_begin_capture(tex_, 0, nullptr); });
    const std::string no_fbo = "pxm.gl.readback: error initializing framebuffer: framebuffer objects not supported!";
    EXPECT_EQ(posts, (std::vector<std::string>{no_fbo, no_fbo}));
    ASSERT_EQ(err, 0);
    // The setting asks for mode 1, and the fallback is 2 rather than the 3 that "ctt" would give.
    EXPECT_EQ(readback()->mode, 2) << "the pbuffer bound as the texture";
    draw_halves(ob_);
    pxm::gl::pxm_gl_texture_end_capture(tex_, 0, nullptr);
    s->framebufferobject = 1;
    expect_halves(64, 48);

    // Neither: refused with the reasons, nothing bound.
    pxm::gl::pxm_gl_texture_release_readback(tex_);
    s->framebufferobject = s->pbuffer = 0;
    posts = gltest::posts_of([&] { err = pxm::gl::pxm_gl_texture_begin_capture(tex_, 0, nullptr); });
    // Put back straight after the call, ahead of the checks, since the flags belong to the context
    // that the rest of the test and TearDown go on using.
    s->framebufferobject = s->pbuffer = 1;
    EXPECT_EQ(err, PXM_ERR_GENERIC);
    EXPECT_EQ(tex_->capturing, 0);
    const std::string no_pbuffer = "pxm.gl.readback: unable to create framebuffer: pbuffers not supported!!";
    // The order matters: both framebuffer refusals come before both pbuffer refusals, and the
    // texture's own message closes the list.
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
    // Attaching by name also writes the framebuffer object into the texture, and the next capture
    // draws through it instead of making its own.
    ASSERT_EQ(tex_->capture_fbo, fbo);
    draw();
    ASSERT_NE(readback(), nullptr);
    EXPECT_EQ(readback()->fbo, static_cast<t_pxm_gl_fbo *>(fbo));
    expect_halves(64, 48);
    pxm_object_free(fbo);
    EXPECT_EQ(tex_->capture_fbo, nullptr);
    // The readback borrowed the freed framebuffer object, so it has to go as well; a later capture
    // through it would use a dangling pointer.
    EXPECT_EQ(tex_->readback, nullptr);
    const std::vector<std::string> posts = gltest::posts_of([&] { draw(); });
    EXPECT_TRUE(posts.empty()) << ::testing::PrintToString(posts);
    ASSERT_NE(readback(), nullptr);
    // 1 marks a framebuffer that the readback made for itself, in contrast to the borrowed one
    // above.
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
    // Gives tex_ a readback through the framebuffer object; without it the null check after the
    // replacement would hold trivially.
    draw();
    ASSERT_EQ(tex_->capture_fbo, fbo);
    pxm_attr_setsym(fbo, gensym("color_attachment"), gensym("gl4_cap_other"));
    EXPECT_EQ(other->capture_fbo, fbo);
    EXPECT_EQ(tex_->capture_fbo, nullptr);
    EXPECT_EQ(tex_->readback, nullptr) << "its readback drew through the framebuffer object";
    // Freed before either texture, so a pointer left behind in one of them would dangle in the
    // draw below or when the textures are freed.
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
    // The depth buffer exists only when the context reports depth bits, so the expectation follows
    // that number instead of assuming one.
    EXPECT_EQ(readback()->depth != nullptr, bits > 0);
    pxm::gl::pxm_gl_texture_release_readback(tex_);
    pxm_attr_setlong(tex_, gensym("capture_depthbits"), 0);
    draw();
    // With 0 bits asked for, the new readback has no depth buffer. The picture stays the same
    // because unit_square switches the depth test off.
    EXPECT_EQ(readback()->depth, nullptr);
    expect_halves(64, 48);
}

}  // namespace
