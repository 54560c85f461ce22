// Pbuffers of the wgl-shaped layer bound as textures: what was drawn in the pbuffer becomes the
// image of the texture bound in the current context, 2-D or rectangle at the pbuffer's size,
// float pixels unclamped; binding and releasing refuse what they cannot do.
#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "gl_test_util.h"

namespace {

using gltest::LayerContext;

// A pbuffer format of that pixel type with RGBA channels of at least `bits`, bindable as an RGBA
// texture; 0 when the display has none.
int bindable_format(HDC dc, int pixel_type, int bits) {
    const int list[] = {WGL_DRAW_TO_PBUFFER_ARB, 1, WGL_BIND_TO_TEXTURE_RGBA_ARB, 1, WGL_PIXEL_TYPE_ARB, pixel_type,
                        WGL_RED_BITS_ARB, bits, WGL_ALPHA_BITS_ARB, bits, WGL_DOUBLE_BUFFER_ARB, 0, 0, 0};
    int format = 0;
    UINT count = 0;
    plat::wglChoosePixelFormatARB(dc, list, nullptr, 1, &format, &count);
    return count ? format : 0;
}

const int kRgba2d[] = {WGL_TEXTURE_FORMAT_ARB, WGL_TEXTURE_RGBA_ARB, WGL_TEXTURE_TARGET_ARB, WGL_TEXTURE_2D_ARB, 0, 0};
const int kRgbaRectangle[] = {WGL_TEXTURE_FORMAT_ARB, WGL_TEXTURE_RGBA_ARB, WGL_TEXTURE_TARGET_ARB,
                              WGL_TEXTURE_RECTANGLE_NV, 0, 0};

// A pbuffer of the format with a context of its own.
struct Pbuffer {
    Pbuffer(HDC maker, int format, const int *attribs, int width = 4, int height = 2) {
        pb = plat::wglCreatePbufferARB(maker, format, width, height, attribs);
        if (pb) dc = plat::wglGetPbufferDCARB(pb);
        if (dc) rc = plat::wglCreateContext(dc);
    }
    ~Pbuffer() {
        if (rc) plat::wglDeleteContext(rc);
        if (pb) plat::wglDestroyPbufferARB(pb);
    }
    // Clears the pbuffer to the colour in its own context.
    void clear(float r, float g, float b, float a) {
        ASSERT_TRUE(plat::wglMakeCurrent(dc, rc));
        glClearColor(r, g, b, a);
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
    }
    HPBUFFERARB pb = nullptr;
    HDC dc = nullptr;
    HGLRC rc = nullptr;
};

// The RGBA floats of the first texel of the texture, and its internal format, in the current
// context.
std::vector<float> first_texel(GLuint texture, GLint *internal) {
    std::vector<float> px(4 * 2 * 4);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, internal);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, px.data());
    return {px.begin(), px.begin() + 4};
}

TEST(GlLayerRenderTexture, WhatWasDrawnBecomesTheBoundTexturesImage) {
    LayerContext c;
    ASSERT_TRUE(c.ok());
    struct Case {
        int pixel_type, bits;
        std::vector<float> drawn, texel;
        GLint internal;
        float tolerance;
    };
    const Case cases[] = {
        {WGL_TYPE_RGBA_ARB, 8, {0.2f, 1.f, 0.f, 1.f}, {51 / 255.f, 1.f, 0.f, 1.f}, GL_RGBA8, 1e-6f},
        // Float pixels keep what lies outside 0..1.
        {WGL_TYPE_RGBA_FLOAT_ARB, 16, {-0.5f, 2.f, 0.25f, 1.f}, {-0.5f, 2.f, 0.25f, 1.f}, GL_RGBA16F, 0.f},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.pixel_type);
        const int format = bindable_format(c.dc, k.pixel_type, k.bits);
        // Fixed-point pbuffers bind everywhere; float ones where the display has float formats.
        const bool floats = std::string(plat::wglGetExtensionsStringARB(c.dc)).find("_pixel_format_float") != std::string::npos;
        ASSERT_EQ(format > 0, k.pixel_type == WGL_TYPE_RGBA_ARB || floats);
        if (!format) continue;
        Pbuffer p(c.dc, format, kRgba2d);
        ASSERT_NE(p.rc, nullptr);
        int v = 0;
        EXPECT_TRUE(plat::wglQueryPbufferARB(p.pb, WGL_TEXTURE_FORMAT_ARB, &v));
        EXPECT_EQ(v, WGL_TEXTURE_RGBA_ARB);
        EXPECT_TRUE(plat::wglQueryPbufferARB(p.pb, WGL_TEXTURE_TARGET_ARB, &v));
        EXPECT_EQ(v, WGL_TEXTURE_2D_ARB);
        p.clear(k.drawn[0], k.drawn[1], k.drawn[2], k.drawn[3]);
        std::vector<float> read(4);
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_FLOAT, read.data());
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(read[i], k.texel[i], k.tolerance) << "read in the pbuffer " << i;

        c.make_current();
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        ASSERT_TRUE(plat::wglBindTexImageARB(p.pb, WGL_FRONT_LEFT_ARB));
        EXPECT_EQ(plat::wglGetCurrentContext(), c.record.rc) << "binding leaves the current context current";
        GLint internal = 0;
        std::vector<float> texel = first_texel(texture, &internal);
        EXPECT_EQ(internal, k.internal);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(texel[i], k.texel[i], k.tolerance) << i;
        ASSERT_TRUE(plat::wglReleaseTexImageARB(p.pb, WGL_FRONT_LEFT_ARB));

        // Drawn again and bound again: the new drawing.
        p.clear(0, 0, 1, 1);
        c.make_current();
        glBindTexture(GL_TEXTURE_2D, texture);
        ASSERT_TRUE(plat::wglBindTexImageARB(p.pb, WGL_FRONT_LEFT_ARB));
        texel = first_texel(texture, &internal);
        EXPECT_EQ(texel, (std::vector<float>{0, 0, 1, 1}));
        EXPECT_TRUE(plat::wglReleaseTexImageARB(p.pb, WGL_FRONT_LEFT_ARB));
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &texture);
    }
}

