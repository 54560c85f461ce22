// Closing generated patchers of object boxes chained by patch cords: from freeing the patcher to
// the end of the free, headless, with the process-wide barriers the close costs. The patcher is
// loaded again outside the timing for each round.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "rux.h"
#include "rux_loader.h"
#include "kernel/messages/walk_guard.h"
#include "patcher_chain_bench.h"
#include "platform/plat_file.h"

namespace {

void BM_CloseChain(benchmark::State &state) {
    benchchain::link_class();
    const long n = state.range(0);
    const std::string folder = plat::private_temp_folder("rux-bench");
    const std::string file = folder + "/close.ruxpat";
    std::ofstream(file) << benchchain::chain(n);
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    if (path_frompathname(file.c_str(), &path, name) != 0) {
        state.SkipWithError("no path for the generated patcher");
        return;
    }
    unsigned long barriers = 0;
    for (auto _ : state) {
        state.PauseTiming();
        void *p = fileload(name, path);
        if (!p) {
            state.SkipWithError("the patcher did not load");
            break;
        }
        const unsigned long before = rux::walk_barrier_count();
        state.ResumeTiming();
        freeobject(p);
        barriers = rux::walk_barrier_count() - before;
    }
    state.counters["cords"] = static_cast<double>(n - 1);
    state.counters["barriers"] = static_cast<double>(barriers);
    state.SetItemsProcessed(state.iterations() * n);
    plat::folder_remove_all(folder);
}
BENCHMARK(BM_CloseChain)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
