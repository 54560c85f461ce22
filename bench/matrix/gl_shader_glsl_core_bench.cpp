// The GLSL back-end of the shader on Mesa's software renderer, beside a plain EGL program: a
// bind that hands 16 changed vec4 uniforms to the linked program, followed by the draw of a
// 256 x 256 quad (goal: at most 50 us beyond the same draw with the 16 uniforms set by hand).
// The back-end is internal to the library: the benchmark compiles its sources to run it.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gl_bench_egl.h"
#include "matrix/gl/shader/pxm_gl_shader_glsl.h"
#include "matrix/gl/shader/pxm_gl_shader_param.h"
#include "matrix/gl/shader/pxm_gl_shader_program.h"
#include "pxm_bench_start.h"
#include "pxm_gl_context.h"
#include "pxm_gl_proctable.h"

namespace {

constexpr int kUniforms = 16;
constexpr int kSize = 256;

const char kVertex[] = "void main() { gl_Position = ftransform(); }\n";

// A fragment program summing 16 vec4 uniforms, so that none is optimised away.
std::string fragment_text() {
    std::string s;
    for (int i = 0; i < kUniforms; ++i) s += "uniform vec4 u" + std::to_string(i) + ";\n";
    s += "void main() {\n    vec4 c = vec4(0.0);\n";
    for (int i = 0; i < kUniforms; ++i) s += "    c += u" + std::to_string(i) + ";\n";
    s += "    gl_FragColor = c;\n}\n";
    return s;
}

void draw_quad() {
    glBegin(GL_QUADS);
    glVertex2f(-1.f, -1.f);
    glVertex2f(1.f, -1.f);
    glVertex2f(1.f, 1.f);
    glVertex2f(-1.f, 1.f);
    glEnd();
    glFinish();
}

// Each iteration sets the 16 uniforms of the program by hand and draws.
void draw_by_hand(benchmark::State &state, GLuint program) {
    GLint where[kUniforms];
    for (int i = 0; i < kUniforms; ++i) where[i] = glGetUniformLocation(program, ("u" + std::to_string(i)).c_str());
    float k = 0.f;
    for (auto _ : state) {
        k += 1e-3f;
        glUseProgram(program);
        for (int i = 0; i < kUniforms; ++i) {
            const float v[4] = {k, k + 1.f, k + 2.f, k + 3.f};
            glUniform4fv(where[i], 1, v);
        }
        draw_quad();
        glUseProgram(0);
    }
}

t_class *record_class() {
    static t_class *c = pxm_class_new("pxm_bench_shader_record", nullptr, nullptr, sizeof(t_pxm_gl_shader), 0, 0);
    return c;
}

// A shader record with the two programs loaded and their 16 parameters, in an offscreen context
// on a matrix of the benchmark's size.
struct Shader {
    pxm_matrix *matrix = pxmbench::matrix("char", 4, kSize, kSize);
    t_pxm_gl_context *context = nullptr;
    t_pxm_gl_shader *x = nullptr;
    std::vector<t_pxm_gl_shader_param *> params;
    Shader() {
        t_pxm_gl_context_request r{0, 1, 0, nullptr, nullptr};
        context = pxm_gl_create_context(matrix, &r);
        if (!context) return;
        pxm_gl_set_context(context);
        glViewport(0, 0, kSize, kSize);
        x = static_cast<t_pxm_gl_shader *>(pxm_object_alloc(record_class()));
        for (auto &p : x->programs) p = pxm::gl::pxm_gl_shader_program_new(nullptr);
        x->programcount = 3;
        x->paramsdirty = 1;
        const std::string fragment = fragment_text();
        pxm::gl::pxm_gl_shader_glsl_vertex_text(x, kVertex, sizeof kVertex - 1);
        pxm::gl::pxm_gl_shader_glsl_fragment_text(x, fragment.c_str(), static_cast<long>(fragment.size()));
        t_pxm_gl_shader_program *f = x->programs[PXM_GL_SHADER_FRAGMENT];
        pxm::gl::pxm_gl_shader_program_allocparams(f, kUniforms, 1);
        for (int i = 0; i < kUniforms; ++i) {
            f->params[i]->name = gensym(("u" + std::to_string(i)).c_str());
            f->params[i]->type = gensym("vec4");
            params.push_back(f->params[i]);
        }
    }
    // Gives every parameter a new value and binds.
    void change_and_bind(float k) {
        t_atom v[4];
        for (t_pxm_gl_shader_param *p : params) {
            for (int i = 0; i < 4; ++i) atom_setfloat(v + i, k + static_cast<float>(i));
            pxm::gl::pxm_gl_shader_param_setvalueof(p, nullptr, 4, v);
        }
        pxm::gl::pxm_gl_shader_glsl_bind(x);
    }
    ~Shader() {
        if (x) {
            pxm_gl_set_context(context);
            pxm::gl::pxm_gl_shader_glsl_delete(x);
            for (auto &p : x->programs) pxm_object_free(p);
            pxm_object_free(x);
        }
        pxm_gl_set_context(nullptr);
        if (context) pxm_gl_destroy_context(context);
        pxm_object_free(matrix);
    }
};

void BM_glsl_bind_16_changed_uniforms_and_draw(benchmark::State &state) {
    Shader s;
    if (!s.x || pxm::gl::pxm_gl_shader_glsl_bind(s.x)) {
        state.SkipWithError("no GLSL program");
        return;
    }
    float k = 0.f;
    for (auto _ : state) {
        k += 1e-3f;
        s.change_and_bind(k);
        draw_quad();
        pxm::gl::pxm_gl_shader_glsl_unbind(s.x);
    }
}
BENCHMARK(BM_glsl_bind_16_changed_uniforms_and_draw)->Unit(benchmark::kMicrosecond);

// The same draw in the same kind of context with the 16 uniforms set by hand on the program the
// back-end linked: what the draw costs there.
void BM_offscreen_16_uniforms_and_draw(benchmark::State &state) {
    Shader s;
    if (!s.x || pxm::gl::pxm_gl_shader_glsl_bind(s.x)) {
        state.SkipWithError("no GLSL program");
        return;
    }
    const GLuint program = static_cast<GLuint>(s.x->built);
    draw_by_hand(state, program);
}
BENCHMARK(BM_offscreen_16_uniforms_and_draw)->Unit(benchmark::kMicrosecond);

// The bind alone: the 16 values stored and handed over, without a draw.
void BM_glsl_bind_16_changed_uniforms(benchmark::State &state) {
    Shader s;
    if (!s.x || pxm::gl::pxm_gl_shader_glsl_bind(s.x)) {
        state.SkipWithError("no GLSL program");
        return;
    }
    float k = 0.f;
    for (auto _ : state) {
        k += 1e-3f;
        s.change_and_bind(k);
        pxm::gl::pxm_gl_shader_glsl_unbind(s.x);
    }
}
BENCHMARK(BM_glsl_bind_16_changed_uniforms)->Unit(benchmark::kMicrosecond);

GLuint compile(GLenum type, const char *text) {
    GLuint o = glCreateShader(type);
    glShaderSource(o, 1, &text, nullptr);
    glCompileShader(o);
    return o;
}

void BM_egl_16_uniforms_and_draw(benchmark::State &state) {
    pxmbench::EglContext c(kSize, kSize);
    if (!c.ok()) {
        state.SkipWithError("no EGL context");
        return;
    }
    glViewport(0, 0, kSize, kSize);
    const std::string fragment = fragment_text();
    GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, kVertex));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, fragment.c_str()));
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        state.SkipWithError("no program");
        return;
    }
    draw_by_hand(state, program);
    glDeleteProgram(program);
}
BENCHMARK(BM_egl_16_uniforms_and_draw)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) { return pxmbench::run(argc, argv); }
