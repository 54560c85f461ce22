// Interning, small blocks and posting.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "rux.h"
#include "tools/console.h"

namespace {

// Only the first eight characters of a name are hashed, so names are made to differ early, as
// selectors and attribute names mostly do.
std::vector<std::string> make_names(size_t n, const char *suffix) {
    std::vector<std::string> names;
    names.reserve(n);
    // The factor spreads the leading digits: 1 gives "7919_hit", 2 gives "15838_hit". For 4096
    // names the largest number is 32428305, eight digits, so every name already differs within the
    // hashed part.
    for (size_t i = 0; i < n; ++i) names.push_back(std::to_string(i * 7919) + suffix);
    return names;
}

// The names of the common symbols table: the kernel's own everyday names.
void BM_GensymHitCommonNames(benchmark::State &state) {
    t_common_symbols_table *table = common_symbols_gettable();
    // Skips one pointer-sized field at the start of the table and reads the rest as a plain array
    // of symbol pointers. This depends on the table's layout: another leading field would shift
    // every entry.
    auto **entries = reinterpret_cast<t_symbol **>(reinterpret_cast<char *>(table) + sizeof(void *));
    std::vector<std::string> names;
    for (int i = 0; i < RUX_COMMONSYMS_COUNT; ++i) names.emplace_back(entries[i]->name);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gensym(names[i].c_str()));
        if (++i == names.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GensymHitCommonNames);

void BM_GensymHitGenerated(benchmark::State &state) {
    auto names = make_names(4096, "_hit");
    // Interns every name before the timing, so the loop measures only lookups of names that exist.
    for (auto &n : names) gensym(n.c_str());
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gensym(names[i].c_str()));
        // The mask wraps the index only because there are exactly 4096 names; another count needs
        // another mask, or a compare as in the benchmark above.
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GensymHitGenerated);

// Names that agree in their first eight characters share one bucket: the cost grows with the
// number of such names.
void BM_GensymHitSharedPrefix(benchmark::State &state) {
    std::vector<std::string> names;
    // The prefix is ten characters long, so the first eight, "sharedpf", are the same in every
    // name and the number plays no part in the hash.
    for (int i = 0; i < state.range(0); ++i) names.push_back("sharedpfx_" + std::to_string(i));
    for (auto &n : names) gensym(n.c_str());
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gensym(names[i].c_str()));
        if (++i == names.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GensymHitSharedPrefix)->Arg(16)->Arg(256);

void BM_GensymStaticHit(benchmark::State &state) {
    const char *names[] = {"int", "float", "bang", "list", "set", "patcher", "loadbang", "anything"};
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gensym(names[i]));
        // Wraps at the eight names of the array; the mask must change with their number.
        i = (i + 1) & 7;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GensymStaticHit);

void BM_GensymNewName(benchmark::State &state) {
    // Static because the library may call this function several times with growing iteration
    // counts. A local counter would start over and turn later runs into lookups of known names.
    static long serial = 0;
    char name[64];
    for (auto _ : state) {
        // The formatting is inside the timed loop, so the figure is for making the name as well as
        // interning it.
        std::snprintf(name, sizeof(name), "%ld_fresh", serial++ * 7919);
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
        // The block is given back with the same size it was requested with.
        freebytes(p, size);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetbytesFreebytes)->Arg(16)->Arg(200)->Arg(4000);

// Uses the same three sizes as BM_GetbytesFreebytes, to be read beside it.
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
        // Drops the pending lines after every 1024 posts with the clock stopped, so they do not
        // pile up over a long run and the clearing is not charged to post.
        if ((n & 1023) == 0) {
            state.PauseTiming();
            rux::console_pending_clear();
            state.ResumeTiming();
        }
    }
    // Clears what was posted since the last multiple of 1024.
    rux::console_pending_clear();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Post);

}  // namespace
