/*
 * Sets up contexts for the tests and draws frames that can be compared. LayerContext goes through
 * the platform layer and registers its record with the library, while OutsideContext talks to EGL
 * directly. fbo_frame draws in whichever context is current, and plain_fbo_frame runs it inside an
 * OutsideContext. Both constructors return early on failure, so callers ask ok() before using a
 * context.
 */
#include "gl_test_util.h"

#include <GL/glext.h>

#include <cstring>

#include "matrix/gl/pxm_gl_internal.h"
#include "pxm_gl_support.h"

namespace gltest {

// The order is fixed: the bitmap is selected into the device before a format is chosen, and the
// format is set before the context is created. After an early return record.rc is still null, so
// ok() is false, and the destructor releases the device and bitmap.
LayerContext::LayerContext(int width, int height, int depth_bits) {
    dc = plat::CreateCompatibleDC(nullptr);
    plat::BITMAPINFOHEADER info{sizeof(plat::BITMAPINFOHEADER), width, height, 1, 32, plat::BI_RGB};
    bitmap = plat::CreateDIBSection(dc, &info, plat::DIB_RGB_COLORS, nullptr, nullptr, 0);
    plat::SelectObject(dc, bitmap);
    plat::PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = plat::PFD_DRAW_TO_BITMAP | plat::PFD_SUPPORT_OPENGL | plat::PFD_GENERIC_FORMAT;
    pfd.cColorBits = 32;
    pfd.cDepthBits = static_cast<unsigned char>(depth_bits);
    const int format = plat::ChoosePixelFormat(dc, &pfd);
    if (!format || !plat::SetPixelFormat(dc, format, &pfd)) return;
    HGLRC rc = plat::wglCreateContext(dc);
    if (!rc || !plat::wglMakeCurrent(dc, rc)) {
        // The handle has not reached the record yet, so the destructor could not delete it.
        if (rc) plat::wglDeleteContext(rc);
        return;
    }
    std::memcpy(&table, &pxm_gl_global_proctable, sizeof table);
    record.rc = rc;
    record.dc = dc;
    record.proctable = &table;
    record.target_type = 1;
    // The platform already has the context current; this tells the library.
    make_current();
}

void LayerContext::add_support() {
    if (record.support || !ok()) return;
    // The extensions come from the current context, which may be another one by now.
    make_current();
    record.support = pxm_gl_support_new();
    if (record.support) pxm_gl_support_init(pxm_gl_get_extensions(), record.support);
}

LayerContext::~LayerContext() {
    if (record.support) pxm_gl_support_free(record.support);
    record.support = nullptr;
    // Releases only its own record, so destroying one context leaves another selected.
    if (pxm::gl::g_current.load() == &record) pxm_gl_set_context(nullptr);
    if (record.rc) plat::wglDeleteContext(record.rc);
    if (dc) plat::DeleteDC(dc);
    // Comes after the device is deleted, since a bitmap cannot be deleted while it is selected
    // into one.
    if (bitmap) plat::DeleteObject(bitmap);
}

OutsideContext::OutsideContext() {
    auto get = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    display_ = get(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr)) return;
    const EGLint want[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint n = 0;
    if (!eglChooseConfig(display_, want, &config, 1, &n) || n < 1) return;
    // Needed before eglCreateContext, as EGL otherwise creates an OpenGL ES context.
    eglBindAPI(EGL_OPENGL_API);
    const EGLint size[] = {EGL_WIDTH, 8, EGL_HEIGHT, 8, EGL_NONE};
    surface_ = eglCreatePbufferSurface(display_, config, size);
    context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, nullptr);
    if (context_ != EGL_NO_CONTEXT && !eglMakeCurrent(display_, surface_, surface_, context_)) {
        eglDestroyContext(display_, context_);
        context_ = EGL_NO_CONTEXT;
    }
}

OutsideContext::~OutsideContext() {
    if (display_ == EGL_NO_DISPLAY) return;
    // EGL puts off destroying a context that is current, so it is released first.
    if (eglGetCurrentContext() == context_) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
    if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
}

std::vector<unsigned char> fbo_frame(int w, int h, const std::function<void()> &draw, GLenum format) {
    auto gen = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(eglGetProcAddress("glGenFramebuffers"));
    auto bind = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(eglGetProcAddress("glBindFramebuffer"));
    auto attach = reinterpret_cast<PFNGLFRAMEBUFFERTEXTURE2DPROC>(eglGetProcAddress("glFramebufferTexture2D"));
    auto drop = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(eglGetProcAddress("glDeleteFramebuffers"));
    GLuint texture = 0, fbo = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    gen(1, &fbo);
    bind(GL_FRAMEBUFFER, fbo);
    attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glViewport(0, 0, w, h);
    draw();
    std::vector<unsigned char> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    // Keeps rows tightly packed whatever draw has set. With an alignment of 8, a row of 3 pixels
    // would take 16 bytes instead of 12 and overrun px.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, format, GL_UNSIGNED_BYTE, px.data());
    // Leaves framebuffer 0 bound, even if another was bound on entry.
    bind(GL_FRAMEBUFFER, 0);
    drop(1, &fbo);
    glDeleteTextures(1, &texture);
    return px;
}

std::vector<unsigned char> plain_fbo_frame(int w, int h, const std::function<void()> &draw, GLenum format) {
    OutsideContext outside;
    return outside.ok() ? fbo_frame(w, h, draw, format) : std::vector<unsigned char>();
}

}  // namespace gltest
