// Walks over a W x H x D grid of sample points for the functor benchmarks: one z slice at a time,
// so that two evaluators can be timed slice by slice in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

namespace pxmbench {

template <int W, int H, typename Sample> void slice(int z, Sample sample) {
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) sample(x, y, z);
}

template <int W, int H, int D, typename Sample> void grid(benchmark::State &state, Sample sample) {
    for (auto _ : state)
        for (int z = 0; z < D; ++z) slice<W, H>(z, sample);
    state.SetItemsProcessed(state.iterations() * W * H * D);
}

// Ours and theirs over the same grid, one slice of each in turn, so that a busy machine slows both
// alike: the rates of each in millions of samples a second, and theirs' time over ours ("ratio";
// above 1 when ours is faster).
template <int W, int H, int D, typename Ours, typename Theirs>
void beside(benchmark::State &state, Ours ours, Theirs theirs) {
    using Clock = std::chrono::steady_clock;
    double t_ours = 0, t_theirs = 0;
    for (auto _ : state) {
        for (int z = 0; z < D; ++z) {
            const auto t0 = Clock::now();
            slice<W, H>(z, ours);
            const auto t1 = Clock::now();
            slice<W, H>(z, theirs);
            const auto t2 = Clock::now();
            t_ours += std::chrono::duration<double>(t1 - t0).count();
            t_theirs += std::chrono::duration<double>(t2 - t1).count();
        }
    }
    const double samples = static_cast<double>(state.iterations()) * W * H * D;
    state.counters["ours_M_per_s"] = samples / t_ours / 1e6;
    state.counters["theirs_M_per_s"] = samples / t_theirs / 1e6;
    state.counters["ratio"] = t_theirs / t_ours;
}

}  // namespace pxmbench
