// Pbuffers of the wgl-shaped layer: made on pixel formats that draw to pbuffers, sized as asked
// or as large as fits, drawn through contexts on their devices (also sharing with another context),
// queried, released and destroyed; what they cannot be asked for is refused.
#include <GL/gl.h>

#include <gtest/gtest.h>

#include <vector>

#include "gl_test_util.h"

namespace {

using gltest::LayerContext;

// A fixed-point RGBA format that draws to pbuffers, chosen as the library asks.
int pbuffer_format(HDC dc, bool is_float = false) {
    // Attribute lists are name and value pairs ended by a zero pair. The bit counts are minimums,
    // while the flags must match.
    const int fixed[] = {WGL_SUPPORT_OPENGL_ARB, 1, WGL_DRAW_TO_PBUFFER_ARB, 1, WGL_RED_BITS_ARB, 8,
                         WGL_ALPHA_BITS_ARB, 8, WGL_DOUBLE_BUFFER_ARB, 0, 0, 0};
    const int floats[] = {WGL_DRAW_TO_PBUFFER_ARB, 1, WGL_PIXEL_TYPE_ARB, WGL_TYPE_RGBA_FLOAT_ARB, 0, 0};
    int format = 0;
    UINT count = 0;
    plat::wglChoosePixelFormatARB(dc, is_float ? floats : fixed, nullptr, 1, &format, &count);
    // A search without a match still succeeds, so the count decides. 0 is no valid format number,
    // which lets callers test for more than 0.
    return count ? format : 0;
}

int query(HPBUFFERARB pb, int attribute) {
    // If the query fails, -1 comes back and matches none of the sizes the callers expect.
    int v = -1;
    EXPECT_TRUE(plat::wglQueryPbufferARB(pb, attribute, &v));
    return v;
}

TEST(GlLayerPbuffer, APbufferDrawsThroughASharingContextAndGoesAway) {
    LayerContext c;
    ASSERT_TRUE(c.ok());
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // glIsTexture answers true only for a name that has been bound once, so the check in the
    // sharing context depends on this.
    glBindTexture(GL_TEXTURE_2D, texture);
    const int format = pbuffer_format(c.dc);
    ASSERT_GT(format, 0);
    const int largest[] = {WGL_PBUFFER_LARGEST_ARB, 1, 0, 0};
    // Asking for the largest changes nothing when the size fits: it stays 100 by 60.
    HPBUFFERARB pb = plat::wglCreatePbufferARB(c.dc, format, 100, 60, largest);
    ASSERT_NE(pb, nullptr);
    EXPECT_EQ(query(pb, WGL_PBUFFER_WIDTH_ARB), 100);
    EXPECT_EQ(query(pb, WGL_PBUFFER_HEIGHT_ARB), 60);
    EXPECT_EQ(query(pb, WGL_PBUFFER_LOST_ARB), 0);
    HDC dc = plat::wglGetPbufferDCARB(pb);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(plat::wglGetPbufferDCARB(pb), dc) << "one device while it is not released";
    EXPECT_EQ(plat::GetPixelFormat(dc), format);
    HGLRC rc = plat::wglCreateContext(dc);
    ASSERT_NE(rc, nullptr);
    // Done while rc is new, before it is first made current.
    ASSERT_TRUE(plat::wglShareLists(c.record.rc, rc));
    ASSERT_TRUE(plat::wglMakeCurrent(dc, rc));
    EXPECT_TRUE(glIsTexture(texture)) << "the pbuffer's context shares the first one's objects";
    GLint viewport[4] = {};
    // A context's viewport is set to its drawable's size the first time it is made current, so it
    // shows the size GL sees.
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 100);
    EXPECT_EQ(viewport[3], 60);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char px[4] = {};
    // The far corner of 100 by 60, which shows that the pbuffer is drawn to its last pixel.
    glReadPixels(99, 59, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(std::vector<int>(px, px + 4), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_TRUE(plat::SwapBuffers(dc));
    // Moves off the pbuffer before its device is released below.
    c.make_current();
    EXPECT_EQ(plat::wglGetCurrentContext(), c.record.rc);

    // The refused release leaves the device held, so the right one on the next line still returns
    // 1.
    EXPECT_EQ(plat::wglReleasePbufferDCARB(pb, c.dc), 0) << "not the pbuffer's device";
    EXPECT_EQ(plat::wglReleasePbufferDCARB(pb, dc), 1);
    EXPECT_FALSE(plat::wglMakeCurrent(dc, rc)) << "a released device is gone";
    // The context outlives its device and has to be deleted on its own.
    EXPECT_TRUE(plat::wglDeleteContext(rc));
    EXPECT_TRUE(plat::wglDestroyPbufferARB(pb));
    // The handle is stale from here on: destroying, querying and asking for a device all fail.
    EXPECT_FALSE(plat::wglDestroyPbufferARB(pb));
    int v = 0;
    EXPECT_FALSE(plat::wglQueryPbufferARB(pb, WGL_PBUFFER_WIDTH_ARB, &v));
    EXPECT_EQ(plat::wglGetPbufferDCARB(pb), nullptr);
    EXPECT_EQ(plat::GetLastError(), plat::kErrorInvalidHandle);
    glDeleteTextures(1, &texture);
}

TEST(GlLayerPbuffer, DestroyingReleasesADeviceStillHeld) {
    LayerContext c;
    ASSERT_TRUE(c.ok());
    HPBUFFERARB pb = plat::wglCreatePbufferARB(c.dc, pbuffer_format(c.dc), 8, 8, nullptr);
    ASSERT_NE(pb, nullptr);
    HDC dc = plat::wglGetPbufferDCARB(pb);
    HGLRC rc = plat::wglCreateContext(dc);
    ASSERT_TRUE(plat::wglMakeCurrent(dc, rc));
    // Destroyed while its context is current: nothing of the layer stays current on it.
    EXPECT_TRUE(plat::wglDestroyPbufferARB(pb));
    // Destroying took the device away under the current context, and the layer reports none rather
    // than falling back to c.
    EXPECT_EQ(plat::wglGetCurrentContext(), nullptr);
    EXPECT_EQ(plat::GetPixelFormat(dc), 0);
    // Destroying the pbuffer does not delete the context made on its device.
    EXPECT_TRUE(plat::wglDeleteContext(rc));
    c.make_current();
}

TEST(GlLayerPbuffer, TheLargestPbufferThatFits) {
    LayerContext c;
    ASSERT_TRUE(c.ok());
    const int largest[] = {WGL_PBUFFER_LARGEST_ARB, 1, 0, 0};
    // 1 << 20 is 1048576 pixels across, more than can be had. Only the width is cut down; the
    // height of 16 fits and is kept.
    HPBUFFERARB pb = plat::wglCreatePbufferARB(c.dc, pbuffer_format(c.dc), 1 << 20, 16, largest);
    ASSERT_NE(pb, nullptr);
    EXPECT_GT(query(pb, WGL_PBUFFER_WIDTH_ARB), 0);
    EXPECT_LT(query(pb, WGL_PBUFFER_WIDTH_ARB), 1 << 20);
    EXPECT_EQ(query(pb, WGL_PBUFFER_HEIGHT_ARB), 16);
    EXPECT_TRUE(plat::wglDestroyPbufferARB(pb));
    EXPECT_EQ(plat::wglCreatePbufferARB(c.dc, pbuffer_format(c.dc), 1 << 20, 16, nullptr), nullptr)
        << "too large without asking for the largest";
}

TEST(GlLayerPbuffer, WhatCannotBeMadeIsRefused) {
    LayerContext c;
    ASSERT_TRUE(c.ok());
    // A format that works, so that each case below fails for the one thing wrong in it.
    const int format = pbuffer_format(c.dc);
    // A texture format without its target, or a texture the layer cannot bind as.
    const int rgba_texture[] = {WGL_TEXTURE_FORMAT_ARB, WGL_TEXTURE_RGBA_ARB, 0, 0};
    const int line_texture[] = {WGL_TEXTURE_FORMAT_ARB, WGL_TEXTURE_RGBA_ARB, WGL_TEXTURE_TARGET_ARB,
                                WGL_TEXTURE_1D_ARB, 0, 0};
    const int ati_rectangle[] = {WGL_TEXTURE_FORMAT_ARB, WGL_TEXTURE_RGBA_ARB, WGL_TEXTURE_TARGET_ARB,
                                 WGL_TEXTURE_RECTANGLE_ATI, 0, 0};
    const int mipmapped[] = {WGL_TEXTURE_FORMAT_ARB, WGL_TEXTURE_RGBA_ARB, WGL_TEXTURE_TARGET_ARB,
                             WGL_TEXTURE_2D_ARB, WGL_MIPMAP_TEXTURE_ARB, 1, 0, 0};
    // Spelling out the defaults, no texture and not the largest, is accepted; it is created
    // further down.
    const int no_texture[] = {WGL_TEXTURE_FORMAT_ARB, WGL_NO_TEXTURE_ARB, WGL_PBUFFER_LARGEST_ARB, 0, 0, 0};
    const int unknown[] = {0x7777, 1, 0, 0};
    const struct {
        HDC dc;
        int format, width, height;
        const int *attribs;
        DWORD error;
    } cases[] = {
        {nullptr, format, 8, 8, nullptr, plat::kErrorInvalidHandle},
        {c.dc, 0, 8, 8, nullptr, plat::kErrorInvalidPixelFormat},
        {c.dc, format, 0, 8, nullptr, plat::kErrorInvalidData},
        {c.dc, format, 8, -1, nullptr, plat::kErrorInvalidData},
        {c.dc, format, 8, 8, rgba_texture, plat::kErrorInvalidData},
        {c.dc, format, 8, 8, line_texture, plat::kErrorInvalidData},
        {c.dc, format, 8, 8, ati_rectangle, plat::kErrorInvalidData},  // rectangles by their NV name only
        {c.dc, format, 8, 8, mipmapped, plat::kErrorInvalidData},
        {c.dc, format, 8, 8, unknown, plat::kErrorInvalidData},
    };
    for (const auto &k : cases) {
        // Cleared each time so that an error left by the case before cannot pass for this one's.
        plat::SetLastError(0);
        EXPECT_EQ(plat::wglCreatePbufferARB(k.dc, k.format, k.width, k.height, k.attribs), nullptr);
        EXPECT_EQ(plat::GetLastError(), k.error);
    }
    HPBUFFERARB pb = plat::wglCreatePbufferARB(c.dc, format, 8, 8, no_texture);
    ASSERT_NE(pb, nullptr);
    int v = 0;
    // An unknown attribute is refused in a query as it is in a creation list.
    EXPECT_FALSE(plat::wglQueryPbufferARB(pb, 0x7777, &v));
    EXPECT_TRUE(plat::wglDestroyPbufferARB(pb));

    std::vector<int> asked;
    // The hook is given the width as its second argument, and returning false makes the creation
    // fail as if resources had run out.
    plat::gl_set_pbuffer_hook([&](int, int w, int) {
        asked.push_back(w);
        return false;
    });
    EXPECT_EQ(plat::wglCreatePbufferARB(c.dc, format, 32, 8, nullptr), nullptr);
    EXPECT_EQ(plat::GetLastError(), plat::kErrorNoSystemResources);
    // Removed before the test ends, because the hook holds a reference to the local list.
    plat::gl_set_pbuffer_hook(nullptr);
    // A single entry: without asking for the largest, no smaller width is tried after the failure.
    EXPECT_EQ(asked, std::vector<int>{32});
}

}  // namespace
