// What the GL fuzz targets share: one offscreen destination with a drawing object, made once
// (a context costs far more than a run), and a draw of the middle quad between a bind and an
// unbind of the object under test.
#pragma once

#include <GL/gl.h>

#include <cstdlib>
#include <functional>

#include "fuzz_util.h"
#include "pxm_library.h"
#include "rux.h"
#include "tests/matrix/gl/ob3d_fixture.h"

namespace ruxfuzz {

struct GlScene {
    gltest::TestDest *dest = nullptr;
    gltest::TestOb *ob = nullptr;
};

// The runtime and the matrix library started, and a 16 x 16 destination of that name (with a
// depth buffer) current.
inline GlScene &gl_scene(const char *dest_name) {
    static GlScene *made = [dest_name] {
        start();
        pxm_library_start();
        auto *s = new GlScene;  // kept for the life of the process, as the runtime is
        s->dest = gltest::new_dest(gensym(dest_name), 16, 16, 24);
        if (!s->dest->context->ok()) std::abort();
        s->dest->context->make_current();
        s->ob = gltest::new_ob();
        return s;
    }();
    made->dest->context->make_current();
    return *made;
}

// Clears the destination, calls `bind`, draws the middle quad, calls `unbind` and waits for the
// drawing; whatever the object left wrong is the GL's to report, and the next input starts
// without it.
inline void draw_between(GlScene &scene, const std::function<void()> &bind, const std::function<void()> &unbind) {
    scene.dest->context->make_current();
    glViewport(0, 0, 16, 16);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT);
    bind();
    gltest::draw_centre_quad();
    unbind();
    glFinish();
    while (glGetError() != GL_NO_ERROR) {
    }
}

}  // namespace ruxfuzz
