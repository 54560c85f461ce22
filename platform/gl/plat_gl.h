// The GL platform layer of pxmlib: a small wgl-shaped interface (devices, bitmaps, windows,
// pixel formats, rendering contexts, entry-point lookup) over EGL.
//
// One EGL display serves the process: the X display named by DISPLAY when there is one
// (EGL_PLATFORM_X11_KHR), else Mesa's surfaceless platform. Contexts ask for OpenGL 4.5 in
// the compatibility profile. Pixel formats are the display's OpenGL configs, numbered from 1;
// a config that can draw to windows gives a double-buffered format and a single-buffered one
// after it. A memory device draws into the bitmap selected into it through a pbuffer of the
// bitmap's size, and SwapBuffers on it reads the pixels into the bitmap (B, G, R, reserved,
// rows bottom-up). A window device draws to an X11 window through an EGL window surface.
//
// The last error is kept per thread (GetLastError). Everything runs on the thread that draws;
// the handle tables are guarded so that a context can be made on one thread and used on
// another.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "plat_gl_wgl.h"

namespace plat {

// Error codes of the layer (the values of the platform it stands in for).
enum : DWORD {
    kErrorInvalidHandle = 6,
    kErrorNotEnoughMemory = 8,
    kErrorInvalidData = 13,
    kErrorInvalidParameter = 87,
    kErrorInvalidWindowHandle = 1400,
    kErrorCannotFindWndClass = 1407,
    kErrorNoSystemResources = 1450,
    kErrorResourceTypeNotFound = 1813,
    kErrorInvalidPixelFormat = 2000,
    kErrorInvalidOperation = 4317,
};

DWORD GetLastError();
void SetLastError(DWORD code);
// The text of an error code ("The parameter is incorrect." and the like).
std::string FormatMessage(DWORD code);

// --- Devices, bitmaps, pixel formats -------------------------------------------------------

enum : DWORD {
    PFD_DOUBLEBUFFER = 0x1,
    PFD_STEREO = 0x2,
    PFD_DRAW_TO_WINDOW = 0x4,
    PFD_DRAW_TO_BITMAP = 0x8,
    PFD_SUPPORT_OPENGL = 0x20,
    PFD_GENERIC_FORMAT = 0x40,
};
enum : unsigned char { PFD_TYPE_RGBA = 0, PFD_TYPE_COLORINDEX = 1, PFD_MAIN_PLANE = 0 };

struct PIXELFORMATDESCRIPTOR {
    unsigned short nSize;
    unsigned short nVersion;
    DWORD dwFlags;
    unsigned char iPixelType;
    unsigned char cColorBits;
    unsigned char cRedBits, cGreenBits, cBlueBits, cAlphaBits;
    unsigned char cAccumBits;
    unsigned char cDepthBits;
    unsigned char cStencilBits;
    unsigned char cAuxBuffers;
    unsigned char iLayerType;
};

struct BITMAPINFOHEADER {
    DWORD biSize;
    int32_t biWidth;
    int32_t biHeight;  // positive: bottom-up rows
    unsigned short biPlanes;
    unsigned short biBitCount;
    DWORD biCompression;
};
enum : DWORD { BI_RGB = 0 };
enum : UINT { DIB_RGB_COLORS = 0 };

// What GetObjectA answers for a bitmap.
struct BITMAP {
    int32_t bmType;
    int32_t bmWidth;
    int32_t bmHeight;
    int32_t bmWidthBytes;
    unsigned short bmPlanes;
    unsigned short bmBitsPixel;
    void *bmBits;
};

HDC CreateCompatibleDC(HDC reference);
BOOL DeleteDC(HDC dc);
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFOHEADER *info, UINT usage, void **bits, HANDLE section,
                         DWORD offset);
