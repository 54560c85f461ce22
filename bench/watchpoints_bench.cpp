// Watchpoints: an int through a watched connection (goal: at most 150 ns more than the same send
// unwatched, and at most 3 times it), and the text of a full history ring (goal 200 µs, at most
// 1.3 times atom_gettext of the same 2,048 atoms in one block).
#include <benchmark/benchmark.h>

#include <vector>

#include "rux.h"
#include "rux_outlet.h"
#include "tools/watchpoints/wiretap.h"

namespace {

// Serves as both ends of the measured connection: the sending instance uses out, the receiving one
// adds each int to sum. The object header comes first, so a pointer to the struct can also be used
// as a pointer to its t_object.
struct t_end {
    t_object ob;
    t_outlet *out;
    long sum;
};

void *end_int(t_end *x, long n) {
    x->sum += n;
    return nullptr;
}

t_class *end_class() {
    // The static initialiser runs once, so the class is registered a single time although every
    // Wire asks for it twice.
    static t_class *c = [] {
        t_class *k = class_new("tapbench_end", nullptr, nullptr, sizeof(t_end), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(end_int), "int", A_LONG, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Builds one sender and one receiver joined by a single cord. Both benchmarks use it, so their
// difference is the cost of the tap.
struct Wire {
    Wire() {
        rux::wiretap_initclass();
        sender = static_cast<t_end *>(object_alloc(end_class()));
        receiver = static_cast<t_end *>(object_alloc(end_class()));
        sender->out = outlet_new(sender, nullptr);
        outlet_add(sender->out, receiver);
    }
    ~Wire() {
        object_free(sender);
        object_free(receiver);
    }
    t_end *sender;
    t_end *receiver;
};

void BM_IntUnwatched(benchmark::State &state) {
    Wire w;
    long n = 0;
    for (auto _ : state) outlet_int(w.sender->out, ++n);
    benchmark::DoNotOptimize(w.receiver->sum);
}
BENCHMARK(BM_IntUnwatched)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_IntWatched(benchmark::State &state) {
    Wire w;
    rux::t_wiretap *t = rux::wiretap_new(w.sender->out, &w.sender->ob, &w.receiver->ob, w.receiver, nullptr, nullptr, 0,
                                         rux::kWiretapWatch);
    long n = 0;
    for (auto _ : state) outlet_int(w.sender->out, ++n);
    benchmark::DoNotOptimize(w.receiver->sum);
    // The tap refers to the outlet and both objects, so it is freed here, before the destructor of
    // w frees them.
    object_free(t);
}
BENCHMARK(BM_IntWatched)->Repetitions(5)->ReportAggregatesOnly(true);

// Cycles through the three atom types by index: 0 gives the long 0, 1 the float 0.5, 2 the symbol
// bang, 3 the long 3, 4 the float 2.0.
std::vector<t_atom> full_ring_atoms() {
    std::vector<t_atom> atoms(rux::kHistoryCapacity);
    for (size_t i = 0; i < atoms.size(); ++i) {
        if (i % 3 == 0) atom_setlong(&atoms[i], static_cast<t_atom_long>(i));
        else if (i % 3 == 1) atom_setfloat(&atoms[i], 0.5 * static_cast<double>(i));
        else atom_setsym(&atoms[i], gensym("bang"));
    }
    return atoms;
}

void BM_HistoryText(benchmark::State &state) {
    rux::t_history *h = rux::history_new(rux::kHistoryCapacity);
    const std::vector<t_atom> atoms = full_ring_atoms();
    rux::history_add(h, static_cast<long>(atoms.size()), atoms.data());
    rux::history_add(h, 100, atoms.data());  // wrapped: the text is made of two runs
    for (auto _ : state) {
        // Length and pointer start empty on each pass, because the buffer from the pass before has
        // been freed. The timing therefore includes allocating and freeing the text.
        long length = 0;
        char *text = nullptr;
        rux::history_gettext(h, h->count, &length, &text);
        benchmark::DoNotOptimize(text);
        sysmem_freeptr(text);
    }
    object_free(h);
}
BENCHMARK(BM_HistoryText)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Frees its text inside the loop as BM_HistoryText does, so the ratio compares like with like.
void BM_AtomGettextSameAtoms(benchmark::State &state) {
    const std::vector<t_atom> atoms = full_ring_atoms();
    for (auto _ : state) {
        long length = 0;
        char *text = nullptr;
        atom_gettext(static_cast<long>(atoms.size()), atoms.data(), &length, &text, 1);
        benchmark::DoNotOptimize(text);
        sysmem_freeptr(text);
    }
}
BENCHMARK(BM_AtomGettextSameAtoms)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
