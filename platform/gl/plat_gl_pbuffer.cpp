// Pbuffers of the GL layer (WGL_ARB_pbuffer) over EGL pbuffer surfaces. A pbuffer has at most
// one device at a time, which draws on the pbuffer's surface; the pbuffer destroys the surface.
#include <algorithm>
#include <mutex>

#include "plat_gl_internal.h"

namespace plat {

using gl::devices;
using gl::fail;
using gl::pbuffers;

namespace {

std::mutex g_hook_mutex;
std::function<bool(int, int, int)> g_pbuffer_hook;

bool hook_allows(int format, int width, int height) {
    std::function<bool(int, int, int)> hook;
    {
        std::lock_guard<std::mutex> lock(g_hook_mutex);
        hook = g_pbuffer_hook;
    }
    return !hook || hook(format, width, height);
}

// The attribute list as EGL's; false for an attribute the layer does not take.
bool read_attributes(const int *attribs, bool *largest) {
    *largest = false;
    for (const int *a = attribs; a && a[0]; a += 2) {
        switch (a[0]) {
        case WGL_PBUFFER_LARGEST_ARB: *largest = a[1] != 0; break;
        // No render to texture: only "no texture" can be asked for.
        case WGL_TEXTURE_FORMAT_ARB:
        case WGL_TEXTURE_TARGET_ARB:
            if (a[1] != WGL_NO_TEXTURE_ARB) return false;
            break;
        case WGL_MIPMAP_TEXTURE_ARB:
            if (a[1] != 0) return false;
            break;
        default: return false;
        }
    }
    return true;
}

void release_device(plat_gl_pbuffer *pb) {
    plat_gl_device *dc = pb->dc;
    if (!dc) return;
    pb->dc = nullptr;
    gl::device_drop_surface(dc);
    gl::contexts_forget_device(dc);
    devices().remove(dc);
    delete dc;
}

}  // namespace

HPBUFFERARB wglCreatePbufferARB(HDC dc, int format, int width, int height, const int *attribs) {
    if (!devices().has(dc)) return fail(kErrorInvalidHandle, static_cast<HPBUFFERARB>(nullptr));
    const gl::Format *f = gl::format(format);
    if (!f) return nullptr;
    if (!f->pbuffer || f->is_float) return fail(kErrorInvalidPixelFormat, static_cast<HPBUFFERARB>(nullptr));
    bool largest = false;
    if (width <= 0 || height <= 0 || !read_attributes(attribs, &largest))
        return fail(kErrorInvalidData, static_cast<HPBUFFERARB>(nullptr));
    // The driver takes any size; the configuration's limits decide, as the largest pbuffer's.
    const EGLDisplay egl = gl::display().egl;
    EGLint max_width = 0, max_height = 0;
    eglGetConfigAttrib(egl, f->config, EGL_MAX_PBUFFER_WIDTH, &max_width);
    eglGetConfigAttrib(egl, f->config, EGL_MAX_PBUFFER_HEIGHT, &max_height);
    if (max_width > 0 && max_height > 0 && (width > max_width || height > max_height)) {
        if (!largest) return fail(kErrorNoSystemResources, static_cast<HPBUFFERARB>(nullptr));
        width = std::min(width, max_width);
        height = std::min(height, max_height);
    }
    if (!hook_allows(format, width, height)) return fail(kErrorNoSystemResources, static_cast<HPBUFFERARB>(nullptr));
    const EGLint egl_attribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_LARGEST_PBUFFER, largest ? EGL_TRUE : EGL_FALSE,
                                  EGL_NONE};
    const EGLSurface surface = eglCreatePbufferSurface(egl, f->config, egl_attribs);
    if (surface == EGL_NO_SURFACE) return fail(kErrorNoSystemResources, static_cast<HPBUFFERARB>(nullptr));
    auto *pb = new plat_gl_pbuffer;
    pb->format = format;
    pb->surface = surface;
    pbuffers().add(pb);
    return pb;
}

HDC wglGetPbufferDCARB(HPBUFFERARB pb) {
    if (!pbuffers().has(pb)) return fail(kErrorInvalidHandle, static_cast<HDC>(nullptr));
    if (pb->dc) return pb->dc;
    auto *dc = new plat_gl_device;
    dc->kind = plat_gl_device::kPbuffer;
    dc->pbuffer = pb;
    dc->format = pb->format;
    dc->surface = pb->surface;
    eglQuerySurface(gl::display().egl, pb->surface, EGL_WIDTH, &dc->surface_width);
    eglQuerySurface(gl::display().egl, pb->surface, EGL_HEIGHT, &dc->surface_height);
    pb->dc = dc;
    devices().add(dc);
    return dc;
}

int wglReleasePbufferDCARB(HPBUFFERARB pb, HDC dc) {
    if (!pbuffers().has(pb) || !dc || pb->dc != dc) return fail(kErrorInvalidHandle, 0);
    release_device(pb);
    return 1;
}

BOOL wglDestroyPbufferARB(HPBUFFERARB pb) {
    if (!pbuffers().remove(pb)) return fail(kErrorInvalidHandle, FALSE);
    release_device(pb);
    // EGL keeps a surface that is still current on some thread until it is released there.
    eglDestroySurface(gl::display().egl, pb->surface);
    delete pb;
    return TRUE;
}

BOOL wglQueryPbufferARB(HPBUFFERARB pb, int attribute, int *value) {
    if (!pbuffers().has(pb)) return fail(kErrorInvalidHandle, FALSE);
    if (!value) return fail(kErrorInvalidData, FALSE);
    const EGLDisplay egl = gl::display().egl;
    EGLint v = 0;
    switch (attribute) {
    case WGL_PBUFFER_WIDTH_ARB:
        if (!eglQuerySurface(egl, pb->surface, EGL_WIDTH, &v)) return fail(kErrorInvalidHandle, FALSE);
        break;
    case WGL_PBUFFER_HEIGHT_ARB:
        if (!eglQuerySurface(egl, pb->surface, EGL_HEIGHT, &v)) return fail(kErrorInvalidHandle, FALSE);
        break;
    case WGL_PBUFFER_LOST_ARB: v = 0; break;
    case WGL_TEXTURE_FORMAT_ARB:
    case WGL_TEXTURE_TARGET_ARB: v = WGL_NO_TEXTURE_ARB; break;
    case WGL_MIPMAP_TEXTURE_ARB: v = 0; break;
    default: return fail(kErrorInvalidData, FALSE);
    }
    *value = v;
    return TRUE;
}

void gl_set_pbuffer_hook(std::function<bool(int format, int width, int height)> hook) {
    std::lock_guard<std::mutex> lock(g_hook_mutex);
    g_pbuffer_hook = std::move(hook);
}

}  // namespace plat
