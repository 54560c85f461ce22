// Texture coordinates for every active unit, and conversion between screen and world
// coordinates through the current viewport and matrices.
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include "matrix/gl/pxm_gl_ob3d_internal.h"
#include "pxm_gl_support.h"

namespace pxm::gl {

namespace {

// The plain call, then the same coordinate for units 0 .. n - 1 when the context has multitexture.
template <typename Plain, typename Multi> void texcoord(t_pxm_gl_drawinfo *info, Plain plain, Multi multi) {
    // The plain call comes first and is enough for a context without multitexture. With it, units
    // 0 to n - 1 are then set too, where n is the smaller of the context's unit count and the
    // record's texture count: 8 units and 2 textures set units 0 and 1. An object without textures
    // gets the plain call alone.
    plain();
    if (!info || !info->context || !info->context->support || !info->context->support->multitexture ||
        !info->context->proctable)
        return;
    const long n = pxm_gl_drawinfo_active_textures(info);
    // The unit enumerants are consecutive, so unit 2 is GL_TEXTURE0_ARB + 2.
    for (long i = 0; i < n; ++i) multi(info->context->proctable, static_cast<GLenum>(GL_TEXTURE0_ARB + i));
}

// A snapshot of the viewport and both matrices, taken from the current GL context on construction.
// Build it after whatever sets those matrices; later changes do not reach it.
struct View {
    GLint viewport[4];
    GLdouble modelview[16], projection[16];
    View() {
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
    }
    // Answers false and zeroes the output when GLU cannot convert, for instance when the matrices
    // have no inverse on the way back to world space. The results are computed in double and
    // narrowed to float.
    bool project(const float *in, float *out, bool to_screen) const {
        GLdouble x, y, z;
        const GLint ok = to_screen ? gluProject(in[0], in[1], in[2], modelview, projection, viewport, &x, &y, &z)
                                   : gluUnProject(in[0], in[1], in[2], modelview, projection, viewport, &x, &y, &z);
        if (ok != GL_TRUE) {
            out[0] = out[1] = out[2] = 0;
            return false;
        }
        out[0] = static_cast<float>(x);
        out[1] = static_cast<float>(y);
        out[2] = static_cast<float>(z);
        return true;
    }
};

}  // namespace

// A renderer is set up and its preamble run first, so the matrices hold its own camera. For other
// objects the renderer is looked up; it is set up only for screen to world, while world to screen
// reads the matrices as they stand. A nonzero answer from "setup" means failure. Screen y stays as
// GLU counts it, from the bottom.
t_pxm_result world_screen(void *x, const float *in, float *out, bool to_screen) {
    if (!x || !in || !out) return PXM_ERR_INVALID_PTR;
    const Ob3dSyms &s = ob3d_syms();
    if (pxm_object_classname(x) == s.pxm_gl_render) {
        if (pxm_object_method(x, s.setup)) return PXM_ERR_GENERIC;
        ob3d_draw_preamble(pxm_ob3d_get(x));
    } else {
        void *dest = pxm_object_method(x, s.get_render_ptr);
        if (!dest) return PXM_ERR_GENERIC;
        if (!to_screen && pxm_object_method(dest, s.setup)) return PXM_ERR_GENERIC;
    }
    // The View is constructed here and not earlier, so that it reads the matrices left by the
    // setup above.
    return View().project(in, out, to_screen) ? PXM_ERR_NONE : PXM_ERR_GENERIC;
}

}  // namespace pxm::gl

using namespace pxm::gl;

extern "C" {

void pxm_gl_texcoord1f(t_pxm_gl_drawinfo *info, float s) {
    texcoord(info, [&] { glTexCoord1f(s); }, [&](t_pxm_glproctable *t, GLenum u) { t->glMultiTexCoord1fARB(u, s); });
}
void pxm_gl_texcoord2f(t_pxm_gl_drawinfo *info, float s, float t) {
    texcoord(info, [&] { glTexCoord2f(s, t); },
             [&](t_pxm_glproctable *p, GLenum u) { p->glMultiTexCoord2fARB(u, s, t); });
}
void pxm_gl_texcoord3f(t_pxm_gl_drawinfo *info, float s, float t, float r) {
    texcoord(info, [&] { glTexCoord3f(s, t, r); },
             [&](t_pxm_glproctable *p, GLenum u) { p->glMultiTexCoord3fARB(u, s, t, r); });
}
void pxm_gl_texcoord1fv(t_pxm_gl_drawinfo *info, const float *v) {
    texcoord(info, [&] { glTexCoord1fv(v); }, [&](t_pxm_glproctable *p, GLenum u) { p->glMultiTexCoord1fvARB(u, v); });
}
void pxm_gl_texcoord2fv(t_pxm_gl_drawinfo *info, const float *v) {
    texcoord(info, [&] { glTexCoord2fv(v); }, [&](t_pxm_glproctable *p, GLenum u) { p->glMultiTexCoord2fvARB(u, v); });
}
void pxm_gl_texcoord3fv(t_pxm_gl_drawinfo *info, const float *v) {
    texcoord(info, [&] { glTexCoord3fv(v); }, [&](t_pxm_glproctable *p, GLenum u) { p->glMultiTexCoord3fvARB(u, v); });
}

// Incoming y counts from the top, whereas GLU counts from the bottom: in a viewport 480 high, y
// 100 is passed on as 380. Answers 0, or -1 with the world point zeroed.
long pxm_gl_screentoworld(void *, const float *screen, float *world) {
    const View v;
    const float in[3] = {screen[0], static_cast<float>(v.viewport[3]) - screen[1], screen[2]};
    return v.project(in, world, false) ? 0 : -1;
}

long pxm_gl_worldtoscreen(void *, const float *world, float *screen) {
    const View v;
    // The failure return comes before the flip; otherwise a failed conversion would report y as
    // the viewport's height instead of 0.
    if (!v.project(world, screen, true)) return -1;
    screen[1] = static_cast<float>(v.viewport[3]) - screen[1];
    return 0;
}

}  // extern "C"
