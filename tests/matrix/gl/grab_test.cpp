// Grabbing the current context's colour and depth buffers into textures, and copying one texture
// into another by drawing it: what the texture holds afterwards, its size, and refusals.
#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/pxm_matrix_util.h"
#include "matrix/gl/capture/pxm_gl_texture_grab.h"
#include "matrix/gl/pxm_gl_texture.h"
#include "matrix/gl/pxm_gl_texture_upload.h"
#include "ob3d_fixture.h"
#include "pxm_attr.h"
#include "pxm_library.h"
#include "pxm_object.h"
#include "texture_bytes.h"

namespace {

using pxmtest::Matrix;

// Neither side is a power of two, so a texture that has to be one ends up larger than the screen:
// 640 by 480 becomes 1024 by 512.
constexpr int kWidth = 640, kHeight = 480;

// Gives each test a destination with a drawn scene and an empty-handed texture made for it. A test
// grabs into tex_, then compares held(), read from the texture, with screen(), read from the
// buffer. Both read through the current context, which SetUp leaves as the destination's.
class Grab : public pxmtest::Library {
protected:
    void SetUp() override {
        dest_ = gltest::new_dest(gensym("gl7_grab_dest"), kWidth, kHeight, 24);
        ASSERT_TRUE(dest_->context->ok());
        dest_->context->make_current();
        // Takes the same symbol as the destination above, which ties the texture to it.
        tex_ = pxm::gl::pxm_gl_texture_new(gensym("gl7_grab_dest"));
        ASSERT_NE(tex_, nullptr);
        // The copy test names this texture as its own source through this symbol.
        pxm_attr_setsym(tex_, gensym("name"), gensym("gl7_grab_tex"));
        draw_scene();
    }
    void TearDown() override {
        // The texture goes before the destination it was made for, with that destination's context
        // current.
        dest_->context->make_current();
        pxm_object_free(tex_);
        gltest::free_dest(dest_);
    }
    // Colours that differ from pixel to pixel, and triangles at several depths.
    static void draw_scene() {
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0, 0, 0.5f, 1);
        glClearDepth(1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // With near -1 and far 1 the window depth is (1 - z) / 2, so z = 0.9 lands at 0.05 and z =
        // -0.8 at 0.9. A larger z is nearer.
        glOrtho(0, 1, 0, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // GL writes depth only while the depth test is on; without it the buffer would keep the
        // cleared 1 everywhere.
        glEnable(GL_DEPTH_TEST);
        glBegin(GL_TRIANGLES);
        glColor3f(1, 0, 0);
        glVertex3f(0.05f, 0.1f, -0.8f);
        glColor3f(0, 1, 0);
        glVertex3f(0.95f, 0.2f, 0.3f);
        glColor3f(0, 0, 1);
        glVertex3f(0.3f, 0.95f, 0.9f);
        glColor3f(1, 1, 0);
        glVertex3f(0.5f, 0.02f, 0.5f);
        glColor3f(0, 1, 1);
        glVertex3f(0.98f, 0.9f, -0.5f);
        glColor3f(1, 0, 1);
        glVertex3f(0.1f, 0.7f, 0.1f);
        glEnd();
        // Switched off so that it does not carry over into later drawing in this context.
        glDisable(GL_DEPTH_TEST);
        glFinish();
    }
    // The destination's pixels in a rectangle, rows bottom first.
    static std::vector<unsigned char> screen(int x, int y, int w, int h, GLenum format = GL_BGRA,
                                             GLenum type = GL_UNSIGNED_BYTE) {
        // Four bytes a pixel fit both pairs used here, BGRA bytes and one unsigned int of depth.
        // Another format or type must also take four.
        std::vector<unsigned char> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(x, y, w, h, format, type, px.data());
        return px;
    }
    // The texture's pixels in a rectangle from its lower left corner.
    std::vector<unsigned char> held(int w, int h, GLenum format = GL_BGRA, GLenum type = GL_UNSIGNED_BYTE) {
        // The whole texture is read and cut down, since it can be larger than the area. The area
        // must lie within it.
        const std::vector<unsigned char> all = gltest::texture_bytes(tex_, format, type);
        std::vector<unsigned char> part;
        for (int row = 0; row < h; ++row) {
            // Rows are spaced by the texture's width, not the area's: for 640 pixels out of a 1024
            // wide texture, row 1 starts at byte 4096 and 2560 bytes are taken.
            const auto from = all.begin() + static_cast<long>(row) * tex_->width * 4;
            part.insert(part.end(), from, from + w * 4);
        }
        return part;
    }
    // The method's result comes back as a pointer-sized value and is narrowed to the error code, 0
    // for success.
    long grab(long w, long h, long x = 0, long y = 0) {
        return static_cast<long>(reinterpret_cast<intptr_t>(pxm_object_method(tex_, gensym("screen_grab"), w, h, x, y)));
    }

    gltest::TestDest *dest_ = nullptr;
    t_pxm_gl_texture *tex_ = nullptr;
};

TEST_F(Grab, TheWholeScreenIntoARectangleTexture) {
    std::vector<std::string> posts = gltest::posts_of([&] { EXPECT_EQ(grab(kWidth, kHeight), 0); });
    EXPECT_TRUE(posts.empty()) << ::testing::PrintToString(posts);
    EXPECT_EQ(tex_->width, kWidth);
    EXPECT_EQ(tex_->height, kHeight);
    EXPECT_EQ(tex_->gltarget, GL_TEXTURE_RECTANGLE_ARB);
    EXPECT_EQ(tex_->flip, 0);
    EXPECT_EQ(held(kWidth, kHeight), screen(0, 0, kWidth, kHeight));
}

TEST_F(Grab, WithoutRectanglesTheTextureIsAPowerOfTwoHoldingTheAreaAtItsCorner) {
    // Switches the texture from the rectangle target to GL_TEXTURE_2D, whose sides are rounded up
    // here to powers of two.
    pxm_attr_setlong(tex_, gensym("rectangle"), 0);
    EXPECT_EQ(grab(kWidth, kHeight), 0);
    EXPECT_EQ(tex_->width, 1024);
    EXPECT_EQ(tex_->height, 512);
    EXPECT_EQ(tex_->gltarget, GL_TEXTURE_2D);
    EXPECT_EQ(held(kWidth, kHeight), screen(0, 0, kWidth, kHeight));
}

TEST_F(Grab, AnAreaFromAnOffsetAndTheMiddleOfALargerOne) {
    // The offset comes off the size: 640 - 100 gives 540 columns and 480 - 50 gives 430 rows.
    EXPECT_EQ(grab(kWidth, kHeight, 100, 50), 0);
    EXPECT_EQ(tex_->width, kWidth - 100);
    EXPECT_EQ(tex_->height, kHeight - 50);
    EXPECT_EQ(held(kWidth - 100, kHeight - 50), screen(100, 50, kWidth - 100, kHeight - 50));
    // A texture that does not adapt takes the middle of an area larger than itself.
    pxm_attr_setlong(tex_, gensym("adapt"), 0);
    const t_atom_long small[2] = {256, 128};
    pxm_attr_setlong_array(tex_, gensym("dim"), 2, small);
    EXPECT_EQ(grab(kWidth, kHeight), 0);
    EXPECT_EQ(tex_->width, 256);
    // The middle starts at (640 - 256) / 2 = 192 across and (480 - 128) / 2 = 176 up.
    EXPECT_EQ(held(256, 128), screen((kWidth - 256) / 2, (kHeight - 128) / 2, 256, 128));
}

TEST_F(Grab, EmptyAndOversizedAreas) {
    // An empty area is a warning, not an error, so the result is still 0.
    std::vector<std::string> posts = gltest::posts_of([&] { EXPECT_EQ(grab(0, kHeight), 0); });
    EXPECT_EQ(posts, std::vector<std::string>{"pxm.gl.texture: warning attempting to grab empty region"});
    // Taken after the empty grab, to show that the refused ones below leave the size alone.
    const t_atom_long before[2] = {tex_->dim[0], tex_->dim[1]};
    const int32_t max = dest_->context->record.support->maxtexturesize;
    long err = 0;
    // Only the width is beyond the limit; 1 << 30 is the 1073741824 in the message.
    posts = gltest::posts_of([&] { err = grab(1L << 30, 16); });
    EXPECT_EQ(err, PXM_ERR_INVALID_PTR);
    EXPECT_EQ(posts, std::vector<std::string>{"pxm.gl.texture: grab size exceeds system capabilities: [1073741824,16] > " +
                                              std::to_string(max)});
    EXPECT_EQ(tex_->dim[0], before[0]) << "the size stays as it was";
    // The other axis and the other method, one past the limit.
    const long depth_err =
        static_cast<long>(reinterpret_cast<intptr_t>(pxm_object_method(tex_, gensym("depth_grab"), 16L, max + 1L)));
    EXPECT_EQ(depth_err, PXM_ERR_INVALID_PTR);
    EXPECT_EQ(tex_->dim[1], before[1]);
}

TEST_F(Grab, TheDepthBuffer) {
    EXPECT_EQ(static_cast<long>(reinterpret_cast<intptr_t>(
                  pxm_object_method(tex_, gensym("depth_grab"), static_cast<long>(kWidth), static_cast<long>(kHeight)))),
              0);
    EXPECT_EQ(tex_->capture_buffer, gensym("depth"));
    EXPECT_EQ(tex_->glformat, GL_DEPTH_COMPONENT);
    EXPECT_EQ(tex_->width, kWidth);
    // The same depths, to the 24 bits the buffer and the texture hold (the driver converts the
    // copy through floats).
    const std::vector<unsigned char> screen_depth = screen(0, 0, kWidth, kHeight, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT);
    const std::vector<unsigned char> grabbed = held(kWidth, kHeight, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT);
    ASSERT_EQ(grabbed.size(), screen_depth.size());
    uint32_t worst = 0;
    std::set<uint32_t> depths;
    for (size_t i = 0; i < grabbed.size(); i += 4) {
        uint32_t a, b;
        std::memcpy(&a, &grabbed[i], 4);
        std::memcpy(&b, &screen_depth[i], 4);
        // Subtracts the smaller from the larger, because an unsigned difference would wrap round.
        worst = std::max(worst, a > b ? a - b : b - a);
        // Dropping the low 8 of 32 bits leaves the 24-bit depth, so rounding noise below that does
        // not count as another depth.
        depths.insert(b >> 8);
    }
    // One 24-bit step is about 256 in a 32-bit reading, so 512 allows two steps.
    EXPECT_LE(worst, 2u << 8);
    // Guards the comparison above, which two buffers of one constant depth would also pass.
    EXPECT_GT(depths.size(), 1000u) << "the scene has many depths";
}

TEST_F(Grab, ACopiedTextureReadsBackLikeItsSource) {
    Matrix m = pxmtest::make_matrix("char", 4, {40, 30});
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x)
            for (int32_t p = 0; p < 4; ++p) pxmtest::put<uint8_t>(m.get(), {x, y}, p, static_cast<uint8_t>(x * 5 + y * 3 + p * 50));
    // Registered so that the source texture can find the matrix by name.
    pxm_object_method(m.get(), _pxm_sym_register, gensym("gl7_grab_source"));
    auto *source = pxm::gl::pxm_gl_texture_new(gensym("gl7_grab_dest"));
    pxm_attr_setsym(source, gensym("name"), gensym("gl7_grab_a"));
    t_atom a;
    atom_setsym(&a, gensym("gl7_grab_source"));
    ASSERT_EQ(pxm::gl::pxm_gl_texture_matrix_message(source, 1, &a), 0);

