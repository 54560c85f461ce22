// Cubic splines of four control values, catmullrom and hermite, in float32 and float64 on one
// thread, beside GLM's catmullRom and hermite on vec1 and dvec1 in the same run: batches of ours
// and theirs alternate over the same control values and positions, and the counters give both
// rates and theirs' time over ours (the goal: ours within 1.3 times theirs, a ratio of 0.77 or
// more).
#include <chrono>
#include <cstdint>
#include <vector>

#include "pxm_bench_start.h"
#include "pxm_cubicspline.h"

#ifdef PXM_BENCH_GLM
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/spline.hpp>
#endif

namespace {

// Three more than kPositions: the last position, 4095, reads values 4095 to 4098, so raising
// kPositions or the window of four means raising this too.
constexpr int kValues = 4099;  // control values; each position reads four from a moving start
constexpr int kPositions = 4096;

// The seed is fixed, so every instance of one type holds the same numbers and runs can be
// compared.
template <typename T> struct Data {
    std::vector<T> values, positions;
    Data() : values(kValues), positions(kPositions) {
        uint32_t r = 12345;
        auto next = [&r] {
            r = r * 1664525u + 1013904223u;
            // Dropping the low 8 bits leaves 24, which a float holds exactly, so the result lies
            // in [0, 1) and is the same in float and double.
            return static_cast<T>(r >> 8) / static_cast<T>(1 << 24);
        };
        // Spreads the control values over [-2, 2): 0 gives -2 and 0.75 gives 1.
        for (T &v : values) v = next() * T(4) - T(2);
        // The factor keeps positions below 0.999, short of the end of the curve at 1.
        for (T &p : positions) p = next() * T(0.999);
    }
};

// One 4 x 4 basis matrix and its step, passed together to a fill call and then to each evaluation.
// The entries of m start uninitialised, so fill before evaluating.
template <typename T> struct Basis {
    T m[16];
    int32_t step = 0;
};

Basis<double> basis64(const char *name) {
    Basis<double> b;
    pxm_cubicspline_fillbasis_float64(gensym(name), b.m, &b.step);
    return b;
}

Basis<float> basis32(const char *name) {
    Basis<float> b;
    pxm_cubicspline_fillbasis_float32(gensym(name), b.m, &b.step);
    return b;
}

// A count of 4 makes each call a single segment, the same work as one GLM call. The type of x
// picks between the two overloads.
inline double ours(double x, const double *v, const Basis<double> &b) {
    return pxm_cubicspline_general_eval_float64(x, b.step, 4, v, b.m);
}
inline float ours(float x, const float *v, const Basis<float> &b) {
    return pxm_cubicspline_general_eval_float32(x, b.step, 4, v, b.m);
}

// Every position once, its four control values starting one further on for each.
template <typename T, typename Eval> T pass(const Data<T> &d, Eval eval) {
    // The sum goes back to the caller so that the evaluations have a use and can't be dropped.
    T sum = 0;
    for (int i = 0; i < kPositions; ++i) sum += eval(d.positions[i], &d.values[i]);
    return sum;
}

template <typename T, typename Ours, typename Theirs> void beside(benchmark::State &state, Ours o, Theirs t) {
    const Data<T> d;
    using Clock = std::chrono::steady_clock;
    double t_ours = 0, t_theirs = 0;
    T sum = 0;
    for (auto _ : state) {
        // The clock is read once per pass of 4096 evaluations, not per evaluation, which keeps its
        // own cost small in both times.
        for (int k = 0; k < 16; ++k) {
            const auto t0 = Clock::now();
            sum += pass(d, o);
            const auto t1 = Clock::now();
            sum += pass(d, t);
            const auto t2 = Clock::now();
            t_ours += std::chrono::duration<double>(t1 - t0).count();
            t_theirs += std::chrono::duration<double>(t2 - t1).count();
        }
    }
    benchmark::DoNotOptimize(sum);
    // The count for one side alone, 16 * 4096 = 65536 per iteration; both sides do the same
    // number, so it serves both rates.
    const double evaluations = static_cast<double>(state.iterations()) * 16 * kPositions;
    state.counters["ours_M_per_s"] = evaluations / t_ours / 1e6;
    state.counters["theirs_M_per_s"] = evaluations / t_theirs / 1e6;
    // Above 1 means ours is faster: 10 ms for theirs and 12.5 ms for ours give 0.8.
    state.counters["ratio"] = t_theirs / t_ours;
}

template <typename T, typename Ours> void alone(benchmark::State &state, Ours o) {
    const Data<T> d;
    T sum = 0;
    for (auto _ : state) sum += pass(d, o);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kPositions);
}

