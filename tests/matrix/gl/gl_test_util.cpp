#include "gl_test_util.h"

#include <cstring>

#include "matrix/gl/pxm_gl_internal.h"
#include "pxm_gl_support.h"

namespace gltest {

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
        if (rc) plat::wglDeleteContext(rc);
        return;
    }
    std::memcpy(&table, &pxm_gl_global_proctable, sizeof table);
    record.rc = rc;
    record.dc = dc;
    record.proctable = &table;
    record.target_type = 1;
    make_current();
}

void LayerContext::add_support() {
    if (record.support || !ok()) return;
    make_current();
    record.support = pxm_gl_support_new();
    if (record.support) pxm_gl_support_init(pxm_gl_get_extensions(), record.support);
}

LayerContext::~LayerContext() {
    if (record.support) pxm_gl_support_free(record.support);
    record.support = nullptr;
    if (pxm::gl::g_current.load() == &record) pxm_gl_set_context(nullptr);
    if (record.rc) plat::wglDeleteContext(record.rc);
    if (dc) plat::DeleteDC(dc);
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
    if (eglGetCurrentContext() == context_) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
    if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
}

}  // namespace gltest
