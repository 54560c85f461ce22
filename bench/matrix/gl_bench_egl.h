// The plain EGL program the GL benchmarks measure their baselines with: Mesa's surfaceless
// display and a configuration for pbuffers, made once.
#pragma once

// Both macros keep the EGL headers from pulling in the X11 ones, so they must come before the
// first EGL include of a source file.
#define EGL_NO_X11 1
#define MESA_EGL_NO_X11_HEADERS 1
#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace pxmbench {

struct Egl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    Egl() {
        // The platform display call is an extension, so its address is asked for at run time.
        auto get = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        display = get(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        eglInitialize(display, nullptr, nullptr);
        // Attribute and value pairs, ended by EGL_NONE. The sizes are minimums, and green and blue
        // are left open.
        const EGLint want[] = {EGL_SURFACE_TYPE,    EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                               EGL_RED_SIZE,        8,               EGL_ALPHA_SIZE,      8,
                               EGL_NONE};
        EGLint n = 0;
        eglChooseConfig(display, want, &config, 1, &n);
        // Without this, eglCreateContext would make OpenGL ES contexts. The binding belongs to the
        // calling thread, so contexts are to be made on the thread that first calls egl().
        eglBindAPI(EGL_OPENGL_API);
    }
};

inline Egl &egl() {
    static Egl e;
    return e;
}

// A compatibility 4.5 context on a pbuffer of the given size, current while it lives.
struct EglContext {
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
    EglContext(EGLint width, EGLint height) {
        Egl &e = egl();
        const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        const EGLint version[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                                  EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                  EGL_NONE};
        surface = eglCreatePbufferSurface(e.display, e.config, size);
        context = eglCreateContext(e.display, e.config, EGL_NO_CONTEXT, version);
        // Failure of the surface, the context or the switch to them leaves EGL_NO_CONTEXT, which
        // is all that ok() tests; callers check it before any GL call.
        if (surface == EGL_NO_SURFACE || context == EGL_NO_CONTEXT || !eglMakeCurrent(e.display, surface, surface, context))
            context = EGL_NO_CONTEXT;
    }
    ~EglContext() {
        Egl &e = egl();
        // Released first, because EGL puts off destroying a context or surface while it is still
        // current.
        eglMakeCurrent(e.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (context != EGL_NO_CONTEXT) eglDestroyContext(e.display, context);
        if (surface != EGL_NO_SURFACE) eglDestroySurface(e.display, surface);
    }
    bool ok() const { return context != EGL_NO_CONTEXT; }
};

}  // namespace pxmbench
