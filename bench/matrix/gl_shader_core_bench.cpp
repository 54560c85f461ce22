// Shaders and slabs on Mesa's software renderer, each beside the plain EGL program doing the same
// GL work in the same run:
// - a slab pass with one input and an invert shader at 1920 x 1080 (goal: within 1.3 times the
//   plain shaded quad drawn into a framebuffer) and at 256 x 256 (goal: at most 0.1 ms more);
// - "read" of a description of two programs and its first "bind" and draw, against compiling,
//   linking and first using the same programs (goal: within 1.5 times);
// - a "bind" after 16 changed uniform parameters and a draw, against the plain draw with its 16
//   uniforms set (goal: at most 50 us more).
#include <GL/gl.h>
#include <GL/glext.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gl_bench_dest.h"
#include "gl_bench_egl.h"
#include "pxm_bench_start.h"
#include "pxm_gl_context.h"
#include "pxm_gl_ob3d.h"

namespace {

// Library benchmarks send messages to pxm objects through a Destination and read shader
// descriptions that files() writes to disk on first use. Their plain counterparts make an EGL
// context, fetch GL entry points through Gl2 and build a Program from the same shader sources.
// Both sides draw with glFinish inside the timed loop, so finished rendering is measured and not
// just queued commands. Setup stays before the loop unless building the shader is itself what is
// timed. On the plain side the order is context, then Gl2, then Program, and destruction runs in
// reverse.
const char *const kVertex = R"(varying vec2 texcoord0;
void main() {
    gl_Position = ftransform();
    texcoord0 = vec2(gl_TextureMatrix[0] * gl_MultiTexCoord0);
}
)";

// A rectangle sampler takes coordinates in texels, not 0 to 1, so the texture matrix applied in
// kVertex has to scale the quad's corners to the image size. Alpha passes through unchanged; a red
// of 0.25 becomes 0.75.
const char *const kInvert = R"(uniform sampler2DRect tex0;
varying vec2 texcoord0;
void main() {
    vec4 c = texture2DRect(tex0, texcoord0);
    gl_FragColor = vec4(1.0 - c.rgb, c.a);
}
)";

// 16 uniforms the fragment program adds up, so none is optimised away.
std::string sixteen_uniforms() {
    std::string s;
    // The names u0 to u15 are built again in Files and in both uniform benchmarks, and all of them
    // must agree.
    for (int i = 0; i < 16; ++i) s += "uniform float u" + std::to_string(i) + ";\n";
    s += "void main() {\n    float sum = 0.0;\n";
    for (int i = 0; i < 16; ++i) s += "    sum += u" + std::to_string(i) + ";\n";
    s += "    gl_FragColor = vec4(sum, 0.0, 0.0, 1.0);\n}\n";
    return s;
}

// Builds the XML text: parameters first, then a language element that binds each of them to the
// fragment program "fp". The shader sources sit in CDATA sections so that characters such as <
// need no escaping; a source must therefore not contain the sequence that closes CDATA.
std::string description(const std::string &fragment, const std::vector<std::string> &params) {
    std::string d = "<shader>\n";
    for (const std::string &p : params)
        d += "<param name=\"" + p + "\" type=\"" + (p == "tex0" ? "int" : "float") + "\" default=\"0\"/>\n";
    d += "<language name=\"glsl\" version=\"1.0\">\n";
    for (const std::string &p : params) d += "<bind param=\"" + p + "\" program=\"fp\"/>\n";
    d += std::string("<program name=\"vp\" type=\"vertex\"><![CDATA[") + kVertex + "]]></program>\n";
    d += "<program name=\"fp\" type=\"fragment\"><![CDATA[" + fragment + "]]></program>\n</language>\n</shader>\n";
    return d;
}

// The description files, written once into a folder of this run.
struct Files {
    // The process id keeps two runs at the same time from sharing, and deleting, one folder. The
    // member is declared first because the constructor body already needs it.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("pxm_shader_bench_" + std::to_string(getpid()));
    std::string invert, uniforms;
    Files() {
        std::filesystem::create_directories(dir);
        invert = write("invert.xml", description(kInvert, {"tex0"}));
        std::vector<std::string> names;
        for (int i = 0; i < 16; ++i) names.push_back("u" + std::to_string(i));
        uniforms = write("uniforms.xml", description(sixteen_uniforms(), names));
    }
    ~Files() { std::filesystem::remove_all(dir); }
    std::string write(const char *name, const std::string &text) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed out.
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    }
};

Files &files() {
    // Built at the first call and destroyed at normal program exit, which removes the folder; the
    // returned paths are of use only until then.
    static Files f;
    return f;
}

using pxmbench::dest_setup;

