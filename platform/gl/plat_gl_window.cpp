// Windows of the GL layer: X11 child windows of registered classes, their devices and their
// geometry. A window handle holds the X11 window id, so windows made elsewhere (by the
// toolkit or a window object) are handled alike; the pixel format set on a window stays with
// the window, as a device's format does on the platform this mimics.
#include <X11/Xlib.h>

#include <map>
#include <string>

#include "plat_gl_internal.h"

namespace plat {

using gl::fail;

namespace {

// X11 keeps positions in 16 signed bits and sizes in 16 unsigned bits (at least 1).
int x_position(int v) { return v < -32768 ? -32768 : (v > 32767 ? 32767 : v); }
unsigned x_size(int v) { return v < 1 ? 1u : (v > 32767 ? 32767u : static_cast<unsigned>(v)); }

struct WindowClass {
    WNDPROC proc = nullptr;
    UINT style = 0;
};

struct LayerWindow {
    WNDPROC proc = nullptr;
    unsigned long parent = 0;
};

std::mutex g_mutex;
std::map<std::string, WindowClass> g_classes;
std::map<unsigned long, LayerWindow> g_windows;  // windows made here
std::map<unsigned long, int> g_formats;  // pixel formats set on windows

::Display *xd() { return static_cast<::Display *>(gl::display().x11); }

// Catches the X errors of the calls made while it lives (a stale window id must not end the
// process through the default handler).
class ErrorTrap {
public:
    explicit ErrorTrap(::Display *d) : d_(d) {
        XSync(d_, False);
        std::lock_guard<std::mutex> lock(trap_mutex());
        failed() = false;
        previous_ = XSetErrorHandler(&ErrorTrap::handler);
    }
    ~ErrorTrap() {
        XSync(d_, False);
        XSetErrorHandler(previous_);
    }
    bool failed_now() {
        XSync(d_, False);
        return failed();
    }

private:
    static int handler(::Display *, XErrorEvent *) {
        failed() = true;
        return 0;
    }
    static bool &failed() {
        static bool f = false;
        return f;
    }
    static std::mutex &trap_mutex() {
        static std::mutex m;
        return m;
    }
    ::Display *d_;
    XErrorHandler previous_ = nullptr;
};

// A pixel format belongs to the window while it lives: the layer hears of every window it
// gives a device to being destroyed (its id may be given to a new window later).
void forget_destroyed_windows(::Display *d) {
    XSync(d, False);
    XEvent e;
    while (XCheckTypedEvent(d, DestroyNotify, &e)) {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_formats.erase(e.xdestroywindow.window);
    }
}

bool attributes(::Display *d, unsigned long w, XWindowAttributes *out) {
    ErrorTrap trap(d);
    const Status ok = XGetWindowAttributes(d, w, out);
    return ok && !trap.failed_now();
}

}  // namespace

BOOL RegisterClassA(const char *name, WNDPROC proc, UINT style) {
    if (!name || !*name) return fail(kErrorInvalidParameter, FALSE);
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_classes.count(name)) return fail(1410u, FALSE);  // the class exists already
    g_classes[name] = WindowClass{proc, style};
    return TRUE;
}

HWND CreateWindowExA(DWORD, const char *cls, const char *title, DWORD style, int x, int y, int width, int height,
                     HWND parent) {
    ::Display *d = xd();
    if (!d) return fail(kErrorNoSystemResources, static_cast<HWND>(nullptr));
    WindowClass wc;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_classes.find(cls ? cls : "");
        if (it == g_classes.end()) return fail(kErrorCannotFindWndClass, static_cast<HWND>(nullptr));
        wc = it->second;
    }
    if (!(style & WS_CHILD) || !parent) return fail(kErrorInvalidParameter, static_cast<HWND>(nullptr));
    XWindowAttributes pa;
    if (!attributes(d, window_x11(parent), &pa)) return fail(kErrorInvalidWindowHandle, static_cast<HWND>(nullptr));
    XSetWindowAttributes a{};
    a.background_pixmap = None;
    a.event_mask = NoEventMask;
    ErrorTrap trap(d);
    const Window win = XCreateWindow(d, window_x11(parent), x_position(x), x_position(y), x_size(width), x_size(height), 0, CopyFromParent, InputOutput,
                                     CopyFromParent, CWBackPixmap | CWEventMask, &a);
    if (trap.failed_now() || !win) return fail(kErrorNoSystemResources, static_cast<HWND>(nullptr));
    if (title) XStoreName(d, win, title);
    XFlush(d);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_windows[win] = LayerWindow{wc.proc, window_x11(parent)};
    return window_from_x11(win);
}

BOOL DestroyWindow(HWND w) {
    ::Display *d = xd();
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!d || !g_windows.erase(window_x11(w))) return fail(kErrorInvalidWindowHandle, FALSE);
        g_formats.erase(window_x11(w));
    }
    ErrorTrap trap(d);
    XDestroyWindow(d, window_x11(w));
    return trap.failed_now() ? fail(kErrorInvalidWindowHandle, FALSE) : TRUE;
}

