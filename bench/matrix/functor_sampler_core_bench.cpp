// The regular sampler filling a 1920 x 1080 two-plane matrix with its grid's coordinates, in
// float32 and float64. The goals: on one thread within 1.2 times a plain loop that writes the same
// coordinates, and on eight workers at least four times one.
#include <cstdint>
#include <cstring>

#include "pxm_bench_start.h"
#include "rux_atom.h"
#include "rux_mess.h"
#include "rux_object.h"

namespace {

constexpr int32_t kW = 1920, kH = 1080;

void setting(const char *name, long value) {
    t_atom a;
    atom_setlong(&a, value);
    typedmess(static_cast<t_object *>(gensym("pxm")->thing), gensym(name), 1, &a);
}

void set_pair(void *x, const char *attr, double a, double b) {
    t_atom v[2];
    atom_setfloat(v, a);
    atom_setfloat(v + 1, b);
    object_attr_setvalueof(x, gensym(attr), 2, v);
}

void run_sampler(benchmark::State &state, const char *type, long workers) {
    setting("parallel", workers > 1 ? 1 : 0);
    setting("parallelthreads", workers);
    void *op = pxm_object_new(gensym("pxm_functor_sampler_regular"));
    set_pair(op, "scale", 2.0, 1.0);
    pxm_matrix *out = pxmbench::matrix(type, 2, kW, kH);
    t_symbol *calc = gensym("matrix_calc");
    bool odd = false;
    for (auto _ : state) {
        // An unchanged sampler writes nothing: each round moves the offset a little.
        set_pair(op, "offset", (odd = !odd) ? 0.25 : 0.0, -1.0);
        pxm_object_method(op, calc, nullptr, out);
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
    object_free(out);
    pxm_object_free(op);
    setting("parallel", 1);
    setting("parallelthreads", 8);
}

void BM_SamplerFloat32_1920x1080x2_Workers(benchmark::State &state) { run_sampler(state, "float32", state.range(0)); }
BENCHMARK(BM_SamplerFloat32_1920x1080x2_Workers)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SamplerFloat64_1920x1080x2_Workers(benchmark::State &state) { run_sampler(state, "float64", state.range(0)); }
BENCHMARK(BM_SamplerFloat64_1920x1080x2_Workers)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same coordinates by a plain loop: x advanced by a step along each row, y worked out per row.
template <typename T> void plain_loop(benchmark::State &state, const char *type) {
    pxm_matrix *out = pxmbench::matrix(type, 2, kW, kH);
    const T sx = static_cast<T>(2.0 / (kW - 1)), sy = static_cast<T>(1.0 / (kH - 1));
    bool odd = false;
    for (auto _ : state) {
        const T x0 = (odd = !odd) ? T(0.25) : T(0), y0 = T(-1);
        for (int32_t j = 0; j < kH; ++j) {
            T *row = reinterpret_cast<T *>(out->data + j * out->info.dimstride[1]);
            const T y = y0 + static_cast<T>(j) * sy;
            T x = x0;
            for (int32_t i = 0; i < kW; ++i, x += sx) {
                row[2 * i] = x;
                row[2 * i + 1] = y;
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
    object_free(out);
}

void BM_PlainLoopFloat32_1920x1080x2(benchmark::State &state) { plain_loop<float>(state, "float32"); }
BENCHMARK(BM_PlainLoopFloat32_1920x1080x2)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PlainLoopFloat64_1920x1080x2(benchmark::State &state) { plain_loop<double>(state, "float64"); }
BENCHMARK(BM_PlainLoopFloat64_1920x1080x2)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) { return pxmbench::run(argc, argv); }
