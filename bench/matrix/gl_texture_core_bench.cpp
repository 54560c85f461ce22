// Textures on Mesa's software renderer, each beside the plain work it wraps in the same run:
// - a 1920 x 1080 char matrix sent by "pxm_matrix" and bound (uploaded), "static" against a plain
//   EGL program's 8 MB memcpy plus glTexSubImage2D of GL_BGRA / GL_UNSIGNED_BYTE (goal: within
//   1.2 times), "dynamic" against its plain glTexSubImage2D of GL_BGRA /
//   GL_UNSIGNED_INT_8_8_8_8 (goal: within 1.2 times);
// - "tomatrix" of that texture into a matrix, against a plain glGetTexImage (goal: within 1.5
//   times);
// - float32 to half precision of a 1920 x 1080 matrix of 4 planes, the texture's conversion on one
//   thread against Imath's imath_float_to_half (goal: at least 0.8 of its speed) and on the
//   library's workers against the processor's F16C conversion on one thread (goal: as fast);
// - "bind" and "unbind" of a made texture (goal: 2 us for the pair).
#include <GL/gl.h>
#include <GL/glext.h>
#include <immintrin.h>
#ifdef PXM_BENCH_IMATH
#include <Imath/half.h>
#endif

#include <cstring>
#include <vector>

#include "gl_bench_egl.h"
#include "matrix/core/math/pxm_half_internal.h"
#include "pxm_bench_start.h"
#include "pxm_gl_context.h"

namespace {

constexpr int32_t kW = 1920, kH = 1080;

struct Matrix {
    pxm_matrix *m;
    Matrix(const char *type, int32_t planes) : m(pxmbench::matrix(type, planes, kW, kH)) {}
    ~Matrix() { pxm_object_free(m); }
};

// A library offscreen context (with its capability record) on a small matrix, current while it
// lives; textures are made in it.
struct Context {
    Matrix target{"char", 4};
    t_pxm_gl_context *c = nullptr;
    Context() {
        t_pxm_gl_context_request r{0, 1, 0, nullptr, nullptr};
        c = pxm_gl_create_context(target.m, &r);
    }
    ~Context() {
        pxm_gl_set_context(nullptr);
        pxm_gl_destroy_context(c);
    }
};

void message(void *x, const char *selector, t_atom *a = nullptr) {
    object_method_typed(x, gensym(selector), a ? 1 : 0, a, nullptr);
}

// A texture fed with a registered 1920 x 1080 char matrix in the given mode.
struct Texture {
    Matrix source{"char", 4};
    void *x = nullptr;
    t_atom name;
    explicit Texture(const char *mode) {
        for (int32_t i = 0; i < source.m->info.size; ++i) source.m->data[i] = static_cast<char>(i * 7);
        pxm_object_method(source.m, gensym("register"), gensym("bench_texture_source"));
        atom_setsym(&name, gensym("bench_texture_source"));
        x = pxm_object_new(gensym("pxm_gl_texture"), gensym("bench_texture_dest"));
        t_atom m;
        atom_setsym(&m, gensym(mode));
        object_attr_setvalueof(x, gensym("mode"), 1, &m);
        upload();
    }
    ~Texture() {
        if (x) pxm_object_free(x);
    }
    void upload() {
        message(x, "pxm_matrix", &name);
        message(x, "bind");
        message(x, "unbind");
    }
};

void BM_texture_static_upload_1080p(benchmark::State &state) {
    Context ctx;
    Texture t("static");
    for (auto _ : state) t.upload();
    glFinish();
}
BENCHMARK(BM_texture_static_upload_1080p)->Unit(benchmark::kMillisecond);

void BM_texture_dynamic_upload_1080p(benchmark::State &state) {
    Context ctx;
    Texture t("dynamic");
    for (auto _ : state) t.upload();
    glFinish();
}
BENCHMARK(BM_texture_dynamic_upload_1080p)->Unit(benchmark::kMillisecond);

// The plain EGL program: a rectangle texture of the size, replaced each time.
struct PlainTexture {
    pxmbench::EglContext context{64, 64};
    GLuint name = 0;
    std::vector<unsigned char> pixels = std::vector<unsigned char>(static_cast<size_t>(kW) * kH * 4, 7);
    PlainTexture() {
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_RECTANGLE, name);
        glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, kW, kH, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    }
    ~PlainTexture() { glDeleteTextures(1, &name); }
};

