// Message delivery: typed dispatch by selector, untyped calls, and sends along connections.
#include <benchmark/benchmark.h>

#include <vector>

#include "rux.h"

namespace {

// One layout serves the receiving and the relaying classes. The object header has to stay first,
// since the same pointer is used as a t_object and as a t_sink. Chain sets the outlet for relays
// only; the receiving methods never touch it.
struct t_sink {
    t_object ob;
    t_outlet *out;
    double total;
    long count;
};

void *sink_long(t_sink *x, long n) { x->total += n; return nullptr; }
void *sink_float(t_sink *x, double f) { x->total += f; return nullptr; }
// Adds 1 for a symbol that is not null and 0 otherwise.
void *sink_sym(t_sink *x, t_symbol *s) { x->count += s != nullptr; return nullptr; }
// Counts atoms rather than calls, so a list of three adds 3.
void *sink_list(t_sink *x, t_symbol *, long ac, t_atom *) { x->count += ac; return nullptr; }
void *sink_plain(t_sink *x, long a, long b) { x->total += a + b; return nullptr; }

// Relays a float, or a list, to its outlet: one hop of a chain.
void *relay_float(t_sink *x, double f) {
    outlet_float(x->out, f);
    return nullptr;
}
// The same as a plug-in usually writes it: a method without a result, whose send is its last
// call.
void relay_float_void(t_sink *x, double f) { outlet_float(x->out, f); }
// Passes the selector and the atoms on unchanged. The count is narrowed to short for outlet_list,
// so a list must fit that range; the benchmark sends three atoms.
void *relay_list(t_sink *x, t_symbol *s, long ac, t_atom *av) {
    outlet_list(x->out, s, static_cast<short>(ac), av);
    return nullptr;
}

t_class *sink_class() {
    // The static initialiser runs once, so the class is registered a single time however many
    // benchmarks ask for it.
    static t_class *c = [] {
        t_class *k = class_new("bench_sink", nullptr, nullptr, sizeof(t_sink), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(sink_long), "int", A_LONG, 0);
        class_addmethod(k, reinterpret_cast<t_method>(sink_float), "float", A_FLOAT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(sink_sym), "name", A_SYM, 0);
        class_addmethod(k, reinterpret_cast<t_method>(sink_list), "list", A_GIMME, 0);
        // No argument types are declared here, so the caller has to pass exactly the two longs
        // that sink_plain takes.
        class_addmethod(k, reinterpret_cast<t_method>(sink_plain), "plain", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

t_class *relay_class() {
    static t_class *c = [] {
        t_class *k = class_new("bench_relay", nullptr, nullptr, sizeof(t_sink), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(relay_float), "float", A_FLOAT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(relay_list), "list", A_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// The object and the selector's symbol are made before the loop, which leaves only the dispatch
// itself in the measured time.
void typed(benchmark::State &state, const char *selector, t_atom *av, long ac) {
    auto *x = static_cast<t_sink *>(object_alloc(sink_class()));
    t_symbol *s = gensym(selector);
    for (auto _ : state) benchmark::DoNotOptimize(typedmess(&x->ob, s, ac, av));
    state.SetItemsProcessed(state.iterations());
    freeobject(x);
}

void BM_TypedmessLong(benchmark::State &state) {
    t_atom a;
    atom_setlong(&a, 3);
    typed(state, "int", &a, 1);
}
BENCHMARK(BM_TypedmessLong);

void BM_TypedmessFloat(benchmark::State &state) {
    t_atom a;
    atom_setfloat(&a, 1.5);
    typed(state, "float", &a, 1);
}
BENCHMARK(BM_TypedmessFloat);

void BM_TypedmessSymbol(benchmark::State &state) {
    t_atom a;
    atom_setsym(&a, gensym("value"));
    typed(state, "name", &a, 1);
}
BENCHMARK(BM_TypedmessSymbol);

void BM_TypedmessWholeList(benchmark::State &state) {
    t_atom av[3];
    // Mixes a long, a float and a symbol. The A_GIMME method receives them as one array with its
    // count, not as separate arguments.
    atom_setlong(av, 1);
    atom_setfloat(av + 1, 2);
    atom_setsym(av + 2, gensym("x"));
    typed(state, "list", av, 3);
}
BENCHMARK(BM_TypedmessWholeList);

void BM_ObjectMethod(benchmark::State &state) {
    auto *x = static_cast<t_sink *>(object_alloc(sink_class()));
    t_symbol *s = gensym("plain");
    // The L suffixes matter: sink_plain reads two longs, and no declared types exist that could
    // convert plain ints.
    for (auto _ : state) benchmark::DoNotOptimize(object_method(x, s, 1L, 2L));
    state.SetItemsProcessed(state.iterations());
    freeobject(x);
}
BENCHMARK(BM_ObjectMethod);

t_class *relay_void_class() {
    static t_class *c = [] {
        t_class *k = class_new("bench_relay_void", nullptr, nullptr, sizeof(t_sink), nullptr, 0);
        // The cast hides that this method returns nothing, which is the one difference from the
        // float method of relay_class.
        class_addmethod(k, reinterpret_cast<t_method>(relay_float_void), "float", A_FLOAT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// A chain of relays: each hop is one outlet send and one inlet method.
struct Chain {
    std::vector<t_sink *> nodes;
    t_sink *end;
    // Links each relay's outlet to the next object and the last one to a sink: three hops give
    // node 0, node 1, node 2, end. At least one hop is required, because nodes.back() is undefined
    // on an empty vector.
    explicit Chain(int hops, bool lists, t_class *relay = relay_class()) {
        for (int i = 0; i < hops; ++i) {
            auto *x = static_cast<t_sink *>(object_alloc(relay));
            // The outlet's kind has to match what will be sent through it, so a chain carries
            // either floats or lists.
            x->out = lists ? listout(x) : floatout(x);
            // The first relay has no predecessor to connect from.
            if (i) outlet_add(nodes.back()->out, x);
            nodes.push_back(x);
        }
        end = static_cast<t_sink *>(object_alloc(sink_class()));
        outlet_add(nodes.back()->out, end);
    }
    // The chain owns its objects and frees them from the front, so each sender goes before its
    // receiver.
    ~Chain() {
        for (t_sink *x : nodes) freeobject(x);
        freeobject(end);
    }
};

void BM_FloatHop(benchmark::State &state) {
    const int hops = static_cast<int>(state.range(0));
    Chain chain(hops, false);
    // The send starts at the first node's outlet, so that node's own method is not run. With 16
    // hops there are 16 sends, received by 15 relays and the sink.
    for (auto _ : state) outlet_float(chain.nodes.front()->out, 0.5);
    // Counting hops as items makes the rate per hop, so chains of different lengths can be
    // compared directly.
    state.SetItemsProcessed(state.iterations() * hops);
}
BENCHMARK(BM_FloatHop)->Arg(16)->Arg(100)->Arg(256);

void BM_FloatHopVoidMethod(benchmark::State &state) {
    const int hops = static_cast<int>(state.range(0));
    Chain chain(hops, false, relay_void_class());
    for (auto _ : state) outlet_float(chain.nodes.front()->out, 0.5);
    state.SetItemsProcessed(state.iterations() * hops);
}
BENCHMARK(BM_FloatHopVoidMethod)->Arg(16)->Arg(100)->Arg(256);

// The floor of any chain of nested calls on the machine: plain functions of the same shape as a
// hop (a relay that calls a send, which calls the next relay through a pointer and returns after
// it), with no runtime at all. Past the processor's return prediction (some 16 nested calls) every
// return costs a misprediction, whatever the code around it does.
struct BareNode {
    // Null marks the last node, where the value is added instead of passed on.
    BareNode *next;
    double total;
};
__attribute__((noinline)) void *bare_relay(BareNode *x, double f);
// Being volatile, the pointer is read again for every call, so the compiler cannot turn it into a
// direct call. The declaration above it is needed because the two functions call each other.
void *(*volatile g_bare_next)(BareNode *, double) = bare_relay;
__attribute__((noinline)) void *bare_send(BareNode *x, double f) {
    if (x->next) g_bare_next(x->next, f);
    else x->total += f;
    // Work after the call keeps it from becoming a tail call; otherwise the returns this benchmark
    // measures would vanish. bare_relay does the same.
    benchmark::ClobberMemory();
    return reinterpret_cast<void *>(1);
}
__attribute__((noinline)) void *bare_relay(BareNode *x, double f) {
    bare_send(x, f);
    benchmark::ClobberMemory();
    return nullptr;
}

void BM_BareCallChain(benchmark::State &state) {
    const int hops = static_cast<int>(state.range(0));
    // One node more than hops: 16 hops use 17 nodes, and the last keeps its null next. The vector
    // must not grow afterwards, as the nodes point into it.
    std::vector<BareNode> nodes(static_cast<size_t>(hops) + 1, BareNode{nullptr, 0});
    for (int i = 0; i < hops; ++i) nodes[static_cast<size_t>(i)].next = &nodes[static_cast<size_t>(i) + 1];
    for (auto _ : state) bare_send(&nodes[0], 0.5);
    state.SetItemsProcessed(state.iterations() * hops);
}
BENCHMARK(BM_BareCallChain)->Arg(16)->Arg(100)->Arg(256);

void BM_ListOfThreeFloatsHop(benchmark::State &state) {
    const int hops = static_cast<int>(state.range(0));
    Chain chain(hops, true);
    t_atom av[3];
    for (int i = 0; i < 3; ++i) atom_setfloat(av + i, static_cast<float>(i));
    // The symbol lookup is inside the loop, so each pass includes one, spread over all its hops.
    for (auto _ : state) outlet_list(chain.nodes.front()->out, gensym("list"), 3, av);
    state.SetItemsProcessed(state.iterations() * hops);
}
BENCHMARK(BM_ListOfThreeFloatsHop)->Arg(16)->Arg(256);

}  // namespace