// A pbuffer made for a rectangle texture binds as one of its own size, whatever that is: each
// pixel where it was drawn, nothing stretched.
TEST(GlLayerRenderTexture, APbufferForARectangleBindsAsARectangleOfItsSize) {
    LayerContext c;
    ASSERT_TRUE(c.ok());
    EXPECT_NE(std::string(plat::wglGetExtensionsStringARB(c.dc)).find(" WGL_NV_render_texture_rectangle"),
              std::string::npos);
    const int format = bindable_format(c.dc, WGL_TYPE_RGBA_ARB, 8);
    ASSERT_GT(format, 0);
    const int asked[] = {WGL_BIND_TO_TEXTURE_RECTANGLE_RGB_NV, WGL_BIND_TO_TEXTURE_RECTANGLE_RGBA_NV};
    int binds[2] = {0, 0};
    ASSERT_TRUE(plat::wglGetPixelFormatAttribivARB(c.dc, format, 0, 2, asked, binds));
    EXPECT_EQ(binds[1], 1) << "bindable as an RGBA rectangle";
    constexpr int kW = 5, kH = 3;
    Pbuffer p(c.dc, format, kRgbaRectangle, kW, kH);
    ASSERT_NE(p.rc, nullptr);
    int v = 0;
    EXPECT_TRUE(plat::wglQueryPbufferARB(p.pb, WGL_TEXTURE_TARGET_ARB, &v));
    EXPECT_EQ(v, WGL_TEXTURE_RECTANGLE_NV);
    // Blue, with a red pixel in the lower left corner and a green one in the upper right.
    p.clear(0, 0, 1, 1);
    glEnable(GL_SCISSOR_TEST);
    for (const auto &[x, y, r, g] : {std::tuple{0, 0, 1.f, 0.f}, std::tuple{kW - 1, kH - 1, 0.f, 1.f}}) {
        glScissor(x, y, 1, 1);
        glClearColor(r, g, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    glFinish();

    c.make_current();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_RECTANGLE, texture);
    ASSERT_TRUE(plat::wglBindTexImageARB(p.pb, WGL_FRONT_LEFT_ARB));
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE, 0, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(w, kW);
    EXPECT_EQ(h, kH);
    std::vector<unsigned char> px(kW * kH * 4);
    glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    auto at = [&](int x, int y) {
        const auto cell = px.begin() + (y * kW + x) * 4;
        return std::vector<int>(cell, cell + 4);
    };
    EXPECT_EQ(at(0, 0), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(at(kW - 1, kH - 1), (std::vector<int>{0, 255, 0, 255}));
    EXPECT_EQ(at(1, 0), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(at(kW - 1, 0), (std::vector<int>{0, 0, 255, 255}));
    GLint bound_2d = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound_2d);
    EXPECT_EQ(bound_2d, 0) << "no 2-D texture was given the image";
    EXPECT_TRUE(plat::wglReleaseTexImageARB(p.pb, WGL_FRONT_LEFT_ARB));
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    glDeleteTextures(1, &texture);
}

TEST(GlLayerRenderTexture, BindingRefusesWhatItCannotDo) {
    LayerContext c;
    ASSERT_TRUE(c.ok());
    const int format = bindable_format(c.dc, WGL_TYPE_RGBA_ARB, 8);
    ASSERT_GT(format, 0);
    Pbuffer bindable(c.dc, format, kRgba2d), plain(c.dc, format, nullptr);
    ASSERT_NE(bindable.rc, nullptr);
    ASSERT_NE(plain.rc, nullptr);
    bindable.clear(1, 0, 0, 1);
    c.make_current();
    const struct {
        HPBUFFERARB pb;
        int buffer;
        DWORD error;
    } refused[] = {
        {nullptr, WGL_FRONT_LEFT_ARB, plat::kErrorInvalidHandle},
        {plain.pb, WGL_FRONT_LEFT_ARB, plat::kErrorInvalidData},  // made without a texture format
        {bindable.pb, WGL_FRONT_LEFT_ARB + 2, plat::kErrorInvalidData},  // no back buffer
    };
    for (const auto &k : refused) {
        plat::SetLastError(0);
        EXPECT_FALSE(plat::wglBindTexImageARB(k.pb, k.buffer));
        EXPECT_EQ(plat::GetLastError(), k.error);
    }
    plat::SetLastError(0);
    EXPECT_FALSE(plat::wglReleaseTexImageARB(bindable.pb, WGL_FRONT_LEFT_ARB)) << "not bound";
    EXPECT_EQ(plat::GetLastError(), plat::kErrorInvalidOperation);
    EXPECT_TRUE(plat::wglBindTexImageARB(bindable.pb, WGL_FRONT_LEFT_ARB));
    EXPECT_FALSE(plat::wglBindTexImageARB(bindable.pb, WGL_FRONT_LEFT_ARB)) << "bound already";
    EXPECT_EQ(plat::GetLastError(), plat::kErrorInvalidOperation);
    EXPECT_TRUE(plat::wglReleaseTexImageARB(bindable.pb, WGL_FRONT_LEFT_ARB));
}

}  // namespace
