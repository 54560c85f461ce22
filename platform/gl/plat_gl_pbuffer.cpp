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

// Wraps EGL pbuffer surfaces in handles and lends each pbuffer a device to draw through. The usual
// order is create, get the device, release it, destroy; destroying also releases a device still
// out. A pbuffer handle is checked against the registry before it is read, so a stale one fails
// with an error. The surface belongs to the pbuffer and the device only borrows it, which lets a
// device be released and fetched again. A hook can refuse a creation.
std::mutex g_hook_mutex;
std::function<bool(int, int, int)> g_pbuffer_hook;

// The hook runs on a copy, outside the lock, so it may replace itself. With no hook set,
// everything is allowed.
bool hook_allows(int format, int width, int height) {
    std::function<bool(int, int, int)> hook;
    {
        std::lock_guard<std::mutex> lock(g_hook_mutex);
        hook = g_pbuffer_hook;
    }
    return !hook || hook(format, width, height);
}

// What the attribute list asks for; false for an attribute or value the layer does not take.
struct Asked {
    bool largest = false;
    int texture_format = WGL_NO_TEXTURE_ARB;
    int texture_target = WGL_NO_TEXTURE_ARB;
};

// A null list keeps the defaults, and a repeated attribute takes its last value. Format and target
// must be given together: an RGB texture format without a target is refused. On false the result
// may be half filled.
bool read_attributes(const int *attribs, Asked *asked) {
    for (const int *a = attribs; a && a[0]; a += 2) {
        switch (a[0]) {
        case WGL_PBUFFER_LARGEST_ARB: asked->largest = a[1] != 0; break;
        case WGL_TEXTURE_FORMAT_ARB:
            if (a[1] != WGL_NO_TEXTURE_ARB && a[1] != WGL_TEXTURE_RGB_ARB && a[1] != WGL_TEXTURE_RGBA_ARB) return false;
            asked->texture_format = a[1];
            break;
        // Pbuffers bind to 2-D and rectangle textures, without mipmaps.
        case WGL_TEXTURE_TARGET_ARB:
            if (a[1] != WGL_NO_TEXTURE_ARB && a[1] != WGL_TEXTURE_2D_ARB && a[1] != WGL_TEXTURE_RECTANGLE_NV)
                return false;
            asked->texture_target = a[1];
            break;
        case WGL_MIPMAP_TEXTURE_ARB:
            if (a[1] != 0) return false;
            break;
        default: return false;
        }
    }
    // A texture needs both its format and its target, and a pixel format that binds as it.
    return (asked->texture_format == WGL_NO_TEXTURE_ARB) == (asked->texture_target == WGL_NO_TEXTURE_ARB);
}

// A pbuffer that asks for no texture needs nothing of the pixel format. Other values cannot arrive
// here, as read_attributes() has refused them.
bool binds_as(const gl::Format &f, int texture_format) {
    switch (texture_format) {
    case WGL_TEXTURE_RGB_ARB: return f.bind_rgb;
    case WGL_TEXTURE_RGBA_ARB: return f.bind_rgba;
    default: return true;
    }
}

// Does nothing when no device is out, so wglDestroyPbufferARB() can call it freely. The pbuffer's
// surface has to survive this, because a later device takes it again and destruction still needs
// it.
void release_device(plat_gl_pbuffer *pb) {
    plat_gl_device *dc = pb->dc;
    if (!dc) return;
    pb->dc = nullptr;
    gl::device_drop_surface(dc);
    gl::contexts_forget_device(dc);
    // The handle leaves the registry before the memory is freed; otherwise has() could accept a
    // pointer to a deleted device.
    devices().remove(dc);
    delete dc;
}

}  // namespace

