// Attribute access by name on an instance: typed get and set of a class's offset attribute, of
// an attribute the instance holds itself, and the generic atom-list calls. Goal: 100 ns or less
// a call.
#include <benchmark/benchmark.h>

#include <cstddef>

#include "rux.h"

namespace {

// Holds one integer and one float field, so that typed access to both kinds can be timed on the
// same instance.
struct t_item {
    t_object ob;
    // Storage for what belongs to the single instance, here the attribute "mine"; the class is
    // told its offset in item().
    t_hashtab *obex;
    int32_t size;
    float gain;
};

// Registers the class and makes the instance on the first call. All benchmarks share that
// instance, which is never freed, so values set by one are still there for the next.
t_item *item() {
    static t_item *x = [] {
        t_class *c = class_new("attr_bench_item", nullptr, nullptr, sizeof(t_item), nullptr, 0);
        class_obexoffset_set(c, offsetof(t_item, obex));
        class_addattr(c, attr_offset_new("size", gensym("long"), 0, nullptr, nullptr, offsetof(t_item, size)));
        class_addattr(c, attr_offset_new("gain", gensym("float32"), 0, nullptr, nullptr, offsetof(t_item, gain)));
        class_register(gensym("nobox"), c);
        auto *o = static_cast<t_item *>(object_alloc(c));
        // Uses the same field as "size", so the two attributes differ in where they are held and
        // not in the data they reach.
        object_addattr(o, attr_offset_new("mine", gensym("long"), 0, nullptr, nullptr, offsetof(t_item, size)));
        return o;
    }();
    return x;
}

void BM_AttrGetLong(benchmark::State &state) {
    t_item *x = item();
    // Looked up outside the loop, so the symbol table's cost is not part of the result; the other
    // benchmarks do the same.
    t_symbol *name = gensym("size");
    for (auto _ : state) benchmark::DoNotOptimize(object_attr_getlong(x, name));
}
BENCHMARK(BM_AttrGetLong);

void BM_AttrSetLong(benchmark::State &state) {
    t_item *x = item();
    t_symbol *name = gensym("size");
    t_atom_long v = 0;
    // Counting up gives each call a value different from the one before.
    for (auto _ : state) benchmark::DoNotOptimize(object_attr_setlong(x, name, ++v));
}
BENCHMARK(BM_AttrSetLong);

void BM_AttrGetFloat(benchmark::State &state) {
    t_item *x = item();
    t_symbol *name = gensym("gain");
    for (auto _ : state) benchmark::DoNotOptimize(object_attr_getfloat(x, name));
}
BENCHMARK(BM_AttrGetFloat);

void BM_AttrSetFloat(benchmark::State &state) {
    t_item *x = item();
    t_symbol *name = gensym("gain");
    // The value stays the same, so from the second call on it equals what the field already holds.
    for (auto _ : state) benchmark::DoNotOptimize(object_attr_setfloat(x, name, 0.5f));
}
BENCHMARK(BM_AttrSetFloat);

// Compare with BM_AttrGetLong: both read the same integer, so a difference comes from finding an
// attribute held by the instance instead of the class.
void BM_InstanceAttrGetLong(benchmark::State &state) {
    t_item *x = item();
    t_symbol *name = gensym("mine");
    for (auto _ : state) benchmark::DoNotOptimize(object_attr_getlong(x, name));
}
BENCHMARK(BM_InstanceAttrGetLong);

void BM_InstanceAttrSetLong(benchmark::State &state) {
    t_item *x = item();
    t_symbol *name = gensym("mine");
    t_atom_long v = 0;
    for (auto _ : state) benchmark::DoNotOptimize(object_attr_setlong(x, name, ++v));
}
BENCHMARK(BM_InstanceAttrSetLong);

// Passing a count of 1 and a pointer to a local atom lets the call write there, so no allocation
// is timed. Both are set again in each iteration because the call receives their addresses and may
// change them.
void BM_AttrGetValueofCallersRoom(benchmark::State &state) {
    t_item *x = item();
    t_symbol *name = gensym("size");
    t_atom a;
    for (auto _ : state) {
        long ac = 1;
        t_atom *av = &a;
        benchmark::DoNotOptimize(object_attr_getvalueof(x, name, &ac, &av));
    }
}
BENCHMARK(BM_AttrGetValueofCallersRoom);

}  // namespace
