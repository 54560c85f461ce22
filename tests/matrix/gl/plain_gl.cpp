/*
 * Looks up GL functions by name through EGL and builds the 64 x 64 frame that plain programs draw
 * into. A PlainFrame holds its function table ahead of its context, so the lookups run before the
 * context is made, which EGL allows. The constructor then leaves the framebuffer bound and
 * cleared, ready for drawing. Both constructor and destructor do no GL work when the context
 * failed, so ok() has to be asked before anything is drawn.
 */
#include "plain_gl.h"

namespace gltest {

namespace {

// A non-null result is no proof that the GL supports the function: EGL may hand out a pointer for
// a name the current context cannot run.
template <typename F> F entry(const char *name) { return reinterpret_cast<F>(eglGetProcAddress(name)); }

}  // namespace

PlainGl::PlainGl()
    : GenFramebuffers(entry<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers")),
      BindFramebuffer(entry<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer")),
      FramebufferTexture2D(entry<PFNGLFRAMEBUFFERTEXTURE2DPROC>("glFramebufferTexture2D")),
      DeleteFramebuffers(entry<PFNGLDELETEFRAMEBUFFERSPROC>("glDeleteFramebuffers")),
      CreateShader(entry<PFNGLCREATESHADERPROC>("glCreateShader")),
      ShaderSource(entry<PFNGLSHADERSOURCEPROC>("glShaderSource")),
      CompileShader(entry<PFNGLCOMPILESHADERPROC>("glCompileShader")),
      CreateProgram(entry<PFNGLCREATEPROGRAMPROC>("glCreateProgram")),
      AttachShader(entry<PFNGLATTACHSHADERPROC>("glAttachShader")),
      LinkProgram(entry<PFNGLLINKPROGRAMPROC>("glLinkProgram")),
      UseProgram(entry<PFNGLUSEPROGRAMPROC>("glUseProgram")),
      GetUniformLocation(entry<PFNGLGETUNIFORMLOCATIONPROC>("glGetUniformLocation")),
      GetAttribLocation(entry<PFNGLGETATTRIBLOCATIONPROC>("glGetAttribLocation")),
      Uniform1i(entry<PFNGLUNIFORM1IPROC>("glUniform1i")),
      Uniform1f(entry<PFNGLUNIFORM1FPROC>("glUniform1f")),
      EnableVertexAttribArray(entry<PFNGLENABLEVERTEXATTRIBARRAYPROC>("glEnableVertexAttribArray")),
      VertexAttribPointer(entry<PFNGLVERTEXATTRIBPOINTERPROC>("glVertexAttribPointer")),
      ActiveTexture(entry<PFNGLACTIVETEXTUREPROC>("glActiveTexture")),
      MultiTexCoord2f(entry<PFNGLMULTITEXCOORD2FARBPROC>("glMultiTexCoord2f")),
      DeleteProgram(entry<PFNGLDELETEPROGRAMPROC>("glDeleteProgram")),
      DeleteShader(entry<PFNGLDELETESHADERPROC>("glDeleteShader")),
      GenPrograms(entry<PFNGLGENPROGRAMSARBPROC>("glGenProgramsARB")),
      BindProgram(entry<PFNGLBINDPROGRAMARBPROC>("glBindProgramARB")),
      ProgramString(entry<PFNGLPROGRAMSTRINGARBPROC>("glProgramStringARB")),
      ProgramLocalParameter4fv(entry<PFNGLPROGRAMLOCALPARAMETER4FVARBPROC>("glProgramLocalParameter4fvARB")),
      DeletePrograms(entry<PFNGLDELETEPROGRAMSARBPROC>("glDeleteProgramsARB")) {}

// The null length array makes GL read the text up to its NUL. The compile status is not read here,
// and the caller owns the returned object.
GLuint PlainGl::shader(GLenum kind, const char *text) const {
    const GLuint s = CreateShader(kind);
    ShaderSource(s, 1, &text, nullptr);
    CompileShader(s);
    return s;
}

PlainFrame::PlainFrame() {
    if (!outside_.ok()) return;
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // Null data allocates the storage but leaves its contents undefined, hence the clear below.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    gl.GenFramebuffers(1, &fbo_);
    gl.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    glViewport(0, 0, 64, 64);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
}

// The members outlive this body, so the context still exists while the objects are deleted.
PlainFrame::~PlainFrame() {
    if (!outside_.ok()) return;
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.DeleteFramebuffers(1, &fbo_);
    glDeleteTextures(1, &texture_);
}

}  // namespace gltest
