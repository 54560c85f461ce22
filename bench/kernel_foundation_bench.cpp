// Interning, small blocks and posting.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "rux.h"
#include "tools/console.h"

namespace {

std::vector<std::string> make_names(size_t n, const char *prefix) {
    std::vector<std::string> names;
    names.reserve(n);
    for (size_t i = 0; i < n; ++i) names.push_back(prefix + std::to_string(i));
    return names;
}

// Names already in the table, as message selectors and dictionary keys usually are.
void BM_GensymHit(benchmark::State &state) {
    auto names = make_names(4096, "hit_name_");
    for (auto &n : names) gensym(n.c_str());
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gensym(names[i].c_str()));
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GensymHit);

void BM_GensymStaticHit(benchmark::State &state) {
    const char *names[] = {"int", "float", "bang", "list", "set", "patcher", "loadbang", "anything"};
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gensym(names[i]));
        i = (i + 1) & 7;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GensymStaticHit);

void BM_GensymNewName(benchmark::State &state) {
    static long serial = 0;
    char name[64];
    for (auto _ : state) {
        std::snprintf(name, sizeof(name), "fresh_symbol_%ld", serial++);
        benchmark::DoNotOptimize(gensym(name));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GensymNewName);

void BM_GetbytesFreebytes(benchmark::State &state) {
    const long size = state.range(0);
    for (auto _ : state) {
        char *p = getbytes(size);
        benchmark::DoNotOptimize(p);
        freebytes(p, size);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetbytesFreebytes)->Arg(16)->Arg(200)->Arg(4000);

void BM_MallocFree(benchmark::State &state) {
    const size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void *p = std::malloc(size);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MallocFree)->Arg(16)->Arg(200)->Arg(4000);

void BM_Post(benchmark::State &state) {
    long n = 0;
    for (auto _ : state) {
        post("benchmark line %ld with a value %f", n++, 1.5);
        if ((n & 1023) == 0) {
            state.PauseTiming();
            rux::console_pending_clear();
            state.ResumeTiming();
        }
    }
    rux::console_pending_clear();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Post);

}  // namespace
