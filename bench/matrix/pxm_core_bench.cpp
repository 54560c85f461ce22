// The library core's hot calls, in a started runtime with the library started: a 16-word call
// of a library method not callable by message, typed access to an offset attribute by name
// (goal: 100 ns or less a call each), and random draws (reported as draws a second). The
// runtime's own calls are measured beside them for comparison.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

#include "pxm_attr.h"
#include "pxm_library.h"
#include "pxm_object.h"
#include "pxm_rand.h"
#include "pxm_bench_start.h"
#include "rux.h"

namespace {

struct t_thing {
    t_object ob;
    void *obex;
    int32_t size;
};

void *thing_bump(t_thing *x, long n) {
    x->size += static_cast<int32_t>(n);
    return nullptr;
}

t_thing *thing() {
    static t_thing *x = [] {
        t_class *c = pxm_class_new("pxm_core_bench_thing", nullptr, nullptr, sizeof(t_thing), A_CANT, 0);
        class_obexoffset_set(c, offsetof(t_thing, obex));
        pxm_class_addmethod(c, reinterpret_cast<t_method>(thing_bump), "bump", A_CANT, 0);
        pxm_class_addattr(c, static_cast<t_object *>(pxm_object_new(gensym("pxm_attr_offset"), "size", gensym("long"),
                                                                    0L, nullptr, nullptr,
                                                                    static_cast<long>(offsetof(t_thing, size)))));
        pxm_class_register(c);
        return static_cast<t_thing *>(object_alloc(c));
    }();
    return x;
}

void BM_pxm_object_method(benchmark::State &state) {
    t_thing *x = thing();
    t_symbol *bump = gensym("bump");
    for (auto _ : state) benchmark::DoNotOptimize(pxm_object_method(x, bump, 1L));
}
BENCHMARK(BM_pxm_object_method);

void BM_runtime_object_method(benchmark::State &state) {
    t_thing *x = thing();
    t_symbol *bump = gensym("bump");
    for (auto _ : state) benchmark::DoNotOptimize(object_method(x, bump, 1L));
}
BENCHMARK(BM_runtime_object_method);

void BM_pxm_attr_getlong(benchmark::State &state) {
    t_thing *x = thing();
    t_symbol *size = gensym("size");
    for (auto _ : state) benchmark::DoNotOptimize(pxm_attr_getlong(x, size));
}
BENCHMARK(BM_pxm_attr_getlong);

void BM_pxm_attr_setlong(benchmark::State &state) {
    t_thing *x = thing();
    t_symbol *size = gensym("size");
    t_atom_long v = 0;
    for (auto _ : state) benchmark::DoNotOptimize(pxm_attr_setlong(x, size, ++v));
}
BENCHMARK(BM_pxm_attr_setlong);

void BM_runtime_attr_getlong(benchmark::State &state) {
    t_thing *x = thing();
    t_symbol *size = gensym("size");
    for (auto _ : state) benchmark::DoNotOptimize(object_attr_getlong(x, size));
}
BENCHMARK(BM_runtime_attr_getlong);

void BM_pxm_rand(benchmark::State &state) {
    for (auto _ : state) benchmark::DoNotOptimize(pxm_rand());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_pxm_rand);

}  // namespace

int main(int argc, char **argv) { return pxmbench::run(argc, argv); }
