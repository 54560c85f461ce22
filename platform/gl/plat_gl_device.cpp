// Devices, bitmaps and pixel formats of the GL layer. A memory device draws into its selected
// bitmap through a pbuffer of the bitmap's size; a window device through a window surface.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "plat_gl_internal.h"


namespace plat {

using gl::bitmaps;
using gl::devices;
using gl::fail;

namespace gl {

// Creates the device's surface on first use and hands back the same one afterwards, so config
// matters only on the call that makes it. wglMakeCurrent calls this with the config of the
// context's format. The surface then stays until device_drop_surface clears it.
EGLSurface device_surface(plat_gl_device *dc, EGLConfig config) {
    if (dc->surface != EGL_NO_SURFACE) return dc->surface;
    const Display &d = display();
    if (dc->kind == plat_gl_device::kMemory) {
        if (!dc->bitmap) return fail(kErrorInvalidData, EGL_NO_SURFACE);
        const EGLint attribs[] = {EGL_WIDTH, dc->bitmap->width, EGL_HEIGHT, dc->bitmap->height, EGL_NONE};
        dc->surface = eglCreatePbufferSurface(d.egl, config, attribs);
        // The size is kept beside the surface so that SwapBuffers can check it against the
        // selected bitmap before writing into that bitmap's memory.
        dc->surface_width = dc->bitmap->width;
        dc->surface_height = dc->bitmap->height;
    } else {
        const Format *f = format(dc->format);
        // EGL window surfaces render to the back buffer by default, so a single-buffered format
        // has to ask for the other. A device whose format is not found takes the default.
        const EGLint single[] = {EGL_RENDER_BUFFER, EGL_SINGLE_BUFFER, EGL_NONE};
        const EGLint plain[] = {EGL_NONE};
        dc->surface = eglCreateWindowSurface(d.egl, config, static_cast<EGLNativeWindowType>(dc->xwindow),
                                             f && !f->double_buffer ? single : plain);
    }
    // After a failure the field still holds EGL_NO_SURFACE, so the next call tries again.
    if (dc->surface == EGL_NO_SURFACE) SetLastError(kErrorNoSystemResources);
    return dc->surface;
}

// Must run before the device or its bitmap changes or goes away. The current state is released
// first, because current_forget_device recognises the surface by dc->surface, and EGL puts off
// destroying a surface that is still current.
void device_drop_surface(plat_gl_device *dc) {
    if (dc->surface == EGL_NO_SURFACE) return;
    current_forget_device(dc);
    // A pbuffer's device draws on the pbuffer's surface, which the pbuffer destroys.
    if (dc->kind != plat_gl_device::kPbuffer) eglDestroySurface(display().egl, dc->surface);
    dc->surface = EGL_NO_SURFACE;
}

namespace {

using BindBuffer = void (*)(GLenum, GLuint);

// Looked up once per process. A null result is kept too, and callers then leave the buffer binding
// alone.
BindBuffer bind_buffer() {
    static const auto f = reinterpret_cast<BindBuffer>(eglGetProcAddress("glBindBuffer"));
    return f;
}

}  // namespace

// Saves the pixel transfer state of the current context and sets rows without padding or skips,
// for the lifetime of the object. With the GL default alignment of 4, a row of five 3-byte pixels
// would take 16 bytes; here it takes 15. A context must be current, and the same one must still be
// current at destruction.
TightPixels::TightPixels(bool pack) : pack_(pack) {
    glGetIntegerv(pack ? GL_PACK_ALIGNMENT : GL_UNPACK_ALIGNMENT, &align_);
    glGetIntegerv(pack ? GL_PACK_ROW_LENGTH : GL_UNPACK_ROW_LENGTH, &row_length_);
    glGetIntegerv(pack ? GL_PACK_SKIP_ROWS : GL_UNPACK_SKIP_ROWS, &skip_rows_);
    glGetIntegerv(pack ? GL_PACK_SKIP_PIXELS : GL_UNPACK_SKIP_PIXELS, &skip_pixels_);
    glGetIntegerv(pack ? GL_PIXEL_PACK_BUFFER_BINDING : GL_PIXEL_UNPACK_BUFFER_BINDING, &buffer_);
    glPixelStorei(pack ? GL_PACK_ALIGNMENT : GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(pack ? GL_PACK_ROW_LENGTH : GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(pack ? GL_PACK_SKIP_ROWS : GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(pack ? GL_PACK_SKIP_PIXELS : GL_UNPACK_SKIP_PIXELS, 0);
    // With a pixel buffer bound, GL reads the client pointer as an offset into that buffer, so it
    // is unbound for the duration.
    if (buffer_ && bind_buffer()) bind_buffer()(pack ? GL_PIXEL_PACK_BUFFER : GL_PIXEL_UNPACK_BUFFER, 0);
}

TightPixels::~TightPixels() {
    if (buffer_ && bind_buffer())
        bind_buffer()(pack_ ? GL_PIXEL_PACK_BUFFER : GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(buffer_));
    glPixelStorei(pack_ ? GL_PACK_ALIGNMENT : GL_UNPACK_ALIGNMENT, align_);
    glPixelStorei(pack_ ? GL_PACK_ROW_LENGTH : GL_UNPACK_ROW_LENGTH, row_length_);
    glPixelStorei(pack_ ? GL_PACK_SKIP_ROWS : GL_UNPACK_SKIP_ROWS, skip_rows_);
    glPixelStorei(pack_ ? GL_PACK_SKIP_PIXELS : GL_UNPACK_SKIP_PIXELS, skip_pixels_);
}

// Reads from the lower left corner of the current read buffer. The caller supplies room for w * h
// pixels with no row padding; the pack state returns to its old values when tight goes out of
// scope.
void read_pixels(int w, int h, unsigned format, unsigned type, void *out) {
    const TightPixels tight(true);
    glReadPixels(0, 0, w, h, format, type, out);
}

}  // namespace gl

namespace {

// How far a format is from a legacy descriptor; negative when it cannot serve it at all.
long legacy_distance(const gl::Format &f, const PIXELFORMATDESCRIPTOR &pfd) {
    if (pfd.iPixelType != PFD_TYPE_RGBA || f.is_float || f.samples > 0) return -1;
    if ((pfd.dwFlags & PFD_DRAW_TO_WINDOW) && !f.window) return -1;
    if ((pfd.dwFlags & PFD_DRAW_TO_BITMAP) && !f.pbuffer) return -1;
    long d = 0;
    // The weights rank the mismatches: wrong buffering first, then too little depth, then colour.
    // For 32 colour, 24 depth and 8 stencil bits, double-buffered, an exact format scores 0, the
    // same with 16 depth bits scores 10 * 8 + 10000 = 10080, and with 32 depth bits only 80.
    if (((pfd.dwFlags & PFD_DOUBLEBUFFER) != 0) != f.double_buffer) d += 100000;
    d += 100 * std::labs(static_cast<long>(f.colour) - pfd.cColorBits);
    if (pfd.cColorBits >= 32 && f.alpha == 0) d += 1000;
    // 8-bit channels before wider ones (10-bit formats also count 32 bits).
    for (int c : {f.red, f.green, f.blue}) d += 500 * std::max(0, c - 8);
    d += 10 * std::labs(static_cast<long>(f.depth) - pfd.cDepthBits);
    if (f.depth < pfd.cDepthBits) d += 10000;
    d += std::labs(static_cast<long>(f.stencil) - pfd.cStencilBits);
    return d;
}

}  // namespace

HDC CreateCompatibleDC(HDC) {
    if (gl::display().egl == EGL_NO_DISPLAY) return fail(kErrorNoSystemResources, static_cast<HDC>(nullptr));
    auto *dc = new plat_gl_device;
    dc->kind = plat_gl_device::kMemory;
    devices().add(dc);
    return dc;
}

// Takes memory devices only. The bitmap is just deselected, not freed: it remains the caller's to
// pass to DeleteObject.
BOOL DeleteDC(HDC dc) {
    if (!devices().has(dc) || dc->kind != plat_gl_device::kMemory) return fail(kErrorInvalidHandle, FALSE);
    gl::device_drop_surface(dc);
    if (dc->bitmap) dc->bitmap->selected_in = nullptr;
    gl::contexts_forget_device(dc);
    devices().remove(dc);
    delete dc;
    return TRUE;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFOHEADER *info, UINT usage, void **bits, HANDLE, DWORD) {
    if (bits) *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS || info->biBitCount != 32 || info->biPlanes != 1 ||
        info->biCompression != BI_RGB || info->biWidth <= 0 || info->biHeight <= 0)
        return fail(kErrorInvalidParameter, static_cast<HBITMAP>(nullptr));
    // Widened before multiplying, since the product can exceed 32 bits. A 23170 x 23170 bitmap
    // needs 2147395600 bytes and fits under INT_MAX; 23171 x 23171 needs 2147580964 and is
    // refused.
    const unsigned long long bytes =
        static_cast<unsigned long long>(info->biWidth) * static_cast<unsigned long long>(info->biHeight) * 4u;
    if (bytes > static_cast<unsigned long long>(INT_MAX)) return fail(kErrorNotEnoughMemory, static_cast<HBITMAP>(nullptr));
    auto *b = new plat_gl_bitmap;
    b->width = info->biWidth;
    b->height = info->biHeight;
    b->bits = static_cast<unsigned char *>(std::calloc(static_cast<size_t>(bytes), 1));
    if (!b->bits) {
        delete b;
        return fail(kErrorNotEnoughMemory, static_cast<HBITMAP>(nullptr));
    }
    bitmaps().add(b);
    // The caller shares this memory with the bitmap and may use it only until DeleteObject frees
    // it.
    if (bits) *bits = b->bits;
    return b;
}

// A null bitmap just deselects the present one. A null answer can mean failure or that nothing was
// selected before.
HBITMAP SelectObject(HDC dc, HBITMAP bitmap) {
    if (!devices().has(dc) || dc->kind != plat_gl_device::kMemory || (bitmap && !bitmaps().has(bitmap)))
        return fail(kErrorInvalidHandle, static_cast<HBITMAP>(nullptr));
    // One device at a time, since selected_in holds a single owner.
    if (bitmap && bitmap->selected_in && bitmap->selected_in != dc)
        return fail(kErrorInvalidParameter, static_cast<HBITMAP>(nullptr));
    plat_gl_bitmap *before = dc->bitmap;
    if (before == bitmap) return before;
    // The pbuffer has the old bitmap's size, so it goes; device_surface makes a new one at the
    // next wglMakeCurrent. Reselecting the same bitmap returns earlier and keeps the surface and
    // its contents.
    gl::device_drop_surface(dc);
    if (before) before->selected_in = nullptr;
    dc->bitmap = bitmap;
    if (bitmap) bitmap->selected_in = dc;
    return before;
}

BOOL DeleteObject(HBITMAP bitmap) {
    // A bitmap selected into a device stays alive, as it does on the platform this mimics.
    if (!bitmaps().has(bitmap) || bitmap->selected_in) return fail(kErrorInvalidHandle, FALSE);
    bitmaps().remove(bitmap);
    std::free(bitmap->bits);
    delete bitmap;
    return TRUE;
}

int GetObjectA(HBITMAP bitmap, int size, void *out) {
    if (!bitmaps().has(bitmap)) return fail(kErrorInvalidHandle, 0);
    if (!out || size < static_cast<int>(sizeof(BITMAP))) return fail(kErrorInvalidParameter, 0);
    BITMAP bm{};
    bm.bmType = 0;
    bm.bmWidth = bitmap->width;
    bm.bmHeight = bitmap->height;
    bm.bmWidthBytes = bitmap->width * 4;
    bm.bmPlanes = 1;
    bm.bmBitsPixel = 32;
    bm.bmBits = bitmap->bits;
    std::memcpy(out, &bm, sizeof bm);
    return static_cast<int>(sizeof bm);
}

int SelectClipRgn(HDC dc, void *) { return devices().has(dc) ? 1 : fail(kErrorInvalidHandle, 0); }

// Scores every format with legacy_distance and answers the number of the nearest, counted from 1
// so that 0 can mean failure. It does not set the format on the device.
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR *pfd) {
    if (!devices().has(dc)) return fail(kErrorInvalidHandle, 0);
    if (!pfd) return fail(kErrorInvalidParameter, 0);
    const auto &formats = gl::display().formats;
    int best = 0;
    long best_distance = -1;
    for (size_t i = 0; i < formats.size(); ++i) {
        const long d = legacy_distance(formats[i], *pfd);
        if (d < 0) continue;
        // The strict comparison lets the lowest-numbered format win a tie.
        if (best == 0 || d < best_distance) {
            best = static_cast<int>(i) + 1;
            best_distance = d;
        }
    }
    return best ? best : fail(kErrorInvalidPixelFormat, 0);
}

int GetPixelFormat(HDC dc) { return devices().has(dc) ? dc->format : fail(kErrorInvalidHandle, 0); }

// The descriptor is ignored; the index alone decides.
BOOL SetPixelFormat(HDC dc, int index, const PIXELFORMATDESCRIPTOR *) {
    if (!devices().has(dc)) return fail(kErrorInvalidHandle, FALSE);
    const gl::Format *f = gl::format(index);
    if (!f) return FALSE;
    // A device keeps the first format it was given.
    if (dc->format != 0) return dc->format == index ? TRUE : fail(kErrorInvalidPixelFormat, FALSE);
    // Window devices need a format that draws to windows; memory and pbuffer devices both draw
    // through pbuffers.
    if (dc->kind == plat_gl_device::kWindow ? !f->window : !f->pbuffer) return fail(kErrorInvalidPixelFormat, FALSE);
    dc->format = index;
    if (dc->kind == plat_gl_device::kWindow) gl::window_set_format(dc->xwindow, index);
    return TRUE;
}

BOOL SwapBuffers(HDC dc) {
    if (!devices().has(dc)) return fail(kErrorInvalidHandle, FALSE);
    // The surface first exists after a wglMakeCurrent on this device, so swapping before that
    // fails.
    if (dc->surface == EGL_NO_SURFACE) return fail(kErrorInvalidHandle, FALSE);
    if (dc->kind == plat_gl_device::kPbuffer) return TRUE;  // single-buffered: nothing to show
    if (dc->kind == plat_gl_device::kWindow) {
        return gl::with_device_current(dc, [&] {
            return eglSwapBuffers(gl::display().egl, dc->surface) ? TRUE : fail(kErrorInvalidHandle, FALSE);
        });
    }
    // The read below fills width * height * 4 bytes of the bitmap, so a surface of another size is
    // refused.
    plat_gl_bitmap *b = dc->bitmap;
    if (!b || b->width != dc->surface_width || b->height != dc->surface_height) return fail(kErrorInvalidData, FALSE);
    // B, G, R, A bytes, rows from the bottom up, as GL gives them.
    return gl::with_device_current(dc, [&] {
        gl::read_pixels(b->width, b->height, GL_BGRA, GL_UNSIGNED_BYTE, b->bits);
        return TRUE;
    });
}

}  // namespace plat
