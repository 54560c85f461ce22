// Matrices and offscreen worlds at 1920 x 1080: "fromgworld" and "togworld" of a 4-plane char
// matrix with the plane maps 0 1 2 3 and 3 2 1 0, beside memcpy of the same bytes (goal: at least
// half of memcpy's rate). Items are cells.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>

#include "pxm_bench_start.h"
#include "pxm_gworld.h"
#include "platform/movie/plat_movie_ffmpeg.h"

namespace {

namespace mv = plat::movie;

constexpr int32_t kWidth = 1920, kHeight = 1080;

struct Buffers {
    // The world is the framework's own record: the library reads it the same way.
    mv::FfmpegFramework fw;
    mv::World world = nullptr;
    pxm_matrix *chr = pxmbench::matrix("char", 4, kWidth, kHeight);
    Buffers() {
        fw.world_new(&world, mv::k32ARGB, mv::Rect16{0, 0, kHeight, kWidth});
        std::mt19937 rng(5);
        for (int32_t i = 0; i < chr->info.size; ++i) chr->data[i] = static_cast<char>(rng());
    }
    t_pxm_qt_gworld gworld() const { return reinterpret_cast<t_pxm_qt_gworld>(world); }
    char *pixels() { return static_cast<char *>(fw.world_pixmap(world)->base); }
    size_t bytes() const { return static_cast<size_t>(kWidth) * kHeight * 4; }
};

Buffers &buffers() {
    static Buffers b;
    return b;
}

template <class F> void timed(benchmark::State &state, F f) {
    for (auto _ : state) {
        f();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kWidth) * kHeight);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(buffers().bytes()));
}

void transfer(benchmark::State &state, const char *message, bool reversed) {
    Buffers &b = buffers();
    t_pxm_matrix_gworld_info info{};
    for (int k = 0; k < 4; ++k) info.planemap[k] = reversed ? 3 - k : k;
    t_symbol *const s = gensym(message);
    timed(state, [&] { pxm_object_method(b.chr, s, b.gworld(), &info); });
}

void BM_fromgworld_0123(benchmark::State &state) { transfer(state, "fromgworld", false); }
void BM_fromgworld_3210(benchmark::State &state) { transfer(state, "fromgworld", true); }
void BM_togworld_0123(benchmark::State &state) { transfer(state, "togworld", false); }
void BM_togworld_3210(benchmark::State &state) { transfer(state, "togworld", true); }

void BM_memcpy(benchmark::State &state) {
    Buffers &b = buffers();
    timed(state, [&] { std::memcpy(b.chr->data, b.pixels(), b.bytes()); });
}

BENCHMARK(BM_memcpy);
BENCHMARK(BM_fromgworld_0123);
BENCHMARK(BM_fromgworld_3210);
BENCHMARK(BM_togworld_0123);
BENCHMARK(BM_togworld_3210);

}  // namespace

int main(int argc, char **argv) { return pxmbench::run(argc, argv); }
