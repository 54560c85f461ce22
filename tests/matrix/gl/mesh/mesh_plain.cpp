#include "mesh_plain.h"

#define EGL_NO_X11 1
#define MESA_EGL_NO_X11_HEADERS 1
#include <EGL/egl.h>
#include <GL/glext.h>

#include "gl/gl_test_util.h"
#include "gl/ob3d_fixture.h"

namespace gltest {

namespace {

// The GL 2 and framebuffer entry points of the plain program, from EGL.
struct Gl {
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer;
    PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D;
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers;
    PFNGLCREATESHADERPROC CreateShader;
    PFNGLSHADERSOURCEPROC ShaderSource;
    PFNGLCOMPILESHADERPROC CompileShader;
    PFNGLCREATEPROGRAMPROC CreateProgram;
    PFNGLATTACHSHADERPROC AttachShader;
    PFNGLLINKPROGRAMPROC LinkProgram;
    PFNGLUSEPROGRAMPROC UseProgram;
    PFNGLGETATTRIBLOCATIONPROC GetAttribLocation;
    PFNGLENABLEVERTEXATTRIBARRAYPROC EnableVertexAttribArray;
    PFNGLVERTEXATTRIBPOINTERPROC VertexAttribPointer;
    PFNGLDELETEPROGRAMPROC DeleteProgram;
    PFNGLDELETESHADERPROC DeleteShader;
    Gl() {
        auto get = [](const char *n) { return eglGetProcAddress(n); };
        GenFramebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(get("glGenFramebuffers"));
        BindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(get("glBindFramebuffer"));
        FramebufferTexture2D = reinterpret_cast<PFNGLFRAMEBUFFERTEXTURE2DPROC>(get("glFramebufferTexture2D"));
        DeleteFramebuffers = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(get("glDeleteFramebuffers"));
        CreateShader = reinterpret_cast<PFNGLCREATESHADERPROC>(get("glCreateShader"));
        ShaderSource = reinterpret_cast<PFNGLSHADERSOURCEPROC>(get("glShaderSource"));
        CompileShader = reinterpret_cast<PFNGLCOMPILESHADERPROC>(get("glCompileShader"));
        CreateProgram = reinterpret_cast<PFNGLCREATEPROGRAMPROC>(get("glCreateProgram"));
        AttachShader = reinterpret_cast<PFNGLATTACHSHADERPROC>(get("glAttachShader"));
        LinkProgram = reinterpret_cast<PFNGLLINKPROGRAMPROC>(get("glLinkProgram"));
        UseProgram = reinterpret_cast<PFNGLUSEPROGRAMPROC>(get("glUseProgram"));
        GetAttribLocation = reinterpret_cast<PFNGLGETATTRIBLOCATIONPROC>(get("glGetAttribLocation"));
        EnableVertexAttribArray = reinterpret_cast<PFNGLENABLEVERTEXATTRIBARRAYPROC>(get("glEnableVertexAttribArray"));
        VertexAttribPointer = reinterpret_cast<PFNGLVERTEXATTRIBPOINTERPROC>(get("glVertexAttribPointer"));
        DeleteProgram = reinterpret_cast<PFNGLDELETEPROGRAMPROC>(get("glDeleteProgram"));
        DeleteShader = reinterpret_cast<PFNGLDELETESHADERPROC>(get("glDeleteShader"));
    }
};

GLuint shader_of(const Gl &gl, GLenum type, const std::string &text) {
    const GLuint s = gl.CreateShader(type);
    const char *source = text.c_str();
    gl.ShaderSource(s, 1, &source, nullptr);
    gl.CompileShader(s);
    return s;
}

}  // namespace

std::vector<unsigned char> plain_frame(const PlainArrays &a) {
    OutsideContext outside;
    if (!outside.ok()) return {};
    Gl gl;
    GLuint texture = 0, fbo = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.GenFramebuffers(1, &fbo);
    gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glViewport(0, 0, 64, 64);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor4f(0.5f, 0.5f, 0.5f, 1);
    glShadeModel(GL_FLAT);
    glNormal3f(0, 1, 0);
    GLuint program = 0, stages[2] = {0, 0};
    if (!a.vertex_shader.empty()) {
        program = gl.CreateProgram();
        stages[0] = shader_of(gl, GL_VERTEX_SHADER, a.vertex_shader);
        stages[1] = shader_of(gl, GL_FRAGMENT_SHADER, a.fragment_shader);
        gl.AttachShader(program, stages[0]);
        gl.AttachShader(program, stages[1]);
        gl.LinkProgram(program);
        gl.UseProgram(program);
        const GLint at = gl.GetAttribLocation(program, a.attribute.c_str());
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
    gl.DeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &texture);
    return out;
}

}  // namespace gltest