// The destination the shaders draw to.
struct Destination : pxmbench::Destination {
    // The slab and the shaders are created with this same name, so a change here has to be made
    // there too.
    Destination() : pxmbench::Destination("bench_shader_dest") {}
};

t_atom sym(const std::string &s) {
    t_atom a;
    atom_setsym(&a, gensym(s.c_str()));
    return a;
}

// The arguments are taken by value so that data() gives a non-const pointer; with no arguments the
// count is 0. The method's result is dropped.
void send(void *x, const char *msg, std::vector<t_atom> args = {}) {
    object_method_typed(x, gensym(msg), static_cast<long>(args.size()), args.data(), nullptr);
}

// A slab with one input holding a char matrix of the size, reading the invert description.
struct SlabPass {
    // Declared first, so it is built before the slab and destroyed after the destructor body has
    // freed the slab and its input.
    Destination dest;
    pxm_matrix *input;
    void *slab = nullptr;
    SlabPass(int32_t w, int32_t h) : input(pxmbench::matrix("char", 4, w, h)) {
        // Fills the input with a repeating byte pattern, cut to the low 8 bits: i = 37 gives 259,
        // stored as 3. At 1920 x 1080 with 4 planes the product stays near 58 million, well inside
        // int32_t.
        for (int32_t i = 0; i < input->info.size; ++i) input->data[i] = static_cast<char>(i * 7);
        // The slab is given its input by this name below, so the matrix has to be registered
        // before the "pxm_matrix" message is sent.
        pxm_object_method(input, gensym("register"), gensym("bench_slab_input"));
        slab = pxm_object_new(gensym("pxm_gl_slab"), gensym("bench_shader_dest"));
        t_atom one;
        atom_setlong(&one, 1);
        object_attr_setvalueof(slab, gensym("inputs"), 1, &one);
        send(slab, "read", {sym(files().invert)});
        send(slab, "pxm_matrix", {sym("bench_slab_input")});
        pxm_object_method(slab, gensym("render_ptr"), dest.d);
        // One draw here keeps work that only a first draw causes out of the timed loop.
        draw();
    }
    ~SlabPass() {
        dest_setup(dest.d);
        if (slab) pxm_object_free(slab);
        pxm_object_free(input);
    }
    void draw() {
        pxm_object_method(slab, gensym("draw"));
        // Waits until the drawing is done; without it an iteration could end while the pass is
        // still queued.
        glFinish();
    }
};

void slab_pass(benchmark::State &state, int32_t w, int32_t h) {
    SlabPass p(w, h);
    // The constructor has no way to report failure, so its result is checked here; returning still
    // runs the destructor, which accepts a null slab.
    if (!p.dest.ok() || !p.slab) {
        state.SkipWithError("no slab");
        return;
    }
    for (auto _ : state) p.draw();
}

void BM_slab_invert_1920x1080(benchmark::State &state) { slab_pass(state, 1920, 1080); }
BENCHMARK(BM_slab_invert_1920x1080)->Unit(benchmark::kMillisecond);
void BM_slab_invert_256x256(benchmark::State &state) { slab_pass(state, 256, 256); }
BENCHMARK(BM_slab_invert_256x256)->Unit(benchmark::kMillisecond);

// The plain program's entry points.
struct Gl2 {
    // Without GL_GLEXT_PROTOTYPES the header supplies only the pointer types, so each function is
    // looked up at run time and cast to its signature. The pointers are fetched when a Gl2 is
    // constructed, after the benchmark has made its context.
    PFNGLCREATESHADERPROC CreateShader = reinterpret_cast<PFNGLCREATESHADERPROC>(eglGetProcAddress("glCreateShader"));
    PFNGLSHADERSOURCEPROC ShaderSource = reinterpret_cast<PFNGLSHADERSOURCEPROC>(eglGetProcAddress("glShaderSource"));
    PFNGLCOMPILESHADERPROC CompileShader =
        reinterpret_cast<PFNGLCOMPILESHADERPROC>(eglGetProcAddress("glCompileShader"));
    PFNGLCREATEPROGRAMPROC CreateProgram =
        reinterpret_cast<PFNGLCREATEPROGRAMPROC>(eglGetProcAddress("glCreateProgram"));
    PFNGLATTACHSHADERPROC AttachShader = reinterpret_cast<PFNGLATTACHSHADERPROC>(eglGetProcAddress("glAttachShader"));
    PFNGLLINKPROGRAMPROC LinkProgram = reinterpret_cast<PFNGLLINKPROGRAMPROC>(eglGetProcAddress("glLinkProgram"));
    PFNGLUSEPROGRAMPROC UseProgram = reinterpret_cast<PFNGLUSEPROGRAMPROC>(eglGetProcAddress("glUseProgram"));
    PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation =
        reinterpret_cast<PFNGLGETUNIFORMLOCATIONPROC>(eglGetProcAddress("glGetUniformLocation"));
    PFNGLUNIFORM1IPROC Uniform1i = reinterpret_cast<PFNGLUNIFORM1IPROC>(eglGetProcAddress("glUniform1i"));
    PFNGLUNIFORM1FPROC Uniform1f = reinterpret_cast<PFNGLUNIFORM1FPROC>(eglGetProcAddress("glUniform1f"));
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers =
        reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(eglGetProcAddress("glGenFramebuffers"));
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer =
        reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(eglGetProcAddress("glBindFramebuffer"));
    PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D =
        reinterpret_cast<PFNGLFRAMEBUFFERTEXTURE2DPROC>(eglGetProcAddress("glFramebufferTexture2D"));
    PFNGLDELETEPROGRAMPROC DeleteProgram = reinterpret_cast<PFNGLDELETEPROGRAMPROC>(eglGetProcAddress("glDeleteProgram"));
    PFNGLDELETESHADERPROC DeleteShader = reinterpret_cast<PFNGLDELETESHADERPROC>(eglGetProcAddress("glDeleteShader"));