BOOL ShowWindow(HWND w, int how) {
    ::Display *d = xd();
    if (!d || !w) return fail(kErrorInvalidWindowHandle, FALSE);
    ErrorTrap trap(d);
    if (how == SW_HIDE) XUnmapWindow(d, window_x11(w));
    else XMapWindow(d, window_x11(w));
    return trap.failed_now() ? fail(kErrorInvalidWindowHandle, FALSE) : TRUE;
}

BOOL MoveWindow(HWND w, int x, int y, int width, int height, BOOL) {
    ::Display *d = xd();
    if (!d || !w) return fail(kErrorInvalidWindowHandle, FALSE);
    ErrorTrap trap(d);
    XMoveResizeWindow(d, window_x11(w), x_position(x), x_position(y), x_size(width), x_size(height));
    return trap.failed_now() ? fail(kErrorInvalidWindowHandle, FALSE) : TRUE;
}

namespace {

// Moves a point between a window and its screen (to_screen) or back; false (after setting the
// last error) when the window is gone.
bool translate(HWND w, bool to_screen, const void *out, int x, int y, int *tx, int *ty, XWindowAttributes *a) {
    ::Display *d = xd();
    if (!d || !out || !attributes(d, window_x11(w), a)) return fail(kErrorInvalidWindowHandle, false);
    Window child = 0;
    ErrorTrap trap(d);
    if (to_screen) XTranslateCoordinates(d, window_x11(w), a->root, x, y, tx, ty, &child);
    else XTranslateCoordinates(d, a->root, window_x11(w), x, y, tx, ty, &child);
    return trap.failed_now() ? fail(kErrorInvalidWindowHandle, false) : true;
}

}  // namespace

BOOL GetWindowRect(HWND w, RECT *out) {
    XWindowAttributes a;
    int sx = 0, sy = 0;
    if (!translate(w, true, out, 0, 0, &sx, &sy, &a)) return FALSE;
    *out = RECT{sx, sy, sx + a.width, sy + a.height};
    return TRUE;
}

BOOL GetWindowInfo(HWND w, WINDOWINFO *out) {
    if (!out) return fail(kErrorInvalidParameter, FALSE);
    RECT r;
    if (!GetWindowRect(w, &r)) return FALSE;
    // An X11 window has no frame of its own: its client area is the whole window.
    out->rcWindow = r;
    out->rcClient = r;
    return TRUE;
}

BOOL ScreenToClient(HWND w, POINT *p) {
    XWindowAttributes a;
    int cx = 0, cy = 0;
    if (!translate(w, false, p, p ? p->x : 0, p ? p->y : 0, &cx, &cy, &a)) return FALSE;
    p->x = cx;
    p->y = cy;
    return TRUE;
}

HWND GetParent(HWND w) {
    ::Display *d = xd();
    if (!d || !w) return fail(kErrorInvalidWindowHandle, static_cast<HWND>(nullptr));
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    ErrorTrap trap(d);
    const Status ok = XQueryTree(d, window_x11(w), &root, &parent, &children, &n);
    if (children) XFree(children);
    if (!ok || trap.failed_now()) return fail(kErrorInvalidWindowHandle, static_cast<HWND>(nullptr));
    return parent == root ? nullptr : window_from_x11(parent);
}

HDC GetDC(HWND w) {
    ::Display *d = xd();
    XWindowAttributes a;
    if (!d || !w || !attributes(d, window_x11(w), &a)) return fail(kErrorInvalidWindowHandle, static_cast<HDC>(nullptr));
    {
        ErrorTrap trap(d);
        XSelectInput(d, window_x11(w), StructureNotifyMask);
    }
    forget_destroyed_windows(d);
    auto *dc = new plat_gl_device;
    dc->kind = plat_gl_device::kWindow;
    dc->xwindow = window_x11(w);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_formats.find(dc->xwindow);
        if (it != g_formats.end()) dc->format = it->second;
    }
    gl::devices().add(dc);
    return dc;
}

int ReleaseDC(HWND w, HDC dc) {
    if (!gl::devices().has(dc) || dc->kind != plat_gl_device::kWindow || dc->xwindow != window_x11(w))
        return fail(kErrorInvalidHandle, 0);
    gl::device_drop_surface(dc);
    gl::contexts_forget_device(dc);
    gl::devices().remove(dc);
    delete dc;
    return 1;
}

HWND WindowFromDC(HDC dc) {
    if (!gl::devices().has(dc) || dc->kind != plat_gl_device::kWindow) return fail(kErrorInvalidHandle, static_cast<HWND>(nullptr));
    return window_from_x11(dc->xwindow);
}

namespace gl {

void window_set_format(unsigned long xwindow, int format) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_formats[xwindow] = format;
}

}  // namespace gl

LRESULT SendMessageA(HWND w, UINT msg, WPARAM wparam, LPARAM lparam) {
    WNDPROC proc = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_windows.find(window_x11(w));
        if (it != g_windows.end()) proc = it->second.proc;
    }
    return proc ? proc(w, msg, wparam, lparam) : 0;
}

LRESULT DefWindowProcA(HWND, UINT, WPARAM, LPARAM) { return 0; }

}  // namespace plat
