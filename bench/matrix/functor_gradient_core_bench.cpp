// Gradient noise over a 256 x 256 x 64 grid at step 0.05: through the float32 slot of its
// interface (the goal: at least 1.5 times the outside library's quintic-weighted gradient noise,
// measured in the same run), through the float64 and 16.16 slots, in two coordinates, and by the
// message "eval".
#include <cstdint>

#include "pxm_bench_start.h"
#include "pxm_functor.h"
#include "rux_atom.h"
#include "rux_object.h"

#ifdef PXM_BENCH_LIBNOISE
#include <libnoise/noise.h>
#endif

namespace {

constexpr int kW = 256, kH = 256, kD = 64;
constexpr double kStep = 0.05;

struct Noise {
    void *object = nullptr;
    t_pxm_functor_interface *iface = nullptr;
    Noise() { pxm_functor_new_object_with_interface(&object, &iface, nullptr, gensym("noise.gradient")); }
    ~Noise() {
        if (object) pxm_object_free(object);
    }
};

template <typename Sample> void grid(benchmark::State &state, Sample sample) {
    for (auto _ : state) {
        for (int z = 0; z < kD; ++z)
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) sample(x * kStep, y * kStep, z * kStep);
    }
    state.SetItemsProcessed(state.iterations() * kW * kH * kD);
}

void BM_GradientFloat32_3D(benchmark::State &state) {
    Noise n;
    float sum = 0;
    grid(state, [&](double x, double y, double z) {
        const float p[3] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
        sum += n.iface->evalfloat32_3d(n.object, 3, p);
    });
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_GradientFloat32_3D)->Unit(benchmark::kMillisecond);

void BM_GradientFloat64_3D(benchmark::State &state) {
    Noise n;
    double sum = 0;
    grid(state, [&](double x, double y, double z) {
        const double p[3] = {x, y, z};
        sum += n.iface->evalfloat64_3d(n.object, 3, p);
    });
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_GradientFloat64_3D)->Unit(benchmark::kMillisecond);

void BM_GradientFixed_3D(benchmark::State &state) {
    Noise n;
    int32_t sum = 0;
    grid(state, [&](double x, double y, double z) {
        const int32_t p[3] = {static_cast<int32_t>(x * 65536), static_cast<int32_t>(y * 65536),
                              static_cast<int32_t>(z * 65536)};
        sum += n.iface->evalfixed_3d(n.object, 3, p);
    });
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_GradientFixed_3D)->Unit(benchmark::kMillisecond);

// The same number of samples in two coordinates: the 64 slices side by side along y.
void BM_GradientFloat32_2D(benchmark::State &state) {
    Noise n;
    float sum = 0;
    grid(state, [&](double x, double y, double z) {
        const float p[2] = {static_cast<float>(x), static_cast<float>(y + z * kH)};
        sum += n.iface->evalfloat32_2d(n.object, 2, p);
    });
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_GradientFloat32_2D)->Unit(benchmark::kMillisecond);

void BM_GradientEvalMessage_3D(benchmark::State &state) {
    Noise n;
    t_symbol *eval = gensym("eval");
    float sum = 0;
    grid(state, [&](double x, double y, double z) {
        t_atom p[3], r;
        atom_setfloat(p, x);
        atom_setfloat(p + 1, y);
        atom_setfloat(p + 2, z);
        object_method_typed(n.object, eval, 3, p, &r);
        sum += atom_getfloat(&r);
    });
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_GradientEvalMessage_3D)->Unit(benchmark::kMillisecond);

#ifdef PXM_BENCH_LIBNOISE
void BM_Libnoise_GradientCoherentNoise3D(benchmark::State &state) {
    double sum = 0;
    grid(state, [&](double x, double y, double z) {
        sum += noise::GradientCoherentNoise3D(x, y, z, 0, noise::QUALITY_BEST);
    });
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_Libnoise_GradientCoherentNoise3D)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char **argv) { return pxmbench::run(argc, argv); }
