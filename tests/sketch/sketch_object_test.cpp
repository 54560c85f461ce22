// The sketch object: sizes and their clamping, the attributes and what rebuilds the target, the
// cleared picture, pixels, projections, GL errors, and the current context kept per thread.
#define EGL_NO_X11 1
// Both macros have to stand before the EGL headers, which would otherwise pull in the X11 headers
// and their macros with common names such as None.
#define MESA_EGL_NO_X11_HEADERS 1
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <array>
#include <cmath>
#include <cstring>
#include <thread>

#include "sketch_test_util.h"

namespace {

using namespace sketchtest;

// Pixel sizes of the offscreen.
std::pair<int, int> offscreen_size(const Obj &s) {
    // Asks the sketch for its real bitmap, so the size includes the doubling under fsaa that the
    // size attribute leaves out.
    const t_sketch_native n = native(s);
    return {n.width, n.height};
}

// Sides are limited to 8 and 2048 at creation: 5 x 5000 becomes 8 x 2048 with an offscreen of 16 x
// 4096. Fractions are cut off, and a missing side is 32 instead of following the other one.
TEST(Sketch, SizesAreClampedAtCreationAndTheOffscreenIsDoubledUnderFsaa) {
    const struct {
        Atoms args;
        long width, height;
    } cases[] = {
        {{}, 32, 32}, {{L(5), L(5000)}, 8, 2048}, {{L(100)}, 100, 32}, {{L(40), L(50)}, 40, 50}, {{F(64.7)}, 64, 32},
    };
    for (const auto &c : cases) {
        Obj s = make_sketch(c.args);
        ASSERT_TRUE(s);
        EXPECT_EQ(attr(s, "size"), (std::vector<long>{c.width, c.height}));
        EXPECT_EQ(offscreen_size(s), std::make_pair(int(c.width * 2), int(c.height * 2)));
    }
}

// The attribute follows other rules than creation: one value sets both sides, and sides below 8
// are kept, so 3 x 5 gives an offscreen of 6 x 10.
TEST(Sketch, SizeAttributeTakesOneOrTwoValuesUnclamped) {
    Obj s = make_sketch();
    set_attr(s, "size", {100});
    EXPECT_EQ(attr(s, "size"), (std::vector<long>{100, 100}));
    EXPECT_EQ(offscreen_size(s), std::make_pair(200, 200));
    set_attr(s, "size", {3, 5});
    EXPECT_EQ(attr(s, "size"), (std::vector<long>{3, 5}));
    EXPECT_EQ(offscreen_size(s), std::make_pair(6, 10));
}

TEST(Sketch, ASizeThatCannotBeAllocatedIsRefusedWithItsError) {
    // A negative side would have made a top-down bitmap, a huge one a small block.
    for (std::vector<long> size : {std::vector<long>{100, -4}, {0, 10}, {60000, 60000}, {32768, 16385}}) {
        // Sides are doubled under fsaa before the memory is reserved. For 32768 x 16385 that makes
        // 65536 x 32770 x 4 = 8590458880 bytes, of which 32 bits would keep just 524288, a block
        // far too small for the picture.
        Obj s = make_sketch();
        ConsoleCapture console;
        set_attr(s, "size", size);
        EXPECT_TRUE(console.contains("sketch: could not create offscreen")) << size[0] << " x " << size[1];
        EXPECT_EQ(sk(s)->offscreen, nullptr);
        EXPECT_EQ(sk(s)->context, nullptr);
        // Still usable as an object: nothing is drawn, queries answer their defaults.
        send(s, "glclear");
        send(s, "circle");
        EXPECT_EQ(ask(s, "getpixel").values, (std::vector<double>{0, 0, 0, 1}));
        EXPECT_EQ(ask(s, "worldtoscreen", {F(0), F(0), F(0)}).result, -1);
        // A size that works has to bring the context back, so a refused size does not spoil the
        // object for good.
        set_attr(s, "size", {10});
        EXPECT_NE(sk(s)->context, nullptr);
    }
}

// The attribute answers whether doubling is in effect, while the field keeps what was asked for.
// Under nofsaa the two differ: the attribute reads 0 and the field 1.
TEST(Sketch, FsaaReadsItsEffectAndNofsaaSuppressesIt) {
    Obj s = make_sketch();
    EXPECT_EQ(attr(s, "fsaa"), std::vector<long>{1});
    object_method(s.get(), gensym("nofsaa"), 1L);
    EXPECT_EQ(attr(s, "fsaa"), std::vector<long>{0});
    EXPECT_EQ(offscreen_size(s), std::make_pair(32, 32));
    EXPECT_EQ(sk(s)->fsaa, 1) << "nofsaa leaves fsaa set";
    // Setting fsaa meanwhile rebuilds nothing: what was drawn stays.
    send(s, "setpixel", {L(3), L(4), F(1), F(0), F(0), F(1)});
    // The same bitmap handle before and after, together with the red pixel, shows that the target
    // was not rebuilt.
    HBITMAP before = sk(s)->offscreen;
    set_attr(s, "fsaa", {1});
    EXPECT_EQ(sk(s)->offscreen, before);
    EXPECT_EQ(ask(s, "getpixel", {L(3), L(4)}).values, (std::vector<double>{1, 0, 0, 1}));
    // Taking nofsaa back makes the stored fsaa count again, and the offscreen returns to twice 32.
    object_method(s.get(), gensym("nofsaa"), 0L);
    EXPECT_EQ(attr(s, "fsaa"), std::vector<long>{1});
    EXPECT_EQ(offscreen_size(s), std::make_pair(64, 64));
}

TEST(Sketch, EveryRebuildLeavesAWhitePicture) {
    Obj s = make_sketch();
    for (const char *a : {"size", "fsaa", "depthbuffer", "quality", "defaultmode"}) {
        // The picture is painted blue first, so the white read afterwards can only come from the
        // rebuild.
        send(s, "glclearcolor", {F(0), F(0), F(1), F(1)});
        send(s, "glclear");
        EXPECT_EQ(ask(s, "getpixel").values, (std::vector<double>{0, 0, 1, 1})) << a;
        // The size gets 20 and the others 1. For fsaa that is the value it already has, and the
        // target is rebuilt nevertheless.
        set_attr(s, a, a == std::string("size") ? std::vector<long>{20} : std::vector<long>{1});
        EXPECT_EQ(ask(s, "getpixel").values, (std::vector<double>{1, 1, 1, 1})) << a;
    }
    EXPECT_EQ(sk(s)->defaultmode, 1);
    EXPECT_EQ(attr(s, "depthbuffer"), std::vector<long>{1});
}

// For a side of 10 the positions -1 and 10 are the first ones outside. Both fsaa settings are
// tried, since a position stands for one bitmap pixel or for a block of four.
TEST(Sketch, PixelsOutsideThePictureReadBlackAndAreNotWritten) {
    for (long fsaa : {0L, 1L}) {
        Obj s = make_sketch({L(10), L(10)});
        set_attr(s, "fsaa", {fsaa});
        for (std::pair<long, long> p : {std::pair<long, long>{-1, 0}, {0, -1}, {10, 0}, {0, 10}, {5000, 5000}})
            EXPECT_EQ(ask(s, "getpixel", {L(p.first), L(p.second)}).values, (std::vector<double>{0, 0, 0, 1}));
        const t_sketch_native n = native(s);
        // The bytes are copied because bits points at the live picture. The whole bitmap is
        // compared, since a write at x = 10 without a range check would land in the next row and
        // not outside the memory.
        std::vector<unsigned char> before(static_cast<const unsigned char *>(n.bits),
                                          static_cast<const unsigned char *>(n.bits) + n.bytesperrow * n.height);
        for (std::pair<long, long> p : {std::pair<long, long>{-1, 0}, {0, -1}, {10, 0}, {0, 10}})
            send(s, "setpixel", {L(p.first), L(p.second), F(1), F(0), F(0), F(1)});
        const t_sketch_native after = native(s);
        EXPECT_EQ(0, std::memcmp(before.data(), after.bits, before.size())) << "fsaa " << fsaa;
    }
}

// Position (2, 1) covers the bitmap pixels from (4, 2) to (5, 3). The values are truncated to 127,
// 63 and 255, alpha defaults to 1, and the neighbour at (6, 2) stays white. Four equal pixels
// average to the same value again.
TEST(Sketch, SetpixelUnderFsaaWritesTheBlockAndGetpixelAveragesIt) {
    Obj s = make_sketch({L(8), L(8)});
    send(s, "setpixel", {L(2), L(1), F(0.5), F(0.25), F(1)});
    const t_sketch_native n = native(s);
    for (int dy : {0, 1})
        for (int dx : {0, 1}) EXPECT_EQ(pixel_of(n, 4 + dx, 2 + dy), (Pixel{255, 63, 127, 255}));
    EXPECT_EQ(pixel_of(n, 6, 2), (Pixel{255, 255, 255, 255}));
    const Answer a = ask(s, "getpixel", {L(2), L(1)});
    ASSERT_EQ(a.values.size(), 4u);
    EXPECT_NEAR(a.values[0], 127 / 255.0, 1e-6);
    EXPECT_NEAR(a.values[1], 63 / 255.0, 1e-6);
    EXPECT_NEAR(a.values[2], 1, 1e-6);
}

TEST(Sketch, WhatIsWrittenIntoTheBitmapStaysUnderLaterDrawing) {
    Obj s = make_sketch({L(16), L(16)});
    object_method(s.get(), gensym("nofsaa"), 1L);
    // This pixel is written into the bitmap directly, at a place the rectangle below does not
    // cover. Later GL output must be combined with it and not replace the picture by what GL alone
    // has drawn.
    send(s, "setpixel", {L(1), L(1), F(0), F(1), F(0)});
    // Drawing elsewhere afterwards: the pixel written without GL is kept.
    send(s, "glcolor", {F(0), F(0), F(1)});
    send(s, "glrect", {F(0), F(0), F(1), F(1)});
    const t_sketch_native n = native(s);
    EXPECT_EQ(pixel_of(n, 1, 1), (Pixel{0, 255, 0, 255}));
    // The rectangle fills the upper right quarter: pixel (12, 4) of 16 lies at about (0.56, 0.44)
    // in the view.
    EXPECT_EQ(pixel_of(n, 12, 4), (Pixel{255, 0, 0, 255}));
}

// The same query succeeds with the normal matrix and fails with a zero one, which has no inverse.
// A failure answers -1 and leaves zeros as the values.
TEST(Sketch, ASingularModelViewMakesWorldtoscreenFail) {
    Obj s = make_sketch();
    const Answer ok = ask(s, "worldtoscreen", {F(0), F(0), F(0)});
    EXPECT_EQ(ok.result, 0);
    // All sixteen zeros have to be sent, because glloadmatrix fills missing values from the
    // identity and the matrix would not be singular.
    Atoms zeros(16, F(0));
    send(s, "glloadmatrix", zeros);
    const Answer a = ask(s, "worldtoscreen", {F(0.5), F(0.5), F(0)});
    EXPECT_EQ(a.result, -1);
    EXPECT_EQ(a.values, (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(ask(s, "screentoworld", {F(1), F(1), F(0.5)}).result, -1);
}

TEST(Sketch, ProjectionsMapTheViewAndBack) {
    Obj s = make_sketch({L(100), L(50)});
    object_method(s.get(), gensym("nofsaa"), 1L);
    // The default two-dimensional view: x from -2 to 2 and y from -1 to 1 across 100 x 50.
    Answer a = ask(s, "worldtoscreen", {F(0), F(0), F(0)});
    ASSERT_EQ(a.values.size(), 3u);
    EXPECT_NEAR(a.values[0], 50, 1e-4);
    EXPECT_NEAR(a.values[1], 25, 1e-4);
    // The top left corner of the view maps to screen (0, 0).
    a = ask(s, "worldtoscreen", {F(-2), F(1), F(0)});
    EXPECT_NEAR(a.values[0], 0, 1e-4);
    EXPECT_NEAR(a.values[1], 0, 1e-4) << "y counts from the top";
    // The way back: 75 / 100 x 4 - 2 = 1 for x, and 1 - 12.5 / 50 x 2 = 0.5 for y.
    const Answer b = ask(s, "screentoworld", {F(75), F(12.5)});
    ASSERT_EQ(b.values.size(), 3u);
    EXPECT_NEAR(b.values[0], 1, 1e-4);
    EXPECT_NEAR(b.values[1], 0.5, 1e-4);
    EXPECT_NEAR(b.values[2], 0, 1e-4) << "the missing depth is the origin's";
    // Without arguments the answer is the world's origin, so the missing screen position counts as
    // the centre and not as (0, 0).
    const Answer origin = ask(s, "screentoworld");
    for (double v : origin.values) EXPECT_NEAR(v, 0, 1e-4);
}

// The answers come in steps under fsaa. The odd side of 33 and the uneven inputs keep a plain
// projection off those steps: 0.37 would give (0.37 + 1) / 2 x 33 = 22.605 for x.
TEST(Sketch, UnderFsaaWorldtoscreenAnswersWholeXAndHalfStepsOfY) {
    Obj s = make_sketch({L(33), L(33)});
    for (float v : {0.013f, 0.37f, -0.61f, 0.9f}) {
        const Answer a = ask(s, "worldtoscreen", {F(v), F(v * 0.7f), F(0)});
        ASSERT_EQ(a.values.size(), 3u);
        EXPECT_EQ(a.values[0], std::trunc(a.values[0])) << v;
        // Doubling turns a half step into a whole number, and halves are exact in binary, so
        // equality can be tested.
        EXPECT_EQ(a.values[1] * 2, std::trunc(a.values[1] * 2)) << v;
    }
}

// A cleared depth buffer reads 1, the far end. The rectangle reaches well past the pixel asked
// for, so the depth there has to move strictly between the two ends.
TEST(Sketch, DepthatpixelReadsTheDepthBuffer) {
    Obj s = make_sketch({L(20), L(20)});
    send(s, "default3d");
    EXPECT_NEAR(ask(s, "depthatpixel", {F(10), F(10)}).values.at(0), 1, 1e-6) << "cleared depth";
    send(s, "glrect", {F(-5), F(-5), F(5), F(5)});
    const double d = ask(s, "depthatpixel", {F(10), F(10)}).values.at(0);
    EXPECT_GT(d, 0);
    EXPECT_LT(d, 1);
}

// Stands in for reading GL's error flag. It reports an error at one step and 0, which is
// GL_NO_ERROR, at the others, so exactly one line is expected on the console.
unsigned invalid_value_at_texture(const char *step) { return std::string(step) == "texture" ? GL_INVALID_VALUE : 0; }

TEST(Sketch, AGlErrorOfADefaultStepIsPostedWithTheStepName) {
    Obj s = make_sketch();
    ConsoleCapture console;
    rux::sketch::sketch_set_glerror_reader(invalid_value_at_texture);
    send(s, "default3d");
    // The reader is not part of the sketch and would outlive it, so it is taken out before the
    // test ends.
    rux::sketch::sketch_set_glerror_reader(nullptr);
    EXPECT_EQ(console.lines(), std::vector<std::string>{"sketch - texture:: GL Error: Invalid value"});
}

// Known codes are posted with their text, and a code without one as decimal and hexadecimal: 1286
// is 5 x 256 + 6, hex 506.
TEST(Sketch, EveryGlErrorCodeHasItsText) {
    const struct {
        unsigned code;
        const char *text;
    } cases[] = {
        {GL_INVALID_ENUM, "sketch - s:: GL Error: Invalid enumeration"},
        {GL_INVALID_OPERATION, "sketch - s:: GL Error: Invalid operation"},
        {GL_STACK_OVERFLOW, "sketch - s:: GL Error: Stack overflow"},
        {GL_STACK_UNDERFLOW, "sketch - s:: GL Error: Stack underflow"},
        {GL_OUT_OF_MEMORY, "sketch - s:: GL Error: Out of memory"},
        {1286, "sketch - s:: GL Error: 1286, hex 506"},
    };
    // The reader is a plain function pointer, which a lambda becomes only if it captures nothing.
    // A static variable can be used inside it without a capture.
    static unsigned code;
    for (const auto &c : cases) {
        code = c.code;
        ConsoleCapture console;
        rux::sketch::sketch_set_glerror_reader([](const char *) { return code; });
        rux::sketch::sketch_check_glerror("s");
        rux::sketch::sketch_set_glerror_reader(nullptr);
        EXPECT_EQ(console.lines(), std::vector<std::string>{c.text});
    }
}

// Modes 0, 1 and 2 belong to default2d, default3d and ortho3d. Depth test and lighting are on in
// both three-dimensional modes and off in the flat one; blending is on in each.
TEST(Sketch, DefaultStatesSetTheirModeAndView) {
    Obj s = make_sketch({L(40), L(20)});
    for (long mode : {0L, 1L, 2L}) {
        send(s, mode == 0 ? "default2d" : (mode == 1 ? "default3d" : "ortho3d"));
        EXPECT_EQ(sk(s)->defaultmode, mode);
        // The state below is read with plain GL calls, which need this sketch's context to be
        // current.
        send(s, "setcontext");
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), mode != 0);
        EXPECT_EQ(glIsEnabled(GL_LIGHTING), mode != 0);
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        GLfloat width = 0;
        glGetFloatv(GL_LINE_WIDTH, &width);
        EXPECT_EQ(width, 2.f) << "fsaa doubles lines";
        GLdouble p[16];
        glGetDoublev(GL_PROJECTION_MATRIX, p);
        // Index 11 is the entry that copies -z into w, which is -1 in a perspective matrix. An
        // orthographic matrix has 2 / width at index 0: a 40 x 20 sketch shows x from -2 to 2, so
        // 2 / 4 = 0.5.
        if (mode == 1) EXPECT_NEAR(p[11], -1, 1e-9) << "perspective";
        else EXPECT_NEAR(p[0], 1 / 2.0, 1e-9) << "orthographic over -2..2";
    }
}

// With a's context current, the message goes to b. If it made any context current, b's or none,
// the comparison would fail.
TEST(Sketch, RestorecontextDoesNothing) {
    Obj a = make_sketch(), b = make_sketch();
    send(a, "setcontext");
    const HGLRC before = plat::wglGetCurrentContext();
    send(b, "restorecontext");
    EXPECT_EQ(plat::wglGetCurrentContext(), before);
}

// A context made outside the GL layer, current while it lives.
class OutsideContext {
public:
    // Builds an EGL context on a 4 x 4 pbuffer and leaves it current, with a blue picture. If no
    // display or config is found it returns early and context_ keeps its empty value, which ok()
    // reports; tests check that first.
    OutsideContext() {
        auto get = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        display_ = get ? get(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr) : EGL_NO_DISPLAY;
        if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr)) return;
        const EGLint want[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                               EGL_RED_SIZE, 8, EGL_NONE};
        EGLConfig config;
        EGLint n = 0;
        if (!eglChooseConfig(display_, want, &config, 1, &n) || n < 1) return;
        const EGLint size[] = {EGL_WIDTH, 4, EGL_HEIGHT, 4, EGL_NONE};
        surface_ = eglCreatePbufferSurface(display_, config, size);
        // The API has to be chosen before the context is created, because EGL makes OpenGL ES
        // contexts unless told otherwise.
        eglBindAPI(EGL_OPENGL_API);
        context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, nullptr);
        eglMakeCurrent(display_, surface_, surface_, context_);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
    }
    // The context is released only if it is the current one, so another context that took its
    // place stays. The display is not terminated: EGL hands the same display to others who ask for
    // the platform, and their contexts would end with it.
    ~OutsideContext() {
        if (eglGetCurrentContext() == context_) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
        if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
    }
    bool ok() const { return context_ != EGL_NO_CONTEXT; }
    // Asks EGL itself, so the answer does not depend on what the plat layer has recorded. It means
    // something only when ok() is true, as an empty context equals having none current.
    bool current() const { return eglGetCurrentContext() == context_; }
    void make_current() { eglMakeCurrent(display_, surface_, surface_, context_); }
    // Its own picture's first pixel (red, green, blue bytes).
    std::array<int, 3> first_pixel() {
        unsigned char p[4] = {0, 0, 0, 0};
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2]};
    }

