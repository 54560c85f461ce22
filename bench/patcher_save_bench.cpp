// Saving generated patchers of chained object boxes: into the file dictionary, and on to its
// JSON text; restacking every box of a large patcher, single z-order steps and the temporary
// mark over all its boxes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "rux.h"
#include "rux_json.h"
#include "rux_loader.h"
#include "patcher_chain_bench.h"
#include "patcher/document/jpatcher_boxes.h"

namespace {

using benchchain::chain;
using benchchain::link_class;

t_object *load_chain(long n) {
    link_class();
    const std::string text = chain(n);
    return static_cast<t_object *>(lowload_jpatcher_frombuffer(text.c_str(), static_cast<long>(text.size())));
}

// The chain of the benchmark's size, or null with the benchmark marked as skipped.
t_object *load_chain(benchmark::State &state) {
    t_object *p = load_chain(state.range(0));
    if (!p) state.SkipWithError("the patcher did not load");
    return p;
}

void BM_SaveToDictionary(benchmark::State &state) {
    t_object *p = load_chain(state);
    if (!p) return;
    for (auto _ : state) {
        t_dictionary *d = dictionary_new();
        object_method(p, gensym("appendtodictionary"), d);
        state.PauseTiming();
        object_free(d);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    if (state.range(0) == 10000) state.counters["goal_ms"] = 80;
    freeobject(p);
}
BENCHMARK(BM_SaveToDictionary)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveToJsonText(benchmark::State &state) {
    t_object *p = load_chain(state);
    if (!p) return;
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
    if (state.range(0) == 10000) state.counters["goal_ms"] = 200;
    freeobject(p);
}
BENCHMARK(BM_SaveToJsonText)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The restacking messages mark the named boxes, walk the list and move each marked box.
void BM_RestackAll(benchmark::State &state) {
    const long n = state.range(0);
    t_object *p = load_chain(state);
    if (!p) return;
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

std::vector<t_atom> all_ids(long n) {
    std::vector<t_atom> ids(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i) atom_setsym(&ids[static_cast<size_t>(i)], gensym(("obj-" + std::to_string(i + 1)).c_str()));
    return ids;
}

// Excluding every box from the background and including it again: the attribute path of
// restacking, box by box.
void BM_BackgroundAll(benchmark::State &state) {
    const long n = state.range(0);
    t_object *p = load_chain(state);
    if (!p) return;
    std::vector<t_atom> ids = all_ids(n);
    t_atom rv;
    bool include = true;
    for (auto _ : state) {
        object_method_typed(p, gensym(include ? "includebg" : "excludebg"), n, ids.data(), &rv);
        include = !include;
    }
    freeobject(p);
}
BENCHMARK(BM_BackgroundAll)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);

// One box in the middle one step forward and back again.
void BM_OrderStep(benchmark::State &state) {
    t_object *p = load_chain(state);
    if (!p) return;
    t_atom id, rv;
    atom_setsym(&id, gensym("obj-5000"));
    for (auto _ : state) {
        object_method_typed(p, gensym("bringforward"), 1, &id, &rv);
        object_method_typed(p, gensym("sendbackward"), 1, &id, &rv);
    }
    freeobject(p);
}
BENCHMARK(BM_OrderStep)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(10);

// The temporary mark as the editing tools use it: push, clear, mark every box, test each, pop.
void BM_MarkAll(benchmark::State &state) {
    const long n = state.range(0);
    auto *p = static_cast<rux::t_jpatcher *>(static_cast<void *>(load_chain(state)));
    if (!p) return;
    std::vector<t_atom> ids = all_ids(n);
    const std::vector<t_jbox *> boxes = rux::jpatcher_items<t_jbox>(p->boxes);
    long marked = 0;
    for (auto _ : state) {
        rux::jpatcher_box_pushtemp(p);
        rux::jpatcher_box_cleartemp(p);
        rux::jpatcher_box_marktemp(ids.data(), n, p);
        for (t_jbox *b : boxes) marked += rux::jpatcher_box_istemp(p, b) ? 1 : 0;
        rux::jpatcher_box_poptemp(p);
    }
    benchmark::DoNotOptimize(marked);
    freeobject(p);
}
BENCHMARK(BM_MarkAll)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_RestackOne(benchmark::State &state) {
    t_object *p = load_chain(state);
    if (!p) return;
    t_atom id, rv;
    atom_setsym(&id, gensym("obj-5000"));
    for (auto _ : state) object_method_typed(p, gensym("bringtofront"), 1, &id, &rv);
    freeobject(p);
}
BENCHMARK(BM_RestackOne)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
