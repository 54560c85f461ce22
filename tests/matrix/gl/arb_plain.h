// ARB programs drawn by a plain EGL program, outside the library: the picture the shader objects'
// assembly programs must give.
#pragma once

#include <GL/gl.h>

#include <array>
#include <string>
#include <vector>

namespace gltest {

// One program-local parameter of the plain program.
struct ArbLocal {
    GLenum target;
    GLuint index;
    std::array<float, 4> value;
};

// The centre quad (draw_centre_quad) drawn through the programs (an empty text: that stage stays
// fixed-function) with the locals set, into a 64 x 64 RGBA8 framebuffer cleared to 0, with
// identity matrices, in a context of its own; answers its RGBA bytes, bottom row first. The
// context current before is not restored.
std::vector<unsigned char> plain_arb_frame(const std::string &vertex, const std::string &fragment,
                                           const std::vector<ArbLocal> &locals);

// The RGBA bytes of the 64 x 64 lower-left corner of the current framebuffer.
std::vector<unsigned char> frame_pixels();

}  // namespace gltest
