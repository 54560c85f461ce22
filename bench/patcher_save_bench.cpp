// Saving generated patchers of chained object boxes: into the file dictionary, and on to its
// JSON text; restacking and moving every box of a large patcher.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "rux.h"
#include "rux_json.h"
#include "rux_loader.h"

namespace {

struct t_link {
    t_object ob;
};

t_class *link_class() {
    static t_class *c = [] {
        t_class *k = class_new("benchsavelink",
                               reinterpret_cast<t_method>(+[](t_symbol *, long, t_atom *) -> void * {
                                   auto *x = static_cast<t_link *>(object_alloc(link_class()));
                                   if (x) outlet_new(x, nullptr);
                                   return x;
                               }),
                               nullptr, sizeof(t_link), nullptr, A_GIMME, 0);
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

std::string chain(long n) {
    std::string text = "{\"patcher\":{\"fileversion\":1,\"rect\":[0,0,800,600],\"boxes\":[";
    for (long i = 0; i < n; ++i) {
        text += i ? "," : "";
        text += "{\"box\":{\"ruxclass\":\"newobj\",\"text\":\"benchsavelink\",\"id\":\"obj-" + std::to_string(i + 1) +
                "\",\"patching_rect\":[" + std::to_string(10 + (i % 40) * 20) + "," + std::to_string(10 + (i / 40) * 30) +
                ",60,20]}}";
    }
    text += "],\"lines\":[";
    for (long i = 0; i + 1 < n; ++i) {
        text += i ? "," : "";
        text += "{\"patchline\":{\"source\":[\"obj-" + std::to_string(i + 1) + "\",0],\"destination\":[\"obj-" +
                std::to_string(i + 2) + "\",0]}}";
    }
    return text + "]}}";
}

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
