// Simplex, voronoi and convolution noises and the distance and filter kernels, float32 on one
// thread through the functor interface, each beside its outside anchor in the same run: slices
// of ours and theirs alternate, so a busy machine slows both alike, and the counters give both
// rates and their ratio (theirs' time over ours).
//   simplex 2-D and 3-D beside GLM's simplex noise (goals: ratio 3 and 4);
//   voronoi, one feature a cell ("density" 0.5), euclidean.squared, 3-D beside the outside
//   library's voronoi with the distance added (goal: ratio 10), and 2-D on its own;
//   value.convolution in 3-D (64 lattice values; goal 6.9 M samples/s) and sparse.convolution;
//   three-input euclidean and lanczossinc beside the same formula inline (goal: ratio 0.5 or more).
#include <chrono>
#include <cmath>
#include <cstdint>

#include "pxm_bench_start.h"
#include "pxm_functor.h"
#include "rux_atom.h"
#include "rux_object.h"

#ifdef PXM_BENCH_GLM
#include <glm/gtc/noise.hpp>
#endif
#ifdef PXM_BENCH_LIBNOISE
#include <libnoise/noise.h>
#endif

namespace {

constexpr int kW = 128, kH = 128, kD = 16;
constexpr float kStep = 0.0731f;

using Functor = pxmbench::FunctorObject;

inline float at(int i) { return static_cast<float>(i) * kStep; }

// One z slice of the grid, the sample given x, y and z.
template <typename Sample> double slice(int z, Sample sample) {
    double sum = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) sum += sample(at(x), at(y), at(z) + 0.37f);
    return sum;
}

template <typename Sample> void grid(benchmark::State &state, Sample sample) {
    double sum = 0;
    for (auto _ : state)
        for (int z = 0; z < kD; ++z) sum += slice(z, sample);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kW * kH * kD);
}

// Ours and theirs slice by slice; rates in samples a second and theirs' time over ours.
template <typename Ours, typename Theirs> void beside(benchmark::State &state, Ours ours, Theirs theirs) {
    using Clock = std::chrono::steady_clock;
    double t_ours = 0, t_theirs = 0, sum = 0;
    for (auto _ : state) {
        for (int z = 0; z < kD; ++z) {
            const auto t0 = Clock::now();
            sum += slice(z, ours);
            const auto t1 = Clock::now();
            sum += slice(z, theirs);
            const auto t2 = Clock::now();
            t_ours += std::chrono::duration<double>(t1 - t0).count();
            t_theirs += std::chrono::duration<double>(t2 - t1).count();
        }
    }
    benchmark::DoNotOptimize(sum);
    const double samples = static_cast<double>(state.iterations()) * kW * kH * kD;
    state.counters["ours_M_per_s"] = samples / t_ours / 1e6;
    state.counters["theirs_M_per_s"] = samples / t_theirs / 1e6;
    state.counters["ratio"] = t_theirs / t_ours;
}

auto eval2(const Functor &f) {
    return [&f](float x, float y, float) {
        const float p[2] = {x, y};
        return static_cast<double>(f.iface->evalfloat32_2d(f.object, 2, p));
    };
}

auto eval3(const Functor &f) {
    return [&f](float x, float y, float z) {
        const float p[3] = {x, y, z};
        return static_cast<double>(f.iface->evalfloat32_3d(f.object, 3, p));
    };
}

#ifdef PXM_BENCH_GLM
void BM_Simplex2D_BesideGlm(benchmark::State &state) {
    Functor f("simplex");
    beside(state, eval2(f), [](float x, float y, float z) { return static_cast<double>(glm::simplex(glm::vec2(x, y + z))); });
}
BENCHMARK(BM_Simplex2D_BesideGlm)->Unit(benchmark::kMillisecond);

void BM_Simplex3D_BesideGlm(benchmark::State &state) {
    Functor f("simplex");
    beside(state, eval3(f), [](float x, float y, float z) { return static_cast<double>(glm::simplex(glm::vec3(x, y, z))); });
}
BENCHMARK(BM_Simplex3D_BesideGlm)->Unit(benchmark::kMillisecond);
#endif

void BM_Simplex4D(benchmark::State &state) {
    Functor f("simplex");
    grid(state, [&f](float x, float y, float z) {
        const float p[4] = {x, y, z, x - y};
        return static_cast<double>(f.iface->evalfloat32(f.object, 4, p));
    });
}
BENCHMARK(BM_Simplex4D)->Unit(benchmark::kMillisecond);

