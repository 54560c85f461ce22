// Assembly programs and the compiled-text path of the shader on Mesa's software renderer, beside
// a plain EGL program or the plainest code doing the same work in the same run:
// - "bind" of an "arb" description (a vec4 array of 3 and a mat4 as local parameters) and a
//   1920 x 1080 quad, against binding the same programs, setting the same locals and drawing
//   (goal: within 1.2 times), and the same at 256 x 256 (goal: at most 0.05 ms more);
// - "read" of the two-program description and its first "bind" and quad, against loading both
//   texts with glProgramStringARB and drawing (goal: within 1.5 times);
// - reading the "#var" lines of a compiled pair of 400 lines into parameters, against one strstr
//   pass over the same texts (goal: within 3 times);
// - a shader cache lookup that hits (goal: 1 us).
// The reader and the cache are internal to the library: the benchmark compiles their sources.
#include <GL/gl.h>
#include <GL/glext.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gl_bench_dest.h"
#include "gl_bench_egl.h"
#include "matrix/gl/shader/cg/pxm_gl_shader_cg.h"
#include "matrix/gl/shader/pxm_gl_shader_cache.h"
#include "matrix/gl/shader/pxm_gl_shader_program.h"

namespace {

// Times assembly programs run through the shader object and through direct ARB calls, then the
// library's internal text reader and cache. The two program texts and the table of locals feed
// both sides: description wraps them in XML that File writes to disk for the shader to read, and
// PlainPrograms loads them directly. The later benchmarks need no GL context; they work on
// generated text from compiled_text, held in a Pair or in a single program record. Local indices
// appear in the fragment text, in the XML and in kLocalIndex, and must agree in all three.
const char kVertex[] = R"(!!ARBvp1.0
PARAM mvp[4] = { state.matrix.mvp };
PARAM half = { 0.5, 0.5, 0.5, 0.5 };
DP4 result.position.x, mvp[0], vertex.position;
DP4 result.position.y, mvp[1], vertex.position;
DP4 result.position.z, mvp[2], vertex.position;
DP4 result.position.w, mvp[3], vertex.position;
MAD result.color, vertex.position, half, half;
END
)";

// Computes the matrix times (colour * t0 + t1 + t2). With kLocals, an incoming (0.5, 0.5, 0.5, 1)
// becomes (0.35, 0.425, 0.7, 1) after the tints and (0.35, 0.3875, 0.525, 1) after the matrix
// rows.
const char kFragment[] = R"(!!ARBfp1.0
PARAM t0 = program.local[2];
PARAM t1 = program.local[3];
PARAM t2 = program.local[4];
PARAM m0 = program.local[6];
PARAM m1 = program.local[7];
PARAM m2 = program.local[8];
PARAM m3 = program.local[9];
TEMP c;
MAD c, fragment.color, t0, t1;
ADD c, c, t2;
DP4 result.color.x, m0, c;
DP4 result.color.y, m1, c;
DP4 result.color.z, m2, c;
DP4 result.color.w, m3, c;
END
)";

// The first three rows are the tints t0 to t2, the last four the matrix rows m0 to m3.
const float kLocals[7][4] = {{0.5f, 0.25f, 1, 1}, {0.1f, 0.2f, 0, 0}, {0, 0.1f, 0.2f, 0}, {1, 0, 0, 0},
                             {0, 0.5f, 0.25f, 0}, {0, 0, 0.75f, 0},  {0, 0, 0, 1}};
// Entry i is the local that receives row i of kLocals. Index 5 is left out because the fragment
// program does not read it.
const GLuint kLocalIndex[7] = {2, 3, 4, 6, 7, 8, 9};

