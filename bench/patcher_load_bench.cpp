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
using benchchain::link_class;

void BM_FileloadChain(benchmark::State &state) {
    link_class();
    const long n = state.range(0);
    const std::string folder = plat::private_temp_folder("rux-bench");
    const std::string file = folder + "/chain.ruxpat";
    std::ofstream(file) << chain(n);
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
    if (n == 10000) state.counters["goal_ms"] = 150;
    if (n == 50000) state.counters["goal_ms"] = 800;
    plat::folder_remove_all(folder);
}
BENCHMARK(BM_FileloadChain)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
