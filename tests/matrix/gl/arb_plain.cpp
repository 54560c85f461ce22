/*
 * Draws one quad with ARB assembly programs through plain GL calls and returns its pixels, or an
 * empty vector when the frame cannot be set up. The programs are loaded first, and the locals are
 * then set on them. The picture is read back while the frame still exists, before the programs are
 * deleted.
 */
#include "arb_plain.h"

#include "ob3d_fixture.h"
#include "plain_gl.h"

namespace gltest {

// Alpha comes from w, which is 1 for a plain vertex: 1 * 0.5 + 0.5 = 1.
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
    PlainFrame frame;
    if (!frame.ok()) return {};
    const PlainGl &gl = frame.gl;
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
    // Local parameters belong to the program bound to their target, so binding comes first.
    for (const ArbLocal &l : locals) gl.ProgramLocalParameter4fv(l.target, l.index, l.value.data());
    draw_centre_quad();
    glFinish();
    std::vector<unsigned char> out = frame_pixels();
    gl.DeletePrograms(2, programs);
    return out;
}

}  // namespace gltest
