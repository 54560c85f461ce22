// GL contexts on the test display: a window object's window (type 0) and a child window over a
// patcher box (type 2), the relaxation of their pixel-format requests, and the child window's
// input reaching its parent.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "gl_test_util.h"
#include "matrix/gl/pxm_gl_internal.h"
#include "pxm_gl_support.h"
#include "rux_class.h"
#include "rux_jgraphics.h"
#include "rux_object.h"
#include "rux_symbol.h"

namespace {

using gltest::Attempts;
using gltest::posts_of;
using gltest::value_of;

// A top-level X window of the test's own connection.
struct TestWindow {
    ::Display *d = XOpenDisplay(nullptr);
    Window w = 0;
    // If the display cannot be opened, w stays 0 and the destructor has nothing to release.
    TestWindow(int x, int y, unsigned width, unsigned height, long events = 0) {
        if (!d) return;
        XSetWindowAttributes a{};
        a.event_mask = events;
        a.override_redirect = True;  // placed where asked, without a window manager
        w = XCreateWindow(d, DefaultRootWindow(d), x, y, width, height, 0, CopyFromParent, InputOutput, CopyFromParent,
                          CWEventMask | CWOverrideRedirect, &a);
        XMapWindow(d, w);
        // Waits until the server has handled the creation and mapping, so that code on another
        // connection can use the window at once.
        XSync(d, False);
    }
    ~TestWindow() {
        if (!d) return;
        if (w) XDestroyWindow(d, w);
        XCloseDisplay(d);
    }
};

// The window object, the owner of a box, and the box, as the context layer asks them.
struct t_gltarget {
    // The header comes first because object_alloc and object_free treat the memory as a t_object.
    t_object ob;
    unsigned long window;  // what "nativeparentwind" answers
    void *box;             // what "get_rux_obj" answers
    t_rect rect;           // what "patch_rect" answers
};

// The X window id travels as a pointer-sized value, not as an address; 0 means there is no window.
void *target_window(t_gltarget *x) { return reinterpret_cast<void *>(static_cast<uintptr_t>(x->window)); }
void target_box(t_gltarget *x, void **out) { *out = x->box; }
void target_rect(t_gltarget *x, t_rect *out) { *out = x->rect; }

t_gltarget *new_target(bool answers_window) {
    static t_class *windowed = nullptr, *plain = nullptr;
    // A reference to the static, so the class made below is kept and each of the two kinds is
    // registered just once. The plain kind lacks the "nativeparentwind" method altogether, which
    // is a different case from answering with window 0.
    t_class *&c = answers_window ? windowed : plain;
    if (!c) {
        c = class_new(answers_window ? "gltest_display_windowed" : "gltest_display_plain", nullptr, nullptr,
                      sizeof(t_gltarget), nullptr, 0);
        if (answers_window)
            class_addmethod(c, reinterpret_cast<t_method>(&target_window), "nativeparentwind", A_CANT, 0);
        class_addmethod(c, reinterpret_cast<t_method>(&target_box), "get_rux_obj", A_CANT, 0);
        class_addmethod(c, reinterpret_cast<t_method>(&target_rect), "patch_rect", A_CANT, 0);
        class_register(gensym("nobox"), c);
    }
    auto *x = static_cast<t_gltarget *>(object_alloc(c));
    x->window = 0;
    x->box = nullptr;
    x->rect = t_rect{0, 0, 0, 0};
    return x;
}

// Frees the object at the end of the scope. A context keeps a pointer to its target, so the tests
// destroy the context before this goes.
struct Target {
    t_gltarget *x;
    explicit Target(bool answers_window = true) : x(new_target(answers_window)) {}
    ~Target() { object_free(x); }
};


// The pixel format stays the caller's to free, and creating a context may write into it.
t_pxm_gl_context_request request(uint32_t flags, int32_t type, t_pxm_gl_pixelformat *pf = nullptr) {
    return t_pxm_gl_context_request{flags, type, 7, nullptr, pf};
}

TEST(GlWindowContext, AWindowObjectGetsACurrentContextThatSwapsAndGoes) {
    ASSERT_TRUE(plat::gl_on_x11());
    TestWindow win(0, 0, 64, 48);
    Target t;
    t.x->window = win.w;
    auto r = request(PXM_GL_FLAG_DOUBLEBUFFER | PXM_GL_FLAG_DEPTH, 0);
    t_pxm_gl_context *c = pxm_gl_create_context(t.x, &r);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(pxm_gl_get_context(), c);
    EXPECT_EQ(c->target, t.x);
    EXPECT_EQ(c->target_type, 0);
    // Type 0 draws straight into the object's own window, so no child window is made.
    EXPECT_EQ(c->native, nullptr);
    ASSERT_NE(c->support, nullptr);
    EXPECT_EQ(c->support->valid, 1);
    EXPECT_GE(c->support->depthbits, 16);
    // The format noted in the context must be the one its device context really has.
    EXPECT_EQ(*c->pixelformat, plat::GetPixelFormat(c->dc));
    EXPECT_TRUE(pxm_gl_is_extension_supported(c, "GL_ARB_multitexture"));
    // GL starts with GL_BACK as the draw buffer only in a double-buffered context, so this shows
    // that the flag was honoured.
    GLint draw = 0;
    glGetIntegerv(GL_DRAW_BUFFER, &draw);
    EXPECT_EQ(draw, GL_BACK);
    glClearColor(0.f, 1.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(pxm_gl_swap_buffers(c), 1);
    // Destroying the current context leaves no current record and no current native context.
    EXPECT_EQ(pxm_gl_destroy_context(c), 1);
    EXPECT_EQ(pxm::gl::g_current.load(), nullptr);
    EXPECT_EQ(pxm_gl_get_context(), nullptr);
    EXPECT_EQ(plat::wglGetCurrentContext(), nullptr);
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
}

TEST(GlWindowContext, MultisamplingIsGivenUpBeforeAcceleration) {
    TestWindow win(0, 0, 32, 32);
    Target t;
    t.x->window = win.w;
    // Must be in place before the context is created, since its lists are compared with the
    // formats tried by that one call.
    Attempts attempts;
    auto r = request(PXM_GL_FLAG_DOUBLEBUFFER | PXM_GL_FLAG_ACCELERATED | PXM_GL_FLAG_MULTISAMPLE, 0);
    t_pxm_gl_context *c = nullptr;
    const auto lines = posts_of([&] { c = pxm_gl_create_context(t.x, &r); });
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(attempts.lists.size(), 4u);
    // Samples fall from 4 to 2 to 0 while full acceleration is still asked for. Only the fourth
    // attempt gives up acceleration, with samples already at 0.
    const int samples[] = {4, 2, 0, 0};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(value_of(attempts.lists[i], WGL_SAMPLES_ARB), samples[i]) << i;
        EXPECT_EQ(value_of(attempts.lists[i], WGL_ACCELERATION_ARB), i < 3 ? WGL_FULL_ACCELERATION_ARB : -1) << i;
    }
    // Comparing the whole vector also shows that the steps of giving up multisampling post
    // nothing.
    EXPECT_EQ(lines, std::vector<std::string>{"pxm.gl.context: using software renderer."});
    pxm_gl_destroy_context(c);
}

TEST(GlWindowContext, AFloatRequestEndsInFixedPoint) {
    TestWindow win(0, 0, 32, 32);
    Target t;
    t.x->window = win.w;
    t_pxm_gl_pixelformat *pf = pxm_gl_pixelformat_new();
    pf->floatpixels = 1;
    // These are bits per channel, 32 for each of the four.
    pf->redbits = pf->greenbits = pf->bluebits = pf->alphabits = 32;
    Attempts attempts;
    auto r = request(0, 0, pf);
    t_pxm_gl_context *c = nullptr;
    const auto lines = posts_of([&] { c = pxm_gl_create_context(t.x, &r); });
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(lines, (std::vector<std::string>{"pxm.gl.context: error choosing float pixels: switching to fixed point.",
                                               "pxm.gl.context: using software renderer."}));
    // Only the last attempt matters here: fixed-point pixels with 8 bits a channel. The 32 colour
    // bits are now the total, 4 * 8, not the 32 asked for each channel.
    const std::vector<int> &last = attempts.lists.back();
    EXPECT_EQ(value_of(last, WGL_PIXEL_TYPE_ARB), WGL_TYPE_RGBA_ARB);
    EXPECT_EQ(value_of(last, WGL_RED_BITS_ARB), 8);
    EXPECT_EQ(value_of(last, WGL_COLOR_BITS_ARB), 32);
    EXPECT_EQ(c->support->redbits, 8);
    EXPECT_EQ(pf->floatpixels, 0) << "the caller's request carries the relaxation";
    pxm_gl_destroy_context(c);
    pxm_gl_pixelformat_free(pf);
}

TEST(GlWindowContext, AWindowKeepsTheFormatItWasGiven) {
    TestWindow win(0, 0, 32, 32);
    Target t;
    t.x->window = win.w;
    auto deep = request(PXM_GL_FLAG_DOUBLEBUFFER | PXM_GL_FLAG_DEPTH, 0);
    t_pxm_gl_context *a = pxm_gl_create_context(t.x, &deep);
    ASSERT_NE(a, nullptr);
    // Copied now, because the context's record is gone after the destroy below.
    const int first = *a->pixelformat;
    pxm_gl_destroy_context(a);
    // Asks for no depth on the same window. A window's pixel format can be set only once, so this
    // context has to take the first one's format.
    auto flat = request(PXM_GL_FLAG_DOUBLEBUFFER, 0);
    t_pxm_gl_context *b = nullptr;
    const auto lines = posts_of([&] { b = pxm_gl_create_context(t.x, &flat); });
    ASSERT_NE(b, nullptr);
    // A request that does not ask for acceleration says it gets the software renderer.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "pxm.gl.context: using software renderer.");
    // Searching backwards from position 0 is a test for a prefix. The format the second request
    // would have got follows the prefix and is left open, as it depends on the display.
    EXPECT_EQ(lines[1].rfind("warning: pixel format has already been set to " + std::to_string(first) + ", cannot set to ", 0),
              0u)
        << lines[1];
    EXPECT_EQ(*b->pixelformat, first);
    // Depth is there though this request did not ask for it, which shows that the first format is
    // really in use.
    EXPECT_GE(b->support->depthbits, 16);
    pxm_gl_destroy_context(b);
}

// The child window's position in its parent.
plat::RECT child_in_parent(HWND child, Window parent, ::Display *d) {
    // GetWindowRect answers in screen coordinates, so the parent's origin on the screen is
    // subtracted from all four edges. With the parent at (100, 100), a left edge at 110 becomes 10
    // and the size does not change.
    plat::RECT r{};
    plat::GetWindowRect(child, &r);
    int px = 0, py = 0;
    Window unused;
    XTranslateCoordinates(d, parent, DefaultRootWindow(d), 0, 0, &px, &py, &unused);
    return plat::RECT{r.left - px, r.top - py, r.right - px, r.bottom - py};
}

TEST(GlBoxContext, AChildWindowLiesOverTheBoxAndFollowsIt) {
    TestWindow patcher(100, 100, 400, 300);
    Target box, owner;
    // The context layer goes from owner to box through "get_rux_obj", then asks the box for its
    // window and its rectangle.
    box.x->window = patcher.w;
    box.x->rect = t_rect{10, 20, 100, 50};
    owner.x->box = box.x;
    auto r = request(PXM_GL_FLAG_DOUBLEBUFFER, 2);
    t_pxm_gl_context *c = pxm_gl_create_context(owner.x, &r);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->native, nullptr);
    EXPECT_EQ(c->target_type, 2);
    EXPECT_EQ(plat::GetParent(static_cast<HWND>(c->native)), plat::window_from_x11(patcher.w));
    plat::RECT at = child_in_parent(static_cast<HWND>(c->native), patcher.w, patcher.d);
    // At creation the rectangle is taken relative to the patcher window: x, y, width, height.
    EXPECT_EQ(at.left, 10);
    EXPECT_EQ(at.top, 20);
    EXPECT_EQ(at.right - at.left, 100);
    EXPECT_EQ(at.bottom - at.top, 50);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(pxm_gl_swap_buffers(c), 1);
    // Update takes the box's rectangle in screen coordinates.
    box.x->rect = t_rect{100 + 30, 100 + 40, 60, 70};
    // With the patcher at (100, 100), the screen position (130, 140) must end up at (30, 40) in
    // the parent.
    EXPECT_EQ(pxm_gl_update_context(c), 1);
    at = child_in_parent(static_cast<HWND>(c->native), patcher.w, patcher.d);
    EXPECT_EQ(at.left, 30);
    EXPECT_EQ(at.top, 40);
    EXPECT_EQ(at.right - at.left, 60);
    EXPECT_EQ(at.bottom - at.top, 70);
    // Rectangles beyond any window's reach are saturated, never converted unchecked.
    box.x->rect = t_rect{std::nan(""), -1e300, 1e300, std::numeric_limits<double>::infinity()};
    EXPECT_EQ(pxm_gl_update_context(c), 1);
    // The handle is saved first, since the context cannot be read after it is destroyed.
    HWND child = static_cast<HWND>(c->native);
    EXPECT_EQ(pxm_gl_destroy_context(c), 1);
    plat::RECT gone{};
    EXPECT_FALSE(plat::GetWindowRect(child, &gone)) << "the child window is destroyed with its context";
}

