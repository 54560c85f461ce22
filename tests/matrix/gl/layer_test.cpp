// The wgl-shaped platform layer on the surfaceless display: bitmaps drawn through pbuffers,
// pixel formats, contexts, sharing, entry-point lookup and handle checks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gl_test_util.h"

namespace {

using gltest::LayerContext;
using gltest::OutsideContext;

// Draws two colours split by rows, swaps, and reads the bitmap's memory directly, so row order,
// row stride and channel order are all checked at once.
TEST(GlLayer, SwappingAMemoryDeviceFillsItsBitmapBottomUp) {
    LayerContext c(4, 6);
    ASSERT_TRUE(c.ok());
    glClearColor(1.f, 0.f, 0.f, 1.f);  // red everywhere
    glClear(GL_COLOR_BUFFER_BIT);
    // The scissor box limits glClear too, so the second clear touches only two of the six rows.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 4, 2);  // GL's bottom two rows blue
    glClearColor(0.f, 0.f, 1.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    // The swap is what brings the drawing into the bitmap's memory, which is read only after it.
    ASSERT_TRUE(plat::SwapBuffers(c.dc));
    plat::BITMAP bm{};
    ASSERT_EQ(plat::GetObjectA(c.bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 4);
    EXPECT_EQ(bm.bmHeight, 6);
    // Four pixels of four bytes, with no padding.
    EXPECT_EQ(bm.bmWidthBytes, 16);
    const auto *bits = static_cast<const unsigned char *>(bm.bmBits);
    const unsigned char blue[4] = {255, 0, 0, 255}, red[4] = {0, 0, 255, 255};  // B, G, R, A
    EXPECT_EQ(std::memcmp(bits, blue, 4), 0) << "the first stored row is the bottom one";
    // Row 5, pixel 3: 5 * 16 + 12 = 92, the last pixel of the 96 bytes and the right end of GL's
    // top row.
    EXPECT_EQ(std::memcmp(bits + 5 * 16 + 12, red, 4), 0);
}

TEST(GlLayer, SwappingWorksWhileAnotherContextIsCurrent) {
    LayerContext a(2, 2);
    ASSERT_TRUE(a.ok());
    glClearColor(0.f, 1.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Constructing a LayerContext leaves it current, so from here b is current and a is not.
    LayerContext b(2, 2);
    ASSERT_TRUE(b.ok());
    // The layer has to reach a's drawing for the copy and then put b back.
    ASSERT_TRUE(plat::SwapBuffers(a.dc));
    EXPECT_EQ(plat::wglGetCurrentContext(), b.record.rc) << "what was current is current again";
    plat::BITMAP bm{};
    plat::GetObjectA(a.bitmap, sizeof bm, &bm);
    // Byte 1 is green in the B, G, R, A order.
    EXPECT_EQ(static_cast<const unsigned char *>(bm.bmBits)[1], 255);
}

TEST(GlLayer, EntryPointsResolveByVersionAndExtension) {
    // Clears whatever an earlier test may have left current, which the next check depends on.
    plat::wglMakeCurrent(nullptr, nullptr);
    EXPECT_EQ(plat::wglGetProcAddress("glBlendColor"), nullptr) << "nothing without a current context";
    LayerContext c;
    ASSERT_TRUE(c.ok());
    const struct {
        const char *name;
        bool found;
    } cases[] = {
        {"glBlendColor", true},               // GL 1.4
        {"glBlendColorEXT", true},            // GL_EXT_blend_color
        {"glDrawArraysInstanced", true},      // GL 3.1
        {"glTexImage4DSGIS", false},          // an extension llvmpipe lacks
        {"glNoSuchEntryPoint", false},
        {"wglGetExtensionsStringARB", true},  // the layer's own
        {"wglChoosePixelFormatARB", true},
        {"wglSwapIntervalEXT", true},
        {"wglCreatePbufferARB", true},
        {"wglQueryPbufferARB", true},
        {"wglBindTexImageARB", true},          // render to texture
        {"wglReleaseTexImageARB", true},
    };
    // Only whether an address comes back is compared; the functions are not called.
    for (const auto &k : cases) EXPECT_EQ(plat::wglGetProcAddress(k.name) != nullptr, k.found) << k.name;
    // The whole string is compared, so adding an extension to the layer or reordering the list
    // means changing this text.
    EXPECT_STREQ(plat::wglGetExtensionsStringARB(c.dc),
                 "WGL_ARB_extensions_string WGL_ARB_pixel_format WGL_ARB_pixel_format_float "
                 "WGL_ATI_pixel_format_float WGL_ARB_pbuffer WGL_ARB_render_texture WGL_NV_render_texture_rectangle "
                 "WGL_EXT_swap_control");
}

TEST(GlLayer, AnOutsideContextIsNotTheLayersCurrentOne) {
    LayerContext c;
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(plat::wglGetCurrentContext(), c.record.rc);
    {
        // Becomes current without going through the layer, and is gone at the end of the block.
        OutsideContext outside;
        ASSERT_TRUE(outside.ok());
        // The layer made c current last, yet it must answer from what is really current and not
        // from its own record.
        EXPECT_EQ(plat::wglGetCurrentContext(), nullptr);
        EXPECT_EQ(plat::wglGetCurrentDC(), nullptr);
        EXPECT_NE(plat::wglGetProcAddress("glBlendColor"), nullptr) << "any current context answers";
    }
    // Released from outside: nothing is current, though the layer made its own current last.
    EXPECT_EQ(plat::wglGetCurrentContext(), nullptr);
    c.make_current();
    EXPECT_EQ(plat::wglGetCurrentContext(), c.record.rc);
}

TEST(GlLayer, SharedContextsSeeEachOthersTexturesWhicheverWayTheyAreNamed) {
    // The two orders of wglShareLists are tried in turn: whichever argument is the new context, it
    // must end up seeing the other's texture.
    for (bool new_first : {true, false}) {
        LayerContext a;
        ASSERT_TRUE(a.ok());
        GLuint texture = 0;
        glGenTextures(1, &texture);
        // Binding turns the generated name into a texture; before that glIsTexture would say no in
        // every context.
        glBindTexture(GL_TEXTURE_2D, texture);
        // A second context on its own device, not made current yet.
        LayerContext b;
        ASSERT_TRUE(b.ok());
        plat::wglMakeCurrent(nullptr, nullptr);
        // Made on b's device, which already has a pixel format, and left unused until the sharing
        // is set up.
        HGLRC fresh = plat::wglCreateContext(b.dc);
        ASSERT_NE(fresh, nullptr);
        ASSERT_TRUE(new_first ? plat::wglShareLists(fresh, a.record.rc) : plat::wglShareLists(a.record.rc, fresh));
        ASSERT_TRUE(plat::wglMakeCurrent(b.dc, fresh));
        EXPECT_TRUE(glIsTexture(texture)) << (new_first ? "new context named first" : "new context named second");
        plat::wglDeleteContext(fresh);
        // The counter-check: a context that shares with none must not know the name, or the check
        // above would prove nothing.
        LayerContext lone;
        ASSERT_TRUE(lone.ok());
        EXPECT_FALSE(glIsTexture(texture));
    }
}

TEST(GlLayer, SharingAfterBothContextsExistIsRefused) {
    // Both have already been made current, unlike the new context in the test above, so neither
    // order could help.
    LayerContext a, b;
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_FALSE(plat::wglShareLists(a.record.rc, b.record.rc));
    EXPECT_EQ(plat::GetLastError(), plat::kErrorInvalidParameter);
}

TEST(GlLayer, ChoosingByAttributesPrefersPlainEightBitFormats) {
    LayerContext c;
    ASSERT_TRUE(c.ok());
    // Says nothing of depth or samples, so the zeros expected below show that the plainest match
    // is put first.
    const int plain[] = {WGL_SUPPORT_OPENGL_ARB, 1, WGL_DRAW_TO_BITMAP_ARB, 1, WGL_COLOR_BITS_ARB, 32,
                         WGL_DOUBLE_BUFFER_ARB, 0, 0, 0};
    int format = 0;
    UINT count = 0;
    ASSERT_TRUE(plat::wglChoosePixelFormatARB(c.dc, plain, nullptr, 1, &format, &count));
    ASSERT_EQ(count, 1u);
    const int names[] = {WGL_RED_BITS_ARB, WGL_ALPHA_BITS_ARB, WGL_DEPTH_BITS_ARB, WGL_SAMPLES_ARB, WGL_PIXEL_TYPE_ARB};
    int values[5] = {};
    // The values come back in the order of the names asked for: red, alpha, depth, samples, pixel
    // type.
    ASSERT_TRUE(plat::wglGetPixelFormatAttribivARB(c.dc, format, 0, 5, names, values));
    EXPECT_EQ(values[0], 8);
    EXPECT_EQ(values[1], 8);
    EXPECT_EQ(values[2], 0);
    EXPECT_EQ(values[3], 0);
    EXPECT_EQ(values[4], WGL_TYPE_RGBA_ARB);

    // The software rasteriser is no full acceleration; float components are not offered.
    const int accelerated[] = {WGL_DRAW_TO_BITMAP_ARB, 1, WGL_ACCELERATION_ARB, WGL_FULL_ACCELERATION_ARB, 0, 0};
    // A list that matches nothing is still a successful call, with a count of 0. Only an attribute
    // the layer does not know, as in the last list, makes the call itself fail.
    ASSERT_TRUE(plat::wglChoosePixelFormatARB(c.dc, accelerated, nullptr, 1, &format, &count));
    EXPECT_EQ(count, 0u);
    const int nv_float[] = {WGL_DRAW_TO_BITMAP_ARB, 1, WGL_FLOAT_COMPONENTS_NV, 1, 0, 0};
    ASSERT_TRUE(plat::wglChoosePixelFormatARB(c.dc, nv_float, nullptr, 1, &format, &count));
    EXPECT_EQ(count, 0u);
    const int unknown[] = {0x7777, 1, 0, 0};
    EXPECT_FALSE(plat::wglChoosePixelFormatARB(c.dc, unknown, nullptr, 1, &format, &count));
    EXPECT_EQ(plat::GetLastError(), plat::kErrorInvalidParameter);
}

TEST(GlLayer, TheChooseHookDecidesWhichListsSucceed) {
    LayerContext c;
    ASSERT_TRUE(c.ok());
    std::vector<int> seen;
    plat::gl_set_choose_hook([&](const int *attribs) {
        // Index 1 is the value of the list's first pair, here used as a mark to tell the two lists
        // apart.
        seen.push_back(attribs[1]);
        return attribs[1] == 2;
    });
    const int one[] = {WGL_DRAW_TO_BITMAP_ARB, 1, 0, 0}, two[] = {WGL_DRAW_TO_BITMAP_ARB, 2, 0, 0};
    int format = 0;
    // Starts at neither expected value, so the 0 must have been written by the call.
    UINT count = 9;
    // A list the hook turns down looks like one without a match: the call succeeds and finds
    // nothing.
    EXPECT_TRUE(plat::wglChoosePixelFormatARB(c.dc, one, nullptr, 1, &format, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(plat::wglChoosePixelFormatARB(c.dc, two, nullptr, 1, &format, &count));
    EXPECT_EQ(count, 1u);
    // Removed while the list it refers to still exists; left in place it would also decide the
    // choices of later tests.
    plat::gl_set_choose_hook(nullptr);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

TEST(GlLayer, StaleAndForeignHandlesAreRefused) {
    HDC dc = plat::CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_TRUE(plat::DeleteDC(dc));
    // The value is unchanged but no longer names a device, so this and the calls after it must
    // refuse it.
    EXPECT_FALSE(plat::DeleteDC(dc));
    EXPECT_EQ(plat::GetLastError(), plat::kErrorInvalidHandle);
    EXPECT_EQ(plat::GetPixelFormat(dc), 0);
    EXPECT_EQ(plat::wglCreateContext(dc), nullptr);
    // The address of a local serves as a handle that is not null and that the layer did not give
    // out.
    int bogus = 0;
    EXPECT_FALSE(plat::wglDeleteContext(reinterpret_cast<HGLRC>(&bogus)));
    EXPECT_FALSE(plat::SwapBuffers(reinterpret_cast<HDC>(&bogus)));
    EXPECT_FALSE(plat::wglMakeCurrent(reinterpret_cast<HDC>(&bogus), reinterpret_cast<HGLRC>(&bogus)));
}

TEST(GlLayer, BitmapsAreCheckedAndBelongToOneDevice) {
    // One fault each: no width, a negative height, 24 bits a pixel, and a size whose pixels would
    // take 2^42 bytes.
    const plat::BITMAPINFOHEADER bad[] = {
        {sizeof(plat::BITMAPINFOHEADER), 0, 4, 1, 32, plat::BI_RGB},
        {sizeof(plat::BITMAPINFOHEADER), 4, -4, 1, 32, plat::BI_RGB},
        {sizeof(plat::BITMAPINFOHEADER), 4, 4, 1, 24, plat::BI_RGB},
        {sizeof(plat::BITMAPINFOHEADER), 1 << 20, 1 << 20, 1, 32, plat::BI_RGB},
    };
    for (const auto &info : bad) {
        // Starts out pointing somewhere, so the check for null shows that a refusal clears it.
        void *bits = &bits;
        EXPECT_EQ(plat::CreateDIBSection(nullptr, &info, plat::DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
        EXPECT_EQ(bits, nullptr);
    }
    const plat::BITMAPINFOHEADER good{sizeof(plat::BITMAPINFOHEADER), 3, 3, 1, 32, plat::BI_RGB};
    // The caller may pass null in place of a pointer to receive the bits.
    HBITMAP b = plat::CreateDIBSection(nullptr, &good, plat::DIB_RGB_COLORS, nullptr, nullptr, 0);
    ASSERT_NE(b, nullptr);
    HDC one = plat::CreateCompatibleDC(nullptr), two = plat::CreateCompatibleDC(nullptr);
    // Returns the bitmap selected before, and there was none, so null here is a success. The same
    // null for the second device is a refusal, told apart only by the last error.
    EXPECT_EQ(plat::SelectObject(one, b), nullptr);
    EXPECT_EQ(plat::SelectObject(two, b), nullptr);
    EXPECT_EQ(plat::GetLastError(), plat::kErrorInvalidParameter);
    EXPECT_FALSE(plat::DeleteObject(b)) << "a selected bitmap stays";
    // Deleting the device lets go of its bitmap, which can be deleted only then.
    EXPECT_TRUE(plat::DeleteDC(one));
    EXPECT_TRUE(plat::DeleteObject(b));
    EXPECT_TRUE(plat::DeleteDC(two));
}

TEST(GlLayer, ADeviceKeepsItsFirstFormat) {
    HDC dc = plat::CreateCompatibleDC(nullptr);
    plat::PIXELFORMATDESCRIPTOR pfd{};
    pfd.dwFlags = plat::PFD_DRAW_TO_BITMAP | plat::PFD_SUPPORT_OPENGL;
    pfd.cColorBits = 32;
    const int first = plat::ChoosePixelFormat(dc, &pfd);
    ASSERT_GT(first, 0);
    // The same request plus a depth buffer, to get a second format that differs from the first.
    pfd.cDepthBits = 24;
    const int second = plat::ChoosePixelFormat(dc, &pfd);
    ASSERT_GT(second, 0);
    ASSERT_NE(first, second);
    EXPECT_TRUE(plat::SetPixelFormat(dc, first, &pfd));
    // A valid format, refused because the device already has one.
    EXPECT_FALSE(plat::SetPixelFormat(dc, second, &pfd));
    EXPECT_EQ(plat::GetPixelFormat(dc), first);
    // A number beyond the formats there are is reported as a bad format, even on a device whose
    // format is already set.
    EXPECT_FALSE(plat::SetPixelFormat(dc, 100000, &pfd));
    EXPECT_EQ(plat::GetLastError(), plat::kErrorInvalidPixelFormat);
    plat::DeleteDC(dc);
}

TEST(GlLayer, ErrorTextsAndTheDriver) {
    EXPECT_EQ(plat::FormatMessage(plat::kErrorInvalidParameter), "The parameter is incorrect.");
    // A code without a text of its own is given in decimal: 0x506 is 1286.
    EXPECT_EQ(plat::FormatMessage(0x506), "Unknown error 1286.");
    // These two hold only where the tests run on the surfaceless display with the software driver.
    EXPECT_EQ(plat::gl_driver_name(), "swrast");
    EXPECT_FALSE(plat::gl_on_x11());
}

}  // namespace
