// Saving generated patchers of chained object boxes: into the file dictionary, and on to its
// JSON text; restacking and moving every box of a large patcher.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "rux.h"
#include "rux_json.h"
#include "rux_loader.h"
#include "patcher_chain_bench.h"

namespace {

using benchchain::chain;
using benchchain::link_class;

t_object *load_chain(long n) {
    link_class();
    const std::string text = chain(n);
    return static_cast<t_object *>(lowload_jpatcher_frombuffer(text.c_str(), static_cast<long>(text.size())));
}

void BM_SaveToDictionary(benchmark::State &state) {
    t_object *p = load_chain(state.range(0));
    if (!p) {
        state.SkipWithError("the patcher did not load");
        return;
    }
    for (auto _ : state) {
        t_dictionary *d = dictionary_new();
        object_method(p, gensym("appendtodictionary"), d);
        state.PauseTiming();
        object_free(d);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    freeobject(p);
}
BENCHMARK(BM_SaveToDictionary)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveToJsonText(benchmark::State &state) {
    t_object *p = load_chain(state.range(0));
    if (!p) {
        state.SkipWithError("the patcher did not load");
        return;
    }
    for (auto _ : state) {
        t_dictionary *d = dictionary_new();
        object_method(p, gensym("appendtodictionary"), d);
        t_jsonwriter *w = jsonwriter_new();
        jsonwriter_writedictionary(w, d);
        state.PauseTiming();
        object_free(w);
        object_free(d);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    freeobject(p);
}
BENCHMARK(BM_SaveToJsonText)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The restacking messages mark the named boxes, walk the list and move each marked box.
void BM_RestackAll(benchmark::State &state) {
    const long n = state.range(0);
    t_object *p = load_chain(n);
    if (!p) {
        state.SkipWithError("the patcher did not load");
        return;
    }
    std::vector<t_atom> ids(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i) atom_setsym(&ids[static_cast<size_t>(i)], gensym(("obj-" + std::to_string(i + 1)).c_str()));
    t_atom rv;
    bool front = true;
    for (auto _ : state) {
        object_method_typed(p, gensym(front ? "bringtofront" : "sendtoback"), n, ids.data(), &rv);
        front = !front;
    }
    freeobject(p);
}
BENCHMARK(BM_RestackAll)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RestackOne(benchmark::State &state) {
    t_object *p = load_chain(state.range(0));
    if (!p) {
        state.SkipWithError("the patcher did not load");
        return;
    }
    t_atom id, rv;
    atom_setsym(&id, gensym("obj-5000"));
    for (auto _ : state) object_method_typed(p, gensym("bringtofront"), 1, &id, &rv);
    freeobject(p);
}
BENCHMARK(BM_RestackOne)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
