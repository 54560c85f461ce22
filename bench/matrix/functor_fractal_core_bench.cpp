// Fractals of detail 3 over gradient noise in three coordinates, through the float32 slot, over a
// 128 x 128 x 32 grid with a spacing of 0.05. A fractal should take at most 1.15 times three
// evaluations of its basis alone, and run at least 1.5 times as fast as the outside library's
// 3-octave gradient fractal and ridged multifractal (best quality), measured slice by slice in
// the same run.
#include <chrono>
#include <cstdint>
#include <functional>

#include "grid_bench.h"
#include "pxm_bench_start.h"
#include "pxm_functor.h"
#include "rux_atom.h"
#include "rux_object.h"

#ifdef PXM_BENCH_LIBNOISE
#include <libnoise/noise.h>
#endif

namespace {

constexpr int kW = 128, kH = 128, kD = 32;
constexpr double kStep = 0.05;

struct Functor : pxmbench::FunctorObject {
    using FunctorObject::FunctorObject;
    float at(float x, float y, float z) const {
        const float p[3] = {x, y, z};
        return iface->evalfloat32(object, 3, p);
    }
};

float coordinate(int i) { return static_cast<float>(i * kStep); }

template <typename Sample> void slice(int z, Sample sample) { pxmbench::slice<kW, kH>(z, sample); }
template <typename Sample> void grid(benchmark::State &state, Sample sample) { pxmbench::grid<kW, kH, kD>(state, sample); }

void fractal(benchmark::State &state, const char *name) {
    Functor f(name);
    float sum = 0;
    grid(state, [&](int x, int y, int z) { sum += f.at(coordinate(x), coordinate(y), coordinate(z)); });
    benchmark::DoNotOptimize(sum);
}

void BM_Turbulence3_Float32_3D(benchmark::State &state) { fractal(state, "turbulence"); }
BENCHMARK(BM_Turbulence3_Float32_3D)->Unit(benchmark::kMillisecond);

void BM_MultiRidged3_Float32_3D(benchmark::State &state) { fractal(state, "multi.ridged"); }
BENCHMARK(BM_MultiRidged3_Float32_3D)->Unit(benchmark::kMillisecond);

// Three evaluations of the basis at the octaves' coordinates, summed: the floor of the fractals.
void BM_ThreeGradientEvaluations_Float32_3D(benchmark::State &state) {
    Functor g("noise.gradient");
    const float l = 2.112f;
    float sum = 0;
    grid(state, [&](int x, int y, int z) {
        const float a = coordinate(x), b = coordinate(y), c = coordinate(z);
        sum += g.at(a, b, c) + g.at(l * a, l * b, l * c) + g.at(l * l * a, l * l * b, l * l * c);
    });
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_ThreeGradientEvaluations_Float32_3D)->Unit(benchmark::kMillisecond);

using Clock = std::chrono::steady_clock;

// Two samplers over the same grid, one slice of each in turn, so that a busy machine slows both
// alike: the rate of each and the ratio of the first's rate to the second's.
void beside(benchmark::State &state, const std::function<float(int, int, int)> &ours,
            const std::function<double(int, int, int)> &theirs, const char *a, const char *b) {
    double t_ours = 0, t_theirs = 0, sum = 0;
    for (auto _ : state) {
        for (int z = 0; z < kD; ++z) {
            const auto t0 = Clock::now();
            slice(z, [&](int x, int y, int zz) { sum += ours(x, y, zz); });
            const auto t1 = Clock::now();
            slice(z, [&](int x, int y, int zz) { sum += theirs(x, y, zz); });
            const auto t2 = Clock::now();
            t_ours += std::chrono::duration<double>(t1 - t0).count();
            t_theirs += std::chrono::duration<double>(t2 - t1).count();
        }
    }
    benchmark::DoNotOptimize(sum);
    const double samples = static_cast<double>(state.iterations()) * kW * kH * kD;
    state.counters[std::string(a) + "_per_second"] = samples / t_ours;
    state.counters[std::string(b) + "_per_second"] = samples / t_theirs;
    state.counters["ratio"] = t_theirs / t_ours;
}

// A fractal beside the three evaluations of its basis.
void beside_three(benchmark::State &state, const char *name) {
    Functor f(name), g("noise.gradient");
    const float l = 2.112f;
    beside(
        state, [&](int x, int y, int z) { return f.at(coordinate(x), coordinate(y), coordinate(z)); },
        [&](int x, int y, int z) {
            const float a = coordinate(x), b = coordinate(y), c = coordinate(z);
            return static_cast<double>(g.at(a, b, c) + g.at(l * a, l * b, l * c) + g.at(l * l * a, l * l * b, l * l * c));
        },
        name, "three_gradients");
}

void BM_TurbulenceBesideThreeGradients(benchmark::State &state) { beside_three(state, "turbulence"); }
BENCHMARK(BM_TurbulenceBesideThreeGradients)->Unit(benchmark::kMillisecond);

void BM_RidgedBesideThreeGradients(benchmark::State &state) { beside_three(state, "multi.ridged"); }
BENCHMARK(BM_RidgedBesideThreeGradients)->Unit(benchmark::kMillisecond);

#ifdef PXM_BENCH_LIBNOISE
void BM_TurbulenceBesideLibnoisePerlin(benchmark::State &state) {
    Functor f("turbulence");
    noise::module::Perlin perlin;
    perlin.SetOctaveCount(3);
    perlin.SetNoiseQuality(noise::QUALITY_BEST);
    beside(
        state, [&](int x, int y, int z) { return f.at(coordinate(x), coordinate(y), coordinate(z)); },
        [&](int x, int y, int z) { return perlin.GetValue(x * kStep, y * kStep, z * kStep); }, "turbulence", "libnoise");
}
BENCHMARK(BM_TurbulenceBesideLibnoisePerlin)->Unit(benchmark::kMillisecond);

void BM_RidgedBesideLibnoiseRidgedMulti(benchmark::State &state) {
    Functor f("multi.ridged");
    noise::module::RidgedMulti ridged;
    ridged.SetOctaveCount(3);
    ridged.SetNoiseQuality(noise::QUALITY_BEST);
    beside(
        state, [&](int x, int y, int z) { return f.at(coordinate(x), coordinate(y), coordinate(z)); },
        [&](int x, int y, int z) { return ridged.GetValue(x * kStep, y * kStep, z * kStep); }, "ridged", "libnoise");
}
BENCHMARK(BM_RidgedBesideLibnoiseRidgedMulti)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char **argv) { return pxmbench::run(argc, argv); }
