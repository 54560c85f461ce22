// Gradient noise over a 256 x 256 x 64 grid with a spacing of 0.05: through the float32 slot of its
// interface (the goal: at least 1.5 times the outside library's quintic-weighted gradient noise,
// measured in the same run), through the float64 and 16.16 slots, in two coordinates, and by the
// message "eval".
#include <chrono>
#include <cstdint>

#include "grid_bench.h"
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

// The grid's coordinates along an axis, worked out once so that the runs time the noise alone.
template <typename T> struct Axis {
    T at[kW > kD ? kW : kD];
    Axis() {
        for (int i = 0; i < static_cast<int>(sizeof at / sizeof at[0]); ++i) at[i] = static_cast<T>(i * kStep);
    }
};
const Axis<float> kFloat;
const Axis<double> kDouble;

template <typename Sample> void slice(int z, Sample sample) { pxmbench::slice<kW, kH>(z, sample); }
template <typename Sample> void grid(benchmark::State &state, Sample sample) { pxmbench::grid<kW, kH, kD>(state, sample); }

void BM_GradientFloat32_3D(benchmark::State &state) {
    Noise n;
    float sum = 0;
    grid(state, [&](int x, int y, int z) {
        const float p[3] = {kFloat.at[x], kFloat.at[y], kFloat.at[z]};
        sum += n.iface->evalfloat32_3d(n.object, 3, p);
    });
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_GradientFloat32_3D)->Unit(benchmark::kMillisecond);

void BM_GradientFloat64_3D(benchmark::State &state) {
    Noise n;
    double sum = 0;
    grid(state, [&](int x, int y, int z) {
        const double p[3] = {kDouble.at[x], kDouble.at[y], kDouble.at[z]};
        sum += n.iface->evalfloat64_3d(n.object, 3, p);
    });
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_GradientFloat64_3D)->Unit(benchmark::kMillisecond);

void BM_GradientFixed_3D(benchmark::State &state) {
    Noise n;
    int64_t sum = 0;  // thousands of 16.16 values: more than 32 bits hold
    grid(state, [&](int x, int y, int z) {
        const int32_t p[3] = {static_cast<int32_t>(kDouble.at[x] * 65536), static_cast<int32_t>(kDouble.at[y] * 65536),
                              static_cast<int32_t>(kDouble.at[z] * 65536)};
        sum += n.iface->evalfixed_3d(n.object, 3, p);
    });
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_GradientFixed_3D)->Unit(benchmark::kMillisecond);

// The same number of samples in two coordinates: the 64 slices side by side along y.
void BM_GradientFloat32_2D(benchmark::State &state) {
    Noise n;
    float sum = 0;
    grid(state, [&](int x, int y, int z) {
        const float p[2] = {kFloat.at[x], static_cast<float>(kDouble.at[y] + z * kH * kStep)};
        sum += n.iface->evalfloat32_2d(n.object, 2, p);
    });
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_GradientFloat32_2D)->Unit(benchmark::kMillisecond);

void BM_GradientEvalMessage_3D(benchmark::State &state) {
    Noise n;
    t_symbol *eval = gensym("eval");
    float sum = 0;
    grid(state, [&](int x, int y, int z) {
        t_atom p[3], r;
        atom_setfloat(p, kDouble.at[x]);
        atom_setfloat(p + 1, kDouble.at[y]);
        atom_setfloat(p + 2, kDouble.at[z]);
        object_method_typed(n.object, eval, 3, p, &r);
        sum += atom_getfloat(&r);
    });
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_GradientEvalMessage_3D)->Unit(benchmark::kMillisecond);

#ifdef PXM_BENCH_LIBNOISE
void BM_Libnoise_GradientCoherentNoise3D(benchmark::State &state) {
    double sum = 0;
    grid(state, [&](int x, int y, int z) {
        sum += noise::GradientCoherentNoise3D(kDouble.at[x], kDouble.at[y], kDouble.at[z], 0, noise::QUALITY_BEST);
    });
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_Libnoise_GradientCoherentNoise3D)->Unit(benchmark::kMillisecond);

// Both over the same grid, one slice of each in turn, so that a busy machine slows both alike:
// the rates of each and their ratio (the goal: 1.5 or more).
void BM_GradientFloat32_3D_BesideLibnoise(benchmark::State &state) {
    Noise n;
    double ours = 0, theirs = 0, sum = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        for (int z = 0; z < kD; ++z) {
            const auto t0 = Clock::now();
            slice(z, [&](int x, int y, int zz) {
                const float p[3] = {kFloat.at[x], kFloat.at[y], kFloat.at[zz]};
                sum += n.iface->evalfloat32_3d(n.object, 3, p);
            });
            const auto t1 = Clock::now();
            slice(z, [&](int x, int y, int zz) {
                sum += noise::GradientCoherentNoise3D(kDouble.at[x], kDouble.at[y], kDouble.at[zz], 0,
                                                      noise::QUALITY_BEST);
            });
            const auto t2 = Clock::now();
            ours += std::chrono::duration<double>(t1 - t0).count();
            theirs += std::chrono::duration<double>(t2 - t1).count();
        }
    }
    benchmark::DoNotOptimize(sum);
    const double samples = static_cast<double>(state.iterations()) * kW * kH * kD;
    state.counters["ours_per_second"] = samples / ours;
    state.counters["libnoise_per_second"] = samples / theirs;
    state.counters["ratio"] = theirs / ours;
}
BENCHMARK(BM_GradientFloat32_3D_BesideLibnoise)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char **argv) { return pxmbench::run(argc, argv); }