    GLuint shader(GLenum kind, const char *text) const {
        const GLuint s = CreateShader(kind);
        // One string with a null length array makes GL read up to the terminating zero.
        ShaderSource(s, 1, &text, nullptr);
        CompileShader(s);
        return s;
    }
};

// A linked program of kVertex and a fragment program, deleted with its shaders.
struct Program {
    // Held by reference, not owned: the Gl2 and the context must outlive the Program, which the
    // declaration order in each benchmark ensures.
    const Gl2 &gl;
    GLuint vs, fs, id;
    Program(const Gl2 &g, const char *fragment)
        : gl(g), vs(g.shader(GL_VERTEX_SHADER, kVertex)), fs(g.shader(GL_FRAGMENT_SHADER, fragment)),
          id(g.CreateProgram()) {
        gl.AttachShader(id, vs);
        gl.AttachShader(id, fs);
        gl.LinkProgram(id);
    }
    ~Program() {
        // GL puts off deleting a program that is still current, so it is released first. Deleting
        // the program then detaches both shaders, and they can go at once.
        gl.UseProgram(0);
        gl.DeleteProgram(id);
        gl.DeleteShader(vs);
        gl.DeleteShader(fs);
    }
};

// Draws the unit square with texture coordinates equal to its positions. The pixels covered depend
// on the current matrices: the glOrtho call in plain_pass makes it fill the viewport, while
// identity matrices would cover only a quarter.
void quad() {
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(1, 0);
    glVertex2f(1, 0);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(0, 1);
    glEnd();
}

// The plain shaded quad: the invert program over a rectangle texture into a framebuffer.
void plain_pass(benchmark::State &state, int32_t w, int32_t h) {
    pxmbench::EglContext context{64, 64};
    Gl2 gl;
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 7);
    // tex[0] is the image sampled and tex[1] the target drawn into; they are separate because
    // sampling a texture while rendering into it is undefined.
    GLuint tex[2];
    glGenTextures(2, tex);
    for (GLuint t : tex) {
        glBindTexture(GL_TEXTURE_RECTANGLE, t);
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    }
    GLuint fbo = 0;
    gl.GenFramebuffers(1, &fbo);
    gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, tex[1], 0);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    const Program p(gl, kInvert);
    const GLuint program = p.id;
    for (auto _ : state) {
        // The framebuffer, matrices and program are set again in every iteration, so their cost is
        // part of the plain figure.
        gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, w, h);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 1, 0, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        // Turns the corner (1, 1) into (1920, 1080) at the large size. The first pixel's centre,
        // 0.5 / 1920 across, then lands on 0.5, the centre of the first texel, so the pass maps
        // texels to pixels one to one.
        glScalef(static_cast<float>(w), static_cast<float>(h), 1);
        glMatrixMode(GL_MODELVIEW);
        gl.UseProgram(program);
        // glUniform writes to the program in use, so this must follow UseProgram; 0 stands for
        // texture unit 0.
        gl.Uniform1i(gl.GetUniformLocation(program, "tex0"), 0);
        // Setup leaves tex[1] bound, so without this line the first pass would sample its own
        // target.
        glBindTexture(GL_TEXTURE_RECTANGLE, tex[0]);
        quad();
        gl.UseProgram(0);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        glFinish();
    }
    glDeleteTextures(2, tex);
}

