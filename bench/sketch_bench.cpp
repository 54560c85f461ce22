// The sketch family: drawing messages with the picture read back, blended blits, resampling and
// strokes, each beside what an outside program or library takes for the same work: a plain EGL
// program making the same GL calls, and the image library's weighted sum and bicubic resize.
#define EGL_NO_X11 1
#define MESA_EGL_NO_X11_HEADERS 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "graphics/pictures/bitwrap.h"
#include "objects/sketch/sketch.h"
#include "objects/sketch/sketch_spline.h"
#include "rux.h"

#ifdef RUX_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using namespace rux::sketch;

t_object *make(const char *cls, std::vector<t_atom> args) {
    return static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym(cls), static_cast<long>(args.size()), args.data()));
}
t_atom L(long v) {
    t_atom a;
    atom_setlong(&a, static_cast<t_atom_long>(v));
    return a;
}
t_atom F(double v) {
    t_atom a;
    atom_setfloat(&a, v);
    return a;
}
t_atom S(const char *s) {
    t_atom a;
    atom_setsym(&a, gensym(s));
    return a;
}
void send(t_object *o, t_symbol *s, std::vector<t_atom> &args) {
    object_method_typed(o, s, static_cast<long>(args.size()), args.data(), nullptr);
}

// 1,000 vertices from a sequence that every run repeats.
std::vector<std::array<float, 3>> vertices() {
    std::vector<std::array<float, 3>> v(1000);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(-1, 1);
    for (auto &p : v) p = {d(rng), d(rng), 0};
    return v;
}

void SketchVerticesAndGetnative(benchmark::State &state) {
    t_object *s = make("sketch", {L(512), L(512)});
    const auto vs = vertices();
    t_symbol *glbegin = gensym("glbegin"), *glvertex = gensym("glvertex"), *glend = gensym("glend"),
             *getnative = gensym("getnative");
    std::vector<t_atom> points{S("points")}, none, xyz(3);
    for (auto _ : state) {
        send(s, glbegin, points);
        for (const auto &p : vs) {
            for (int k = 0; k < 3; ++k) atom_setfloat(&xyz[size_t(k)], p[size_t(k)]);
            send(s, glvertex, xyz);
        }
        send(s, glend, none);
        benchmark::DoNotOptimize(object_method(s, getnative));
    }
    object_free(s);
}
BENCHMARK(SketchVerticesAndGetnative)->Unit(benchmark::kMillisecond);

