// GL contexts on Mesa's software renderer, each beside the plain EGL work it wraps:
// - making and destroying an offscreen context on a 64 x 48 matrix, against a plain EGL pbuffer
//   context of that size (goal: within 2 times);
// - a call bound through the context's procedure table, fetched before each call, against the
//   same entry point called through the pointer EGL gives (goal: at most 10 ns more);
// - a swap of an offscreen context on a 1920 x 1080 matrix, bitmap readback and copy into the
//   matrix (goal: 3 ms), against a bare BGRA readback of that size.
#define EGL_NO_X11 1
#define MESA_EGL_NO_X11_HEADERS 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <vector>

#include "gl_bench_egl.h"
#include "pxm_bench_start.h"
#include "pxm_gl_context.h"
#include "pxm_gl_proctable.h"

namespace {

// A char matrix of 4 planes and the given size.
struct Matrix {
    pxm_matrix *m;
    Matrix(int32_t width, int32_t height) : m(pxmbench::matrix("char", 4, width, height)) {}
    ~Matrix() { pxm_object_free(m); }
};

// An offscreen context on a matrix, current while it lives.
struct Offscreen {
    Matrix matrix;
    t_pxm_gl_context *c;
    Offscreen(int32_t width, int32_t height) : matrix(width, height) {
        t_pxm_gl_context_request r{0, 1, 0, nullptr, nullptr};
        c = pxm_gl_create_context(matrix.m, &r);
    }
    ~Offscreen() {
        pxm_gl_set_context(nullptr);
        pxm_gl_destroy_context(c);
    }
};

using pxmbench::Egl;
using pxmbench::egl;

void BM_offscreen_context_64x48(benchmark::State &state) {
    Matrix m(64, 48);
    for (auto _ : state) {
        t_pxm_gl_context_request r{0, 1, 0, nullptr, nullptr};
        t_pxm_gl_context *c = pxm_gl_create_context(m.m, &r);
        if (!c) {
            state.SkipWithError("no offscreen context");
            break;
        }
        pxm_gl_set_context(nullptr);
        pxm_gl_destroy_context(c);
    }
}
BENCHMARK(BM_offscreen_context_64x48)->Unit(benchmark::kMicrosecond);

void BM_egl_pbuffer_context_64x48(benchmark::State &state) {
    Egl &e = egl();
    const EGLint size[] = {EGL_WIDTH, 64, EGL_HEIGHT, 48, EGL_NONE};
    const EGLint version[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                              EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    for (auto _ : state) {
        EGLSurface s = eglCreatePbufferSurface(e.display, e.config, size);
        EGLContext c = eglCreateContext(e.display, e.config, EGL_NO_CONTEXT, version);
        if (s == EGL_NO_SURFACE || c == EGL_NO_CONTEXT || !eglMakeCurrent(e.display, s, s, c)) {
            state.SkipWithError("no EGL pbuffer context");
            break;
        }
        eglMakeCurrent(e.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(e.display, c);
        eglDestroySurface(e.display, s);
    }
}
BENCHMARK(BM_egl_pbuffer_context_64x48)->Unit(benchmark::kMicrosecond);

void BM_bound_call_through_proctable(benchmark::State &state) {
    Offscreen o(64, 48);
    _pxm_gl_get_proctable()->glBlendColor(0.f, 0.f, 0.f, 1.f);  // binds the slot
    float v = 0.f;
    for (auto _ : state) {
        _pxm_gl_get_proctable()->glBlendColor(v, 0.f, 0.f, 1.f);
        v += 1e-6f;
    }
}
BENCHMARK(BM_bound_call_through_proctable);

void BM_call_through_egl_pointer(benchmark::State &state) {
    Offscreen o(64, 48);
    auto blend_color = reinterpret_cast<PFNGLBLENDCOLORPROC>(eglGetProcAddress("glBlendColor"));
    float v = 0.f;
    for (auto _ : state) {
        blend_color(v, 0.f, 0.f, 1.f);
        benchmark::ClobberMemory();
        v += 1e-6f;
    }
}
BENCHMARK(BM_call_through_egl_pointer);

void BM_swap_buffers_1920x1080(benchmark::State &state) {
    Offscreen o(1920, 1080);
    glClearColor(1.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    for (auto _ : state) {
        if (!pxm_gl_swap_buffers(o.c)) {
            state.SkipWithError("swap failed");
            break;
        }
    }
}
BENCHMARK(BM_swap_buffers_1920x1080)->Unit(benchmark::kMillisecond);

void BM_bare_bgra_readback_1920x1080(benchmark::State &state) {
    Offscreen o(1920, 1080);
    glClearColor(1.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<unsigned char> pixels(1920 * 1080 * 4);
    for (auto _ : state) {
        glReadPixels(0, 0, 1920, 1080, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_bare_bgra_readback_1920x1080)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) { return pxmbench::run(argc, argv); }
