// Matrix operator boxes: a chain of ten boxes of the test operator passing 320 x 240 char
// 4-plane matrices, beside calling "matrix_calc" ten times directly (goal: below 5 us a box and
// below 10 % at this size); 10,000 usurped calls from another thread within one turn of the
// main thread (goal: 1 us a call, one delivery); a box adapting to a 1920 x 1080 input (report).
#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

#include "pxm_bench_start.h"
#include "pxm_linklist.h"
#include "pxm_wrapper.h"
#include "tests/matrix/box/pxm_testbox.h"

extern "C" void milf_idle(void);

namespace {

// Also the number of direct calls per iteration in BM_direct_calc, which lets the time per box be
// set against the time per calculation.
const int kChain = 10;

// Every benchmark here calls this first, since any of them may be run alone. The static
// initialiser makes the definition happen once, however often it is called.
void define_class() {
    static bool done = [] {
        // Static, so the address given to oldclass_begin stays valid after the lambda returns.
        static t_messlist ctor{};
        ctor.sym = gensym("pxmtestop");
        oldclass_begin(&ctor, ctor.sym, 0, nullptr);
        pxmtest::testbox_define(0);
        oldclass_finish(nullptr);
        return true;
    }();
    (void)done;
}

// The pxm_matrix message carries a name, not a pointer, so the matrix must be registered before a
// box can be sent it. A unique symbol keeps it apart from other registered names.
t_symbol *registered(pxm_matrix *m) {
    t_symbol *name = symbol_unique();
    pxm_object_register(m, name);
    return name;
}

// state.range(0): 1 the boxes adapt to each incoming matrix, 0 they are made in its shape and keep
// it; state.range(1) and (2): the matrix's width and height (1 x 1 shows the boxes' own cost).
void BM_box_chain(benchmark::State &state) {
    define_class();
    std::vector<void *> boxes;
    t_atom shape[4];
    atom_setlong(&shape[0], 4);
    atom_setsym(&shape[1], gensym("char"));
    atom_setlong(&shape[2], static_cast<t_atom_long>(state.range(1)));
    atom_setlong(&shape[3], static_cast<t_atom_long>(state.range(2)));
    // Passing no arguments makes an adapting box; passing all four atoms (planes, type, width,
    // height) fixes its shape.
    for (int i = 0; i < kChain; ++i) boxes.push_back(pxmtest::testbox_new(0, state.range(0) ? 0 : 4, shape));
    // Makes nine connections for ten boxes; the first outlet of the last box stays unconnected.
    for (int i = 0; i + 1 < kChain; ++i) outlet_add(outlet_nth(boxes[i], 0), boxes[i + 1]);
    pxm_matrix *in = pxmbench::matrix("char", 4, static_cast<int32_t>(state.range(1)), static_cast<int32_t>(state.range(2)));
    t_atom name;
    atom_setsym(&name, registered(in));
    // Only the first box is called. Each box passes its result on through its outlet, so one
    // iteration runs the whole chain.
    for (auto _ : state) typedmess(static_cast<t_object *>(boxes[0]), gensym("pxm_matrix"), 1, &name);
    // A rate inverted is time divided by count, in seconds: 1000 iterations are 10000 boxes, and
    // if they take 0.05 s the counter is 5e-6, which is 5 us a box.
    state.counters["per_box_us"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kChain, benchmark::Counter::kIsRate |
                                                                                 benchmark::Counter::kInvert);
    for (void *b : boxes) pxmtest::testbox_free(b);
    pxm_object_free(in);
}
BENCHMARK(BM_box_chain)->Args({1, 320, 240})->Args({0, 320, 240})->Args({0, 1, 1})->Unit(benchmark::kMicrosecond);

void BM_direct_calc(benchmark::State &state) {
    define_class();
    void *op = pxm_object_new(gensym("pxm_testop"));
    std::vector<pxm_matrix *> ms;
    // Two inputs and two outputs, all of one shape, so the operator is called without any box,
    // name lookup or outlet in between.
    for (int i = 0; i < 4; ++i)
        ms.push_back(pxmbench::matrix("char", 4, static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1))));
    t_pxm_linklist *inputs = pxm_linklist_new(), *outputs = pxm_linklist_new();
    pxm_linklist_append(inputs, ms[0]);
    pxm_linklist_append(inputs, ms[1]);
    pxm_linklist_append(outputs, ms[2]);
    pxm_linklist_append(outputs, ms[3]);
    for (auto _ : state)
        for (int i = 0; i < kChain; ++i) pxm_object_method(op, gensym("matrix_calc"), inputs, outputs);
    state.counters["per_calc_us"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kChain, benchmark::Counter::kIsRate |
                                                                                 benchmark::Counter::kInvert);
    // The matrices belong to the vector, not to the lists, and are freed from it once, after the
    // lists are gone.
    pxm_linklist_chuck(inputs);
    pxm_linklist_chuck(outputs);
    for (pxm_matrix *m : ms) pxm_object_free(m);
    pxm_object_free(op);
}
BENCHMARK(BM_direct_calc)->Args({320, 240})->Args({1, 1})->Unit(benchmark::kMicrosecond);

void BM_usurped_calls_10000(benchmark::State &state) {
    define_class();
    void *box = pxmtest::testbox_new(0, 0, nullptr);
    size_t deliveries = 0;
    for (auto _ : state) {
        // Emptied for each burst, so the size read at the end of the iteration counts only this
        // burst's deliveries.
        pxmtest::box_log().clear();
        std::thread other([box] {
            t_atom a;
            for (int i = 0; i < 10000; ++i) {
                atom_setlong(&a, i);
                typedmess(static_cast<t_object *>(box), gensym("tick"), 1, &a);
            }
        });
        // All 10000 calls must be in before the main thread takes its turn; calling milf_idle
        // earlier could split one burst into several deliveries. Starting and joining the thread
        // is part of the measured iteration.
        other.join();
        milf_idle();
        deliveries += pxmtest::box_log().size();
    }
    // The average per burst: 1 means that all the calls were merged into one delivery, 10000 that
    // none were.
    state.counters["deliveries_per_burst"] = static_cast<double>(deliveries) / static_cast<double>(state.iterations());
    state.counters["per_call_us"] = benchmark::Counter(static_cast<double>(state.iterations()) * 10000,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    pxmtest::testbox_free(box);
}
BENCHMARK(BM_usurped_calls_10000)->Unit(benchmark::kMillisecond);

void BM_adapt_1920x1080(benchmark::State &state) {
    define_class();
    void *box = pxmtest::testbox_new(0, 0, nullptr);
    pxm_matrix *big = pxmbench::matrix("char", 4, 1920, 1080);
    pxm_matrix *small = pxmbench::matrix("char", 4, 320, 240);
    for (auto _ : state) {
        rux_pxm_mop_adapt_matrix_all(box, big);
        state.PauseTiming();
        // Takes the box back to 320 x 240 with the clock stopped. Without this, every iteration
        // after the first would find the box already at 1920 x 1080 and would time no change of
        // size.
        rux_pxm_mop_adapt_matrix_all(box, small);
        state.ResumeTiming();
    }
    pxmtest::testbox_free(box);
    pxm_object_free(big);
    pxm_object_free(small);
}
BENCHMARK(BM_adapt_1920x1080)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) { return pxmbench::run(argc, argv); }
