/*
 * Renders a set of vertex arrays with direct GL calls and returns the pixels as a reference
 * picture. After opening a frame it sets the fixed state, attaches the optional shader program and
 * the arrays that hold values, then issues either one indexed draw or a series of runs. GL reads
 * the arrays straight from the caller's vectors, so these must stay unchanged until the function
 * returns.
 */
#include "mesh_plain.h"

#include "gl/ob3d_fixture.h"
#include "gl/plain_gl.h"

namespace gltest {

std::vector<unsigned char> plain_frame(const PlainArrays &a) {
    PlainFrame frame;
    // Without a usable frame the result is empty, which a caller can tell from a black picture.
    if (!frame.ok()) return {};
    const PlainGl &gl = frame.gl;
    glColor4f(0.5f, 0.5f, 0.5f, 1);
    glShadeModel(GL_FLAT);
    glNormal3f(0, 1, 0);
    GLuint program = 0, stages[2] = {0, 0};
    if (!a.vertex_shader.empty()) {
        program = gl.CreateProgram();
        stages[0] = gl.shader(GL_VERTEX_SHADER, a.vertex_shader.c_str());
        stages[1] = gl.shader(GL_FRAGMENT_SHADER, a.fragment_shader.c_str());
        gl.AttachShader(program, stages[0]);
        gl.AttachShader(program, stages[1]);
        gl.LinkProgram(program);
        gl.UseProgram(program);
        const GLint at = gl.GetAttribLocation(program, a.attribute.c_str());
        // The location is -1 when the linked program has no active attribute of that name, and
        // then no array is attached.
        if (at >= 0) {
            gl.EnableVertexAttribArray(static_cast<GLuint>(at));
            gl.VertexAttribPointer(static_cast<GLuint>(at), a.attribute_components, GL_FLOAT, GL_FALSE, 0,
                                   a.attribute_values.data());
        }
    }
    const struct {
        GLenum array;
        const std::vector<float> *values;
    } arrays[] = {{GL_VERTEX_ARRAY, &a.positions},
                  {GL_TEXTURE_COORD_ARRAY, &a.texcoords},
                  {GL_NORMAL_ARRAY, &a.normals},
                  {GL_COLOR_ARRAY, &a.colours}};
    for (const auto &k : arrays)
        if (!k.values->empty()) glEnableClientState(k.array);
    if (!a.positions.empty()) glVertexPointer(3, GL_FLOAT, 0, a.positions.data());
    if (!a.texcoords.empty()) glTexCoordPointer(2, GL_FLOAT, 0, a.texcoords.data());
    if (!a.normals.empty()) glNormalPointer(GL_FLOAT, 0, a.normals.data());
    if (!a.colours.empty()) glColorPointer(4, GL_FLOAT, 0, a.colours.data());
    // Runs lie back to back in the arrays: with a run length of 20, run 2 starts at vertex 40.
    if (!a.indices.empty())
        glDrawElements(a.primitive, static_cast<GLsizei>(a.indices.size()), GL_UNSIGNED_INT, a.indices.data());
    else
        for (int r = 0; r < a.runs; ++r) glDrawArrays(a.primitive, r * a.run_length, a.run_length);
    glFinish();
    std::vector<unsigned char> out = frame_pixels();
    if (program) {
        gl.UseProgram(0);
        gl.DeleteProgram(program);
        gl.DeleteShader(stages[0]);
        gl.DeleteShader(stages[1]);
    }
    return out;
}

}  // namespace gltest