private:
    // The empty values let the destructor tell what was created when the constructor returned
    // early.
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLSurface surface_ = EGL_NO_SURFACE;
    EGLContext context_ = EGL_NO_CONTEXT;
};

// A query needs the sketch's own context for a moment and must put back the one it found, even one
// made by EGL directly.
TEST(SketchContext, AQueryLeavesAnOutsideContextCurrent) {
    Obj s = make_sketch();
    OutsideContext outside;
    ASSERT_TRUE(outside.ok());
    for (const char *q : {"worldtoscreen", "screentoworld", "depthatpixel"}) {
        // Made current again in each round, so that one failing query does not make the next ones
        // fail as well.
        outside.make_current();
        ask(s, q, {F(0.1), F(0.2), F(0)});
        EXPECT_TRUE(outside.current()) << q;
    }
    // The sketch gets something drawn, which makes its context current; the outside one then has
    // to be put back before getnative is tried.
    send(s, "glclear");
    outside.make_current();
    native(s);
    EXPECT_TRUE(outside.current()) << "getnative";
}

// The same promise for a context made through the plat calls. The bitmap is selected and the pixel
// format set before the context is created, since the context takes its format from the device
// context.
TEST(SketchContext, AQueryLeavesAnotherLayerContextCurrent) {
    Obj s = make_sketch();
    HDC dc = plat::CreateCompatibleDC(nullptr);
    HBITMAP b = rux::sketch::sketch_dib_new(8, 8);
    plat::SelectObject(dc, b);
    plat::PIXELFORMATDESCRIPTOR pfd{};
    pfd.dwFlags = plat::PFD_DRAW_TO_BITMAP | plat::PFD_SUPPORT_OPENGL;
    pfd.cColorBits = 32;
    ASSERT_TRUE(plat::SetPixelFormat(dc, plat::ChoosePixelFormat(dc, &pfd), &pfd));
    HGLRC rc = plat::wglCreateContext(dc);
    ASSERT_TRUE(plat::wglMakeCurrent(dc, rc));
    ask(s, "worldtoscreen", {F(0.5), F(0.5), F(0.5)});
    EXPECT_EQ(plat::wglGetCurrentContext(), rc);
    // This message leaves the sketch's context current, so rc is made current again before
    // getnative.
    send(s, "glclear");
    ASSERT_TRUE(plat::wglMakeCurrent(dc, rc));
    native(s);
    EXPECT_EQ(plat::wglGetCurrentContext(), rc) << "getnative";
    // Taken down in reverse: the context is released before it is deleted, and the bitmap is freed
    // after the device context that holds it.
    plat::wglMakeCurrent(nullptr, nullptr);
    plat::wglDeleteContext(rc);
    plat::DeleteDC(dc);
    rux::sketch::sketch_dib_free(b);
}

