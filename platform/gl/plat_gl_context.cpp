// Rendering contexts of the GL layer. The EGL context is made at the first make-current, when
// the partner noted by wglShareLists (if any) is known, since EGL takes the share context at
// creation.
#include "plat_gl_internal.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace plat {

using gl::contexts;
using gl::devices;
using gl::fail;

namespace {

// Read on every GL call through the procedure table: kept in the static TLS block, as the
// driver keeps its own current context, rather than looked up through the loader each time.
thread_local plat_gl_context *t_context __attribute__((tls_model("initial-exec"))) = nullptr;
thread_local plat_gl_device *t_device = nullptr;
thread_local int t_swap_interval = 1;

// Asking EGL which context is current costs a system call in the vendor-neutral EGL library (it
// checks for a fork on every entry), which the procedure table would pay on every GL call. The
// driver's shared dispatch library answers its current context from a thread-local variable;
// while that is the record the layer saw when it made its context current, the layer's context
// is still current (the record lives as long as the context does). Anything else, or a driver
// without that library, is decided by EGL.
using DriverContext = void *(*)();
std::atomic<DriverContext> g_driver_context{nullptr};

void *driver_context() {
    DriverContext get = g_driver_context.load(std::memory_order_relaxed);
    if (!get) {
        // Loaded by the driver by now; only looked at, never loaded here.
        static void *const lib = dlopen("libglapi.so.0", RTLD_NOW | RTLD_NOLOAD);
        get = lib ? reinterpret_cast<DriverContext>(dlsym(lib, "_glapi_get_context")) : nullptr;
        if (!get) return nullptr;
        g_driver_context.store(get, std::memory_order_relaxed);
    }
    return get();
}

EGLContext make_egl_context(plat_gl_context *rc, EGLConfig config) {
    const EGLDisplay egl = gl::display().egl;
    EGLContext share = EGL_NO_CONTEXT;
    if (rc->partner && contexts().has(rc->partner)) share = rc->partner->egl;
    eglBindAPI(EGL_OPENGL_API);
    const EGLint compat[] = {EGL_CONTEXT_MAJOR_VERSION,
                             4,
                             EGL_CONTEXT_MINOR_VERSION,
                             5,
                             EGL_CONTEXT_OPENGL_PROFILE_MASK,
                             EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                             EGL_NONE};
    EGLContext c = eglCreateContext(egl, config, share, compat);
    if (c == EGL_NO_CONTEXT) c = eglCreateContext(egl, config, share, nullptr);
    return c;
}

// The driver takes the colour buffer of a float EGL config for fixed point and clamps what is
// drawn and read there to 0..1; a float pixel format keeps its colours as they are.
void keep_float_colours() {
    using ClampColor = void (*)(GLenum, GLenum);
    static const auto clamp = reinterpret_cast<ClampColor>(eglGetProcAddress("glClampColor"));
    if (!clamp) return;
    clamp(GL_CLAMP_FRAGMENT_COLOR, GL_FALSE);
    clamp(GL_CLAMP_READ_COLOR, GL_FALSE);
}

}  // namespace