void BM_plain_invert_quad_1920x1080(benchmark::State &state) { plain_pass(state, 1920, 1080); }
BENCHMARK(BM_plain_invert_quad_1920x1080)->Unit(benchmark::kMillisecond);
void BM_plain_invert_quad_256x256(benchmark::State &state) { plain_pass(state, 256, 256); }
BENCHMARK(BM_plain_invert_quad_256x256)->Unit(benchmark::kMillisecond);

// "read" of the description into a new shader, its first "bind" with a quad drawn, "unbind".
void BM_shader_read_and_first_bind(benchmark::State &state) {
    Destination dest;
    if (!dest.ok()) {
        state.SkipWithError("no destination");
        return;
    }
    dest_setup(dest.d);
    for (auto _ : state) {
        // A new object in every iteration makes each bind a first bind. Creating and freeing it
        // are timed too, just as the plain benchmark times the constructor and destructor of
        // Program.
        void *shader = pxm_object_new(gensym("pxm_gl_shader"), gensym("bench_shader_dest"));
        pxm_object_method(shader, gensym("render_ptr"), dest.d);
        send(shader, "read", {sym(files().invert)});
        send(shader, "bind");
        quad();
        send(shader, "unbind");
        glFinish();
        pxm_object_free(shader);
    }
}
BENCHMARK(BM_shader_read_and_first_bind)->Unit(benchmark::kMillisecond);

void BM_plain_compile_link_first_use(benchmark::State &state) {
    pxmbench::EglContext context{64, 64};
    Gl2 gl;
    for (auto _ : state) {
        // Lives for one iteration only, so compiling, linking and deleting all repeat inside the
        // timed loop.
        const Program p(gl, kInvert);
        gl.UseProgram(p.id);
        gl.Uniform1i(gl.GetUniformLocation(p.id, "tex0"), 0);
        // A driver may leave part of the compilation until the first draw, so the program has to
        // be drawn with and not just made current.
        quad();
        gl.UseProgram(0);
        glFinish();
    }
}
BENCHMARK(BM_plain_compile_link_first_use)->Unit(benchmark::kMillisecond);

// 16 "param" messages with new values, "bind", a quad, "unbind".
void BM_shader_bind_16_changed_uniforms(benchmark::State &state) {
    Destination dest;
    if (!dest.ok()) {
        state.SkipWithError("no destination");
        return;
    }
    dest_setup(dest.d);
    void *shader = pxm_object_new(gensym("pxm_gl_shader"), gensym("bench_shader_dest"));
    pxm_object_method(shader, gensym("render_ptr"), dest.d);
    send(shader, "read", {sym(files().uniforms)});
    std::vector<t_symbol *> names;
    // The symbols are looked up before the loop, which keeps string building out of the timed
    // part.
    for (int i = 0; i < 16; ++i) names.push_back(gensym(("u" + std::to_string(i)).c_str()));
    float v = 0;
    for (auto _ : state) {
        // Moves on in every iteration so that the parameters really change. All 16 get the same
        // value: the first pass sets 0.001, and the fragment program sums that to a red of about
        // 0.016.
        v += 0.001f;
        for (t_symbol *n : names) {
            // The message carries the parameter's name followed by its value. A stack array avoids
            // the vector that send() would allocate for each of the 16 messages.
            t_atom a[2];
            atom_setsym(a, n);
            atom_setfloat(a + 1, v);
            object_method_typed(shader, gensym("param"), 2, a, nullptr);
        }
        send(shader, "bind");
        quad();
        send(shader, "unbind");
        glFinish();
    }
    pxm_object_free(shader);
}
BENCHMARK(BM_shader_bind_16_changed_uniforms)->Unit(benchmark::kMicrosecond);

void BM_plain_draw_16_uniforms(benchmark::State &state) {
    pxmbench::EglContext context{64, 64};
    Gl2 gl;
    const std::string fragment = sixteen_uniforms();
    const Program p(gl, fragment.c_str());
    const GLuint program = p.id;
    GLint where[16];
    // Locations stay fixed once the program is linked, so one lookup serves all iterations. A
    // uniform the linker had dropped would give -1, which glUniform1f silently ignores, and the
    // comparison would then set fewer than 16 values.
    for (int i = 0; i < 16; ++i) where[i] = gl.GetUniformLocation(program, ("u" + std::to_string(i)).c_str());
    float v = 0;
    for (auto _ : state) {
        v += 0.001f;
        gl.UseProgram(program);
        for (GLint w : where) gl.Uniform1f(w, v);
        quad();
        gl.UseProgram(0);
        glFinish();
    }
}
BENCHMARK(BM_plain_draw_16_uniforms)->Unit(benchmark::kMicrosecond);

}  // namespace

// The BENCHMARK lines register their functions during static initialisation, before main starts,
// so no list of them is needed here.
int main(int argc, char **argv) { return pxmbench::run(argc, argv); }
