// Telling 1,000 "opened" objects of an opened file, half of them watching another type (goal
// 50 us): the walk, the filter and the queued report of the 500 that match.
#include <benchmark/benchmark.h>

#include <vector>

#include "rux.h"
#include "app/objmaker.h"
#include "objects/classic/patchers/opened.h"
#include "system/scheduling/qelem.h"

namespace {

constexpr long kObjects = 1000;

void BM_OpenedNotifyAll(benchmark::State &state) {
    std::vector<t_object *> objects;
    for (long i = 0; i < kObjects; ++i) {
        t_atom a;
        atom_setsym(&a, gensym(i % 2 ? "TEXT" : "JSON"));
        objects.push_back(static_cast<t_object *>(typedmess(rux::objmaker(), gensym("opened"), 1, &a)));
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(opened_notifyall(0, FOURCC('T', 'E', 'X', 'T'), "bench.txt"));
        state.PauseTiming();
        rux::qelem_clearqueue();
        state.ResumeTiming();
    }
    for (t_object *o : objects) freeobject(o);
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_OpenedNotifyAll)->Unit(benchmark::kMicrosecond);

}  // namespace
