// Dictionaries: storing and fetching by key (ns per operation), against a map with an insertion
// order list made of standard containers.
#include <benchmark/benchmark.h>

#include <list>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "rux.h"

namespace {

std::vector<t_symbol *> make_keys(long n) {
    std::vector<t_symbol *> keys;
    for (long i = 0; i < n; ++i) keys.push_back(gensym(("key" + std::to_string(i)).c_str()));
    return keys;
}

t_dictionary *filled(const std::vector<t_symbol *> &keys) {
    t_dictionary *d = dictionary_new();
    for (size_t i = 0; i < keys.size(); ++i) dictionary_appendlong(d, keys[i], static_cast<t_atom_long>(i));
    return d;
}

// Fills an empty dictionary with n new keys (creation and freeing included).
void BM_Dictionary_StoreNewKeys(benchmark::State &state) {
    const auto keys = make_keys(state.range(0));
    for (auto _ : state) {
        t_dictionary *d = dictionary_new();
        for (size_t i = 0; i < keys.size(); ++i) dictionary_appendlong(d, keys[i], static_cast<t_atom_long>(i));
        object_free(d);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Dictionary_StoreNewKeys)->Arg(16)->Arg(256);

// Stores again under keys that exist: the old entry goes and the key moves last.
void BM_Dictionary_ReplaceKey(benchmark::State &state) {
    const auto keys = make_keys(state.range(0));
    t_dictionary *d = filled(keys);
    size_t i = 0;
    for (auto _ : state) {
        dictionary_appendlong(d, keys[i], static_cast<t_atom_long>(i));
        if (++i == keys.size()) i = 0;
    }
    object_free(d);
}
BENCHMARK(BM_Dictionary_ReplaceKey)->Arg(16)->Arg(256);

void BM_Dictionary_FetchLong(benchmark::State &state) {
    const auto keys = make_keys(state.range(0));
    t_dictionary *d = filled(keys);
    size_t i = 0;
    t_atom_long v = 0;
    for (auto _ : state) {
        dictionary_getlong(d, keys[i], &v);
        benchmark::DoNotOptimize(v);
        if (++i == keys.size()) i = 0;
    }
    object_free(d);
}
BENCHMARK(BM_Dictionary_FetchLong)->Arg(16)->Arg(256);

// The same fetch from a dictionary in read-only mode (no locks but the conversion guard).
void BM_Dictionary_FetchLongReadonly(benchmark::State &state) {
    const auto keys = make_keys(state.range(0));
    t_dictionary *d = filled(keys);
    dictionary_readonly(d, 1);
    size_t i = 0;
    t_atom_long v = 0;
    for (auto _ : state) {
        dictionary_getlong(d, keys[i], &v);
        benchmark::DoNotOptimize(v);
        if (++i == keys.size()) i = 0;
    }
    object_free(d);
}
BENCHMARK(BM_Dictionary_FetchLongReadonly)->Arg(16)->Arg(256);

// The reference: a hash map of keys with a list that keeps the insertion order.
struct OrderedMap {
    std::list<std::pair<t_symbol *, t_atom_long>> order;
    std::unordered_map<t_symbol *, std::list<std::pair<t_symbol *, t_atom_long>>::iterator> index;
    void store(t_symbol *k, t_atom_long v) {
        auto it = index.find(k);
        if (it != index.end()) order.erase(it->second);
        order.emplace_back(k, v);
        index[k] = std::prev(order.end());
    }
    bool fetch(t_symbol *k, t_atom_long *v) const {
        auto it = index.find(k);
        if (it == index.end()) return false;
        *v = it->second->second;
        return true;
    }
};

void BM_StdOrderedMap_ReplaceKey(benchmark::State &state) {
    const auto keys = make_keys(state.range(0));
    OrderedMap m;
    for (size_t i = 0; i < keys.size(); ++i) m.store(keys[i], static_cast<t_atom_long>(i));
    size_t i = 0;
    for (auto _ : state) {
        m.store(keys[i], static_cast<t_atom_long>(i));
        if (++i == keys.size()) i = 0;
    }
}
BENCHMARK(BM_StdOrderedMap_ReplaceKey)->Arg(16)->Arg(256);

void BM_StdOrderedMap_Fetch(benchmark::State &state) {
    const auto keys = make_keys(state.range(0));
    OrderedMap m;
    for (size_t i = 0; i < keys.size(); ++i) m.store(keys[i], static_cast<t_atom_long>(i));
    size_t i = 0;
    t_atom_long v = 0;
    for (auto _ : state) {
        m.fetch(keys[i], &v);
        benchmark::DoNotOptimize(v);
        if (++i == keys.size()) i = 0;
    }
}
BENCHMARK(BM_StdOrderedMap_Fetch)->Arg(16)->Arg(256);

// Plain standard maps beside them: a new key stored (the map made and freed around the keys, as
// the dictionary is) and a fetch. Goals for the dictionary: a new key at most 60 ns, a fetch of a
// long at most 10 ns.
template <class Map>
void store_new_keys(benchmark::State &state) {
    const auto keys = make_keys(state.range(0));
    for (auto _ : state) {
        Map m;
        for (size_t i = 0; i < keys.size(); ++i) m[keys[i]] = static_cast<t_atom_long>(i);
        benchmark::DoNotOptimize(m);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <class Map>
void fetch(benchmark::State &state) {
    const auto keys = make_keys(state.range(0));
    Map m;
    for (size_t i = 0; i < keys.size(); ++i) m[keys[i]] = static_cast<t_atom_long>(i);
    size_t i = 0;
    t_atom_long v = 0;
    for (auto _ : state) {
        auto it = m.find(keys[i]);
        if (it != m.end()) v = it->second;
        benchmark::DoNotOptimize(v);
        if (++i == keys.size()) i = 0;
    }
}

void BM_StdUnorderedMap_StoreNewKeys(benchmark::State &state) { store_new_keys<std::unordered_map<t_symbol *, t_atom_long>>(state); }
BENCHMARK(BM_StdUnorderedMap_StoreNewKeys)->Arg(16)->Arg(256);
void BM_StdMap_StoreNewKeys(benchmark::State &state) { store_new_keys<std::map<t_symbol *, t_atom_long>>(state); }
BENCHMARK(BM_StdMap_StoreNewKeys)->Arg(16)->Arg(256);
void BM_StdUnorderedMap_Fetch(benchmark::State &state) { fetch<std::unordered_map<t_symbol *, t_atom_long>>(state); }
BENCHMARK(BM_StdUnorderedMap_Fetch)->Arg(16)->Arg(256);
void BM_StdMap_Fetch(benchmark::State &state) { fetch<std::map<t_symbol *, t_atom_long>>(state); }
BENCHMARK(BM_StdMap_Fetch)->Arg(16)->Arg(256);

}  // namespace