TEST(GlBoxContext, AnUnreachableRectangleStillGivesAWindow) {
    TestWindow patcher(0, 0, 200, 200);
    Target box, owner;
    box.x->window = patcher.w;
    box.x->rect = t_rect{std::nan(""), 5e9, -5e9, 1e300};
    owner.x->box = box.x;
    auto r = request(0, 2);
    t_pxm_gl_context *c = pxm_gl_create_context(owner.x, &r);
    ASSERT_NE(c, nullptr);
    // Each value shows one rule: not-a-number becomes 0, 5e9 is cut to 32767, a negative width
    // becomes 1 because a window cannot be empty, and 1e300 is cut to 32767. X coordinates are 16
    // bits wide and signed, hence the limit.
    plat::RECT at = child_in_parent(static_cast<HWND>(c->native), patcher.w, patcher.d);
    EXPECT_EQ(at.left, 0);
    EXPECT_EQ(at.top, 32767);
    EXPECT_EQ(at.right - at.left, 1);
    EXPECT_EQ(at.bottom - at.top, 32767);
    pxm_gl_destroy_context(c);
}

TEST(GlBoxContext, ABoxWithoutAWindowGetsNone) {
    // This box has no "nativeparentwind" method, so it is refused as an invalid object. The one
    // further down has the method but answers 0, and a different message tells the two cases
    // apart.
    Target box(false), owner;
    owner.x->box = box.x;
    auto r = request(0, 2);
    t_pxm_gl_context *c = nullptr;
    const auto lines = posts_of([&] { c = pxm_gl_create_context(owner.x, &r); });
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(lines, std::vector<std::string>{"pxm.pwindow invalid jpatcher object"});
    Target windowless;
    owner.x->box = windowless.x;  // answers, but with no window
    const auto more = posts_of([&] { c = pxm_gl_create_context(owner.x, &r); });
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(more, std::vector<std::string>{"pxm.gl.context: no window for new gl context!"});
}

