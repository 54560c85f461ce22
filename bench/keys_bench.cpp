// Key events: one key press through the listener outlets of many "key" objects, each outlet
// feeding a counter as a patch reading the key would.
#include <benchmark/benchmark.h>

#include <vector>

#include "rux.h"

namespace {

struct t_counter {
    t_object ob;
    long total;
};

void *counter_int(t_counter *x, long n) {
    x->total += n;
    return nullptr;
}

t_class *counter_class() {
    static t_class *c = [] {
        t_class *k = class_new("bench_key_counter", nullptr, nullptr, sizeof(t_counter), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(counter_int), "int", A_LONG, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// `objects` key objects made by name, every outlet joined to a counter; the time is per key event.
void BM_KeyThroughKeyObjects(benchmark::State &state) {
    const long objects = state.range(0);
    std::vector<void *> keys, counters;
    for (long i = 0; i < objects; ++i) {
        void *k = newinstance(gensym("key"), 0, nullptr);
        keys.push_back(k);
        for (long n = 0; n < 4; ++n) {
            void *c = object_alloc(counter_class());
            counters.push_back(c);
            outlet_add(outlet_nth(k, n), c);
        }
    }
    long answered = 0;
    for (auto _ : state) answered += rux_unicodekeydown(97, 65, 0x1, 97);
    benchmark::DoNotOptimize(answered);
    state.SetItemsProcessed(state.iterations());
    for (void *k : keys) freeobject(k);
    for (void *c : counters) freeobject(c);
}
BENCHMARK(BM_KeyThroughKeyObjects)->Arg(1)->Arg(100);

// The entry with no key object anywhere: the cost every key press pays in a patch without one.
void BM_KeyWithoutListeners(benchmark::State &state) {
    long answered = 0;
    for (auto _ : state) answered += rux_unicodekeydown(97, 65, 0, 97);
    benchmark::DoNotOptimize(answered);
}
BENCHMARK(BM_KeyWithoutListeners);

}  // namespace
