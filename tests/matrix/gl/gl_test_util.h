// Shared helpers of the GL tests: contexts made through the platform layer alone (the record the
// procedure table reads), a context made outside the layer, and the state of table slots.
#pragma once

#define EGL_NO_X11 1
#define MESA_EGL_NO_X11_HEADERS 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <cstddef>
#include <functional>
#include <vector>

#include "core/pxm_test_util.h"
#include "matrix/gl/pxm_gl_proctable_internal.h"
#include "platform/gl/plat_gl.h"
#include "pxm_gl_context.h"

namespace gltest {

// A context on a memory device with a bitmap of the given size (and a depth buffer of that many
// bits when asked), made by the layer, with a record holding a copy of the global table as it is
// now. The record is the library's current one while the context lives (make_current again after
// switching away).
class LayerContext {
public:
    explicit LayerContext(int width = 16, int height = 16, int depth_bits = 0);
    ~LayerContext();
    LayerContext(const LayerContext &) = delete;
    LayerContext &operator=(const LayerContext &) = delete;

    void make_current() { pxm_gl_set_context(&record); }
    bool ok() const { return record.rc != nullptr; }
    // Gives the record the capability record of the context, as contexts the library makes have.
    void add_support();

    t_pxm_gl_context record{};
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    t_pxm_glproctable table{};
};

// An EGL context made outside the layer, current on this thread while it lives (with a pbuffer).
class OutsideContext {
public:
    OutsideContext();
    ~OutsideContext();
    bool ok() const { return context_ != EGL_NO_CONTEXT; }

private:
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    EGLSurface surface_ = EGL_NO_SURFACE;
};

// What `draw` draws into a framebuffer object of an RGBA8 texture of w x h in the current context
// (viewport set, nothing else), read back with glReadPixels in the given format (4 bytes a pixel),
// bottom row first. The framebuffer object goes afterwards.
std::vector<unsigned char> fbo_frame(int w, int h, const std::function<void()> &draw, GLenum format = GL_RGBA);
// The same by a plain EGL program outside the layer; empty when no context could be had. The
// layer's context current before is current again only when the caller makes it so.
std::vector<unsigned char> plain_fbo_frame(int w, int h, const std::function<void()> &draw, GLenum format = GL_RGBA);

// Whether slot i of a table still holds its binding stub.
inline bool unbound(t_pxm_glproctable *t, size_t slot) { return pxm::gl::proc_slots(t)[slot] == pxm::gl::proc_stub(slot); }

// Every attribute list given to the choice of a pixel format while it lives, flattened to
// (name, value) pairs; a list succeeds when `allow` (if any) says so and the platform finds a
// format.
struct Attempts {
    std::vector<std::vector<int>> lists;
    explicit Attempts(std::function<bool(const std::vector<int> &)> allow = nullptr) {
        plat::gl_set_choose_hook([this, allow](const int *a) {
            std::vector<int> l;
            for (; a[0]; a += 2) l.insert(l.end(), {a[0], a[1]});
            lists.push_back(l);
            return !allow || allow(l);
        });
    }
    ~Attempts() { plat::gl_set_choose_hook(nullptr); }
};

// The value of an attribute in a flattened list, -1 when it is not there.
inline int value_of(const std::vector<int> &list, int name) {
    for (size_t i = 0; i + 1 < list.size(); i += 2)
        if (list[i] == name) return list[i + 1];
    return -1;
}

// The console lines `fn` posts.
using pxmtest::posts_of;

}  // namespace gltest