TEST(GlBoxContext, PointerEventsOverTheChildReachTheParentInItsCoordinates) {
    // The window has to select button events itself, or the server would not report the click to
    // this connection.
    TestWindow patcher(50, 60, 300, 200, ButtonPressMask | ButtonReleaseMask);
    Target box, owner;
    box.x->window = patcher.w;
    box.x->rect = t_rect{40, 30, 100, 80};
    owner.x->box = box.x;
    auto r = request(PXM_GL_FLAG_DOUBLEBUFFER, 2);
    t_pxm_gl_context *c = pxm_gl_create_context(owner.x, &r);
    ASSERT_NE(c, nullptr);
    int major = 0, minor = 0, event = 0, error = 0;
    ASSERT_TRUE(XTestQueryExtension(patcher.d, &event, &error, &major, &minor));
    // A click at screen (50 + 40 + 7, 60 + 30 + 9): over the child, 7 and 9 into it.
    XTestFakeMotionEvent(patcher.d, -1, 97, 99, 0);
    XTestFakeButtonEvent(patcher.d, 1, True, 0);
    XTestFakeButtonEvent(patcher.d, 1, False, 0);
    XSync(patcher.d, False);
    XEvent e{};
    bool pressed = false;
    // The press may arrive some time after the sync, so the queue is polled up to 100 times, 10 ms
    // apart, for about a second. A lost event then fails the assertion below instead of hanging
    // the test.
    for (int i = 0; i < 100 && !pressed; ++i) {
        // XNextEvent blocks on an empty queue, so it is called only while something is pending.
        while (XPending(patcher.d)) {
            XNextEvent(patcher.d, &e);
            // Stopping at the press keeps the later release from overwriting e, which the checks
            // below read.
            if (e.type == ButtonPress) {
                pressed = true;
                break;
            }
        }
        if (!pressed) usleep(10000);
    }
    ASSERT_TRUE(pressed);
    // The event must name the patcher, not the child, with the position moved to match: 97 - 50 =
    // 47 and 99 - 60 = 39.
    EXPECT_EQ(e.xbutton.window, patcher.w);
    EXPECT_EQ(e.xbutton.x, 47);
    EXPECT_EQ(e.xbutton.y, 39);
    pxm_gl_destroy_context(c);
}