// Builds the XML form of the same programs and values. The bind elements name the program "fp" and
// the first local of each parameter: three vectors from local 2 and four matrix rows from local 6.
std::string description() {
    std::string tints, matrix;
    for (int i = 0; i < 3; ++i)
        for (float f : kLocals[i]) tints += std::to_string(f) + " ";
    for (int i = 3; i < 7; ++i)
        for (float f : kLocals[i]) matrix += std::to_string(f) + " ";
    // The CDATA sections let the program texts stand unescaped, provided they never contain the
    // closing "]]>".
    return "<shader>\n<param name=\"tints\" type=\"vec4\" count=\"3\" default=\"" + tints +
           "\"/>\n<param name=\"mix\" type=\"mat4\" default=\"" + matrix +
           "\"/>\n<language name=\"arb\">\n<bind param=\"tints\" program=\"fp\" target=\"local[2]\"/>\n"
           "<bind param=\"mix\" program=\"fp\" target=\"local[6]\"/>\n<program name=\"vp\" type=\"vertex\"><![CDATA[" +
           kVertex + "]]></program>\n<program name=\"fp\" type=\"fragment\"><![CDATA[" + kFragment +
           "]]></program>\n</language>\n</shader>\n";
}

struct File {
    // The process id in the name keeps runs at the same time from overwriting or removing each
    // other's file.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("pxm_asm_bench_" + std::to_string(getpid()));
    std::string path;
    File() {
        std::filesystem::create_directories(dir);
        path = (dir / "arb.xml").string();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // anyone is given its path.
        std::ofstream(path, std::ios::binary) << description();
    }
    ~File() { std::filesystem::remove_all(dir); }
};

const std::string &file() {
    // Written on the first call and shared by the benchmarks after that; the directory is removed
    // when the static is destroyed at exit.
    static File f;
    return f.path;
}

// The arguments are taken by value because the call needs a pointer to atoms it may modify; with
// none given it sends a count of 0.
void send(void *x, const char *msg, std::vector<t_atom> args = {}) {
    object_method_typed(x, gensym(msg), static_cast<long>(args.size()), args.data(), nullptr);
}

t_atom file_atom() {
    t_atom a;
    atom_setsym(&a, gensym(file().c_str()));
    return a;
}

// Covers the whole viewport when the matrices are identity. The vertex program turns a position of
// -1 into colour 0 and 1 into colour 1, so the colour varies over the quad.
void full_quad() {
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
}

// --- Bind and draw ---

void shader_quad(benchmark::State &state, int32_t w, int32_t h) {
    pxmbench::Destination dest("bench_asm_dest", w, h);
    if (!dest.ok()) {
        state.SkipWithError("no destination");
        return;
    }
    pxmbench::dest_setup(dest.d);
    glViewport(0, 0, w, h);
    void *shader = pxm_object_new(gensym("pxm_gl_shader"), gensym("bench_asm_dest"));
    // Hands the shader the destination itself as a raw pointer, before the description is read.
    pxm_object_method(shader, gensym("render_ptr"), dest.d);
    // Read once, outside the loop, so the frames measure binding and drawing and not the file.
    send(shader, "read", {file_atom()});
    for (auto _ : state) {
        send(shader, "bind");
        full_quad();
        send(shader, "unbind");
        glFinish();
    }
    // Freed by hand because dest, declared earlier, is destroyed only when the function returns.
    pxm_object_free(shader);
}

void BM_arb_bind_quad_1920x1080(benchmark::State &state) { shader_quad(state, 1920, 1080); }
BENCHMARK(BM_arb_bind_quad_1920x1080)->Unit(benchmark::kMillisecond);
void BM_arb_bind_quad_256x256(benchmark::State &state) { shader_quad(state, 256, 256); }
BENCHMARK(BM_arb_bind_quad_256x256)->Unit(benchmark::kMillisecond);

