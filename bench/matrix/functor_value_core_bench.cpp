// Cell, checker, spline value and distorted noise in three coordinates over a 128 x 128 x 16 grid,
// on one thread through the functor interface, each beside its anchor in the same run (see
// grid_bench.h: "ratio" is theirs' time over ours):
//   cell noise beside the outside library's value noise of the floored point, one hash a cell
//   (goal: ratio 1 or more), in float32 and float64;
//   the checker with "smooth" 0 beside the outside library's checkerboard, the same parity rule
//   (goal: ratio 1 or more); with "smooth" 1 reported;
//   value.cubicspline (64 lattice values and 21 spline calls) beside the same reads and calls
//   written in line (goal: ratio 0.77 or more, within 1.3 times), and reported beside the outside
//   library's best-quality value noise (8 values);
//   the distorted noise beside its inner and outer functors called one after the other (goal:
//   ratio 0.91 or more, within 1.1 times).
#include <cmath>
#include <cstdint>
#include <vector>

#include "grid_bench.h"
#include "pxm_bench_start.h"
#include "pxm_cubicspline.h"
#include "pxm_functor.h"
#include "rux_atom.h"
#include "rux_object.h"

#ifdef PXM_BENCH_LIBNOISE
#include <libnoise/noise.h>
#endif

namespace {

constexpr int kW = 128, kH = 128, kD = 16;
constexpr double kStep = 0.0731;

using Functor = pxmbench::FunctorObject;

template <typename T> struct Axis {
    T at[kW];
    Axis() {
        for (int i = 0; i < kW; ++i) at[i] = static_cast<T>(i * kStep + 0.37);
    }
};
const Axis<float> kFloat;
const Axis<double> kDouble;

template <typename Sample> void grid(benchmark::State &state, Sample sample) { pxmbench::grid<kW, kH, kD>(state, sample); }
template <typename Ours, typename Theirs> void beside(benchmark::State &state, Ours ours, Theirs theirs) {
    pxmbench::beside<kW, kH, kD>(state, ours, theirs);
}

// The functor's float32 or float64 slot at a grid point, its values summed.
struct Eval32 {
    const Functor &f;
    float *sum;
    void operator()(int x, int y, int z) const {
        const float p[3] = {kFloat.at[x], kFloat.at[y], kFloat.at[z]};
        *sum += f.iface->evalfloat32_3d(f.object, 3, p);
    }
};
struct Eval64 {
    const Functor &f;
    double *sum;
    void operator()(int x, int y, int z) const {
        const double p[3] = {kDouble.at[x], kDouble.at[y], kDouble.at[z]};
        *sum += f.iface->evalfloat64_3d(f.object, 3, p);
    }
};

#ifdef PXM_BENCH_LIBNOISE
void BM_CellFloat32_BesideLibnoiseValueNoise(benchmark::State &state) {
    Functor f("cell");
    float ours = 0;
    double theirs = 0;
    beside(state, Eval32{f, &ours}, [&theirs](int x, int y, int z) {
        theirs += noise::ValueNoise3D(static_cast<int>(std::floor(kFloat.at[x])), static_cast<int>(std::floor(kFloat.at[y])),
                                      static_cast<int>(std::floor(kFloat.at[z])));
    });
    benchmark::DoNotOptimize(ours + theirs);
}
BENCHMARK(BM_CellFloat32_BesideLibnoiseValueNoise)->Unit(benchmark::kMillisecond);

void BM_CellFloat64_BesideLibnoiseValueNoise(benchmark::State &state) {
    Functor f("cell");
    double ours = 0, theirs = 0;
    beside(state, Eval64{f, &ours}, [&theirs](int x, int y, int z) {
        theirs += noise::ValueNoise3D(static_cast<int>(std::floor(kDouble.at[x])),
                                      static_cast<int>(std::floor(kDouble.at[y])),
                                      static_cast<int>(std::floor(kDouble.at[z])));
    });
    benchmark::DoNotOptimize(ours + theirs);
}
BENCHMARK(BM_CellFloat64_BesideLibnoiseValueNoise)->Unit(benchmark::kMillisecond);

void BM_CheckerFloat32_BesideLibnoiseCheckerboard(benchmark::State &state) {
    Functor f("checker");
    f.set("sign", 1.0);
    noise::module::Checkerboard board;
    float ours = 0;
    double theirs = 0;
    beside(state, Eval32{f, &ours},
           [&](int x, int y, int z) { theirs += board.GetValue(kFloat.at[x], kFloat.at[y], kFloat.at[z]); });
    benchmark::DoNotOptimize(ours + theirs);
}
BENCHMARK(BM_CheckerFloat32_BesideLibnoiseCheckerboard)->Unit(benchmark::kMillisecond);

void BM_CheckerFloat64_BesideLibnoiseCheckerboard(benchmark::State &state) {
    Functor f("checker");
    f.set("sign", 1.0);
    noise::module::Checkerboard board;
    double ours = 0, theirs = 0;
    beside(state, Eval64{f, &ours},
           [&](int x, int y, int z) { theirs += board.GetValue(kDouble.at[x], kDouble.at[y], kDouble.at[z]); });
    benchmark::DoNotOptimize(ours + theirs);
}
BENCHMARK(BM_CheckerFloat64_BesideLibnoiseCheckerboard)->Unit(benchmark::kMillisecond);
#endif

void BM_CheckerSmoothFloat32(benchmark::State &state) {
    Functor f("checker");
    f.set("smooth", 1.0);
    float sum = 0;
    grid(state, Eval32{f, &sum});
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_CheckerSmoothFloat32)->Unit(benchmark::kMillisecond);

// The spline noise's reads and calls written in line: a table of 1024 values and a permutation
// of its own, the 64 values around the point read through the same hash, and 16 + 4 + 1 calls
// of the exported spline routine.
struct InlineSplineNoise {
    static constexpr int32_t kSize = 1024, kMask = kSize - 1;
    std::vector<int32_t> perm;
    std::vector<float> values;
    float basis[16];
    int32_t step = 0;

