// GL contexts without a display: pixel-format requests and their attribute lists, the
// relaxation of a request that finds no format, creation failures that keep the caller's
// request, and the small entry points.
#include <gtest/gtest.h>

#include <cmath>
#include <climits>
#include <limits>
#include <string>
#include <vector>

#include "gl_test_util.h"
#include "matrix/gl/pxm_gl_internal.h"
#include "rux_class.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"

namespace {

using gltest::LayerContext;
using gltest::Attempts;
using gltest::posts_of;
using gltest::value_of;

// Owns one request for the length of a test, so an ASSERT that returns early still frees it. Calls
// that are handed pf must therefore leave it alive, or the destructor would free it a second time.
struct Format {
    t_pxm_gl_pixelformat *pf = pxm_gl_pixelformat_new();
    ~Format() { pxm_gl_pixelformat_free(pf); }
};

// Builds the attribute list of a request and copies it into a vector. The callee allocates the
// list and the helper frees it with sysmem_freeptr. The count takes in the closing pair, which is
// why the expected lists below end in 0, 0.
std::vector<int32_t> attributes(t_pxm_gl_pixelformat *pf) {
    int32_t *list = nullptr;
    long count = 0;
    EXPECT_EQ(pxm_gl_pixelformat_create_attributes(pf, &list, &count), 0);
    std::vector<int32_t> out(list, list + count);
    sysmem_freeptr(list);
    return out;
}

TEST(GlPixelFormat, ResetGivesTheDefaults) {
    Format f;
    ASSERT_NE(f.pf, nullptr);
    // These values differ from the defaults, so the checks can tell a field that reset wrote from
    // one it skipped. kind is skipped: it keeps its 7.
    f.pf->kind = 7;
    f.pf->samples = 9;
    f.pf->options = 0xFF;
    EXPECT_EQ(pxm_gl_pixelformat_reset(f.pf), 0);
    const t_pxm_gl_pixelformat &p = *f.pf;
    EXPECT_EQ(p.kind, 7) << "not touched";
    const int32_t got[] = {p.colorformat, p.colorbits, p.floatpixels, p.floatkind, p.redbits, p.greenbits,
                           p.bluebits, p.alphabits, p.depthbits, p.stencilbits, p.accumbits, p.accumredbits,
                           p.accumgreenbits, p.accumbluebits, p.accumalphabits, p.samples, p.samplebuffers,
                           p.auxbuffers, p.stereo, p.spare, p.doublebuffer, p.accelerated, p.rectangletexture,
                           p.reserved, static_cast<int32_t>(p.options)};
    // The order pairs with got, entry by entry. The seven -1 entries are the depth, stencil and
    // accumulation sizes; left at -1 they add no pair to an attribute list, as the lists in the
    // next test show.
    const int32_t want[] = {4, 32, 0, 1, 0, 0, 0, 0, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0};
    EXPECT_EQ(std::vector<int32_t>(got, got + 25), std::vector<int32_t>(want, want + 25));
    EXPECT_EQ(pxm_gl_pixelformat_reset(nullptr), PXM_CODE('E', 'R', 'O', 'R'));
    EXPECT_EQ(pxm_gl_pixelformat_create_attributes(nullptr, nullptr, nullptr), PXM_CODE('E', 'R', 'O', 'R'));
}

TEST(GlPixelFormat, AttributeListsFollowTheRequest) {
    pxm_gl_set_context(nullptr);  // no capability record steers the float kind
    Format f;
    f.pf->kind = 0;
    // A size that is asked for appears with its value: 16 gives WGL_DEPTH_BITS_ARB, 16. Stencil
    // bits at -1, red bits at 0 and auxiliary buffers at 0 stay out of the list.
    f.pf->depthbits = 16;
    f.pf->samples = 4;
    f.pf->samplebuffers = 1;
    f.pf->stereo = 1;
    EXPECT_EQ(attributes(f.pf), (std::vector<int32_t>{
                                    WGL_SUPPORT_OPENGL_ARB, 1, WGL_DRAW_TO_WINDOW_ARB, 1, WGL_PIXEL_TYPE_ARB,
                                    WGL_TYPE_RGBA_ARB, WGL_ACCELERATION_ARB, WGL_FULL_ACCELERATION_ARB,
                                    WGL_COLOR_BITS_ARB, 32, WGL_DEPTH_BITS_ARB, 16, WGL_DOUBLE_BUFFER_ARB, 1,
                                    WGL_STEREO_ARB, 1, WGL_SAMPLE_BUFFERS_ARB, 1, WGL_SAMPLES_ARB, 4, 0, 0}));

    pxm_gl_pixelformat_reset(f.pf);
    f.pf->kind = 2;
    f.pf->options = 0x40;
    f.pf->floatpixels = 1;
    // With no capability record, float kind 2 shows as WGL_FLOAT_COMPONENTS_NV beside the plain
    // RGBA pixel type, not as a float pixel type of its own.
    f.pf->floatkind = 2;
    // The two zeros act differently. Without acceleration the pair is left out altogether, while a
    // single-buffered request still writes WGL_DOUBLE_BUFFER_ARB with 0.
    f.pf->accelerated = 0;
    f.pf->doublebuffer = 0;
    f.pf->redbits = 32;
    f.pf->auxbuffers = 2;
    EXPECT_EQ(attributes(f.pf), (std::vector<int32_t>{
                                    WGL_SUPPORT_OPENGL_ARB, 1, WGL_DRAW_TO_PBUFFER_ARB, 1,
                                    WGL_BIND_TO_TEXTURE_RECTANGLE_FLOAT_RGBA_NV, 1, WGL_PIXEL_TYPE_ARB,
                                    WGL_TYPE_RGBA_ARB, WGL_FLOAT_COMPONENTS_NV, 1, WGL_COLOR_BITS_ARB, 32,
                                    WGL_RED_BITS_ARB, 32, WGL_DOUBLE_BUFFER_ARB, 0, WGL_AUX_BUFFERS_ARB, 2, 0, 0}));

    pxm_gl_pixelformat_reset(f.pf);
    f.pf->kind = 1;
    // Color format 0 turns the pixel type into color index, and zero color bits drop the
    // WGL_COLOR_BITS_ARB pair.
    f.pf->colorformat = 0;
    f.pf->colorbits = 0;
    EXPECT_EQ(attributes(f.pf), (std::vector<int32_t>{WGL_SUPPORT_OPENGL_ARB, 1, WGL_DRAW_TO_BITMAP_ARB, 1,
                                                      WGL_PIXEL_TYPE_ARB, WGL_TYPE_COLORINDEX_ARB, WGL_ACCELERATION_ARB,
                                                      WGL_FULL_ACCELERATION_ARB, WGL_DOUBLE_BUFFER_ARB, 1, 0, 0}));
}


TEST(GlPixelFormat, SamplesGoFirstThenAcceleration) {
    LayerContext c;  // a device for the choice, and a current context with no capability record
    ASSERT_TRUE(c.ok());
    Format f;
    // Kind 1 asks for drawing to a bitmap, which suits the memory device used here.
    f.pf->kind = 1;
    f.pf->doublebuffer = 0;
    f.pf->samples = 4;
    f.pf->samplebuffers = 1;
    // value_of gives -1 for a missing attribute, so this filter accepts a list that still names
    // WGL_SAMPLES_ARB with the value 0. The tries with 4 and 2 samples are turned away before the
    // platform looks for a format.
    Attempts attempts([](const std::vector<int> &l) { return value_of(l, WGL_SAMPLES_ARB) == 0; });
    HDC dc = plat::CreateCompatibleDC(nullptr);
    int index = 0;
    const auto lines = posts_of([&] {
        index = pxm::gl::choose_format(dc, 0, f.pf, reinterpret_cast<plat::PROC>(&plat::wglChoosePixelFormatARB));
    });
    plat::DeleteDC(dc);
    EXPECT_GT(index, 0);
    // The third list passes the filter, but the platform has no fully accelerated format for it.
    // The fourth drops the acceleration pair and succeeds, which makes four tries.
    ASSERT_EQ(attempts.lists.size(), 4u);
    const int samples[] = {4, 2, 0, 0};
    const int acceleration[] = {WGL_FULL_ACCELERATION_ARB, WGL_FULL_ACCELERATION_ARB, WGL_FULL_ACCELERATION_ARB, -1};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(value_of(attempts.lists[i], WGL_SAMPLES_ARB), samples[i]) << i;
        EXPECT_EQ(value_of(attempts.lists[i], WGL_ACCELERATION_ARB), acceleration[i]) << i;
    }
    // Giving up samples is silent; the step that gives up acceleration posts the line.
    EXPECT_EQ(lines, std::vector<std::string>{"pxm.gl.context: using software renderer."});
}