// The window procedure hands input to the parent, moving pointer positions into the parent.
struct Received {
    UINT msg = 0;
    plat::WPARAM w = 0;
    plat::LPARAM l = 0;
} g_parent_got;

// Keeps the last message it was given. The answer 1 differs from the 0 expected for a message that
// is not forwarded, so the result of SendMessageA shows who handled it.
plat::LRESULT parent_proc(HWND, UINT msg, plat::WPARAM w, plat::LPARAM l) {
    g_parent_got = Received{msg, w, l};
    return 1;
}

TEST(GlBoxContext, TheWindowProcedureForwardsToTheParent) {
    TestWindow top(0, 0, 300, 300);
    pxm::gl::sys_init();
    plat::RegisterClassA("gltest parent", &parent_proc, 0);
    HWND parent = plat::CreateWindowExA(0, "gltest parent", "", plat::WS_CHILD, 5, 6, 200, 200, plat::window_from_x11(top.w));
    ASSERT_NE(parent, nullptr);
    HWND child = plat::CreateWindowExA(0, "Pixmo Window", "Pixmo Window", plat::WS_CHILD, 30, 40, 50, 50, parent);
    ASSERT_NE(child, nullptr);
    // The position is packed with x in the low 16 bits and y in the high 16. The child lies at
    // (30, 40) in its parent, so (12, 3) must arrive as (42, 43); the parent's own place at (5, 6)
    // plays no part.
    EXPECT_EQ(plat::SendMessageA(child, plat::WM_LBUTTONDOWN, 1, (12 & 0xFFFF) | (3 << 16)), 1);
    EXPECT_EQ(g_parent_got.msg, static_cast<UINT>(plat::WM_LBUTTONDOWN));
    EXPECT_EQ(g_parent_got.w, 1u);
    EXPECT_EQ(g_parent_got.l & 0xFFFF, 42);
    EXPECT_EQ((g_parent_got.l >> 16) & 0xFFFF, 43);
    // A key message carries no position in its last argument, so 77 must arrive unchanged.
    EXPECT_EQ(plat::SendMessageA(child, plat::WM_KEYDOWN, 65, 77), 1);
    EXPECT_EQ(g_parent_got.msg, static_cast<UINT>(plat::WM_KEYDOWN));
    EXPECT_EQ(g_parent_got.l, 77);
    EXPECT_EQ(plat::SendMessageA(child, 0x000F, 0, 0), 0) << "anything else is the default's";
    plat::DestroyWindow(child);
    plat::DestroyWindow(parent);
}

