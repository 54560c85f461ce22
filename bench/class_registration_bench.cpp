// The per-item cost of what the kernel registers at start: a class with N methods, and a class
// with N offset attributes each carrying the few attribute attributes a box class gives them
// (a label, a category, a saving rule, a default), then its prototype. Each iteration makes the
// class and frees it again outside the timing, so the figures are the work per item with warm
// memory; the pages such a class touches the first time are counted by the kernel tests
// instead. The start of the
// program registers about 200 classes with about 3,000 methods and 1,400 attributes: the figures
// divided by N, times those counts, are the registration's share of the time to the first
// loadbang (goal of the whole start: 10 ms).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

#include "rux.h"

namespace {

struct t_item {
    t_object ob;
    t_hashtab *obex;
    t_atom_long values[256];
};

void *m_any(void *x) { return x; }

const std::vector<std::string> &names(long n) {
    static std::vector<std::string> all;
    while (static_cast<long>(all.size()) < n) all.push_back("reg_item_" + std::to_string(all.size()));
    return all;
}

// Times making a class of `n` items filled by fill (class); freeing it is not timed.
template <class Fill>
void time_class(benchmark::State &state, const char *name, long n, Fill &&fill) {
    for (auto _ : state) {
        t_class *c = class_new(name, nullptr, nullptr, sizeof(t_item), nullptr, 0);
        fill(c);
        benchmark::DoNotOptimize(c);
        state.PauseTiming();
        class_free(c);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_ClassWithMethods(benchmark::State &state) {
    const long n = state.range(0);
    const auto &sel = names(n);
    time_class(state, "reg_bench_methods", n, [&](t_class *c) {
        for (long i = 0; i < n; ++i) class_addmethod(c, reinterpret_cast<t_method>(m_any), sel[static_cast<size_t>(i)].c_str(), A_GIMME, 0);
    });
}
BENCHMARK(BM_ClassWithMethods)->Arg(16)->Arg(64);

void BM_ClassWithAttributes(benchmark::State &state) {
    const long n = state.range(0);
    const auto &attr = names(n);
    t_symbol *sym_long = gensym("long");
    time_class(state, "reg_bench_attrs", n, [&](t_class *c) {
        class_obexoffset_set(c, offsetof(t_item, obex));
        for (long i = 0; i < n; ++i) {
            const char *name = attr[static_cast<size_t>(i)].c_str();
            class_addattr(c, attr_offset_new(name, sym_long, 0, nullptr, nullptr,
                                             static_cast<long>(offsetof(t_item, values) + sizeof(t_atom_long) * static_cast<size_t>(i))));
            class_attr_addattr_format(c, name, "save", sym_long, 0, "l", 1L);
            class_attr_addattr_parse(c, name, "label", gensym("symbol"), 0, "Item");
            class_attr_addattr_parse(c, name, "category", gensym("symbol"), 0, "Items");
            class_attr_addattr_parse(c, name, "default", sym_long, 0, "0");
        }
        class_buildprototype(c);
    });
}
BENCHMARK(BM_ClassWithAttributes)->Arg(16)->Arg(64);

// The symbol of a name registration passes again and again from the same literal text ("assist",
// "notify", "label", ...), against one whose text is in a buffer that changes.
void BM_SymbolOfALiteralName(benchmark::State &state) {
    for (auto _ : state) benchmark::DoNotOptimize(gensym("reg_bench_literal_name"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SymbolOfALiteralName);

void BM_SymbolOfAChangingBuffer(benchmark::State &state) {
    char buffer[32] = "reg_bench_buffer_name_0";
    long i = 0;
    for (auto _ : state) {
        buffer[22] = static_cast<char>('0' + (i++ & 7));
        benchmark::DoNotOptimize(gensym(buffer));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SymbolOfAChangingBuffer);

}  // namespace