TEST(GlPixelFormat, FloatKindsThenFixedPointThenNoFormat) {
    LayerContext c;
    ASSERT_TRUE(c.ok());
    Format f;
    f.pf->kind = 1;
    f.pf->floatpixels = 1;
    f.pf->redbits = f.pf->greenbits = f.pf->bluebits = 24;
    f.pf->alphabits = 16;
    // Refusing each list forces the choice through all of its fallback steps, whatever formats the
    // platform has.
    Attempts attempts([](const std::vector<int> &) { return false; });
    HDC dc = plat::CreateCompatibleDC(nullptr);
    // Starts at -1 so that the 0 checked below, meaning no format, has to come from the choice.
    int index = -1;
    const auto lines = posts_of([&] {
        index = pxm::gl::choose_format(dc, 0, f.pf, reinterpret_cast<plat::PROC>(&plat::wglChoosePixelFormatARB));
    });
    plat::DeleteDC(dc);
    EXPECT_EQ(index, 0);
    // float kinds 1, 4, 2 (channels snapped to 32), fixed point with 8-bit channels, then
    // without acceleration, then nothing is left to give up.
    ASSERT_EQ(attempts.lists.size(), 5u);
    EXPECT_EQ(value_of(attempts.lists[0], WGL_PIXEL_TYPE_ARB), WGL_TYPE_RGBA_FLOAT_ARB);
    EXPECT_EQ(value_of(attempts.lists[0], WGL_RED_BITS_ARB), 24);
    EXPECT_EQ(value_of(attempts.lists[1], WGL_PIXEL_TYPE_ARB), WGL_TYPE_RGBA_FLOAT_ARB);
    EXPECT_EQ(value_of(attempts.lists[1], WGL_RED_BITS_ARB), 32);
    EXPECT_EQ(value_of(attempts.lists[1], WGL_ALPHA_BITS_ARB), 16);
    // The color bits are the sum of the channels: three at 32 plus alpha at 16 make 112. The first
    // list still has the 24 bits of the request.
    EXPECT_EQ(value_of(attempts.lists[1], WGL_COLOR_BITS_ARB), 112);
    // Float kind 2 is recognized by this attribute, where kinds 1 and 4 use the float pixel type.
    EXPECT_EQ(value_of(attempts.lists[2], WGL_FLOAT_COMPONENTS_NV), 1);
    EXPECT_EQ(value_of(attempts.lists[3], WGL_PIXEL_TYPE_ARB), WGL_TYPE_RGBA_ARB);
    EXPECT_EQ(value_of(attempts.lists[3], WGL_FLOAT_COMPONENTS_NV), -1);
    EXPECT_EQ(value_of(attempts.lists[3], WGL_RED_BITS_ARB), 8);
    // In fixed point the four channels of 8 bits sum to 32.
    EXPECT_EQ(value_of(attempts.lists[3], WGL_COLOR_BITS_ARB), 32);
    EXPECT_EQ(value_of(attempts.lists[3], WGL_ACCELERATION_ARB), WGL_FULL_ACCELERATION_ARB);
    EXPECT_EQ(value_of(attempts.lists[4], WGL_ACCELERATION_ARB), -1);
    EXPECT_EQ(lines, (std::vector<std::string>{"pxm.gl.context: error choosing float pixels: switching to fixed point.",
                                               "pxm.gl.context: using software renderer."}));
}