HPBUFFERARB wglCreatePbufferARB(HDC dc, int format, int width, int height, const int *attribs) {
    if (!devices().has(dc)) return fail(kErrorInvalidHandle, static_cast<HPBUFFERARB>(nullptr));
    const gl::Format *f = gl::format(format);
    if (!f) return nullptr;
    if (!f->pbuffer) return fail(kErrorInvalidPixelFormat, static_cast<HPBUFFERARB>(nullptr));
    Asked asked;
    // The order of the tests counts: read_attributes() fills in the texture format that binds_as()
    // then checks.
    if (width <= 0 || height <= 0 || !read_attributes(attribs, &asked) || !binds_as(*f, asked.texture_format))
        return fail(kErrorInvalidData, static_cast<HPBUFFERARB>(nullptr));
    const bool largest = asked.largest;
    // The driver takes any size; the configuration's limits decide, as the largest pbuffer's.
    const EGLDisplay egl = gl::display().egl;
    // If a query fails its limit stays 0. The size check below is then skipped and EGL decides by
    // itself.
    EGLint max_width = 0, max_height = 0;
    eglGetConfigAttrib(egl, f->config, EGL_MAX_PBUFFER_WIDTH, &max_width);
    eglGetConfigAttrib(egl, f->config, EGL_MAX_PBUFFER_HEIGHT, &max_height);
    if (max_width > 0 && max_height > 0 && (width > max_width || height > max_height)) {
        if (!largest) return fail(kErrorNoSystemResources, static_cast<HPBUFFERARB>(nullptr));
        // Each side is clamped alone. With limits of 4096 by 4096, a request for 5000 by 100
        // becomes 4096 by 100 when the largest is asked for, and fails otherwise.
        width = std::min(width, max_width);
        height = std::min(height, max_height);
    }
    // The hook sees the clamped size, and it is asked before a surface exists, so a refusal leaves
    // nothing to clean up.
    if (!hook_allows(format, width, height)) return fail(kErrorNoSystemResources, static_cast<HPBUFFERARB>(nullptr));
    // With the largest flag EGL may make a smaller surface than asked, which is why sizes are
    // later read from the surface and not remembered from here.
    const EGLint egl_attribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_LARGEST_PBUFFER, largest ? EGL_TRUE : EGL_FALSE,
                                  EGL_NONE};
    const EGLSurface surface = eglCreatePbufferSurface(egl, f->config, egl_attribs);
    if (surface == EGL_NO_SURFACE) return fail(kErrorNoSystemResources, static_cast<HPBUFFERARB>(nullptr));
    auto *pb = new plat_gl_pbuffer;
    pb->format = format;
    pb->surface = surface;
    pb->texture_format = asked.texture_format;
    pb->texture_target = asked.texture_target;
    // Registered only once its fields are filled, since from here on the other calls accept it.
    pbuffers().add(pb);
    return pb;
}

HDC wglGetPbufferDCARB(HPBUFFERARB pb) {
    if (!pbuffers().has(pb)) return fail(kErrorInvalidHandle, static_cast<HDC>(nullptr));
    // Repeated calls get the same device and are not counted, so a single release ends it for
    // everyone holding it.
    if (pb->dc) return pb->dc;
    auto *dc = new plat_gl_device;
    dc->kind = plat_gl_device::kPbuffer;
    dc->pbuffer = pb;
    dc->format = pb->format;
    dc->surface = pb->surface;
    // Takes the size EGL really gave, which can be below the requested one.
    eglQuerySurface(gl::display().egl, pb->surface, EGL_WIDTH, &dc->surface_width);
    eglQuerySurface(gl::display().egl, pb->surface, EGL_HEIGHT, &dc->surface_height);
    pb->dc = dc;
    devices().add(dc);
    return dc;
}

int wglReleasePbufferDCARB(HPBUFFERARB pb, HDC dc) {
    // The device handle is only compared, not read, so a stale one or that of another pbuffer is
    // refused without touching its memory.
    if (!pbuffers().has(pb) || !dc || pb->dc != dc) return fail(kErrorInvalidHandle, 0);
    release_device(pb);
    return 1;
}

BOOL wglDestroyPbufferARB(HPBUFFERARB pb) {
    // Removal is check and claim in one step: of two threads destroying the same handle, one goes
    // on and the other gets the error.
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
    // Gathered in a local so that the caller's value stays unchanged when the query fails.
    EGLint v = 0;
    switch (attribute) {
    case WGL_PBUFFER_WIDTH_ARB:
        if (!eglQuerySurface(egl, pb->surface, EGL_WIDTH, &v)) return fail(kErrorInvalidHandle, FALSE);
        break;
    case WGL_PBUFFER_HEIGHT_ARB:
        if (!eglQuerySurface(egl, pb->surface, EGL_HEIGHT, &v)) return fail(kErrorInvalidHandle, FALSE);
        break;
    // The layer does not report a pbuffer as lost.
    case WGL_PBUFFER_LOST_ARB: v = 0; break;
    case WGL_TEXTURE_FORMAT_ARB: v = pb->texture_format; break;
    case WGL_TEXTURE_TARGET_ARB: v = pb->texture_target; break;
    case WGL_MIPMAP_TEXTURE_ARB: v = 0; break;
    default: return fail(kErrorInvalidData, FALSE);
    }
    *value = v;
    return TRUE;
}

void gl_set_pbuffer_hook(std::function<bool(int format, int width, int height)> hook) {
    // An empty function removes the hook. A creation that has already copied the old one still
    // finishes with it.
    std::lock_guard<std::mutex> lock(g_hook_mutex);
    g_pbuffer_hook = std::move(hook);
}

}  // namespace plat