#ifdef PXM_BENCH_GLM
void BM_CatmullRomFloat64_BesideGlm(benchmark::State &state) {
    const Basis<double> b = basis64("catmullrom");
    beside<double>(
        state, [&b](double x, const double *v) { return ours(x, v, b); },
        [](double x, const double *v) {
            // GLM's spline functions take their parameter as the vector's value_type, so plain
            // scalars won't compile and each value is wrapped in a one-component vector.
            return glm::catmullRom(glm::dvec1(v[0]), glm::dvec1(v[1]), glm::dvec1(v[2]), glm::dvec1(v[3]), x).x;
        });
}
BENCHMARK(BM_CatmullRomFloat64_BesideGlm);

void BM_CatmullRomFloat32_BesideGlm(benchmark::State &state) {
    const Basis<float> b = basis32("catmullrom");
    beside<float>(
        state, [&b](float x, const float *v) { return ours(x, v, b); },
        [](float x, const float *v) {
            return glm::catmullRom(glm::vec1(v[0]), glm::vec1(v[1]), glm::vec1(v[2]), glm::vec1(v[3]), x).x;
        });
}
BENCHMARK(BM_CatmullRomFloat32_BesideGlm);

// Hermite's control values: start, end, start tangent, end tangent.
void BM_HermiteFloat64_BesideGlm(benchmark::State &state) {
    const Basis<double> b = basis64("hermite");
    beside<double>(
        state, [&b](double x, const double *v) { return ours(x, v, b); },
        [](double x, const double *v) {
            // GLM wants each point followed by its tangent, so the middle two values swap places:
            // v[0], v[2], v[1], v[3].
            return glm::hermite(glm::dvec1(v[0]), glm::dvec1(v[2]), glm::dvec1(v[1]), glm::dvec1(v[3]), x).x;
        });
}
BENCHMARK(BM_HermiteFloat64_BesideGlm);

void BM_HermiteFloat32_BesideGlm(benchmark::State &state) {
    const Basis<float> b = basis32("hermite");
    beside<float>(
        state, [&b](float x, const float *v) { return ours(x, v, b); },
        [](float x, const float *v) {
            return glm::hermite(glm::vec1(v[0]), glm::vec1(v[2]), glm::vec1(v[1]), glm::vec1(v[3]), x).x;
        });
}
BENCHMARK(BM_HermiteFloat32_BesideGlm);
#endif

// The fixed-point form, and a curve of many segments, reported.
void BM_CatmullRomFixed(benchmark::State &state) {
    Basis<int32_t> b;
    pxm_cubicspline_fillbasis_fixed(gensym("catmullrom"), b.m, &b.step);
    const Data<double> d;
    std::vector<int32_t> v(d.values.size()), x(d.positions.size());
    // To 16.16 before the timed loop, truncating toward zero: -1.5 becomes -98304.
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int32_t>(d.values[i] * 65536);
    for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<int32_t>(d.positions[i] * 65536);
    // Results near 2.0 are about 131072 each, so 4096 of them approach 2^29 and a few passes could
    // overflow 32 bits.
    int64_t sum = 0;
    for (auto _ : state)
        for (int i = 0; i < kPositions; ++i) sum += pxm_cubicspline_general_eval_fixed(x[i], b.step, 4, &v[i], b.m);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kPositions);
}
BENCHMARK(BM_CatmullRomFixed);

void BM_CatmullRomFloat64_AcrossTheArray(benchmark::State &state) {
    const Basis<double> b = basis64("catmullrom");
    const Data<double> d;
    // The moving pointer from pass is ignored: x runs over all 4099 values, so successive
    // positions jump about the array. This d equals the Data that alone builds, because the seed
    // is the same.
    alone<double>(state, [&b, &d](double x, const double *) {
        return pxm_cubicspline_general_eval_float64(x, b.step, kValues, d.values.data(), b.m);
    });
}
BENCHMARK(BM_CatmullRomFloat64_AcrossTheArray);

}  // namespace

int main(int argc, char **argv) { return pxmbench::run(argc, argv); }