// The plain program's entry points.
struct Arb {
    // The entry points are looked up when the object is built, so a context should be current by
    // then. As a base class, Arb is complete before the PlainPrograms constructor makes its first
    // call.
    PFNGLGENPROGRAMSARBPROC glGenProgramsARB =
        reinterpret_cast<PFNGLGENPROGRAMSARBPROC>(eglGetProcAddress("glGenProgramsARB"));
    PFNGLBINDPROGRAMARBPROC glBindProgramARB =
        reinterpret_cast<PFNGLBINDPROGRAMARBPROC>(eglGetProcAddress("glBindProgramARB"));
    PFNGLPROGRAMSTRINGARBPROC glProgramStringARB =
        reinterpret_cast<PFNGLPROGRAMSTRINGARBPROC>(eglGetProcAddress("glProgramStringARB"));
    PFNGLPROGRAMLOCALPARAMETER4FVARBPROC glProgramLocalParameter4fvARB =
        reinterpret_cast<PFNGLPROGRAMLOCALPARAMETER4FVARBPROC>(eglGetProcAddress("glProgramLocalParameter4fvARB"));
    PFNGLDELETEPROGRAMSARBPROC glDeleteProgramsARB =
        reinterpret_cast<PFNGLDELETEPROGRAMSARBPROC>(eglGetProcAddress("glDeleteProgramsARB"));
};

struct PlainPrograms : Arb {
    GLuint ids[2] = {0, 0};
    PlainPrograms() {
        glGenProgramsARB(2, ids);
        glBindProgramARB(GL_VERTEX_PROGRAM_ARB, ids[0]);
        // The length leaves out the closing null. This works because kVertex is an array; for a
        // pointer, sizeof would give the size of the pointer.
        glProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, sizeof kVertex - 1, kVertex);
        glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, ids[1]);
        glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, sizeof kFragment - 1, kFragment);
    }
    ~PlainPrograms() { glDeleteProgramsARB(2, ids); }
    void bind_and_draw() const {
        glEnable(GL_VERTEX_PROGRAM_ARB);
        glBindProgramARB(GL_VERTEX_PROGRAM_ARB, ids[0]);
        glEnable(GL_FRAGMENT_PROGRAM_ARB);
        glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, ids[1]);
        // Local parameters belong to the program bound at the time, so they are set after the
        // bind. All seven are sent again on every frame.
        for (int i = 0; i < 7; ++i) glProgramLocalParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, kLocalIndex[i], kLocals[i]);
        full_quad();
        glDisable(GL_VERTEX_PROGRAM_ARB);
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
        // Keeps the rendering itself inside the timing, as the shader's loop does.
        glFinish();
    }
};

void plain_quad(benchmark::State &state, int32_t w, int32_t h) {
    pxmbench::EglContext context{w, h};
    if (!context.ok()) {
        state.SkipWithError("no context");
        return;
    }
    glViewport(0, 0, w, h);
    // Built after the context check and destroyed before the context, since both its constructor
    // and destructor call GL.
    const PlainPrograms p;
    for (auto _ : state) p.bind_and_draw();
}

void BM_plain_arb_quad_1920x1080(benchmark::State &state) { plain_quad(state, 1920, 1080); }
BENCHMARK(BM_plain_arb_quad_1920x1080)->Unit(benchmark::kMillisecond);
void BM_plain_arb_quad_256x256(benchmark::State &state) { plain_quad(state, 256, 256); }
BENCHMARK(BM_plain_arb_quad_256x256)->Unit(benchmark::kMillisecond);

// --- Read and first bind ---

void BM_arb_read_and_first_bind(benchmark::State &state) {
    pxmbench::Destination dest("bench_asm_dest", 64, 64);
    if (!dest.ok()) {
        state.SkipWithError("no destination");
        return;
    }
    pxmbench::dest_setup(dest.d);
    for (auto _ : state) {
        // A new shader for every iteration makes each bind below that object's first. Creating and
        // freeing the object are timed too.
        void *shader = pxm_object_new(gensym("pxm_gl_shader"), gensym("bench_asm_dest"));
        pxm_object_method(shader, gensym("render_ptr"), dest.d);
        send(shader, "read", {file_atom()});
        send(shader, "bind");
        full_quad();
        send(shader, "unbind");
        glFinish();
        pxm_object_free(shader);
    }
}
BENCHMARK(BM_arb_read_and_first_bind)->Unit(benchmark::kMicrosecond);

