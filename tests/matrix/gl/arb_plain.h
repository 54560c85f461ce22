// ARB programs drawn by a plain EGL program, outside the library: the picture the shader objects'
// assembly programs must give.
#pragma once

#include <GL/gl.h>

#include <array>
#include <string>
#include <vector>

namespace gltest {

// A vertex program that places the vertices by the modelview-projection matrix and colours them
// by their position (x, y and z from -1..1 to 0..1).
extern const char kArbColourVertex[];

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

}  // namespace gltest