    atom_setsym(&a, gensym("gl7_grab_a"));
    ASSERT_EQ(pxm::gl::pxm_gl_texture_copy(tex_, 1, &a), 0);
    EXPECT_EQ(tex_->width, 40);
    EXPECT_EQ(tex_->height, 30);
    // Starts at one cell, so it can equal the source's bytes only if it is resized to 40 by 30.
    Matrix out = pxmtest::make_matrix("char", 4, {1, 1});
    atom_setobj(&a, out.get());
    ASSERT_EQ(pxm::gl::pxm_gl_texture_tomatrix(tex_, 1, &a), 0);
    EXPECT_EQ(pxmtest::bytes_of(out.get()), pxmtest::bytes_of(m.get()));

    // Onto itself nothing happens; names of nothing, or of no texture, are refused.
    const std::vector<unsigned char> before = gltest::texture_bytes(tex_);
    atom_setsym(&a, gensym("gl7_grab_tex"));
    EXPECT_EQ(pxm::gl::pxm_gl_texture_copy(tex_, 1, &a), 0);
    EXPECT_EQ(gltest::texture_bytes(tex_), before);
    // The second name does exist, but it belongs to the matrix registered above.
    for (const char *name : {"gl7_grab_nothing", "gl7_grab_source"}) {
        atom_setsym(&a, gensym(name));
        long err = 0;
        const std::vector<std::string> posts = gltest::posts_of([&] { err = pxm::gl::pxm_gl_texture_copy(tex_, 1, &a); });
        EXPECT_EQ(err, PXM_ERR_GENERIC) << name;
        EXPECT_EQ(posts, std::vector<std::string>{"pxm.gl.texture: couldn't get source texture object for copy!"}) << name;
    }
    // TearDown knows nothing of these two: the name is withdrawn and the source texture freed
    // while the destination still exists.
    pxm_object_unregister(m.get());
    pxm_object_free(source);
}

}  // namespace