// The outside context becomes current through EGL, without the plat layer being told. A sketch
// that relied on its context still being current from the message before would paint the outside
// picture red.
TEST(SketchContext, DrawingAfterAnOutsideContextWasMadeCurrentLandsInTheSketch) {
    Obj s = make_sketch({L(8), L(8)});
    send(s, "glclear");  // the sketch's context is current now
    OutsideContext outside;
    ASSERT_TRUE(outside.ok());
    ASSERT_TRUE(outside.current());
    send(s, "glclearcolor", {F(1), F(0), F(0), F(1)});
    send(s, "glclear");
    EXPECT_EQ(ask(s, "getpixel", {L(3), L(3)}).values, (std::vector<double>{1, 0, 0, 1}));
    // The outside picture was cleared to blue when it was made. Its context has to be current
    // again for the read.
    outside.make_current();
    EXPECT_EQ(outside.first_pixel(), (std::array<int, 3>{0, 0, 255})) << "the outside picture is untouched";
}

TEST(SketchContext, EachThreadHasItsOwnCurrentSketch) {
    Obj s = make_sketch({L(8), L(8)});
    send(s, "glclear");
    // Another thread drives the same sketch, one thread at a time (a context is current on one
    // thread at most, so this one lets it go first): its first message makes the context current
    // there, and this thread's next message makes it current here again.
    plat::wglMakeCurrent(nullptr, nullptr);
    // The thread is joined at once, so the two threads do not use the sketch at the same time.
    std::thread([&] {
        send(s, "glclearcolor", {F(0), F(1), F(0), F(1)});
        send(s, "glclear");
        EXPECT_EQ(ask(s, "getpixel").values, (std::vector<double>{0, 1, 0, 1}));
        // The context is let go before the thread ends; while it is current there, this thread
        // could not make it current for the next message.
        plat::wglMakeCurrent(nullptr, nullptr);
    }).join();
    send(s, "glclearcolor", {F(0), F(0), F(1), F(1)});
    send(s, "glclear");
    EXPECT_EQ(ask(s, "getpixel").values, (std::vector<double>{0, 0, 1, 1}));
}

TEST(Sketch, GetnativeAnswersThePictureAsItIsNow) {
    Obj s = make_sketch({L(10), L(8)});
    send(s, "glclearcolor", {F(0), F(0.5), F(1), F(0.5)});
    send(s, "glclear");
    const t_sketch_native n = native(s);
    EXPECT_EQ(n.width, 20);
    EXPECT_EQ(n.height, 16);
    // Twenty pixels of four bytes make a row of 80, without padding.
    EXPECT_EQ(n.bytesperrow, 80);
    // GL rounds where setpixel truncates: a green of 0.5 x 255 = 127.5 is stored as 128 here, and
    // as 127 by setpixel.
    EXPECT_EQ(pixel_of(n, 19, 15), (Pixel{255, 128, 0, 255})) << "no alpha planes: alpha reads 255";
    EXPECT_EQ(object_method(s.get(), gensym("getoffscreen")), object_method(s.get(), gensym("getnative")));
}

}  // namespace
