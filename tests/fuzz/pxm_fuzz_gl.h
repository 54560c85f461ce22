// What the GL fuzz targets share: one offscreen destination with a drawing object, made once
// (a context costs far more than a run), a draw of the middle quad between a bind and an unbind
// of the object under test, the shaders they do not draw with, and a shader description written
// where the search path finds it.
#pragma once

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_util.h"
#include "matrix/gl/shader/pxm_gl_shader_object.h"
#include "matrix/gl/shader/pxm_gl_shader_program.h"
#include "pxm_library.h"
#include "rux.h"
#include "system/paths/pathcache.h"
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

// Whether linking the shader would meet a fault of the software GL driver itself: its GLSL
// linker reads memory it has freed when a stage uses another stage's built-ins (a geometry
// program writing fragment outputs, a fragment program setting gl_Position from ftransform();
// a plain C program making the same GL calls shows it). The targets do not draw with such a
// shader.
inline bool meets_driver_fault(const void *shader) {
    const auto *s = static_cast<const t_pxm_gl_shader *>(shader);
    if (!s) return false;
    for (const t_pxm_gl_shader_program *p : s->programs) {
        if (!p || p->sourcelength < 0 || !p->source || !*p->source) continue;
        const std::string_view text(*p->source, static_cast<size_t>(p->sourcelength));
        const auto has = [&text](const char *word) { return text.find(word) != std::string_view::npos; };
        if (pxm::gl::pxm_gl_shader_program_slot(p->type) == PXM_GL_SHADER_FRAGMENT
                ? has("gl_Position") || has("ftransform")
                : has("gl_Frag"))
            return true;
    }
    return false;
}

using Lines = std::vector<std::string>;

// The lines [first, last) of an input written as the file `leaf` of the private folder (which is
// on the search path), and the folder's listing learnt anew: false when the file cannot be written.
inline bool write_description(const char *leaf, Lines::const_iterator first, Lines::const_iterator last) {
    std::string text;
    for (auto it = first; it != last; ++it) text += *it + "\n";
    if (!write_file(leaf, reinterpret_cast<const uint8_t *>(text.data()), text.size())) return false;
    rux::pathcache_removefolder(folder().path);
    rux::pathcache_addfolder(folder().path);
    return true;
}

}  // namespace ruxfuzz
