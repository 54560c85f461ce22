// Classic objects: an int through a chain of "+ 1" boxes, and a message through a proxy inlet.
#include <benchmark/benchmark.h>

#include <vector>

#include "rux.h"

namespace {

struct t_owner {
    t_object ob;
    long store;
    void *proxy;
    long total;
};

void *owner_int(t_owner *x, long n) {
    x->total += n + proxy_getinlet(&x->ob);
    return nullptr;
}

void *owner_free(t_owner *x) {
    if (x->proxy) freeobject(x->proxy);
    return nullptr;
}

t_class *owner_class() {
    static t_class *c = [] {
        t_class *k = class_new("bench_proxy_owner", nullptr, reinterpret_cast<t_method>(owner_free), sizeof(t_owner),
                               nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(owner_int), "int", A_LONG, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// `hops` "+ 1" objects made by name, each outlet joined to the next one's left inlet; the time is
// per hop.
void BM_PlusChain(benchmark::State &state) {
    const long hops = state.range(0);
    std::vector<void *> chain;
    t_atom one;
    atom_setlong(&one, 1);
    for (long i = 0; i < hops; ++i) chain.push_back(newinstance(gensym("+"), 1, &one));
    for (long i = 0; i + 1 < hops; ++i) outlet_add(outlet_nth(chain[i], 0), chain[i + 1]);
    t_atom zero;
    atom_setlong(&zero, 0);
    auto *first = static_cast<t_object *>(chain.front());
    for (auto _ : state) typedmess(first, gensym("int"), 1, &zero);
    state.SetItemsProcessed(state.iterations() * hops);
    for (void *x : chain) freeobject(x);
}
BENCHMARK(BM_PlusChain)->Arg(1000);

// One int through a proxy inlet into its owner, which asks which inlet it came through.
void BM_ProxyInlet(benchmark::State &state) {
    auto *x = static_cast<t_owner *>(object_alloc(owner_class()));
    x->proxy = proxy_new(x, 1, &x->store);
    auto *inlet = static_cast<t_object *>(inlet_nth(x, 1));
    t_atom a;
    atom_setlong(&a, 1);
    for (auto _ : state) typedmess(inlet, gensym("int"), 1, &a);
    benchmark::DoNotOptimize(x->total);
    freeobject(x);
}
BENCHMARK(BM_ProxyInlet);

// The bare outlet send into an owner's proxy inlet, without typed dispatch.
void BM_ProxyInletFromOutlet(benchmark::State &state) {
    auto *x = static_cast<t_owner *>(object_alloc(owner_class()));
    x->proxy = proxy_new(x, 1, &x->store);
    void *source = newinstance(gensym("int"), 0, nullptr);
    outlet_add(outlet_nth(source, 0), inlet_nth(x, 1));
    t_outlet *out = outlet_nth(source, 0);
    for (auto _ : state) outlet_int(out, 1);
    benchmark::DoNotOptimize(x->total);
    freeobject(source);
    freeobject(x);
}
BENCHMARK(BM_ProxyInletFromOutlet);

}  // namespace
