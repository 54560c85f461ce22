// Linked lists and hash tables against the standard containers, in the same run: appending,
// visiting and removing items of a list, and looking keys up in a table.
#include <benchmark/benchmark.h>

#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "rux.h"

namespace {

void *item(long i) { return reinterpret_cast<void *>(static_cast<intptr_t>(i + 1) * 16); }

// Append n items, then remove them all from the head.
void BM_Linklist_AppendRemove(benchmark::State &state) {
    const long n = state.range(0);
    t_linklist *x = linklist_new();
    linklist_flags(x, ITEM_FLAG_DATA);
    for (auto _ : state) {
        for (long i = 0; i < n; ++i) linklist_append(x, item(i));
        for (long i = 0; i < n; ++i) linklist_chuckindex(x, 0);
    }
    state.SetItemsProcessed(state.iterations() * n);
    linklist_chuck(x);
}
BENCHMARK(BM_Linklist_AppendRemove)->Arg(16)->Arg(1024);

void BM_StdList_AppendRemove(benchmark::State &state) {
    const long n = state.range(0);
    std::list<void *> x;
    for (auto _ : state) {
        for (long i = 0; i < n; ++i) x.push_back(item(i));
        for (long i = 0; i < n; ++i) x.pop_front();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StdList_AppendRemove)->Arg(16)->Arg(1024);

void *add_up(void *p, void *sum) {
    *static_cast<intptr_t *>(sum) += reinterpret_cast<intptr_t>(p);
    return nullptr;
}

// Visit every item with a callback (the lock is released and taken around each call).
void BM_Linklist_Funall(benchmark::State &state) {
    const long n = state.range(0);
    t_linklist *x = linklist_new();
    linklist_flags(x, ITEM_FLAG_DATA);
    for (long i = 0; i < n; ++i) linklist_append(x, item(i));
    for (auto _ : state) {
        intptr_t sum = 0;
        linklist_funall(x, reinterpret_cast<t_method>(add_up), &sum);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
    linklist_chuck(x);
}
BENCHMARK(BM_Linklist_Funall)->Arg(1024);

// The same visit without locking, as a table used by one thread runs it.
void BM_Linklist_FunallLockFree(benchmark::State &state) {
    const long n = state.range(0);
    t_linklist *x = linklist_new();
    linklist_flags(x, ITEM_FLAG_DATA);
    linklist_readonly(x, 1);
    for (long i = 0; i < n; ++i) linklist_append(x, item(i));
    for (auto _ : state) {
        intptr_t sum = 0;
        linklist_funall(x, reinterpret_cast<t_method>(add_up), &sum);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
    linklist_chuck(x);
}
BENCHMARK(BM_Linklist_FunallLockFree)->Arg(1024);

void BM_StdList_Iterate(benchmark::State &state) {
    const long n = state.range(0);
    std::list<void *> x;
    for (long i = 0; i < n; ++i) x.push_back(item(i));
    for (auto _ : state) {
        intptr_t sum = 0;
        for (void *p : x) add_up(p, &sum);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StdList_Iterate)->Arg(1024);

// Keys are interned symbols, as in the kernel's own tables.
std::vector<t_symbol *> make_keys(long n) {
    std::vector<t_symbol *> keys;
    for (long i = 0; i < n; ++i) keys.push_back(gensym(("bench_key_" + std::to_string(i * 7919)).c_str()));
    return keys;
}

// Look up n keys stored in a table made with `slots` slots (59: the default; 997: sized for
// them; a table grows with its contents).
void BM_Hashtab_Lookup(benchmark::State &state) {
    const long n = state.range(0);
    auto keys = make_keys(n);
    t_hashtab *x = hashtab_new(state.range(1));
    hashtab_flags(x, ITEM_FLAG_DATA);
    for (long i = 0; i < n; ++i) hashtab_store(x, keys[i], static_cast<t_object *>(item(i)));
    long i = 0;
    for (auto _ : state) {
        t_object *v = nullptr;
        hashtab_lookup(x, keys[i], &v);
        benchmark::DoNotOptimize(v);
        if (++i == n) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
    object_free(x);
}
BENCHMARK(BM_Hashtab_Lookup)->Args({16, 59})->Args({1000, 59})->Args({1000, 997})->Args({100000, 59});

void BM_Hashtab_LookupLockFree(benchmark::State &state) {
    const long n = state.range(0);
    auto keys = make_keys(n);
    t_hashtab *x = hashtab_new(state.range(1));
    hashtab_flags(x, ITEM_FLAG_DATA);
    for (long i = 0; i < n; ++i) hashtab_store(x, keys[i], static_cast<t_object *>(item(i)));
    hashtab_readonly(x, 1);
    long i = 0;
    for (auto _ : state) {
        t_object *v = nullptr;
        hashtab_lookup(x, keys[i], &v);
        benchmark::DoNotOptimize(v);
        if (++i == n) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
    object_free(x);
}
BENCHMARK(BM_Hashtab_LookupLockFree)->Args({16, 59})->Args({1000, 997});

void BM_StdUnorderedMap_Lookup(benchmark::State &state) {
    const long n = state.range(0);
    auto keys = make_keys(n);
    std::unordered_map<t_symbol *, void *> x;
    for (long i = 0; i < n; ++i) x[keys[i]] = item(i);
    long i = 0;
    for (auto _ : state) {
        auto it = x.find(keys[i]);
        benchmark::DoNotOptimize(it);
        if (++i == n) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StdUnorderedMap_Lookup)->Arg(16)->Arg(1000);

// Store and delete: each store makes an entry object, each delete frees it.
void BM_Hashtab_StoreDelete(benchmark::State &state) {
    auto keys = make_keys(64);
    t_hashtab *x = hashtab_new(0);
    hashtab_flags(x, ITEM_FLAG_DATA);
    for (auto _ : state) {
        for (t_symbol *k : keys) hashtab_store(x, k, nullptr);
        for (t_symbol *k : keys) hashtab_delete(x, k);
    }
    state.SetItemsProcessed(state.iterations() * 64);
    object_free(x);
}
BENCHMARK(BM_Hashtab_StoreDelete);

void BM_StdUnorderedMap_StoreDelete(benchmark::State &state) {
    auto keys = make_keys(64);
    std::unordered_map<t_symbol *, void *> x;
    for (auto _ : state) {
        for (t_symbol *k : keys) x[k] = nullptr;
        for (t_symbol *k : keys) x.erase(k);
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_StdUnorderedMap_StoreDelete);

// A table made, given n keys and freed, as registration makes the small tables of a class (most
// hold one to eight keys): the table, its slot array and state, and an entry and slot list a key.
void BM_Hashtab_NewStoreFree(benchmark::State &state) {
    const long n = state.range(0);
    auto keys = make_keys(n);
    for (auto _ : state) {
        t_hashtab *x = hashtab_new(0);
        hashtab_flags(x, ITEM_FLAG_DATA);
        for (long i = 0; i < n; ++i) hashtab_store(x, keys[i], static_cast<t_object *>(item(i)));
        benchmark::DoNotOptimize(x);
        object_free(x);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Hashtab_NewStoreFree)->Arg(1)->Arg(4)->Arg(16);

void BM_StdUnorderedMap_NewStoreFree(benchmark::State &state) {
    const long n = state.range(0);
    auto keys = make_keys(n);
    for (auto _ : state) {
        std::unordered_map<t_symbol *, void *> x;
        for (long i = 0; i < n; ++i) x[keys[i]] = item(i);
        benchmark::DoNotOptimize(x);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StdUnorderedMap_NewStoreFree)->Arg(1)->Arg(4)->Arg(16);

}  // namespace
