// The child window class "Pixmo Window": its registration, its window procedure, the probe
// for wglChoosePixelFormatARB and the child window laid over a patcher box.
#include <cmath>
#include <climits>
#include <mutex>
#include <string>

#include "matrix/gl/pxm_gl_internal.h"
#include "rux_jgraphics.h"
#include "rux_object.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace pxm::gl {

namespace {

// Registration and both window creations pass this same name, so it must stay one constant;
// create_window also uses it as the window title.
const char kClass[] = "Pixmo Window";

// The cast to 16 bits keeps the sign: 0xFFFF becomes -1, not 65535, as mouse positions left of or
// above the window need.
int16_t low_word(plat::LPARAM l) { return static_cast<int16_t>(l & 0xFFFF); }
int16_t high_word(plat::LPARAM l) { return static_cast<int16_t>((l >> 16) & 0xFFFF); }

}  // namespace

// Converting an out-of-range double to int is undefined in C++, so the limits are tested first:
// 3e9 gives INT_MAX, NaN gives 0, and -2.7 is cut to -2.
int32_t saturate_int(double v) {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int32_t>(v);
}

// Fills out with x, y, width and height. With a null box it returns false and leaves out
// untouched.
bool patch_rect(void *box, int32_t out[4]) {
    static t_symbol *const s = gensym("patch_rect");
    t_rect r{0, 0, 0, 0};
    if (!box) return false;
    pxm_object_method(box, s, &r);
    out[0] = saturate_int(r.x);
    out[1] = saturate_int(r.y);
    out[2] = saturate_int(r.width);
    out[3] = saturate_int(r.height);
    return true;
}

// Must run before either window creation below, since both need the registered class. A failed
// registration is posted but not retried, because the once flag is set either way. CS_OWNDC gives
// each window a device context of its own.
void sys_init() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (!plat::RegisterClassA(kClass, &pxm_gl_wndproc, plat::CS_OWNDC))
            error("pxm_gl_sys_init: RegisterClass %d", static_cast<int>(plat::GetLastError()));
    });
}

// wglGetProcAddress needs a current context, and a window's pixel format can be set only once, so
// a throwaway child window takes both. Any failing step gives null. After a successful probe the
// calling thread has no current context.
plat::PROC find_choose_pixel_format(HWND parent) {
    HWND probe = plat::CreateWindowExA(0, kClass, "", plat::WS_CHILD | plat::WS_CLIPSIBLINGS | plat::WS_CLIPCHILDREN,
                                       0, 0, 32, 32, parent);
    if (!probe) return nullptr;
    plat::PROC found = nullptr;
    HDC dc = plat::GetDC(probe);
    if (dc) {
        plat::PIXELFORMATDESCRIPTOR pfd{};
        pfd.nSize = sizeof pfd;
        pfd.nVersion = 1;
        pfd.dwFlags = plat::PFD_DRAW_TO_WINDOW | plat::PFD_SUPPORT_OPENGL;
        pfd.iPixelType = plat::PFD_TYPE_RGBA;
        pfd.cColorBits = 32;
        pfd.iLayerType = plat::PFD_MAIN_PLANE;
        const int format = plat::ChoosePixelFormat(dc, &pfd);
        if (format && plat::SetPixelFormat(dc, format, &pfd)) {
            if (HGLRC rc = plat::wglCreateContext(dc)) {
                plat::SelectClipRgn(dc, nullptr);
                if (plat::wglMakeCurrent(dc, rc)) found = plat::wglGetProcAddress("wglChoosePixelFormatARB");
                // Deleting the context that is current on this thread first makes it not current,
                // so no separate call is needed before the DC is released.
                plat::wglDeleteContext(rc);
            }
        }
        plat::ReleaseDC(probe, dc);
    }
    plat::DestroyWindow(probe);
    return found;
}

HWND create_window(void *box, HWND parent) {
    static t_symbol *const s = gensym("nativeparentwind");
    // The box answering this method serves as the test for a suitable host; without it no window
    // is made and null is returned.
    if (!method_of(box, s)) {
        error("create window: not using Rux 5");
        return nullptr;
    }
    int32_t r[4];
    patch_rect(box, r);
    HWND w = plat::CreateWindowExA(0, kClass, kClass,
                                   plat::WS_CHILD | plat::WS_DISABLED | plat::WS_CLIPSIBLINGS | plat::WS_CLIPCHILDREN,
                                   r[0], r[1], r[2], r[3], parent);
    if (!w) error("error pxm_gl_create_window failed to create window: %s", plat::FormatMessage(plat::GetLastError()).c_str());
    return w;
}

}  // namespace pxm::gl

// Hands keyboard and mouse input to the parent window and returns the parent's answer; everything
// else gets default handling.
plat::LRESULT pxm_gl_wndproc(HWND w, UINT msg, plat::WPARAM wparam, plat::LPARAM lparam) {
    switch (msg) {
    case plat::WM_KEYDOWN:
    case plat::WM_KEYUP:
    case plat::WM_CHAR:
    case plat::WM_SYSKEYDOWN:
    case plat::WM_SYSKEYUP: return plat::SendMessageA(plat::GetParent(w), msg, wparam, lparam);
    case plat::WM_MOUSEMOVE:
    case plat::WM_LBUTTONDOWN:
    case plat::WM_LBUTTONUP:
    case plat::WM_RBUTTONDOWN:
    case plat::WM_RBUTTONUP:
    case plat::WM_MBUTTONDOWN:
    case plat::WM_MBUTTONUP: {
        HWND parent = plat::GetParent(w);
        plat::RECT child{};
        plat::WINDOWINFO info{};
        plat::GetWindowRect(w, &child);
        plat::GetWindowInfo(parent, &info);
        // Goes through screen coordinates: with x 15, the child's left edge at 300 and the
        // parent's client area at 200, the parent gets 115.
        const int x = pxm::gl::low_word(lparam) + child.left - info.rcClient.left;
        const int y = pxm::gl::high_word(lparam) + child.top - info.rcClient.top;
        // The masks keep a negative x from spilling into the y half: -1 is packed as 0xFFFF.
        const plat::LPARAM moved = static_cast<plat::LPARAM>((static_cast<uint32_t>(x) & 0xFFFFu) |
                                                             ((static_cast<uint32_t>(y) & 0xFFFFu) << 16));
        return plat::SendMessageA(parent, msg, wparam, moved);
    }
    default: return plat::DefWindowProcA(w, msg, wparam, lparam);
    }
}