// A float request while a context with a valid capability record is current takes the float
// kind from the record for its lists; the relaxation still ends.
TEST(GlPixelFormat, AFloatRequestUnderARecordStillRunsOut) {
    LayerContext c;
    ASSERT_TRUE(c.ok());
    t_pxm_gl_support *s = pxm_gl_support_new();
    pxm_gl_support_init(pxm_gl_get_extensions(), s);
    // The record is attached after it is filled, and only lent: the test keeps ownership and takes
    // it back below.
    c.record.support = s;
    Format f;
    f.pf->kind = 1;
    f.pf->floatpixels = 1;
    Attempts attempts([](const std::vector<int> &) { return false; });
    HDC dc = plat::CreateCompatibleDC(nullptr);
    posts_of([&] { pxm::gl::choose_format(dc, 0, f.pf, reinterpret_cast<plat::PROC>(&plat::wglChoosePixelFormatARB)); });
    plat::DeleteDC(dc);
    // Cleared before the record is freed, because the destructor of LayerContext frees whatever
    // support pointer it still finds.
    c.record.support = nullptr;
    pxm_gl_support_free(s);
    EXPECT_EQ(attempts.lists.size(), 5u);
    // The relaxation works on the caller's request in place, so a request that has fallen back to
    // fixed point stays that way after the call.
    EXPECT_EQ(f.pf->floatpixels, 0);
}

// Converting a double outside the range of int is undefined in C++, so such values must be clamped
// first. Fractions are cut toward zero (-3.9 gives -3), NaN gives 0, and 2147483647.0 is the
// largest value that fits exactly.
TEST(GlPixelFormat, PatchRectanglesSaturate) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double in;
        int32_t out;
    } cases[] = {{3.9, 3},       {-3.9, -3},       {std::nan(""), 0}, {inf, INT_MAX},
                 {-inf, INT_MIN}, {1e12, INT_MAX}, {-1e12, INT_MIN},  {2147483647.0, INT_MAX}};
    for (const auto &c : cases) EXPECT_EQ(pxm::gl::saturate_int(c.in), c.out) << c.in;
}

