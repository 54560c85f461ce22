// What captures give: the picture of a plain EGL program's framebuffer readback in every mode,
// float values read into the capture matrix when the capture ends, a follower's copy, and the
// read of a capture into matrices of other shapes.
#include "capture_fixture.h"

#include <string>
#include <vector>

#include "texture_bytes.h"

namespace {

using gltest::integer;
using pxmtest::Matrix;

// A red triangle over the clear colour.
void draw_triangle() {
    gltest::unit_square();
    glColor4f(1, 0, 0, 1);
    glBegin(GL_TRIANGLES);
    glVertex2f(0.1f, 0.15f);
    glVertex2f(0.87f, 0.3f);
    glVertex2f(0.4f, 0.93f);
    glEnd();
}

// The same drawing by a plain EGL program into a framebuffer object, cleared blue: A R G B cells,
// the top row first.
std::vector<unsigned char> plain_triangle(int w, int h) {
    const std::vector<unsigned char> bgra = gltest::plain_fbo_frame(
        w, h,
        [] {
            glClearColor(0, 0, 1, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            draw_triangle();
        },
        GL_BGRA);
    std::vector<unsigned char> argb;
    for (int y = h - 1; y >= 0 && !bgra.empty(); --y)
        for (int x = 0; x < w; ++x) {
            const unsigned char *p = bgra.data() + (y * w + x) * 4;
            argb.insert(argb.end(), {p[3], p[2], p[1], p[0]});
        }
    return argb;
}

std::vector<unsigned char> cells_of(pxm_matrix *m) {
    std::vector<unsigned char> out;
    for (int32_t y = 0; y < m->info.dim[1]; ++y)
        for (int32_t x = 0; x < m->info.dim[0]; ++x)
            for (int32_t p = 0; p < m->info.planecount; ++p) out.push_back(pxmtest::get<uint8_t>(m, {x, y}, p));
    return out;
}

class CaptureReadback : public gltest::Capture {};

TEST_F(CaptureReadback, EveryModeGivesThePlainProgramsPicture) {
    const std::vector<unsigned char> plain = plain_triangle(64, 48);
    dest_->context->make_current();
    ASSERT_EQ(plain.size(), 64u * 48u * 4u);
    ob_->on_draw = [](gltest::TestOb *) { draw_triangle(); };
    struct Case {
        const char *word;
        int32_t mode;
    };
    for (const Case &c : {Case{"fbo", 1}, Case{"rtt", 2}, Case{"ctt", 3}}) {
        SCOPED_TRACE(c.word);
        pxm::settings().glreadback.store(gensym(c.word));
        pxm::gl::pxm_gl_texture_release_readback(tex_);
        draw();
        ASSERT_NE(readback(), nullptr);
        EXPECT_EQ(readback()->mode, c.mode);
        EXPECT_EQ(readback()->pbuffer != nullptr, c.mode != 1);
        Matrix out = read_back();
        ASSERT_EQ(out->info.dim[0], 64);
        ASSERT_EQ(out->info.dim[1], 48);
        EXPECT_EQ(cells_of(out.get()), plain);
    }
}

// A float capture with a capture matrix draws its textures through the plain texture program and
// reads the drawing into that matrix as it ends.
TEST_F(CaptureReadback, AFloatCaptureFillsItsMatrixAtTheEnd) {
    static GLuint texel = 0;
    glGenTextures(1, &texel);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texel);
    const float value[4] = {0.25f, 0.5f, 0.75f, 1.f};
    glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA32F, 1, 1, 0, GL_RGBA, GL_FLOAT, value);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
    ob_->on_draw = [](gltest::TestOb *) {
        gltest::draw_halves(nullptr);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texel);
        glRectf(0, 0, 1, 1);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
    };
    pxm_attr_setsym(tex_, gensym("type"), gensym("float32"));
    struct Case {
        const char *word;
        float tolerance;
    };
    for (const Case &c : {Case{"fbo", 0.f}, Case{"ctt", 0.f}}) {
        SCOPED_TRACE(c.word);
        pxm::settings().glreadback.store(gensym(c.word));
        pxm::gl::pxm_gl_texture_release_readback(tex_);
        Matrix first = pxmtest::make_matrix("float32", 4, {1, 1});
        t_atom a;
        atom_setobj(&a, first.get());
        ASSERT_EQ(pxm::gl::pxm_gl_texture_tomatrix(tex_, 1, &a), 0);
        ASSERT_NE(tex_->capture_wrapper, nullptr);
        auto *m = static_cast<pxm_matrix *>(pxm_object_method(tex_->capture_wrapper, gensym("getmatrix")));
        ASSERT_NE(m, nullptr);
        std::fill(m->data, m->data + m->info.size, 0);
        draw();
        ASSERT_EQ(m->info.type, _pxm_sym_float32);
        EXPECT_EQ(m->info.dim[0], 64);
        for (int32_t y : {0, 47})
            for (int32_t x : {0, 63})
                for (int32_t p = 0; p < 4; ++p)
                    EXPECT_NEAR(pxmtest::get<float>(m, {x, y}, p), value[p], c.tolerance) << x << " " << y << " " << p;
        EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB)) << "the program went with the capture";
    }
    glDeleteTextures(1, &texel);
}

// A half-precision capture binds the program without a capture matrix; its end lets go of it too,
// or the destination would go on drawing through it.
TEST_F(CaptureReadback, AHalfCaptureLeavesNoProgramBehind) {
    pxm::settings().glreadback.store(gensym("fbo"));
    pxm_attr_setsym(tex_, gensym("type"), gensym("float16"));
    ASSERT_EQ(pxm::gl::pxm_gl_texture_begin_capture(tex_, 0, nullptr), 0);
    ASSERT_EQ(tex_->gldatatype, GL_HALF_FLOAT_ARB);
    EXPECT_TRUE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
    pxm::gl::pxm_gl_texture_end_capture(tex_, 0, nullptr);
    EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
}