    InlineSplineNoise() : perm(kSize), values(kSize) {
        uint32_t r = 777;
        auto next = [&r] { return (r = r * 1664525u + 1013904223u) >> 8; };
        for (int32_t i = 0; i < kSize; ++i) {
            perm[static_cast<size_t>(i)] = static_cast<int32_t>(next() % kSize);
            values[static_cast<size_t>(i)] = static_cast<float>(next() % kSize) / kSize;
        }
        pxm_cubicspline_fillbasis_float32(gensym("catmullrom"), basis, &step);
    }
    float value(int32_t i0, int32_t i1, int32_t i2) const {
        uint32_t h = static_cast<uint32_t>(i0);
        h += static_cast<uint32_t>(perm[h & kMask]) + static_cast<uint32_t>(i1);
        h += static_cast<uint32_t>(perm[h & kMask]) + static_cast<uint32_t>(i2);
        return values[h & kMask];
    }
    float operator()(float x, float y, float z) const {
        const float fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
        const int32_t cx = static_cast<int32_t>(fx), cy = static_cast<int32_t>(fy), cz = static_cast<int32_t>(fz);
        float l2[4];
        for (int32_t oz = 0; oz < 4; ++oz) {
            float l1[4];
            for (int32_t oy = 0; oy < 4; ++oy) {
                float l0[4];
                for (int32_t ox = 0; ox < 4; ++ox) l0[ox] = value(cx + ox - 1, cy + oy - 1, cz + oz - 1);
                l1[oy] = pxm_cubicspline_general_eval_float32(x - fx, step, 4, l0, basis);
            }
            l2[oz] = pxm_cubicspline_general_eval_float32(y - fy, step, 4, l1, basis);
        }
        return pxm_cubicspline_general_eval_float32(z - fz, step, 4, l2, basis);
    }
};

void BM_ValueCubicsplineFloat32_BesideInline(benchmark::State &state) {
    Functor f("value.cubicspline");
    const InlineSplineNoise in;
    float ours = 0, theirs = 0;
    beside(state, Eval32{f, &ours},
           [&](int x, int y, int z) { theirs += in(kFloat.at[x], kFloat.at[y], kFloat.at[z]); });
    benchmark::DoNotOptimize(ours + theirs);
}
BENCHMARK(BM_ValueCubicsplineFloat32_BesideInline)->Unit(benchmark::kMillisecond);

void BM_ValueCubicsplineFloat64(benchmark::State &state) {
    Functor f("value.cubicspline");
    double sum = 0;
    grid(state, Eval64{f, &sum});
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_ValueCubicsplineFloat64)->Unit(benchmark::kMillisecond);

#ifdef PXM_BENCH_LIBNOISE
void BM_ValueCubicsplineFloat64_BesideLibnoiseValueCoherentNoise(benchmark::State &state) {
    Functor f("value.cubicspline");
    double ours = 0, theirs = 0;
    beside(state, Eval64{f, &ours}, [&theirs](int x, int y, int z) {
        theirs += noise::ValueCoherentNoise3D(kDouble.at[x], kDouble.at[y], kDouble.at[z], 0, noise::QUALITY_BEST);
    });
    benchmark::DoNotOptimize(ours + theirs);
}
BENCHMARK(BM_ValueCubicsplineFloat64_BesideLibnoiseValueCoherentNoise)->Unit(benchmark::kMillisecond);
#endif

// The distorted noise's two functors as it makes them ("sign" 0), called one after the other.
template <typename T> struct InnerOuter {
    Functor inner{"noise.simplex"}, outer{"noise.gradient"};
    InnerOuter() {
        inner.set("sign", 0.0);
        outer.set("sign", 0.0);
    }
    T operator()(const T *p) const;
};
template <> float InnerOuter<float>::operator()(const float *p) const {
    const float b = inner.iface->evalfloat32(inner.object, 3, p);
    const float y[3] = {p[0] + b, p[1] + b, p[2] + b};
    return outer.iface->evalfloat32(outer.object, 3, y);
}
template <> double InnerOuter<double>::operator()(const double *p) const {
    const double b = inner.iface->evalfloat64(inner.object, 3, p);
    const double y[3] = {p[0] + b, p[1] + b, p[2] + b};
    return outer.iface->evalfloat64(outer.object, 3, y);
}

void BM_DistortedFloat32_BesideInnerAndOuter(benchmark::State &state) {
    Functor f("distorted");
    const InnerOuter<float> io;
    float ours = 0, theirs = 0;
    beside(state, Eval32{f, &ours}, [&](int x, int y, int z) {
        const float p[3] = {kFloat.at[x], kFloat.at[y], kFloat.at[z]};
        theirs += io(p);
    });
    benchmark::DoNotOptimize(ours + theirs);
}
BENCHMARK(BM_DistortedFloat32_BesideInnerAndOuter)->Unit(benchmark::kMillisecond);

void BM_DistortedFloat64_BesideInnerAndOuter(benchmark::State &state) {
    Functor f("distorted");
    const InnerOuter<double> io;
    double ours = 0, theirs = 0;
    beside(state, Eval64{f, &ours}, [&](int x, int y, int z) {
        const double p[3] = {kDouble.at[x], kDouble.at[y], kDouble.at[z]};
        theirs += io(p);
    });
    benchmark::DoNotOptimize(ours + theirs);
}
BENCHMARK(BM_DistortedFloat64_BesideInnerAndOuter)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) { return pxmbench::run(argc, argv); }
