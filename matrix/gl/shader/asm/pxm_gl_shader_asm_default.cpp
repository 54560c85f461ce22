// The default texture fragment programs: one for rectangle textures and one for 2-D textures,
// made in each GL context at its first use there. Contexts that share nothing cannot bind each
// other's program names, so the names are kept by context and forgotten when the context goes.
#include <GL/gl.h>
#include <GL/glext.h>

#include <mutex>
#include <unordered_map>

#include "matrix/gl/shader/asm/pxm_gl_shader_asm.h"
#include "platform/gl/plat_gl.h"
#include "pxm_gl_proctable.h"
#include "pxm_library.h"

namespace pxm::gl {

namespace {

constexpr char kRectangle[] = "!!ARBfp1.0\nTEX result.color, fragment.texcoord[0], texture[0], RECT;\nEND\n";
constexpr char kFlat[] = "!!ARBfp1.0\nTEX result.color, fragment.texcoord[0], texture[0], 2D;\nEND\n";

struct Programs {
    GLuint rectangle = 0, flat = 0;
};

// Contexts are made and deleted on the drawing thread, but the layer may delete one from
// another thread: the table has its lock.
struct Table {
    std::mutex lock;
    std::unordered_map<HGLRC, Programs> by_context;
};
Table &table() {
    static Table t;
    return t;
}

void forget(HGLRC rc) {
    Table &t = table();
    std::lock_guard<std::mutex> hold(t.lock);
    t.by_context.erase(rc);
}

void load(t_pxm_glproctable *t, GLuint id, const char *text, GLsizei length) {
    t->glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, id);
    t->glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, length, text);
}

}  // namespace

t_pxm_result pxm_gl_shader_default_program_bind(long rectangle) {
    const HGLRC rc = plat::wglGetCurrentContext();
    if (!rc) return PXM_ERR_GENERIC;
    t_pxm_glproctable *t = _pxm_gl_get_proctable();
    Programs programs;
    {
        Table &tab = table();
        std::lock_guard<std::mutex> hold(tab.lock);
        auto found = tab.by_context.find(rc);
        if (found == tab.by_context.end()) {
            static const bool listening = (plat::gl_add_delete_listener(forget), true);
            (void)listening;
            GLuint ids[2] = {0, 0};
            t->glGenProgramsARB(2, ids);
            load(t, ids[0], kRectangle, sizeof kRectangle - 1);
            load(t, ids[1], kFlat, sizeof kFlat - 1);
            found = tab.by_context.emplace(rc, Programs{ids[0], ids[1]}).first;
        }
        programs = found->second;
    }
    t->glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, rectangle ? programs.rectangle : programs.flat);
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    return PXM_ERR_NONE;
}

}  // namespace pxm::gl