void BM_plain_memcpy_and_upload_bgra_ubyte_1080p(benchmark::State &state) {
    PlainTexture t;
    std::vector<unsigned char> copy(t.pixels.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), t.pixels.data(), copy.size());
        glTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, kW, kH, GL_BGRA, GL_UNSIGNED_BYTE, copy.data());
        benchmark::ClobberMemory();
    }
    glFinish();
}
BENCHMARK(BM_plain_memcpy_and_upload_bgra_ubyte_1080p)->Unit(benchmark::kMillisecond);

void BM_plain_upload_bgra_8888_1080p(benchmark::State &state) {
    PlainTexture t;
    for (auto _ : state) {
        glTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, kW, kH, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8, t.pixels.data());
        benchmark::ClobberMemory();
    }
    glFinish();
}
BENCHMARK(BM_plain_upload_bgra_8888_1080p)->Unit(benchmark::kMillisecond);

void BM_texture_tomatrix_1080p(benchmark::State &state) {
    Context ctx;
    Texture t("static");
    Matrix out("char", 4);
    t_atom a;
    atom_setobj(&a, out.m);
    for (auto _ : state) message(t.x, "tomatrix", &a);
}
BENCHMARK(BM_texture_tomatrix_1080p)->Unit(benchmark::kMillisecond);

void BM_plain_get_tex_image_1080p(benchmark::State &state) {
    PlainTexture t;
    std::vector<unsigned char> out(t.pixels.size());
    for (auto _ : state) {
        glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_BGRA, GL_UNSIGNED_BYTE, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_plain_get_tex_image_1080p)->Unit(benchmark::kMillisecond);

// The float data the conversions read: values across the half range, some below it.
std::vector<float> &floats() {
    static std::vector<float> v = [] {
        std::vector<float> f(static_cast<size_t>(kW) * kH * 4);
        for (size_t i = 0; i < f.size(); ++i) f[i] = static_cast<float>(static_cast<int>(i % 20011) - 10000) * 0.37f;
        return f;
    }();
    return v;
}

void BM_half_texture_conversion_one_thread(benchmark::State &state) {
    std::vector<float> &in = floats();
    std::vector<uint16_t> out(in.size());
    for (auto _ : state) {
        pxm::floats_to_halves(in.data(), out.data(), in.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_half_texture_conversion_one_thread)->Unit(benchmark::kMillisecond);

#ifdef PXM_BENCH_IMATH
void BM_half_imath_one_thread(benchmark::State &state) {
    std::vector<float> &in = floats();
    std::vector<uint16_t> out(in.size());
    for (auto _ : state) {
        for (size_t i = 0; i < in.size(); ++i) out[i] = imath_float_to_half(in[i]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_half_imath_one_thread)->Unit(benchmark::kMillisecond);
#endif

void BM_half_texture_conversion_workers(benchmark::State &state) {
    Matrix m("float32", 4);
    std::memcpy(m.m->data, floats().data(), floats().size() * sizeof(float));
    std::vector<uint16_t> out(floats().size());
    // As the texture's upload runs it: rows split over the library's workers.
    for (auto _ : state) {
        pxm::float_rows_to_halves(&m.m->info, m.m->data, out.data(), int64_t{kW} * 4);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(out.size()));
}
BENCHMARK(BM_half_texture_conversion_workers)->Unit(benchmark::kMillisecond)->UseRealTime();

__attribute__((target("f16c"))) void f16c_convert(const float *in, uint16_t *out, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm256_cvtps_ph(_mm256_loadu_ps(in + i), 0));
    for (; i < n; ++i) out[i] = pxm_float_to_half(in[i]);
}

void BM_half_f16c_one_thread(benchmark::State &state) {
    std::vector<float> &in = floats();
    std::vector<uint16_t> out(in.size());
    for (auto _ : state) {
        f16c_convert(in.data(), out.data(), in.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_half_f16c_one_thread)->Unit(benchmark::kMillisecond);

void BM_texture_bind_unbind(benchmark::State &state) {
    Context ctx;
    Texture t("static");
    t_symbol *bind = gensym("bind"), *unbind = gensym("unbind");
    for (auto _ : state) {
        object_method_typed(t.x, bind, 0, nullptr, nullptr);
        object_method_typed(t.x, unbind, 0, nullptr, nullptr);
    }
}
BENCHMARK(BM_texture_bind_unbind)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) { return pxmbench::run(argc, argv); }