void BM_plain_arb_load_and_first_draw(benchmark::State &state) {
    pxmbench::EglContext context{64, 64};
    for (auto _ : state) {
        // Generates and loads both programs anew each time; they are deleted at the end of the
        // loop body, still inside the timing.
        const PlainPrograms p;
        p.bind_and_draw();
    }
}
BENCHMARK(BM_plain_arb_load_and_first_draw)->Unit(benchmark::kMicrosecond);

// --- "#var" lines of a compiled pair ---

// A compiled program of 200 lines as the compiler writes it: its comment header, a "#var" line
// for each input, output and uniform (six of them in constant registers), then instructions.
std::string compiled_text(const char *header, const char *profile, int first_register) {
    std::string s = std::string(header) + "\n# cgc version 3.1.0013\n# command line args: -oglsl -profile " + profile +
                    "\n#vendor NVIDIA Corporation\n#version 3.1.0.13\n#profile " + profile + "\n#program main\n";
    s += "#var float4 gl_Vertex : $vin.POSITION : POSITION : -1 : 1\n";
    s += "#var float4 gl_Position : $vout.POSITION : HPOS : -1 : 1\n";
    s += "#var float4 gl_FrontColor : $vout.COLOR0 : COL0 : -1 : 1\n";
    // The matrix takes four registers from first_register and the 3 x 3 one the next three, so the
    // u parameters start at first_register + 7.
    s += "#var float4x4 gl_ModelViewProjectionMatrix :  : c[" + std::to_string(first_register) + "], 4 : -1 : 1\n";
    s += "#var float3x3 gl_NormalMatrix :  : c[" + std::to_string(first_register + 4) + "], 3 : -1 : 1\n";
    // The names carry the register base, so the pair has u0 to u3 in one text and u100 to u103 in
    // the other, whereas the lines above repeat the same names in both.
    for (int u = 0; u < 4; ++u)
        s += "#var float4 u" + std::to_string(first_register + u) + " :  : c[" + std::to_string(first_register + 7 + u) +
             "] : " + std::to_string(u + 1) + " : 1\n";
    s += "PARAM c[12] = { program.local[0..11] };\nTEMP R0, R1, R2;\n";
    // Eighteen lines come before this loop, which adds 181; with END that makes 200.
    for (int i = 18; i < 199; ++i) s += "MAD R0, R1, c[" + std::to_string(i % 12) + "], R2;\n";
    return s + "END\n";
}

t_class *record_class() {
    // Only the size of the shader struct is taken over, so a record can be allocated without the
    // real shader class. The static keeps it to one class per process.
    static t_class *c = pxm_class_new("pxm_bench_asm_record", nullptr, nullptr, sizeof(t_pxm_gl_shader), 0, 0);
    return c;
}

