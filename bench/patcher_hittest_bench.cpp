// The patcher view's per-mouse-move hit test and the find bar's search over a generated
// 10,000-box patcher, each beside a plain walk over the same boxes doing the least of the work.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "rux.h"
#include "rux_loader.h"
#include "rux_sysmem.h"
#include "patcher_chain_bench.h"
#include "patcher/document/jpatcher_boxlist.h"
#include "patcher/files/jpatcher_help.h"

namespace {

using benchchain::chain;
using benchchain::link_class;
using rux::t_jpatcher;

t_jpatcher *load(const std::string &json) {
    link_class();
    return static_cast<t_jpatcher *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
}

// The boxes of a patcher entry without its wrapper: the text between "boxes":[ and ],"lines".
std::string boxes_of(const std::string &patcher) {
    const size_t from = patcher.find("\"boxes\":[") + 9;
    const size_t to = patcher.find("],\"lines\"");
    return patcher.substr(from, to - from);
}

std::string subpatcher(const std::string &id, const std::string &inner) {
    return "{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"" + id + "\",\"text\":\"p " + id +
           "\",\"patching_rect\":[900,10,60,20],\"patcher\":" + inner + "}}";
}

// 1,000 boxes at the top and nine subpatchers of 500 boxes, each holding one of 500 more.
std::string nested() {
    const std::string flat = boxes_of(chain(1000));
    const std::string half = chain(500);
    std::string boxes = flat;
    for (int i = 0; i < 9; ++i) {
        const std::string inner = "{\"patcher\":{\"fileversion\":1,\"boxes\":[" + boxes_of(half) + "," +
                                  subpatcher("deep" + std::to_string(i), half) + "],\"lines\":[]}}";
        boxes += "," + subpatcher("sub" + std::to_string(i), inner);
    }
    return "{\"patcher\":{\"fileversion\":1,\"boxes\":[" + boxes + "],\"lines\":[]}}";
}

// n boxes on a grid of 100 columns, none overlapping (as boxes lie in most patchers).
std::string grid(long n) {
    std::string text = "{\"patcher\":{\"fileversion\":1,\"boxes\":[";
    for (long i = 0; i < n; ++i) {
        text += i ? "," : "";
        text += "{\"box\":{\"ruxclass\":\"newobj\",\"text\":\"benchlink\",\"id\":\"obj-" + std::to_string(i + 1) +
                "\",\"patching_rect\":[" + std::to_string(10 + (i % 100) * 70) + "," + std::to_string(10 + (i / 100) * 30) +
                ",60,20]}}";
    }
    return text + "],\"lines\":[]}}";
}

// Range 0: the overlapping chain layout (three boxes under most points); 1: the grid.
std::string layout(const benchmark::State &state) { return state.range(0) ? grid(10000) : chain(10000); }

void BM_HitTest(benchmark::State &state) {
    t_jpatcher *p = load(layout(state));
    if (!p) return state.SkipWithError("the patcher did not load");
    long part = 0, extra = 0;
    t_jbox *box = nullptr;
    double x = 0;
    for (auto _ : state) {
        rux::jpatcher_hittest(p, nullptr, 15 + x, 400, &part, &box, &extra);
        benchmark::DoNotOptimize(box);
        x = x > 700 ? 0 : x + 7;
    }
    state.counters["goal_us"] = 20;
    freeobject(p);
}
BENCHMARK(BM_HitTest)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The frontmost shown box holding the point, walking the box list directly.
void BM_HitTestDirectWalk(benchmark::State &state) {
    t_jpatcher *p = load(layout(state));
    if (!p) return state.SkipWithError("the patcher did not load");
    double x = 0;
    for (auto _ : state) {
        t_jbox *found = nullptr;
        const double px = 15 + x, py = 400;
        for (t_jbox *b : rux::jpatcher_items<t_jbox>(p->boxes)) {
            const t_rect &r = b->patching_rect;
            if (!b->hidden && px >= r.x && px <= r.x + r.width && py >= r.y && py <= r.y + r.height) found = b;
        }
        benchmark::DoNotOptimize(found);
        x = x > 700 ? 0 : x + 7;
    }
    freeobject(p);
}
BENCHMARK(BM_HitTestDirectWalk)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_FindNested(benchmark::State &state) {
    t_jpatcher *p = load(nested());
    if (!p) return state.SkipWithError("the patcher did not load");
    long n = 0, sn = 0;
    for (auto _ : state) {
        t_atom *found = nullptr, *subs = nullptr;
        rux::jpatcher_find(p, "BenchLink", 1, &n, &found, &sn, &subs);
        sysmem_freeptr(found);
        sysmem_freeptr(subs);
    }
    state.counters["matches"] = static_cast<double>(n);
    state.counters["subpatchers"] = static_cast<double>(sn);
    freeobject(p);
}
BENCHMARK(BM_FindNested)->Unit(benchmark::kMillisecond);

// Counting the boxes whose class name is the text, walking the patchers directly.
long count_direct(t_jpatcher *p, t_symbol *name) {
    long n = 0;
    for (t_jbox *b : rux::jpatcher_items<t_jbox>(p->boxes)) {
        if (b->object && object_classname(b->object) == name) ++n;
        if (b->object && object_classname(b->object) == gensym("jpatcher"))
            n += count_direct(reinterpret_cast<t_jpatcher *>(b->object), name);
    }
    return n;
}

void BM_FindNestedDirectWalk(benchmark::State &state) {
    t_jpatcher *p = load(nested());
    if (!p) return state.SkipWithError("the patcher did not load");
    long n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(n = count_direct(p, gensym("benchlink")));
    state.counters["matches"] = static_cast<double>(n);
    freeobject(p);
}
BENCHMARK(BM_FindNestedDirectWalk)->Unit(benchmark::kMillisecond);

}  // namespace
