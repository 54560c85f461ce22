// The registries the control object fills: 10,000 "oblist" into 100 object categories (beside a
// std::map of std::set doing the same sorted inserts), a font-table look-up by name (beside a
// std::unordered_map look-up), and the quick reference of the control object's 240 methods.
#include <benchmark/benchmark.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/objcategories.h"
#include "app/quickref.h"
#include "rux.h"
#include "rux_fontinfo.h"

namespace {

// The control object is reached through the symbol it is bound to, so that binding must exist
// before any benchmark that calls this runs.
t_object *control() { return static_cast<t_object *>(gensym("rux")->thing); }

// 10,000 (category, name) pairs over 100 categories, in no order.
const std::vector<std::pair<t_symbol *, t_symbol *>> &oblist_pairs() {
    // Built on the first call and kept, so the 10,000 symbols are made once. Both benchmarks fetch
    // the list before their timed loop, which keeps that cost out of the figures.
    static const auto pairs = [] {
        std::vector<std::pair<t_symbol *, t_symbol *>> out;
        for (int i = 0; i < 10000; ++i) {
            // 7919 shares no factor with 10,000, so k takes each value from 0 to 9999 exactly
            // once, in scattered order: i = 1 gives 7919 ("object7919" in "Category 19"), i = 2
            // gives 5838. Each category therefore gets 100 distinct names.
            const int k = (i * 7919) % 10000;
            out.emplace_back(gensym(("Category " + std::to_string(k % 100)).c_str()),
                             gensym(("object" + std::to_string(k)).c_str()));
        }
        return out;
    }();
    return pairs;
}

void Oblist10000Into100Categories(benchmark::State &state) {
    const auto &pairs = oblist_pairs();
    t_atom av[2];
    for (auto _ : state) {
        // Every round fills from the reset state; without this, later rounds would offer names
        // already entered. The reset is part of the timed work.
        rux::objcategories_reset_fortests();
        for (const auto &[category, name] : pairs) {
            atom_setsym(av, category);
            atom_setsym(av + 1, name);
            typedmess(control(), gensym("oblist"), 2, av);
        }
    }
    rux::objcategories_reset_fortests();
}
BENCHMARK(Oblist10000Into100Categories)->Unit(benchmark::kMillisecond);

// The outside reference: the same sorted inserts into a map of sets, without regard to case.
struct NoCase {
    // The first differing character decides, and a terminator counts as 0, so "object1" sorts
    // before "object10". Names equal but for case reach the terminator together and give false
    // both ways, as an ordered container requires. The casts matter because tolower is undefined
    // for negative char values.
    bool operator()(const t_symbol *a, const t_symbol *b) const {
        const char *p = a->name, *q = b->name;
        for (;; ++p, ++q) {
            const int x = std::tolower(static_cast<unsigned char>(*p)), y = std::tolower(static_cast<unsigned char>(*q));
            if (x != y || !x) return x < y;
        }
    }
};
void MapOfSets10000Into100Categories(benchmark::State &state) {
    const auto &pairs = oblist_pairs();
    for (auto _ : state) {
        // Built and destroyed inside the timed loop. The multiset keeps names that differ only in
        // case, while the map joins categories that do.
        std::map<t_symbol *, std::multiset<t_symbol *, NoCase>, NoCase> categories;
        for (const auto &[category, name] : pairs) categories[category].insert(name);
        benchmark::DoNotOptimize(categories.size());
    }
}
BENCHMARK(MapOfSets10000Into100Categories)->Unit(benchmark::kMillisecond);

void FontNumberOfAName(benchmark::State &state) {
    t_symbol *names[] = {gensym("Times New Roman"), gensym("tahoma"), gensym("No Such Font")};
    for (auto _ : state)
        for (t_symbol *name : names) benchmark::DoNotOptimize(fontinfo_getnumber(name));
    // Three look-ups a round, so the rate reported is per name.
    state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(FontNumberOfAName)->Unit(benchmark::kNanosecond);

// The outside reference: an unordered map from the lower-cased name.
void UnorderedMapLookUp(benchmark::State &state) {
    std::unordered_map<std::string, short> table;
    for (int i = 0; i < 317; ++i) table["font " + std::to_string(i)] = static_cast<short>(i);
    table["times new roman"] = 140;
    table["tahoma"] = 293;
    // These are already lower case and built beforehand, so the figure covers hashing and
    // comparing but no case folding.
    const std::string names[] = {"times new roman", "tahoma", "no such font"};
    for (auto _ : state)
        for (const std::string &name : names) {
            auto it = table.find(name);
            benchmark::DoNotOptimize(it == table.end() ? -1 : it->second);
        }
    state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(UnorderedMapLookUp)->Unit(benchmark::kNanosecond);

void QuickrefOfTheControlObject(benchmark::State &state) {
    t_class *c = object_class(control());
    long shown = 0;
    for (auto _ : state) {
        // Each round starts with no list and frees the one it got, so creating and freeing it are
        // timed too.
        t_linklist *list = nullptr;
        rux::quickref_collectmethods(c->messlist, c->messcount, c, control(), &list, 9);
        shown = linklist_getsize(list);
        object_free(list);
    }
    state.counters["methods"] = static_cast<double>(c->messcount - 2);
    state.counters["shown"] = static_cast<double>(shown);
}
BENCHMARK(QuickrefOfTheControlObject)->Unit(benchmark::kMicrosecond);

}  // namespace
