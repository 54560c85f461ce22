// What the tests' plain EGL programs share: the GL 2, framebuffer and ARB program entry points
// (from EGL), and a 64 x 64 RGBA8 framebuffer to draw into, in a context of their own.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include "gl_test_util.h"

namespace gltest {

struct PlainGl {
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
    PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation;
    PFNGLGETATTRIBLOCATIONPROC GetAttribLocation;
    PFNGLUNIFORM1IPROC Uniform1i;
    PFNGLUNIFORM1FPROC Uniform1f;
    PFNGLENABLEVERTEXATTRIBARRAYPROC EnableVertexAttribArray;
    PFNGLVERTEXATTRIBPOINTERPROC VertexAttribPointer;
    PFNGLACTIVETEXTUREPROC ActiveTexture;
    PFNGLMULTITEXCOORD2FARBPROC MultiTexCoord2f;
    PFNGLDELETEPROGRAMPROC DeleteProgram;
    PFNGLDELETESHADERPROC DeleteShader;
    PFNGLGENPROGRAMSARBPROC GenPrograms;
    PFNGLBINDPROGRAMARBPROC BindProgram;
    PFNGLPROGRAMSTRINGARBPROC ProgramString;
    PFNGLPROGRAMLOCALPARAMETER4FVARBPROC ProgramLocalParameter4fv;
    PFNGLDELETEPROGRAMSARBPROC DeletePrograms;
    PlainGl();
    // A compiled shader object of the kind.
    GLuint shader(GLenum kind, const char *text) const;
};

// A 64 x 64 RGBA8 framebuffer object, bound, cleared to 0 and the viewport, in a context made
// outside the library that is current while it lives (the context current before is not made
// current again).
class PlainFrame {
public:
    PlainFrame();
    ~PlainFrame();
    PlainFrame(const PlainFrame &) = delete;
    PlainFrame &operator=(const PlainFrame &) = delete;
    bool ok() const { return outside_.ok(); }
    const PlainGl gl;

private:
    OutsideContext outside_;
    GLuint texture_ = 0, fbo_ = 0;
};

}  // namespace gltest
