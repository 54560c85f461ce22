// Opening generated patchers of object boxes chained by patch cords: from fileload to the end of
// the loadbang that follows the load, headless. The boxes hold a small test class with one inlet
// and one outlet.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "rux.h"
#include "rux_loader.h"
#include "patcher_chain_bench.h"
#include "platform/plat_file.h"

namespace {

using benchchain::chain;
using benchchain::legacy_chain;
using benchchain::link_class;

// The generated patcher written to a file of the given leaf name and loaded again and again.
void load_chain(benchmark::State &state, const char *leaf, const std::string &text) {
    const long n = state.range(0);
    const std::string folder = plat::private_temp_folder("rux-bench");
    const std::string file = folder + "/" + leaf;
    std::ofstream(file) << text;
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    if (path_frompathname(file.c_str(), &path, name) != 0) {
        state.SkipWithError("no path for the generated patcher");
        return;
    }
    for (auto _ : state) {
        void *p = fileload(name, path);
        if (!p) {
            state.SkipWithError("the patcher did not load");
            break;
        }
        state.PauseTiming();
        freeobject(p);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    plat::folder_remove_all(folder);
}

void BM_FileloadChain(benchmark::State &state) {
    link_class();
    load_chain(state, "chain.ruxpat", chain(state.range(0)));
    if (state.range(0) == 10000) state.counters["goal_ms"] = 150;
    if (state.range(0) == 50000) state.counters["goal_ms"] = 800;
}
BENCHMARK(BM_FileloadChain)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same patchers written as the older text.
void BM_FileloadLegacyChain(benchmark::State &state) {
    link_class();
    load_chain(state, "chain.pat", legacy_chain(state.range(0)));
    if (state.range(0) == 10000) state.counters["goal_ms"] = 200;
}
BENCHMARK(BM_FileloadLegacyChain)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