namespace gl {

void contexts_forget_device(plat_gl_device *dc) {
    // Only the contexts current on this thread are reachable without a walk; others keep a
    // pointer that device handles are checked against before use.
    if (t_context && t_context->device == dc) t_context->device = nullptr;
}

void current_forget_device(plat_gl_device *dc) {
    if (t_device != dc || dc->surface == EGL_NO_SURFACE) return;
    if (eglGetCurrentSurface(EGL_DRAW) == dc->surface) {
        eglMakeCurrent(display().egl, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    t_context = nullptr;
    t_device = nullptr;
}

}  // namespace gl

namespace {

struct DeleteListeners {
    std::mutex lock;
    std::vector<void (*)(HGLRC)> list;
};
DeleteListeners &delete_listeners() {
    static DeleteListeners l;
    return l;
}

}  // namespace

void gl_add_delete_listener(void (*listener)(HGLRC rc)) {
    DeleteListeners &l = delete_listeners();
    std::lock_guard<std::mutex> hold(l.lock);
    if (listener && std::find(l.list.begin(), l.list.end(), listener) == l.list.end()) l.list.push_back(listener);
}

HGLRC wglCreateContext(HDC dc) {
    if (!devices().has(dc)) return fail(kErrorInvalidHandle, static_cast<HGLRC>(nullptr));
    if (!gl::format(dc->format)) return nullptr;
    auto *rc = new plat_gl_context;
    rc->format = dc->format;
    rc->device = dc;
    contexts().add(rc);
    return rc;
}

BOOL wglDeleteContext(HGLRC rc) {
    if (!contexts().has(rc)) return fail(kErrorInvalidHandle, FALSE);
    {
        DeleteListeners &l = delete_listeners();
        std::vector<void (*)(HGLRC)> listeners;
        {
            std::lock_guard<std::mutex> hold(l.lock);
            listeners = l.list;
        }
        for (auto *listener : listeners) listener(rc);
    }
    if (!contexts().remove(rc)) return fail(kErrorInvalidHandle, FALSE);
    const EGLDisplay egl = gl::display().egl;
    if (t_context == rc) {
        // Another copy of the layer (or code outside it) may have made its own context current
        // since: that one stays current.
        if (rc->egl != EGL_NO_CONTEXT && eglGetCurrentContext() == rc->egl)
            eglMakeCurrent(egl, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        t_context = nullptr;
        t_device = nullptr;
    }
    if (rc->egl != EGL_NO_CONTEXT) {
        gl::proc_forget_context(rc->egl);
        eglDestroyContext(egl, rc->egl);
    }
    delete rc;
    return TRUE;
}

BOOL wglMakeCurrent(HDC dc, HGLRC rc) {
    const EGLDisplay egl = gl::display().egl;
    if (!rc) {
        t_context = nullptr;
        t_device = nullptr;
        if (egl == EGL_NO_DISPLAY) return TRUE;
        return eglMakeCurrent(egl, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) ? TRUE : FALSE;
    }
    if (!contexts().has(rc) || !devices().has(dc)) return fail(kErrorInvalidHandle, FALSE);
    const gl::Format *f = gl::format(rc->format);
    if (!f) return FALSE;
    if (dc->format == 0) return fail(kErrorInvalidPixelFormat, FALSE);
    const EGLSurface surface = gl::device_surface(dc, f->config);
    if (surface == EGL_NO_SURFACE) return FALSE;
    const bool made = rc->egl == EGL_NO_CONTEXT;
    if (made) {
        rc->egl = make_egl_context(rc, f->config);
        if (rc->egl == EGL_NO_CONTEXT) return fail(kErrorNoSystemResources, FALSE);
    }
    eglBindAPI(EGL_OPENGL_API);
    if (!eglMakeCurrent(egl, surface, surface, rc->egl)) return fail(kErrorInvalidPixelFormat, FALSE);
    if (made && f->is_float) keep_float_colours();
    t_context = rc;
    t_device = dc;
    rc->driver_context = driver_context();
    rc->device = dc;
    dc->last_context = rc;
    return TRUE;
}

HGLRC wglGetCurrentContext() {
    plat_gl_context *rc = t_context;
    if (!rc) return nullptr;
    const DriverContext get = g_driver_context.load(std::memory_order_relaxed);
    if (get && rc->driver_context && get() == rc->driver_context) return rc;
    return eglGetCurrentContext() == rc->egl ? rc : nullptr;
}

HDC wglGetCurrentDC() { return wglGetCurrentContext() ? t_device : nullptr; }

BOOL wglShareLists(HGLRC a, HGLRC b) {
    if (!contexts().has(a) || !contexts().has(b) || a == b) return fail(kErrorInvalidHandle, FALSE);
    if (a->egl == EGL_NO_CONTEXT && !a->partner) {
        a->partner = b;
        return TRUE;
    }
    if (b->egl == EGL_NO_CONTEXT && !b->partner) {
        b->partner = a;
        return TRUE;
    }
    return fail(kErrorInvalidParameter, FALSE);
}

BOOL wglSwapIntervalEXT(int interval) {
    if (!wglGetCurrentContext()) return fail(kErrorInvalidHandle, FALSE);
    if (interval < 0) return fail(kErrorInvalidData, FALSE);
    if (!eglSwapInterval(gl::display().egl, interval)) return fail(kErrorInvalidData, FALSE);
    t_swap_interval = interval;
    return TRUE;
}

int wglGetSwapIntervalEXT() { return t_swap_interval; }

}  // namespace plat
