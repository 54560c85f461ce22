// What the files of the GL layer share: the one EGL display with its pixel formats, and the
// records behind the layer's handles.
#pragma once

#define EGL_NO_X11 1
#define MESA_EGL_NO_X11_HEADERS 1
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "plat_gl.h"

namespace plat::gl {

// One pixel format: an EGL config, single- or double-buffered.
struct Format {
    EGLConfig config = nullptr;
    bool window = false;   // can draw to windows
    bool pbuffer = false;  // can draw to pbuffers, and so to bitmaps
    bool double_buffer = false;
    bool is_float = false;
    bool accelerated = false;
    bool bind_rgb = false, bind_rgba = false;  // a pbuffer of it can be bound as such a texture
    int red = 0, green = 0, blue = 0, alpha = 0, colour = 0;
    int depth = 0, stencil = 0, samples = 0, sample_buffers = 0;
};

struct Display {
    EGLDisplay egl = EGL_NO_DISPLAY;
    void *x11 = nullptr;  // the X display, or null on the surfaceless platform
    std::string driver;
    std::vector<Format> formats;  // format n is formats[n - 1]
};

// The display, made on first use; egl is EGL_NO_DISPLAY when none could be had.
const Display &display();
// The format of an index, or null (with ERROR_INVALID_PIXEL_FORMAT) for a bad one.
const Format *format(int index);

// Live handles of one kind, so that a stale or foreign handle is refused instead of read.
template <typename T> class Registry {
public:
    void add(T *p) {
        std::lock_guard<std::mutex> lock(m_);
        live_.insert(p);
    }
    bool remove(T *p) {
        std::lock_guard<std::mutex> lock(m_);
        return live_.erase(p) != 0;
    }
    bool has(const T *p) const {
        std::lock_guard<std::mutex> lock(m_);
        return p && live_.count(const_cast<T *>(p)) != 0;
    }

private:
    mutable std::mutex m_;
    std::unordered_set<T *> live_;
};

// Sets the thread's last error and answers the given failure value.
template <typename R> R fail(DWORD code, R value) {
    SetLastError(code);
    return value;
}

}  // namespace plat::gl

struct plat_gl_bitmap {
    int width = 0, height = 0;
    unsigned char *bits = nullptr;  // B, G, R, reserved; rows bottom-up
    plat_gl_device *selected_in = nullptr;
};

struct plat_gl_pbuffer {
    int format = 0;
    EGLSurface surface = EGL_NO_SURFACE;  // owned
    plat_gl_device *dc = nullptr;  // its device, until released
    // What binding it as a texture gives: WGL_NO_TEXTURE_ARB when it was made without.
    int texture_format = WGL_NO_TEXTURE_ARB;
    int texture_target = WGL_NO_TEXTURE_ARB;
    bool bound = false;  // bound as a texture, not yet released
    std::vector<unsigned char> pixels;  // kept between bindings
};

struct plat_gl_device {
    enum Kind { kWindow, kMemory, kPbuffer } kind = kMemory;
    unsigned long xwindow = 0;  // kWindow
    plat_gl_bitmap *bitmap = nullptr;  // kMemory
    plat_gl_pbuffer *pbuffer = nullptr;  // kPbuffer: the surface is the pbuffer's
    int format = 0;
    EGLSurface surface = EGL_NO_SURFACE;
    int surface_width = 0, surface_height = 0;
    plat_gl_context *last_context = nullptr;  // the context last made current on it
};

struct plat_gl_context {
    int format = 0;
    EGLContext egl = EGL_NO_CONTEXT;  // made at the first make-current
    plat_gl_context *partner = nullptr;  // shares its objects (wglShareLists)
    plat_gl_device *device = nullptr;  // the device it was last current on
    void *driver_context = nullptr;  // the driver's own record of it, once it has been current
};

namespace plat::gl {

Registry<plat_gl_device> &devices();
Registry<plat_gl_context> &contexts();
Registry<plat_gl_bitmap> &bitmaps();
Registry<plat_gl_pbuffer> &pbuffers();

// The device's EGL surface, made for the format on first use; EGL_NO_SURFACE on failure.
EGLSurface device_surface(plat_gl_device *dc, EGLConfig config);
// Drops the device's surface (a pbuffer whose bitmap changed, a window being released).
void device_drop_surface(plat_gl_device *dc);
// A context forgets a device that goes away.
void contexts_forget_device(plat_gl_device *dc);
// A device that goes away stops being current on this thread.
void current_forget_device(plat_gl_device *dc);
// The pixel format stays with the window it was set on.
void window_set_format(unsigned long xwindow, int format);
// Forgets the cached GL version and extensions of an EGL context that goes away.
void proc_forget_context(EGLContext egl);

// Runs fn with the device's surface current on this thread: as it is, or through the context
// last current on it, putting back what was current afterwards. False (with the last error set)
// when the device has no context to draw through.
template <typename F> BOOL with_device_current(plat_gl_device *dc, F fn);
// Reads w x h pixels from (0, 0) of the current read buffer, packed tightly, whatever the
// context's pack state and pack buffer; both are put back.
void read_pixels(int w, int h, unsigned format, unsigned type, void *out);

// For its lifetime, the current context packs (or unpacks) pixels tightly from client memory:
// alignment 1, no row length, no skips, no pixel buffer bound. What was set comes back.
class TightPixels {
public:
    explicit TightPixels(bool pack);
    ~TightPixels();
    TightPixels(const TightPixels &) = delete;
    TightPixels &operator=(const TightPixels &) = delete;

private:
    bool pack_;
    int align_ = 4, row_length_ = 0, skip_rows_ = 0, skip_pixels_ = 0, buffer_ = 0;
};

}  // namespace plat::gl

namespace plat::gl {

template <typename F> BOOL with_device_current(plat_gl_device *dc, F fn) {
    const EGLDisplay egl = display().egl;
    if (dc->surface != EGL_NO_SURFACE && eglGetCurrentSurface(EGL_DRAW) == dc->surface) return fn();
    plat_gl_context *rc = dc->last_context;
    if (!rc || !contexts().has(rc) || rc->egl == EGL_NO_CONTEXT || dc->surface == EGL_NO_SURFACE)
        return fail(kErrorInvalidHandle, FALSE);
    const EGLContext was = eglGetCurrentContext();
    const EGLSurface draw = eglGetCurrentSurface(EGL_DRAW);
    const EGLSurface read = eglGetCurrentSurface(EGL_READ);
    eglBindAPI(EGL_OPENGL_API);
    if (!eglMakeCurrent(egl, dc->surface, dc->surface, rc->egl)) return fail(kErrorInvalidHandle, FALSE);
    const BOOL ok = fn();
    eglMakeCurrent(egl, draw, read, was);
    return ok;
}

}  // namespace plat::gl
