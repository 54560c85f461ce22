// The GL context of a sketch and the keeping of the current one. Each thread has its own current
// context, and other code (the matrix library's own copy of the GL layer among it) may make
// another one current at any time: a sketch's context counts as current only when it is the one
// the thread last made current here and the GL layer confirms it is still current.
#define GL_GLEXT_PROTOTYPES 1
#define EGL_NO_X11 1
#define MESA_EGL_NO_X11_HEADERS 1
#include <EGL/egl.h>
#include <GL/gl.h>

#include "objects/sketch/sketch.h"
#include "rux_post.h"
#include "rux_sysmem.h"

namespace rux::sketch {

namespace {

thread_local t_sketch_context *t_current = nullptr;

// A 32-bit bitmap format that draws with GL: no alpha planes (alpha reads back as 255) and the
// depth buffer asked for. The layer's descriptor match prefers alpha planes at 32 bits, so the
// format is asked for by its attributes first.
int choose_format(HDC dc, const plat::PIXELFORMATDESCRIPTOR &pfd) {
    const int attribs[] = {WGL_DRAW_TO_BITMAP_ARB, 1, WGL_SUPPORT_OPENGL_ARB, 1, WGL_DOUBLE_BUFFER_ARB, 0,
                           WGL_PIXEL_TYPE_ARB, WGL_TYPE_RGBA_ARB, WGL_RED_BITS_ARB, 8, WGL_GREEN_BITS_ARB, 8,
                           WGL_BLUE_BITS_ARB, 8, WGL_ALPHA_BITS_ARB, 0, WGL_DEPTH_BITS_ARB, pfd.cDepthBits,
                           0, 0};
    int format = 0;
    UINT count = 0;
    if (plat::wglChoosePixelFormatARB(dc, attribs, nullptr, 1, &format, &count) && count == 1) return format;
    return plat::ChoosePixelFormat(dc, &pfd);
}

}  // namespace

t_sketch_context *sketch_create_context(bool depthbuffer, bool quality, HBITMAP bitmap) {
    (void)quality;  // stored by the sketch; it does not change the format
    HDC dc = plat::CreateCompatibleDC(nullptr);
    if (!dc) {
        post("sketch_create_context: no device for new gl context!");
        return nullptr;
    }
    if (!bitmap) {
        post("sketch_create_context: no bitmap for new gl context!");
        plat::DeleteDC(dc);
        return nullptr;
    }
    plat::SelectObject(dc, bitmap);
    plat::PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = plat::PFD_DRAW_TO_BITMAP | plat::PFD_SUPPORT_OPENGL | plat::PFD_GENERIC_FORMAT;
    pfd.iPixelType = plat::PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cDepthBits = depthbuffer ? 16 : 0;
    pfd.iLayerType = plat::PFD_MAIN_PLANE;

    HGLRC rc = nullptr;
    bool ok = true;
    const int chosen = choose_format(dc, pfd);
    const int existing = plat::GetPixelFormat(dc);
    if (existing != chosen) {
        if (existing != 0) {
            post("warning: pixel format has already been set to %d, cannot set to %d", existing, chosen);
        } else if (!plat::SetPixelFormat(dc, chosen, &pfd)) {
            post("sketch_create_context: SetPixelFormat failed - %ld", static_cast<long>(plat::GetLastError()));
            ok = false;
        }
    }
    if (ok) {
        rc = plat::wglCreateContext(dc);
        if (!rc) {
            post("sketch_create_context: wglCreateContext failed - %ld", static_cast<long>(plat::GetLastError()));
            ok = false;
        }
    }
    if (ok) {
        plat::SelectClipRgn(dc, nullptr);
        if (!plat::wglMakeCurrent(dc, rc)) {
            post("sketch_create_context: wglMakeCurrent failed - %ld", static_cast<long>(plat::GetLastError()));
            ok = false;
        }
    }
    auto *c = ok ? reinterpret_cast<t_sketch_context *>(getbytes(sizeof(t_sketch_context))) : nullptr;
    if (!c) {
        if (rc) plat::wglDeleteContext(rc);
        plat::DeleteDC(dc);
        return nullptr;
    }
    c->rc = rc;
    c->dc = dc;
    c->bitmap = bitmap;
    c->selected = bitmap;
    t_current = c;
    return c;
}

void sketch_destroy_context(t_sketch_context *c) {
    if (!c) return;
    if (t_current == c) t_current = nullptr;
    if (c->rc) {
        plat::wglDeleteContext(c->rc);
        c->selected = nullptr;
        plat::DeleteDC(c->dc);
        c->rc = nullptr;
        c->dc = nullptr;
    }
    sysmem_freeptr(c);
}

bool sketch_is_current(const t_sketch *x) {
    const t_sketch_context *c = x->context;
    if (!c) return false;
    return t_current == c && plat::wglGetCurrentContext() == c->rc;
}

void sketch_make_current(t_sketch *x) {
    t_sketch_context *c = x->context;
    t_current = c;
    if (!c) {
        // Nothing current, so that drawing never lands in someone else's context.
        if (eglGetCurrentContext() != EGL_NO_CONTEXT) plat::wglMakeCurrent(nullptr, nullptr);
        return;
    }
    plat::SelectObject(c->dc, c->selected);
    plat::SelectClipRgn(c->dc, nullptr);
    plat::wglMakeCurrent(c->dc, c->rc);
}

namespace {

// Hands the bitmap to GL: its pixels drawn at the window's origin with every fragment operation
// that could change them switched off, the state restored afterwards.
void upload_bitmap(t_sketch *x) {
    Geometry g;
    if (!sketch_dib_geometry(x->offscreen, &g)) return;
    static const GLenum off[] = {GL_BLEND,      GL_DEPTH_TEST,   GL_ALPHA_TEST,      GL_STENCIL_TEST,
                                 GL_SCISSOR_TEST, GL_FOG,        GL_TEXTURE_1D,      GL_TEXTURE_2D,
                                 GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_COLOR_LOGIC_OP, GL_INDEX_LOGIC_OP};
    GLboolean was[sizeof off / sizeof off[0]];
    for (size_t i = 0; i < sizeof off / sizeof off[0]; ++i) {
        was[i] = glIsEnabled(off[i]);
        if (was[i]) glDisable(off[i]);
    }
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    GLfloat zoom[2];
    glGetFloatv(GL_ZOOM_X, &zoom[0]);
    glGetFloatv(GL_ZOOM_Y, &zoom[1]);
    glPixelZoom(1, 1);
    GLfloat raster[4];
    GLboolean raster_valid = GL_FALSE;
    glGetFloatv(GL_CURRENT_RASTER_POSITION, raster);
    glGetBooleanv(GL_CURRENT_RASTER_POSITION_VALID, &raster_valid);
    GLint unpack[4], buffer = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack[0]);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &unpack[1]);
    glGetIntegerv(GL_UNPACK_SKIP_ROWS, &unpack[2]);
    glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &unpack[3]);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &buffer);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    if (buffer) glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);

    glWindowPos2i(0, 0);
    glDrawPixels(g.width, g.height, GL_BGRA, GL_UNSIGNED_BYTE, g.bits);

    if (buffer) glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(buffer));
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpack[0]);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, unpack[1]);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, unpack[2]);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, unpack[3]);
    if (raster_valid) glWindowPos3f(raster[0], raster[1], raster[2]);
    glPixelZoom(zoom[0], zoom[1]);
    glColorMask(mask[0], mask[1], mask[2], mask[3]);
    for (size_t i = 0; i < sizeof off / sizeof off[0]; ++i)
        if (was[i]) glEnable(off[i]);
}

}  // namespace