// A program of its own: a pbuffer of the given size in the format the sketch draws with (8-bit
// colour without alpha, a 16-bit depth buffer), current while it lives.
class PlainEgl {
public:
    PlainEgl(int width, int height) {
        auto get = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        d_ = get(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        eglInitialize(d_, nullptr, nullptr);
        const EGLint want[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLConfig configs[256], config = nullptr;
        EGLint n = 0;
        eglChooseConfig(d_, want, configs, 256, &n);
        for (EGLint i = 0; i < n && !config; ++i) {
            EGLint r = 0, g = 0, b = 0, a = 0, depth = 0, samples = 0;
            eglGetConfigAttrib(d_, configs[i], EGL_RED_SIZE, &r);
            eglGetConfigAttrib(d_, configs[i], EGL_GREEN_SIZE, &g);
            eglGetConfigAttrib(d_, configs[i], EGL_BLUE_SIZE, &b);
            eglGetConfigAttrib(d_, configs[i], EGL_ALPHA_SIZE, &a);
            eglGetConfigAttrib(d_, configs[i], EGL_DEPTH_SIZE, &depth);
            eglGetConfigAttrib(d_, configs[i], EGL_SAMPLES, &samples);
            if (r == 8 && g == 8 && b == 8 && a == 0 && depth == 16 && samples == 0) config = configs[i];
        }
        const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        surface_ = eglCreatePbufferSurface(d_, config, size);
        eglBindAPI(EGL_OPENGL_API);
        c_ = eglCreateContext(d_, config, EGL_NO_CONTEXT, nullptr);
        eglMakeCurrent(d_, surface_, surface_, c_);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glPointSize(2);
        glLineWidth(2);
    }
    ~PlainEgl() {
        eglMakeCurrent(d_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(d_, c_);
        eglDestroySurface(d_, surface_);
    }

private:
    EGLDisplay d_;
    EGLSurface surface_;
    EGLContext c_;
};

// The same calls from a program of its own, the pixels read into memory.
void PlainEglVerticesAndReadback(benchmark::State &state) {
    PlainEgl egl(1024, 1024);
    std::vector<unsigned char> pixels(1024 * 1024 * 4);
    const auto vs = vertices();
    for (auto _ : state) {
        glBegin(GL_POINTS);
        for (const auto &p : vs) glVertex3fv(p.data());
        glEnd();
        glFinish();
        glFinish();
        glReadPixels(0, 0, 1024, 1024, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(PlainEglVerticesAndReadback)->Unit(benchmark::kMillisecond);

void fill_random(HBITMAP b, unsigned seed) {
    Geometry g;
    sketch_dib_geometry(b, &g);
    std::mt19937 rng(seed);
    for (int32_t y = 0; y < g.height; ++y)
        for (int32_t x = 0; x < 4 * g.width; ++x) g.row(y)[x] = static_cast<unsigned char>(rng());
}

// 1024 x 1024 blends: a constant weight (as the weighted sum), and each pixel's own alpha.
void SketchBlitBlend(benchmark::State &state) {
    HBITMAP src = sketch_dib_new(1024, 1024), dst = sketch_dib_new(1024, 1024);
    fill_random(src, 1);
    fill_random(dst, 2);
    const long flags = kBlitBlend | (state.range(0) ? kBlitConstantAlpha : 0);
    for (auto _ : state) benchmark::DoNotOptimize(sketch_dib_blit(src, dst, flags, 0, 0, 0, 0, 0, 0, 0, 0, 0.5));
    state.SetBytesProcessed(int64_t(state.iterations()) * 1024 * 1024 * 4);
    sketch_dib_free(src);
    sketch_dib_free(dst);
}
BENCHMARK(SketchBlitBlend)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void ImageScale1024To512(benchmark::State &state) {
    t_object *image = make("sketch_image", {L(1024), L(1024)});
    t_sketch_image *x = reinterpret_cast<t_sketch_image *>(image);
    std::vector<t_atom> down{L(512), L(512)};
    t_symbol *scale = gensym("scale");
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<t_atom> back{L(1024), L(1024)};
        object_attr_setvalueof(image, gensym("size"), 2, back.data());
        fill_random(x->bitmap, 3);
        state.ResumeTiming();
        send(image, scale, down);
    }
    object_free(image);
}
BENCHMARK(ImageScale1024To512)->Unit(benchmark::kMillisecond);

#ifdef RUX_BENCH_OPENCV
void OpenCvAddWeighted(benchmark::State &state) {
    cv::Mat a(1024, 1024, CV_8UC4), b(1024, 1024, CV_8UC4), out(1024, 1024, CV_8UC4);
    cv::randu(a, 0, 255);
    cv::randu(b, 0, 255);
    for (auto _ : state) {
        cv::addWeighted(a, 0.5, b, 0.5, 0, out);
        benchmark::DoNotOptimize(out.data);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 1024 * 1024 * 4);
}
BENCHMARK(OpenCvAddWeighted)->Unit(benchmark::kMicrosecond);

void OpenCvResizeCubic1024To512(benchmark::State &state) {
    cv::Mat a(1024, 1024, CV_8UC4), out;
    cv::randu(a, 0, 255);
    for (auto _ : state) {
        cv::resize(a, out, cv::Size(512, 512), 0, 0, cv::INTER_CUBIC);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(OpenCvResizeCubic1024To512)->Unit(benchmark::kMillisecond);
#endif

// 1,000 points of a pen's path: a spiral of three turns through the view, each step a few pixels
// long, as a hand draws a stroke.
std::vector<std::array<float, 3>> path() {
    std::vector<std::array<float, 3>> v(1000);
    for (size_t i = 0; i < v.size(); ++i) {
        const double t = double(i) / double(v.size()), angle = t * 6 * 3.14159265358979;
        v[i] = {float(0.9 * t * std::cos(angle)), float(0.9 * t * std::sin(angle)), 0};
    }
    return v;
}

// A stroke of 1,000 points from "beginstroke" to "endstroke": the points, the evaluation and the
// drawing handed to GL (the driver rasterises it meanwhile on its own threads). The first argument
// picks the line or the basic2d stroke, the second random points across the whole view (every
// span crossing half the picture) or a pen's path.
void Stroke1000Points(benchmark::State &state) {
    t_object *s = make("sketch", {L(256), L(256)});
    const auto vs = state.range(1) ? path() : vertices();
    t_symbol *begin = gensym("beginstroke"), *point = gensym("strokepoint"), *end = gensym("endstroke");
    std::vector<t_atom> kind{S(state.range(0) ? "basic2d" : "line")}, none, xy(2);
    for (auto _ : state) {
        send(s, begin, kind);
        for (const auto &p : vs) {
            atom_setfloat(&xy[0], p[0]);
            atom_setfloat(&xy[1], p[1]);
            send(s, point, xy);
        }
        send(s, end, none);
    }
    object_free(s);
}
BENCHMARK(Stroke1000Points)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

// The evaluation alone: 1,000 points, cubic, 20 segments a span, seven dimensions.
void StrokeEvaluate1000(benchmark::State &state) {
    t_sketch_spline spline;
    spline.dimcount = 7;
    spline.order = {3, 3, 3, -1, -1, -1, -1};
    for (const auto &p : vertices()) spline.points.push_back({p[0], p[1], 0, 0, 0, 0, 1});
    for (auto _ : state) benchmark::DoNotOptimize(sketch_spline_evaluate(spline, 20));
}
BENCHMARK(StrokeEvaluate1000)->Unit(benchmark::kMillisecond);

// What the line stroke hands GL, from a program of its own: a strip through as many vertices
// (999 spans of 21 samples), after waiting for the drawing before as "endstroke" does.
void PlainEglStripOfAStroke(benchmark::State &state) {
    PlainEgl egl(512, 512);
    t_sketch_spline spline;
    spline.dimcount = 3;
    spline.order = {3, 3, 3};
    for (const auto &p : state.range(0) ? path() : vertices()) spline.points.push_back({p[0], p[1], 0});
    const auto samples = sketch_spline_evaluate(spline, 20);
    const auto &x = samples->samples[0], &y = samples->samples[1], &z = samples->samples[2];
    for (auto _ : state) {
        glFinish();
        glColor4f(0, 0, 0, 1);
        glBegin(GL_LINE_STRIP);
        for (size_t i = 0; i < x.size(); ++i) glVertex3f(float(x[i]), float(y[i]), float(z[i]));
        glEnd();
    }
}
BENCHMARK(PlainEglStripOfAStroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