TEST_F(CaptureReadback, AFollowerHoldsTheSamePixels) {
    auto *follower = pxm::gl::pxm_gl_texture_new(gensym("gl4_cap_dest"));
    ASSERT_NE(follower, nullptr);
    pxm_attr_setsym(follower, gensym("capture_source"), gensym("gl4_cap_tex"));
    EXPECT_EQ(follower->capture_source_attached, 1);
    for (const char *word : {"fbo", "ctt"}) {
        SCOPED_TRACE(word);
        pxm::settings().glreadback.store(gensym(word));
        pxm::gl::pxm_gl_texture_release_readback(tex_);
        draw();
        EXPECT_EQ(follower->width, 64);
        EXPECT_EQ(follower->height, 48);
        EXPECT_EQ(gltest::texture_bytes(follower), gltest::texture_bytes(tex_));
    }
    // A source that goes away is no longer followed; a new one of that name is, at the next bind.
    pxm_object_free(tex_);
    EXPECT_EQ(follower->capture_source_attached, 0);
    tex_ = pxm::gl::pxm_gl_texture_new(gensym("gl4_cap_dest"));
    pxm_attr_setsym(tex_, gensym("name"), gensym("gl4_cap_tex"));
    pxm::gl::pxm_gl_texture_bind(follower, 0, nullptr);
    pxm::gl::pxm_gl_texture_unbind(follower, 0, nullptr);
    EXPECT_EQ(follower->capture_source_attached, 1);
    pxm_object_free(follower);
}

TEST_F(CaptureReadback, ACaptureIsReadIntoMatricesAsFarAsBothReach) {
    for (const char *word : {"fbo", "ctt"}) {
        SCOPED_TRACE(word);
        pxm::settings().glreadback.store(gensym(word));
        pxm::gl::pxm_gl_texture_release_readback(tex_);
        ASSERT_EQ(pxm::gl::pxm_gl_texture_begin_capture(tex_, 0, nullptr), 0);
        gltest::draw_halves(ob_);
        t_pxm_gl_readback *r = readback();
        // Names of nothing, or of something else.
        std::vector<std::string> posts;
        long err = 0;
        posts = gltest::posts_of([&] { err = pxm::gl::pxm_gl_readback_tomatrix(r, gensym("gl7_nothing_here")); });
        EXPECT_EQ(err, PXM_ERR_GENERIC);
        EXPECT_TRUE(posts.empty());
        posts = gltest::posts_of([&] { err = pxm::gl::pxm_gl_readback_tomatrix(r, gensym("gl4_cap_tex")); });
        EXPECT_EQ(err, PXM_ERR_GENERIC);
        EXPECT_EQ(posts, std::vector<std::string>{"pxm.gl.readback:: unable to find matrix gl4_cap_tex"});

        // Rows of three bytes a cell, packed (no padding) or padded to other than whole cells,
        // take exactly their cells: bottom rows of the drawing, green then blue.
        for (int32_t flags : {PXM_MATRIX_DATA_PACK_TIGHT, 0}) {
            Matrix rgb = pxmtest::make_matrix("char", 3, {37, 5}, flags);
            pxm_object_method(rgb.get(), _pxm_sym_register, gensym("gl7_rgb"));
            ASSERT_EQ(pxm::gl::pxm_gl_readback_tomatrix(r, gensym("gl7_rgb")), 0);
            for (int32_t y = 0; y < 5; ++y)
                for (int32_t x : {0, 31, 32, 36}) {
                    const std::vector<int> want = x < 32 ? std::vector<int>{0, 255, 0} : std::vector<int>{0, 0, 255};
                    const std::vector<int> got{pxmtest::get<uint8_t>(rgb.get(), {x, y}, 0),
                                               pxmtest::get<uint8_t>(rgb.get(), {x, y}, 1),
                                               pxmtest::get<uint8_t>(rgb.get(), {x, y}, 2)};
                    EXPECT_EQ(got, want) << flags << ": " << x << " " << y;
                }
            pxm_object_unregister(rgb.get());
        }
        // A matrix larger than the drawing keeps what lies beyond it.
        Matrix big = pxmtest::make_matrix("char", 4, {80, 60});
        std::fill(big->data, big->data + big->info.size, 7);
        pxm_object_method(big.get(), _pxm_sym_register, gensym("gl7_big"));
        ASSERT_EQ(pxm::gl::pxm_gl_readback_tomatrix(r, gensym("gl7_big")), 0);
        EXPECT_EQ(pxmtest::get<uint8_t>(big.get(), {63, 47}, 2), 255) << "red, B G R A";
        for (int32_t p = 0; p < 4; ++p) {
            EXPECT_EQ(pxmtest::get<uint8_t>(big.get(), {64, 0}, p), 7);
            EXPECT_EQ(pxmtest::get<uint8_t>(big.get(), {0, 48}, p), 7);
            EXPECT_EQ(pxmtest::get<uint8_t>(big.get(), {79, 59}, p), 7);
        }
        pxm_object_unregister(big.get());
        pxm::gl::pxm_gl_texture_end_capture(tex_, 0, nullptr);
        EXPECT_EQ(integer(GL_PACK_ALIGNMENT), 1);
        EXPECT_EQ(integer(GL_PACK_ROW_LENGTH), 0);
    }
}

}  // namespace
