#include "arb_plain.h"

#define EGL_NO_X11 1
#define MESA_EGL_NO_X11_HEADERS 1
#include <EGL/egl.h>
#include <GL/glext.h>

#include "gl_test_util.h"
#include "ob3d_fixture.h"

namespace gltest {

namespace {

struct Arb {
    PFNGLGENPROGRAMSARBPROC GenPrograms;
    PFNGLBINDPROGRAMARBPROC BindProgram;
    PFNGLPROGRAMSTRINGARBPROC ProgramString;
    PFNGLPROGRAMLOCALPARAMETER4FVARBPROC ProgramLocalParameter4fv;
    PFNGLDELETEPROGRAMSARBPROC DeletePrograms;
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer;
    PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D;
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers;
    Arb() {
        auto get = [](const char *n) { return eglGetProcAddress(n); };
        GenPrograms = reinterpret_cast<PFNGLGENPROGRAMSARBPROC>(get("glGenProgramsARB"));
        BindProgram = reinterpret_cast<PFNGLBINDPROGRAMARBPROC>(get("glBindProgramARB"));
        ProgramString = reinterpret_cast<PFNGLPROGRAMSTRINGARBPROC>(get("glProgramStringARB"));
        ProgramLocalParameter4fv = reinterpret_cast<PFNGLPROGRAMLOCALPARAMETER4FVARBPROC>(get("glProgramLocalParameter4fvARB"));
        DeletePrograms = reinterpret_cast<PFNGLDELETEPROGRAMSARBPROC>(get("glDeleteProgramsARB"));
        GenFramebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(get("glGenFramebuffers"));
        BindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(get("glBindFramebuffer"));
        FramebufferTexture2D = reinterpret_cast<PFNGLFRAMEBUFFERTEXTURE2DPROC>(get("glFramebufferTexture2D"));
        DeleteFramebuffers = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(get("glDeleteFramebuffers"));
    }
};

}  // namespace

const char kArbColourVertex[] = R"(!!ARBvp1.0
PARAM mvp[4] = { state.matrix.mvp };
PARAM half = { 0.5, 0.5, 0.5, 0.5 };
DP4 result.position.x, mvp[0], vertex.position;
DP4 result.position.y, mvp[1], vertex.position;
DP4 result.position.z, mvp[2], vertex.position;
DP4 result.position.w, mvp[3], vertex.position;
MAD result.color, vertex.position, half, half;
END
)";

std::vector<unsigned char> plain_arb_frame(const std::string &vertex, const std::string &fragment,
                                           const std::vector<ArbLocal> &locals) {
    OutsideContext outside;
    if (!outside.ok()) return {};
    Arb gl;
    GLuint texture = 0, fbo = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.GenFramebuffers(1, &fbo);
    gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glViewport(0, 0, 64, 64);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    GLuint programs[2] = {0, 0};
    gl.GenPrograms(2, programs);
    const std::pair<GLenum, const std::string *> stages[] = {{GL_VERTEX_PROGRAM_ARB, &vertex},
                                                             {GL_FRAGMENT_PROGRAM_ARB, &fragment}};
    for (int i = 0; i < 2; ++i) {
        if (stages[i].second->empty()) continue;
        gl.BindProgram(stages[i].first, programs[i]);
        gl.ProgramString(stages[i].first, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(stages[i].second->size()),
                         stages[i].second->c_str());
        glEnable(stages[i].first);
    }
    for (const ArbLocal &l : locals) gl.ProgramLocalParameter4fv(l.target, l.index, l.value.data());
    draw_centre_quad();
    glFinish();
    std::vector<unsigned char> out = frame_pixels();
    gl.DeletePrograms(2, programs);
    gl.DeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &texture);
    return out;
}

}  // namespace gltest