void voronoi_setup(Functor &f) {
    f.set("density", 0.5);
    f.set("features", 1);
    f.set("distance", "euclidean.squared");
}

#ifdef PXM_BENCH_LIBNOISE
void BM_Voronoi3D_BesideLibnoise(benchmark::State &state) {
    Functor f("voronoi");
    voronoi_setup(f);
    noise::module::Voronoi theirs;
    theirs.EnableDistance(true);
    theirs.SetFrequency(1.0);
    beside(state, eval3(f), [&theirs](float x, float y, float z) { return theirs.GetValue(x, y, z); });
}
BENCHMARK(BM_Voronoi3D_BesideLibnoise)->Unit(benchmark::kMillisecond);
#endif

void BM_Voronoi2D(benchmark::State &state) {
    Functor f("voronoi");
    voronoi_setup(f);
    grid(state, eval2(f));
}
BENCHMARK(BM_Voronoi2D)->Unit(benchmark::kMillisecond);

void BM_Voronoi3D(benchmark::State &state) {
    Functor f("voronoi");
    voronoi_setup(f);
    grid(state, eval3(f));
}
BENCHMARK(BM_Voronoi3D)->Unit(benchmark::kMillisecond);

void BM_ValueConvolution3D(benchmark::State &state) {
    Functor f("value.convolution");
    grid(state, eval3(f));
}
BENCHMARK(BM_ValueConvolution3D)->Unit(benchmark::kMillisecond);

void BM_ValueConvolution2D(benchmark::State &state) {
    Functor f("value.convolution");
    grid(state, eval2(f));
}
BENCHMARK(BM_ValueConvolution2D)->Unit(benchmark::kMillisecond);

void BM_ValueConvolution3D_FunctorKernel(benchmark::State &state) {
    Functor f("value.convolution");
    f.set("kernel", 0.0);
    grid(state, eval3(f));
}
BENCHMARK(BM_ValueConvolution3D_FunctorKernel)->Unit(benchmark::kMillisecond);

void BM_SparseConvolution2D(benchmark::State &state) {
    Functor f("sparse.convolution");
    grid(state, eval2(f));
}
BENCHMARK(BM_SparseConvolution2D)->Unit(benchmark::kMillisecond);

void BM_SparseConvolution3D(benchmark::State &state) {
    Functor f("sparse.convolution");
    grid(state, eval3(f));
}
BENCHMARK(BM_SparseConvolution3D)->Unit(benchmark::kMillisecond);

// The kernels' formulas written out, for the cost of reaching them through the interface.
inline float lanczos(float x) {
    const float a = std::fabs(x * 0.5f);
    if (a < 0.00001f) return 1.0f;
    if (a > 1.0f) return 0.0f;
    const float t = a * 3.14159265f;
    return (std::sin(t) / t) * (std::sin(t) / t);
}

// Every input changes from one sample to the next, as offsets to scattered points do, so that
// the inline formula cannot keep a factor of the outer loops.
void BM_Euclidean3_BesideInline(benchmark::State &state) {
    Functor f("euclidean");
    auto ours = [&f](float x, float y, float z) {
        const float p[3] = {x, y - x, z + x};
        return static_cast<double>(f.iface->evalfloat32_3d(f.object, 3, p));
    };
    beside(state, ours, [](float x, float y, float z) {
        const float a = x, b = y - x, c = z + x;
        return static_cast<double>(std::sqrt(a * a + b * b + c * c));
    });
}
BENCHMARK(BM_Euclidean3_BesideInline)->Unit(benchmark::kMillisecond);

void BM_Lanczossinc3_BesideInline(benchmark::State &state) {
    Functor f("lanczossinc");
    auto ours = [&f](float x, float y, float z) {
        const float p[3] = {x * 0.03f, (y - x) * 0.03f, (z + x) * 0.03f};
        return static_cast<double>(f.iface->evalfloat32_3d(f.object, 3, p));
    };
    beside(state, ours, [](float x, float y, float z) {
        return static_cast<double>(lanczos(x * 0.03f) * lanczos((y - x) * 0.03f) * lanczos((z + x) * 0.03f));
    });
}
BENCHMARK(BM_Lanczossinc3_BesideInline)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) { return pxmbench::run(argc, argv); }