struct Pair {
    t_pxm_gl_shader *x = static_cast<t_pxm_gl_shader *>(pxm_object_alloc(record_class()));
    std::string texts[2] = {compiled_text("!!ARBvp1.0", "arbvp1", 0), compiled_text("!!ARBfp1.0", "arbfp1", 100)};
    Pair() {
        // Every slot gets a program, not only the two used, because forget and the destructor go
        // through all of them.
        for (auto &p : x->programs) p = pxm::gl::pxm_gl_shader_program_new(nullptr);
        x->programcount = 3;
        x->kind = x->language = _pxm_sym_nothing;
        for (int i = 0; i < 2; ++i) {
            t_pxm_gl_shader_program *p = x->programs[i == 0 ? PXM_GL_SHADER_VERTEX : PXM_GL_SHADER_FRAGMENT];
            // The text is copied to malloc memory and handed to the program record; Pair does not
            // free it itself.
            p->compiled = static_cast<char *>(std::malloc(texts[i].size() + 1));
            std::memcpy(p->compiled, texts[i].c_str(), texts[i].size() + 1);
            // The size counts the closing null, so it is one more than the string's length.
            p->compiledsize = static_cast<int32_t>(texts[i].size() + 1);
        }
    }
    ~Pair() {
        // The programs go first, as the only pointers to them are inside x.
        for (auto &p : x->programs) pxm_object_free(p);
        pxm_object_free(x);
    }
    // Each read starts from programs without parameters, as after a read of the description.
    void forget() {
        // Zero counts leave each program with no parameters, so every iteration parses from the
        // same starting state.
        for (t_pxm_gl_shader_program *p : x->programs) pxm::gl::pxm_gl_shader_program_allocparams(p, 0, 0);
    }
};

void BM_glsl_asm_var_lines_400(benchmark::State &state) {
    Pair pair;
    for (auto _ : state) {
        pxm::gl::pxm_gl_shader_parse_glsl_asm(pair.x, pair.x->programs[PXM_GL_SHADER_FRAGMENT]);
        // Freeing what was read is no part of reading.
        state.PauseTiming();
        pair.forget();
        state.ResumeTiming();
    }
    // The last iteration ended with forget, so the pair is parsed once more to have parameters to
    // count.
    pxm::gl::pxm_gl_shader_parse_glsl_asm(pair.x, pair.x->programs[PXM_GL_SHADER_FRAGMENT]);
    state.counters["params"] = pair.x->programs[PXM_GL_SHADER_VERTEX]->paramcount +
                               pair.x->programs[PXM_GL_SHADER_FRAGMENT]->paramcount;
}
BENCHMARK(BM_glsl_asm_var_lines_400)->Unit(benchmark::kMicrosecond);

void BM_strstr_var_lines_400(benchmark::State &state) {
    const std::string texts[2] = {compiled_text("!!ARBvp1.0", "arbvp1", 0), compiled_text("!!ARBfp1.0", "arbfp1", 100)};
    for (auto _ : state) {
        long found = 0;
        // Each search resumes one character past the last match. Each text has nine such lines, so
        // found ends at 18.
        for (const std::string &t : texts)
            for (const char *at = std::strstr(t.c_str(), "#var "); at; at = std::strstr(at + 1, "#var ")) ++found;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_strstr_var_lines_400)->Unit(benchmark::kMicrosecond);

// --- Cache ---

void BM_shader_cache_lookup_hit(benchmark::State &state) {
    pxm::gl::pxm_gl_shader_cache_init();
    t_pxm_gl_shader_program *p = pxm::gl::pxm_gl_shader_program_new(nullptr);
    const std::string text = compiled_text("!!ARBfp1.0", "arbfp1", 0);
    // The record gets its key and text before it is stored; the same record is then used for the
    // lookups.
    p->key = gensym("bench:/cache.xml:fp");
    p->compiled = static_cast<char *>(std::malloc(text.size() + 1));
    std::memcpy(p->compiled, text.c_str(), text.size() + 1);
    p->compiledsize = static_cast<int32_t>(text.size() + 1);
    pxm::gl::pxm_gl_shader_cache_store(p);
    // The program was stored just above, so each lookup should hit; a nonzero result counts as a
    // miss and stops the benchmark with an error.
    for (auto _ : state)
        if (pxm::gl::pxm_gl_shader_cache_lookup(p)) state.SkipWithError("missed");
    state.counters["bytes"] = static_cast<double>(text.size());
    // Empties the cache, so this entry is not left behind for benchmarks that run later in the
    // same process.
    pxm::gl::pxm_gl_shader_flush_cache();
    pxm_object_free(p);
}
BENCHMARK(BM_shader_cache_lookup_hit)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) { return pxmbench::run(argc, argv); }
