// Vertex arrays drawn by a plain EGL program, outside the library: the picture a mesh must give
// for the same arrays.
#pragma once

#include <GL/gl.h>

#include <string>
#include <vector>

namespace gltest {

struct PlainArrays {
    GLenum primitive = GL_TRIANGLE_STRIP;
    // Per vertex: 3 position, 2 texture coordinate, 3 normal and 4 colour values; an empty
    // array is not enabled.
    std::vector<float> positions, texcoords, normals, colours;
    // With indices one glDrawElements; without, `runs` glDrawArrays of `run_length` vertices.
    std::vector<GLuint> indices;
    int runs = 0, run_length = 0;
    // A GLSL program (both texts) and the array fed to its attribute.
    std::string vertex_shader, fragment_shader, attribute;
    std::vector<float> attribute_values;
    int attribute_components = 3;
};

// The arrays drawn as the mesh's drawing cycle leaves GL (identity matrices, colour 0.5 grey,
// flat shading, no lighting) into a 64 x 64 RGBA8 framebuffer cleared to 0, in a context of its
// own; its RGBA bytes, bottom row first. The context current before is not restored.
std::vector<unsigned char> plain_frame(const PlainArrays &a);

}  // namespace gltest