// A small class of targets for creation: with or without "nativeparentwind".
struct t_target {
    t_object ob;
};
// Returns one of two classes, each created and registered on first use and kept in a static for
// later calls. The reference c lets the same code fill either static.
t_class *target_class(bool with_window) {
    static t_class *plain = nullptr;
    static t_class *windowed = nullptr;
    t_class *&c = with_window ? windowed : plain;
    if (!c) {
        c = class_new(with_window ? "gltest_windowed" : "gltest_plain", nullptr, nullptr, sizeof(t_target), nullptr, 0);
        // The method exists but returns null, so a target of this class answers the message and
        // still has no window. That leads creation to a different failure than a target without
        // the method.
        if (with_window)
            class_addmethod(c, reinterpret_cast<t_method>(+[](void *) -> void * { return nullptr; }), "nativeparentwind",
                            A_CANT, 0);
        class_register(gensym("nobox"), c);
    }
    return c;
}

TEST(GlContext, CreationFailuresKeepTheCallersRequest) {
    Format f;
    f.pf->colorbits = 24;
    t_pxm_gl_context_request r{0, 0, 99, nullptr, f.pf};
    void *plain = object_alloc(target_class(false));
    void *windowless = object_alloc(target_class(true));
    // Each row fails at another point. The plain target is rejected with its own message for types
    // 0 and 2, and type 3 fails without posting, which the null line stands for.
    const struct {
        void *target;
        int32_t type;
        const char *line;
    } cases[] = {
        {plain, 0, "pxm.window invalid jpatcher object"},
        {windowless, 0, "pxm.gl.context: no window for new gl context!"},
        {plain, 2, "pxm.gl.context: no rux object for pxm.pwindow!"},
        {plain, 3, nullptr},
    };
    for (const auto &c : cases) {
        r.target_type = c.type;
        // Set again for each row, since a failed call writes 0 here and the next row would
        // otherwise pass on the old value.
        r.result = 99;
        // A pointer that is not null, so the null checked below must be the return value of the
        // call. It is never dereferenced.
        t_pxm_gl_context *made = reinterpret_cast<t_pxm_gl_context *>(1);
        const auto lines = posts_of([&] { made = pxm_gl_create_context(c.target, &r); });
        EXPECT_EQ(made, nullptr);
        if (c.line) EXPECT_EQ(lines, std::vector<std::string>{c.line});
        else EXPECT_TRUE(lines.empty());
        EXPECT_EQ(r.result, 0);
        // Still the caller's, and alive (the sanitizer reports a read of a freed request).
        EXPECT_EQ(f.pf->colorbits, 24);
        EXPECT_EQ(r.pixelformat, f.pf);
    }
    object_free(plain);
    object_free(windowless);
    EXPECT_EQ(pxm_gl_create_context(plain, nullptr), nullptr);
}

TEST(GlContext, SmallEntryPoints) {
    // A null context is accepted throughout, but the results differ: destroying and updating
    // report 1, while swapping and setting the interval report 0.
    EXPECT_EQ(pxm_gl_destroy_context(nullptr), 1);
    EXPECT_EQ(pxm_gl_set_swap_interval(nullptr, 1), 0);
    EXPECT_EQ(pxm_gl_swap_buffers(nullptr), 0);
    EXPECT_EQ(pxm_gl_update_context(nullptr), 1);
    EXPECT_EQ(pxm_gl_configure(), 1);
    t_pxm_gl_context c{};
    // An int is enough as a target here, because the test compares just the stored address.
    int target = 0;
    pxm_gl_set_target(&c, &target, 2);
    EXPECT_EQ(c.target, &target);
    EXPECT_EQ(c.target_type, 2);
    // There is no result to check; the call has to return without touching a record.
    pxm_gl_set_target(nullptr, &target, 2);
    EXPECT_EQ(pxm_gl_swap_buffers(&c), 0) << "no device";
    EXPECT_EQ(pxm_gl_update_context(&c), 1) << "not a live context";
}

TEST(GlContext, SelectingAndReleasing) {
    // The constructor ends by making its context current, so b, built second, is the one selected
    // at the start.
    LayerContext a, b;
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(pxm_gl_get_context(), &b.record);
    EXPECT_EQ(pxm_gl_set_context(&a.record), 1);
    EXPECT_EQ(pxm_gl_get_context(), &a.record);
    // The library's current record and the platform's current context have to move together, so
    // both are checked after each switch.
    EXPECT_EQ(plat::wglGetCurrentContext(), a.record.rc);
    EXPECT_EQ(pxm_gl_set_context(&a.record), 1) << "already current";
    // Selecting null releases the context in both places without destroying it; the destructors do
    // that later.
    EXPECT_EQ(pxm_gl_set_context(nullptr), 1);
    EXPECT_EQ(pxm_gl_get_context(), nullptr);
    EXPECT_EQ(plat::wglGetCurrentContext(), nullptr);
}

}  // namespace
