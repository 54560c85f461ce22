// Message evaluation and atom text: evaluating stored messages (atom lists and binbufs) to a
// named receiver, and formatting atoms as text.
#include <benchmark/benchmark.h>

#include <vector>

#include "rux.h"

namespace {

// Times evaluation of stored messages with a receiver that does almost no work, so that the
// look-up and dispatch dominate. sink() binds one object to the symbol with which messages()
// begins each message, and sink_set counts the arrivals. The two evaluation benchmarks call sink()
// before their loops, so the symbol has its object by then; the two text benchmarks only convert
// atoms.
struct t_sink {
    t_object ob;
    long count;
};

// Registered through a cast to t_method, so the compiler does not check that these parameters
// follow the A_LONG, A_FLOAT, A_SYM given to class_addmethod; change both together.
void *sink_set(t_sink *x, long, double, t_symbol *) {
    ++x->count;
    return nullptr;
}

t_sink *sink() {
    // The static makes class and object once per process, however often the benchmarks run.
    static t_sink *x = [] {
        t_class *c = class_new("eval_bench_sink", nullptr, nullptr, sizeof(t_sink), nullptr, 0);
        class_addmethod(c, reinterpret_cast<t_method>(sink_set), "set", A_LONG, A_FLOAT, A_SYM, 0);
        auto *s = static_cast<t_sink *>(object_alloc(c));
        gensym("eval_bench_sink")->thing = s;
        return s;
    }();
    return x;
}

// n messages "eval_bench_sink set 1 2.5 name;" with the receiver named in each.
std::vector<t_atom> messages(int n) {
    std::vector<t_atom> atoms;
    for (int i = 0; i < n; ++i) {
        t_atom a[6];
        atom_setsym(a, gensym("eval_bench_sink"));
        atom_setsym(a + 1, gensym("set"));
        atom_setlong(a + 2, i);
        atom_setfloat(a + 3, 2.5);
        atom_setsym(a + 4, gensym("name"));
        // A semicolon closes each message, the last too, so a message is six atoms: n = 40 gives
        // 240.
        a[5].a_type = A_SEMI;
        a[5].a_w.w_obj = nullptr;
        atoms.insert(atoms.end(), a, a + 6);
    }
    return atoms;
}

void BM_AtomsEvalMessages(benchmark::State &state) {
    sink();
    auto atoms = messages(static_cast<int>(state.range(0)));
    t_atom instance;
    atom_setlong(&instance, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(atoms_eval(atoms.data(), static_cast<long>(atoms.size()), 1, &instance, nullptr));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AtomsEvalMessages)->Arg(1)->Arg(40)->Arg(1000);

void BM_BinbufEvalMessages(benchmark::State &state) {
    sink();
    auto atoms = messages(static_cast<int>(state.range(0)));
    t_binbuf *b = binbuf_new();
    // Filled once outside the loop; each iteration evaluates the same stored atoms.
    binbuf_append(b, nullptr, static_cast<long>(atoms.size()), atoms.data());
    for (auto _ : state) benchmark::DoNotOptimize(binbuf_eval(b, 0, nullptr, nullptr));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    freeobject(b);
}
BENCHMARK(BM_BinbufEvalMessages)->Arg(1)->Arg(40)->Arg(1000);

void BM_AtomString(benchmark::State &state) {
    t_atom atoms[3];
    atom_setlong(atoms, 12345);
    atom_setfloat(atoms + 1, 2.5);
    atom_setsym(atoms + 2, gensym("name"));
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(atom_string(atoms + i));
        // Steps through integer, float and symbol in turn, so the time is a mean over the three.
        if (++i == 3) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AtomString);

void BM_AtomsToTextAndBack(benchmark::State &state) {
    // Ten messages are 60 atoms. The conversions are not told the buffer sizes, so a larger count
    // must still fit text and back: 22 messages would be 132 atoms.
    auto atoms = messages(10);
    char text[4096];
    t_atom back[128];
    for (auto _ : state) {
        atoms_totext(text, static_cast<short>(atoms.size()), atoms.data());
        short n = 0;
        atoms_fromtext(text, &n, back);
        benchmark::DoNotOptimize(n);
    }
    // Items here are atoms, 60 a round trip, not messages.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(atoms.size()));
}
BENCHMARK(BM_AtomsToTextAndBack);

}  // namespace
