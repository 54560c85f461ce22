// The search a patcher window runs as the user types into its find bar, over a 10,000-box
// patcher with 100 subpatchers, beside std::string::find over the same box texts. Typing a
// search text grows it one character at a time: each iteration runs the searches of every prefix.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "rux.h"
#include "rux_loader.h"
#include "rux_sysmem.h"
#include "patcher_chain_bench.h"
#include "patcher/document/jpatcher_boxlist.h"
#include "patcher/files/jpatcher_help.h"

namespace {

using rux::t_jpatcher;

constexpr int kSubpatchers = 100;
constexpr int kInnerBoxes = 99;  // with the 100 boxes holding them: 10,000 boxes
const char kTyped[] = "benchlink 4";
constexpr long kFlags = 0xffff;  // the find bar's flags as it is made

std::string box_json(const std::string &id, const std::string &text, int i) {
    return "{\"box\":{\"ruxclass\":\"newobj\",\"text\":\"" + text + "\",\"id\":\"" + id +
           "\",\"patching_rect\":[" + std::to_string(10 + (i % 40) * 70) + "," + std::to_string(10 + (i / 40) * 30) +
           ",60,20]}}";
}

std::string patcher_10000() {
    std::string top;
    for (int s = 0; s < kSubpatchers; ++s) {
        std::string inner = "{\"patcher\":{\"fileversion\":1,\"boxes\":[";
        for (int i = 0; i < kInnerBoxes; ++i) {
            inner += i ? "," : "";
            inner += box_json("obj-" + std::to_string(i + 1), "benchlink " + std::to_string(s * 1000 + i), i);
        }
        inner += "],\"lines\":[]}}";
        top += s ? "," : "";
        top += "{\"box\":{\"ruxclass\":\"newobj\",\"text\":\"p sub" + std::to_string(s) + "\",\"id\":\"sub-" +
               std::to_string(s) + "\",\"patching_rect\":[10," + std::to_string(10 + s * 30) +
               ",60,20],\"patcher\":" + inner + "}}";
    }
    return "{\"patcher\":{\"fileversion\":1,\"boxes\":[" + top + "],\"lines\":[]}}";
}

t_jpatcher *load() {
    benchchain::link_class();
    const std::string json = patcher_10000();
    return static_cast<t_jpatcher *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
}

void collect_texts(t_jpatcher *p, std::vector<std::string> &out) {
    for (t_jbox *b : rux::jpatcher_items<t_jbox>(p->boxes)) {
        char *text = nullptr;
        if (b->textfield) object_method(b->textfield, gensym("gettextptr"), &text, nullptr);
        out.emplace_back(text ? text : "");
        if (b->object && object_classname(b->object) == gensym("jpatcher"))
            collect_texts(reinterpret_cast<t_jpatcher *>(b->object), out);
    }
}

// One search per typed prefix, as the window runs them (one a tick while typing).
void BM_FindAsTyped(benchmark::State &state) {
    t_jpatcher *p = load();
    if (!p) return state.SkipWithError("the patcher did not load");
    const std::string typed = kTyped;
    long n = 0, sn = 0;
    for (auto _ : state) {
        for (size_t len = 1; len <= typed.size(); ++len) {
            t_atom *found = nullptr, *subs = nullptr;
            rux::jpatcher_find(p, typed.substr(0, len).c_str(), kFlags, &n, &found, &sn, &subs);
            sysmem_freeptr(found);
            sysmem_freeptr(subs);
        }
    }
    state.counters["searches"] = static_cast<double>(typed.size());
    state.counters["last_subpatchers"] = static_cast<double>(sn);
    // Per search: the goal is 5 ms for one search.
    state.counters["goal_ms_per_search"] = 5;
    freeobject(p);
}
BENCHMARK(BM_FindAsTyped)->Unit(benchmark::kMillisecond);

// The same prefixes looked for with std::string::find in copies of the same box texts.
void BM_FindAsTypedStringFind(benchmark::State &state) {
    t_jpatcher *p = load();
    if (!p) return state.SkipWithError("the patcher did not load");
    std::vector<std::string> texts;
    collect_texts(p, texts);
    const std::string typed = kTyped;
    for (auto _ : state) {
        long hits = 0;
        for (size_t len = 1; len <= typed.size(); ++len) {
            const std::string needle = typed.substr(0, len);
            for (const std::string &t : texts) hits += t.find(needle) != std::string::npos;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["boxes"] = static_cast<double>(texts.size());
    freeobject(p);
}
BENCHMARK(BM_FindAsTypedStringFind)->Unit(benchmark::kMillisecond);

}  // namespace
