// Walks over a W x H x D grid of sample points for the functor benchmarks: one z slice at a time,
// so that two evaluators can be timed slice by slice in the same run.
#pragma once

#include <benchmark/benchmark.h>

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

}  // namespace pxmbench
