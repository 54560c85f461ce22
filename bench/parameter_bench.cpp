// Parameters registered with their top patcher's table and hub: 1,000 parameter boxes, 500 of
// them asking for the same name (each then searches for the next free numbered name).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/bench_patcher.h"
#include "rux.h"
#include "app/startup/main_idletick.h"
#include "objects/parameter/param_internal.h"

namespace {

constexpr long kParameters = 1000;
constexpr long kSameName = 500;

t_object *new_patcher() { return bench_newpatcher(10, 20, 300, 200); }

// Parameter boxes in mode, named, their registration queued.
std::vector<rux::t_param_object *> named_parameters(t_object *patcher) {
    std::vector<rux::t_param_object *> out;
    t_atom off;
    atom_setlong(&off, 0);
    for (long i = 0; i < kParameters; ++i) {
        t_object *box = newobject_sprintf(patcher, "@ruxclass newobj @patching_rect 10 10 80 20 @text param_tester");
        t_object *o = box ? jbox_get_object(box) : nullptr;
        if (!o) continue;
        object_attr_setlong(o, gensym("parameter_enable"), 1);
        object_attr_attr_setvalueof(o, gensym("valueof"), gensym("parameter_linknames"), 1, &off);
        char name[32];
        std::snprintf(name, sizeof name, i < kSameName ? "freq" : "p%ld", i);
        t_atom a;
        atom_setsym(&a, gensym(name));
        object_attr_attr_setvalueof(o, gensym("valueof"), gensym("parameter_longname"), 1, &a);
        out.push_back(rux::param_of(o));
    }
    return out;
}

// The registrations themselves, as their queued calls run them on the main thread.
void BM_RegisterParameters(benchmark::State &state) {
    long registered = 0;
    for (auto _ : state) {
        state.PauseTiming();
        t_object *patcher = new_patcher();
        std::vector<rux::t_param_object *> params = named_parameters(patcher);
        for (rux::t_param_object *p : params) qelem_unset(p->qelem);
        state.ResumeTiming();
        for (rux::t_param_object *p : params) rux::param_register(p);
        state.PauseTiming();
        registered += hashtab_getsize(rux::param_table_find(rux::param_table_name(patcher)));
        freeobject(patcher);
        state.ResumeTiming();
    }
    state.counters["registered"] = benchmark::Counter(static_cast<double>(registered), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RegisterParameters)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
