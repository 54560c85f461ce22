// The exported accessors beside the attribute calls they make (goal: within 1.1 times, getters
// under 150 ns): a box's patching rectangle read and written (a view attached, so the write
// notifies), and a patcher's first box. Then how long each step of the user-interface class
// registration took when the program started (goal: 20 ms in all).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/bench_patcher.h"
#include "rux.h"
#include "rux_jbox.h"
#include "rux_jpatcher.h"
#include "rux_newobject.h"
#include "rux_uiconvert.h"
#include "patcher/interface/ui_initclasses.h"

namespace {

struct Patcher {
    Patcher() {
        p = bench_newpatcher(10, 10, 400, 300);
        box = newobject_sprintf(p, "@ruxclass newobj @patching_rect 20 20 80 20 @text \"+ 1\"");
        t_atom a;
        atom_setobj(&a, p);
        view = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 1, &a));
    }
    ~Patcher() {
        freeobject(view);
        freeobject(p);
    }
    t_object *p = nullptr;
    t_object *box = nullptr;
    t_object *view = nullptr;
};

void BM_GetPatchingRect(benchmark::State &state) {
    Patcher x;
    t_rect r{};
    for (auto _ : state) {
        jbox_get_patching_rect(x.box, &r);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_GetPatchingRect);

// The attribute call the accessor makes, with the symbol at hand and a local buffer.
void BM_GetPatchingRectDirect(benchmark::State &state) {
    Patcher x;
    t_symbol *s = gensym("patching_rect");
    for (auto _ : state) {
        t_atom local[5];
        long ac = 5;
        t_atom *av = local;
        object_attr_getvalueof(x.box, s, &ac, &av);
        benchmark::DoNotOptimize(av);
    }
}
BENCHMARK(BM_GetPatchingRectDirect);

void BM_SetPatchingRect(benchmark::State &state) {
    Patcher x;
    t_rect r{20, 20, 80, 20};
    for (auto _ : state) {
        r.x = r.x == 20 ? 21 : 20;
        jbox_set_patching_rect(x.box, &r);
    }
}
BENCHMARK(BM_SetPatchingRect);

void BM_SetPatchingRectDirect(benchmark::State &state) {
    Patcher x;
    t_symbol *s = gensym("patching_rect");
    double v = 20;
    for (auto _ : state) {
        v = v == 20 ? 21 : 20;
        t_atom av[4];
        atom_setfloat(av, v);
        atom_setfloat(av + 1, 20);
        atom_setfloat(av + 2, 80);
        atom_setfloat(av + 3, 20);
        object_attr_setvalueof(x.box, s, 4, av);
    }
}
BENCHMARK(BM_SetPatchingRectDirect);

void BM_FirstObject(benchmark::State &state) {
    Patcher x;
    for (auto _ : state) benchmark::DoNotOptimize(jpatcher_get_firstobject(x.p));
}
BENCHMARK(BM_FirstObject);

void BM_FirstObjectDirect(benchmark::State &state) {
    Patcher x;
    t_symbol *s = gensym("firstobject");
    for (auto _ : state) benchmark::DoNotOptimize(object_attr_getobj(x.p, s));
}
BENCHMARK(BM_FirstObjectDirect);

// Reports the steps of the registration that start-up ran: one counter per step (microseconds)
// and the total.
void BM_UiInitClassesSteps(benchmark::State &state) {
    size_t n = 0;
    const rux::t_ui_initstep *steps = rux::ui_initclasses_steps(&n);
    const double *us = rux::ui_initclasses_durations();
    for (auto _ : state) benchmark::DoNotOptimize(us);
    double total = 0;
    for (size_t i = 0; i < n; ++i) {
        state.counters[steps[i].name] = us[i];
        total += us[i];
    }
    state.counters["total_us"] = total;
}
BENCHMARK(BM_UiInitClassesSteps)->Iterations(1);

}  // namespace
