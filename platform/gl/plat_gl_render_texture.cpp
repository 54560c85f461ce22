// Binding a pbuffer as a texture (WGL_ARB_render_texture, WGL_NV_render_texture_rectangle). The
// software driver's own binding of an EGL pbuffer to a texture gives an empty image, so binding
// copies: the pbuffer's pixels are read through the context last current on it and become the
// image of the texture bound in the current context at the pbuffer's target (2-D or rectangle),
// in a format as deep as the pbuffer's (float pixels stay float).
#include <GL/gl.h>
#include <GL/glext.h>

#include "plat_gl_internal.h"

namespace plat {

using gl::fail;
using gl::pbuffers;

namespace {

// How the pbuffer's pixels are read and kept as a texture.
struct Layout {
    GLint internal;
    GLenum type;
    size_t bytes;  // of one pixel as read
};

Layout layout_of(const gl::Format &f, int texture_format) {
    const bool rgb = texture_format == WGL_TEXTURE_RGB_ARB;
    if (f.is_float) {
        if (f.red <= 16) return {rgb ? GL_RGB16F : GL_RGBA16F, GL_FLOAT, 4 * sizeof(float)};
        return {rgb ? GL_RGB32F : GL_RGBA32F, GL_FLOAT, 4 * sizeof(float)};
    }
    if (f.red > 8) return {rgb ? GL_RGB16 : GL_RGBA16, GL_UNSIGNED_SHORT, 4 * sizeof(GLushort)};
    return {rgb ? GL_RGB8 : GL_RGBA8, GL_UNSIGNED_BYTE, 4};
}

using BindFramebuffer = void (*)(GLenum, GLuint);

BindFramebuffer bind_framebuffer() {
    static const auto f = reinterpret_cast<BindFramebuffer>(eglGetProcAddress("glBindFramebuffer"));
    return f;
}

// Reads the pixels the pbuffer's own framebuffer draws to, in the current context (the
// pbuffer's), leaving its framebuffer bindings and read buffer as they were.
void read_drawn(int w, int h, GLenum type, void *out) {
    GLint draw_fb = 0, read_fb = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_fb);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_fb);
    const BindFramebuffer bind = bind_framebuffer();
    if (bind && (draw_fb || read_fb)) bind(GL_FRAMEBUFFER, 0);
    GLint read_buffer = 0, draw_buffer = 0;
    glGetIntegerv(GL_READ_BUFFER, &read_buffer);
    glGetIntegerv(GL_DRAW_BUFFER, &draw_buffer);
    glReadBuffer(static_cast<GLenum>(draw_buffer));
    gl::read_pixels(w, h, GL_RGBA, type, out);
    glReadBuffer(static_cast<GLenum>(read_buffer));
    if (bind && (draw_fb || read_fb)) {
        bind(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw_fb));
        bind(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_fb));
    }
}

// The GL target a pbuffer made for that texture target binds to.
GLenum gl_target(int texture_target) {
    return texture_target == WGL_TEXTURE_RECTANGLE_NV ? GL_TEXTURE_RECTANGLE : GL_TEXTURE_2D;
}

// Defines the image of the current context's texture bound to the target, whatever its unpack
// state.
void define_image(GLenum target, const Layout &l, int w, int h, const void *pixels) {
    const gl::TightPixels tight(false);
    glTexImage2D(target, 0, l.internal, w, h, 0, GL_RGBA, l.type, pixels);
}

}  // namespace

BOOL wglBindTexImageARB(HPBUFFERARB pb, int buffer) {
    if (!pbuffers().has(pb)) return fail(kErrorInvalidHandle, FALSE);
    // Pbuffers here are single-buffered: the front left buffer is all there is.
    if (buffer != WGL_FRONT_LEFT_ARB || pb->texture_format == WGL_NO_TEXTURE_ARB)
        return fail(kErrorInvalidData, FALSE);
    if (pb->bound || eglGetCurrentContext() == EGL_NO_CONTEXT) return fail(kErrorInvalidOperation, FALSE);
    const gl::Format *f = gl::format(pb->format);
    if (!f) return FALSE;
    EGLint w = 0, h = 0;
    const EGLDisplay egl = gl::display().egl;
    eglQuerySurface(egl, pb->surface, EGL_WIDTH, &w);
    eglQuerySurface(egl, pb->surface, EGL_HEIGHT, &h);
    const Layout l = layout_of(*f, pb->texture_format);
    pb->pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * l.bytes);
    // A pbuffer nothing has drawn in yet has no context to read it through: its image is
    // undefined, as it is before anything is drawn.
    bool drawn = false;
    if (pb->dc && pb->dc->last_context) {
        drawn = gl::with_device_current(pb->dc, [&] {
            read_drawn(w, h, l.type, pb->pixels.data());
            return TRUE;
        });
    }
    define_image(gl_target(pb->texture_target), l, w, h, drawn ? pb->pixels.data() : nullptr);
    pb->bound = true;
    return TRUE;
}

BOOL wglReleaseTexImageARB(HPBUFFERARB pb, int buffer) {
    if (!pbuffers().has(pb)) return fail(kErrorInvalidHandle, FALSE);
    if (buffer != WGL_FRONT_LEFT_ARB) return fail(kErrorInvalidData, FALSE);
    if (!pb->bound) return fail(kErrorInvalidOperation, FALSE);
    pb->bound = false;
    return TRUE;
}

}  // namespace plat