void sketch_activate(t_sketch *x) {
    if (!sketch_is_current(x)) sketch_make_current(x);
    if (!x->context) return;
    if (x->bitmap_newer && !x->inprimitive) {
        upload_bitmap(x);
        x->bitmap_newer = 0;
    }
    x->gl_newer = 1;
}

void sketch_sync_bitmap(t_sketch *x) {
    // Pixels cannot be read inside a primitive; the bitmap then keeps what it had.
    if (!x->gl_newer || !x->context || x->inprimitive) return;
    with_context(x, [x] {
        glFinish();
        plat::SwapBuffers(x->context->dc);
    });
    x->gl_newer = 0;
}

void sketch_bitmap_written(t_sketch *x) {
    if (x->context) x->bitmap_newer = 1;
}

// --- Saving what is current --------------------------------------------------------------

SavedContext::SavedContext()
    : display_(EGL_NO_DISPLAY), context_(EGL_NO_CONTEXT), draw_(EGL_NO_SURFACE), read_(EGL_NO_SURFACE),
      rc_(plat::wglGetCurrentContext()), dc_(nullptr), sketch_(t_current) {
    if (rc_) {
        dc_ = plat::wglGetCurrentDC();
        return;
    }
    context_ = eglGetCurrentContext();
    if (context_ == EGL_NO_CONTEXT) return;
    display_ = eglGetCurrentDisplay();
    draw_ = eglGetCurrentSurface(EGL_DRAW);
    read_ = eglGetCurrentSurface(EGL_READ);
}

SavedContext::~SavedContext() {
    if (rc_) {
        if (plat::wglGetCurrentContext() != rc_) plat::wglMakeCurrent(dc_, rc_);
    } else if (context_ != EGL_NO_CONTEXT) {
        if (eglGetCurrentContext() != context_) {
            eglBindAPI(EGL_OPENGL_API);
            eglMakeCurrent(display_, draw_, read_, context_);
        }
    } else if (eglGetCurrentContext() != EGL_NO_CONTEXT) {
        plat::wglMakeCurrent(nullptr, nullptr);
    }
    t_current = sketch_;
}

}  // namespace rux::sketch