// The swap-interval entry is looked up once per process: a process of its own.
HGLRC g_current_at_call = nullptr;
int g_interval_at_call = -1;
// The real function has no context argument and acts on whatever context is current, so the
// current one is noted at the moment of the call.
BOOL record_interval(int interval) {
    g_current_at_call = plat::wglGetCurrentContext();
    g_interval_at_call = interval;
    return TRUE;
}

TEST(GlWindowContextIsolated, TheSwapIntervalGoesToTheGivenContext) {
    TestWindow one(0, 0, 32, 32), two(40, 0, 32, 32);
    Target a, b;
    a.x->window = one.w;
    b.x->window = two.w;
    auto r = request(PXM_GL_FLAG_DOUBLEBUFFER, 0);
    t_pxm_gl_context *ca = pxm_gl_create_context(a.x, &r);
    t_pxm_gl_context *cb = pxm_gl_create_context(b.x, &r);
    ASSERT_TRUE(ca && cb);
    // Must be installed before the first call that sets an interval, because the address found
    // then is kept. Other names resolve to null.
    plat::gl_set_proc_resolver([](const char *name) -> void * {
        return std::strcmp(name, "wglSwapIntervalEXT") ? nullptr : reinterpret_cast<void *>(&record_interval);
    });
    // With cb made current each time, the round covers a target that needs a switch, one that is
    // already current, and a switch again after the entry has been looked up.
    for (t_pxm_gl_context *target : {ca, cb, ca}) {
        pxm_gl_set_context(cb);
        EXPECT_EQ(pxm_gl_set_swap_interval(target, 2), 1);
        EXPECT_EQ(g_current_at_call, target->rc);
        EXPECT_EQ(g_interval_at_call, 2);
        EXPECT_EQ(plat::wglGetCurrentContext(), cb->rc) << "what was current stays current";
    }
    plat::gl_set_proc_resolver(nullptr);
    pxm_gl_destroy_context(ca);
    pxm_gl_destroy_context(cb);
}

}  // namespace