// Selects the bitmap into a memory device; answers the one selected before (or null).
HBITMAP SelectObject(HDC dc, HBITMAP bitmap);
BOOL DeleteObject(HBITMAP bitmap);
// Fills a BITMAP; answers the bytes written, 0 on failure.
int GetObjectA(HBITMAP bitmap, int size, void *out);
// Clip regions mean nothing here; answers 1 (a simple region) for a live device.
int SelectClipRgn(HDC dc, void *region);

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR *pfd);
int GetPixelFormat(HDC dc);
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR *pfd);
BOOL SwapBuffers(HDC dc);

// --- Windows ------------------------------------------------------------------------------

using LRESULT = intptr_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

enum : UINT {
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102,
    WM_SYSKEYDOWN = 0x0104,
    WM_SYSKEYUP = 0x0105,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208,
};
enum : DWORD {
    WS_CHILD = 0x40000000,
    WS_DISABLED = 0x08000000,
    WS_CLIPSIBLINGS = 0x04000000,
    WS_CLIPCHILDREN = 0x02000000,
};
enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1 };
enum : UINT { CS_OWNDC = 0x20 };

struct RECT {
    int32_t left, top, right, bottom;
};
struct POINT {
    int32_t x, y;
};
struct WINDOWINFO {
    RECT rcWindow;
    RECT rcClient;
};

// A window handle for an X11 window id (and back).
inline HWND window_from_x11(unsigned long id) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(id)); }
inline unsigned long window_x11(HWND w) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(w)); }

// Registers a window class by name; false (ERROR_CLASS_ALREADY_EXISTS) when it exists.
BOOL RegisterClassA(const char *name, WNDPROC proc, UINT style);
// A child window of the class under the parent; it selects no input, so the X server hands
// its pointer and key events to the parent in the parent's coordinates.
HWND CreateWindowExA(DWORD exstyle, const char *cls, const char *title, DWORD style, int x, int y, int width,
                     int height, HWND parent);
BOOL DestroyWindow(HWND w);
BOOL ShowWindow(HWND w, int how);
BOOL MoveWindow(HWND w, int x, int y, int width, int height, BOOL repaint);
BOOL GetWindowRect(HWND w, RECT *out);  // screen coordinates
BOOL GetWindowInfo(HWND w, WINDOWINFO *out);
BOOL ScreenToClient(HWND w, POINT *p);
HWND GetParent(HWND w);
HDC GetDC(HWND w);
int ReleaseDC(HWND w, HDC dc);
// The window of a window device, null for others.
HWND WindowFromDC(HDC dc);
// Calls the procedure of a window made by the layer; 0 for other windows.
LRESULT SendMessageA(HWND w, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT DefWindowProcA(HWND w, UINT msg, WPARAM wparam, LPARAM lparam);
// The X11 display the layer's windows live on, or null without one.
void *gl_x11_display();

// --- Rendering contexts -------------------------------------------------------------------

using PROC = void (*)();

HGLRC wglCreateContext(HDC dc);
BOOL wglDeleteContext(HGLRC rc);
BOOL wglMakeCurrent(HDC dc, HGLRC rc);
// The layer's context current on this thread, or null when none is, or when a context made
// outside the layer has been made current since.
HGLRC wglGetCurrentContext();
HDC wglGetCurrentDC();
// Notes the two contexts as partners: the one whose EGL context is not made yet shares the
// other's objects when it is made (at its first make-current).
BOOL wglShareLists(HGLRC a, HGLRC b);
// Null without a current context. A gl name resolves when it belongs to the current
// context's GL version or to one of its extensions; a wgl name when it is an entry of the
// layer's own extensions: "WGL_ARB_extensions_string WGL_ARB_pixel_format WGL_ARB_pbuffer
// WGL_EXT_swap_control", with "WGL_ARB_pixel_format_float WGL_ATI_pixel_format_float" where the
// display has float pixel formats for pbuffers, and "WGL_ARB_render_texture
// WGL_NV_render_texture_rectangle" where it has pbuffer formats that bind to textures.
PROC wglGetProcAddress(const char *name);

const char *wglGetExtensionsStringARB(HDC dc);
BOOL wglChoosePixelFormatARB(HDC dc, const int *iattribs, const FLOAT *fattribs, UINT max, int *formats,
                             UINT *count);
BOOL wglGetPixelFormatAttribivARB(HDC dc, int format, int layer, UINT n, const int *attribs, int *values);
BOOL wglGetPixelFormatAttribfvARB(HDC dc, int format, int layer, UINT n, const int *attribs, FLOAT *values);
BOOL wglSwapIntervalEXT(int interval);
int wglGetSwapIntervalEXT();

// Pbuffers: EGL pbuffer surfaces of a pixel format that can draw to pbuffers, fixed-point or
// float (float pixel formats are of the type WGL_TYPE_RGBA_FLOAT_ARB; a context made on one
// neither clamps the colours it draws nor those it reads). The attribute list may ask for the
// largest pbuffer that fits (WGL_PBUFFER_LARGEST_ARB) and, on a format that binds to textures
// (WGL_BIND_TO_TEXTURE_RGB_ARB / _RGBA_ARB, which bind as rectangles too), for a texture format
// (WGL_TEXTURE_RGB_ARB or WGL_TEXTURE_RGBA_ARB) together with the target WGL_TEXTURE_2D_ARB or
// WGL_TEXTURE_RECTANGLE_NV (any size, addressed in texels); no mipmaps. The pbuffer's
// device takes contexts like any other (wglCreateContext, wglMakeCurrent); swapping it does
// nothing.
HPBUFFERARB wglCreatePbufferARB(HDC dc, int format, int width, int height, const int *attribs);
HDC wglGetPbufferDCARB(HPBUFFERARB pbuffer);
int wglReleasePbufferDCARB(HPBUFFERARB pbuffer, HDC dc);
// Releases the device too when it has not been released.
BOOL wglDestroyPbufferARB(HPBUFFERARB pbuffer);
// WGL_PBUFFER_WIDTH_ARB and WGL_PBUFFER_HEIGHT_ARB (the size made), WGL_PBUFFER_LOST_ARB (0),
// the texture format and target it was made with, WGL_MIPMAP_TEXTURE_ARB (0).
BOOL wglQueryPbufferARB(HPBUFFERARB pbuffer, int attribute, int *value);
// Binds the pbuffer's buffer (WGL_FRONT_LEFT_ARB) as the image of the texture bound in the
// current context at the pbuffer's target (GL_TEXTURE_2D, or GL_TEXTURE_RECTANGLE for
// WGL_TEXTURE_RECTANGLE_NV): what was drawn in the pbuffer up to now becomes that texture's
// level 0, of the pbuffer's size and as deep as its pixels. Refused for a pbuffer made without a
// texture format (ERROR_INVALID_DATA) and while it is bound (ERROR_INVALID_OPERATION) until it is
// released.
BOOL wglBindTexImageARB(HPBUFFERARB pbuffer, int buffer);
BOOL wglReleaseTexImageARB(HPBUFFERARB pbuffer, int buffer);

// The EGL driver's name ("swrast" for Mesa's software rasteriser), empty without a display.
std::string gl_driver_name();
// True when the layer renders through an X display, false on the surfaceless platform.
bool gl_on_x11();

// Registers a function called with each context the layer deletes, while the context still
// exists (registering the same function again does nothing): users that keep GL objects per
// context forget that context's.
void gl_add_delete_listener(void (*listener)(HGLRC rc));

// --- Test hooks ---------------------------------------------------------------------------

// Called with every attribute list given to wglChoosePixelFormatARB; a false answer makes
// that call fail as if no format matched. Empty: every list goes to the platform.
void gl_set_choose_hook(std::function<bool(const int *attribs)> hook);
// Replaces the resolution of wglGetProcAddress for every name. Empty: the platform's.
void gl_set_proc_resolver(std::function<void *(const char *name)> resolver);
// Called with every pbuffer about to be made; a false answer makes wglCreatePbufferARB fail
// as if the system had no room for it. Empty: every pbuffer goes to the platform.
void gl_set_pbuffer_hook(std::function<bool(int format, int width, int height)> hook);

}  // namespace plat
