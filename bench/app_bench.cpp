// The main loop and the box header: how long a posted tick waits for the message thread at
// "eventinterval" 1, the CPU an idle program takes, and making and freeing a typical box.
#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <time.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_jbox.h"
#include "rux_oldclass.h"
#include "rux_qelem.h"
#include "rux_sched.h"
#include "rux_symbol.h"
#include "app/eventwindow.h"
#include "bench/bench_toolkit.h"
#include "app/startup/ruxapplication.h"
#include "patcher/document/jpatcher.h"
#include "system/preferences/preferences.h"

namespace {

using benchtool::toolkit;

// CPU time of the whole process, all threads together, in milliseconds: 2 s and 500000 ns give
// 2000.5.
double cpu_ms() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// ---- post to tick

std::vector<double> g_latency;
// Global because the callback sets the same element again and is handed a null argument.
t_qelem *g_probe = nullptr;

// Each run records the time since the last post and queues itself for another, so one qelem_set
// starts a chain that supplies samples for as long as the message loop runs.
void probe(void *) {
    g_latency.push_back(systimer_gettime() - rux::eventwindow_lastpost());
    qelem_set(g_probe);
}

void BM_PostToTickLatency(benchmark::State &state) {
    toolkit();
    rux::t_ruxapplication *app = rux::ruxapplication_get();
    object_attr_setlong(rux::rux_control(), gensym("eventinterval"), 1);
    g_probe = qelem_new(nullptr, probe);
    for (auto _ : state) {
        // Starts each iteration afresh, so the counters below describe the last one.
        g_latency.clear();
        qelem_set(g_probe);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(3000);
    }
    qelem_free(g_probe);
    rux::eventwindow_destroy(app);
    std::sort(g_latency.begin(), g_latency.end());
    // back() and the indexing need at least one sample. With 200 sorted samples the median is at
    // index 100, the 99th percentile at 198 and the maximum at 199.
    if (!g_latency.empty()) {
        state.counters["ticks"] = static_cast<double>(g_latency.size());
        state.counters["p50_ms"] = g_latency[g_latency.size() / 2];
        state.counters["p99_ms"] = g_latency[g_latency.size() * 99 / 100];
        state.counters["max_ms"] = g_latency.back();
    }
}
// One iteration already lasts three seconds and gathers many samples; real time is reported
// because the thread mostly waits.
BENCHMARK(BM_PostToTickLatency)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- a typical box

const long kFlags = JBOX_COLOR | JBOX_TEXTFIELD | JBOX_BINBUF;

// Declared ahead because the class needs its constructor and the constructor needs the class.
void *benchbox_new(t_symbol *, long argc, t_atom *argv);
void benchbox_free(t_jbox *b) { jbox_free(b); }
t_class *benchbox_class() {
    static t_class *c = nullptr;
    if (c) return c;
    c = class_new("jboxbench", reinterpret_cast<t_method>(benchbox_new), reinterpret_cast<t_method>(benchbox_free),
                  sizeof(t_jbox), nullptr, A_GIMME, 0);
    jbox_initclass(c, kFlags);
    class_register(gensym("box"), c);
    return c;
}
// The arguments are the patcher and the box's dictionary. The object pointer is set between
// jbox_new and jbox_ready, so the box is complete when it is declared ready.
void *benchbox_new(t_symbol *, long argc, t_atom *argv) {
    auto *b = static_cast<t_jbox *>(object_alloc(benchbox_class()));
    jbox_new(b, kFlags, argc, argv);
    b->object = &b->header;
    jbox_ready(b);
    return b;
}

// The patcher, dictionary and atoms are made once outside the loop, so the timing covers only
// making and freeing the box.
void BM_BoxNewReadyFree(benchmark::State &state) {
    t_atom rect[4];
    atom_setfloat(rect, 10);
    atom_setfloat(rect + 1, 20);
    atom_setfloat(rect + 2, 300);
    atom_setfloat(rect + 3, 200);
    auto *p = static_cast<rux::t_jpatcher *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 4, rect));
    gensym("#P")->thing = p->savedpatcher;
    t_dictionary *d = dictionary_sprintf("@patching_rect 40. 60. 50. 22. @id obj-1 @fontsize 12. @varname counter");
    // Added separately as one string, because it contains a space and the line above is parsed
    // into atoms at spaces.
    dictionary_appendstring(d, gensym("text"), "+ 1");
    t_atom av[2];
    atom_setobj(av, p);
    atom_setobj(av + 1, d);
    for (auto _ : state) {
        void *b = benchbox_new(nullptr, 2, av);
        benchmark::DoNotOptimize(b);
        freeobject(b);
    }
    // The same dictionary serves every iteration, so it is freed only after the loop.
    freeobject(d);
    freeobject(p);
}
BENCHMARK(BM_BoxNewReadyFree)->Unit(benchmark::kMicrosecond);

// ---- idle: the program's own loop, which sleeps until a message or a descriptor wakes it (it
// ends the toolkit's loop for good, so it runs last)

void BM_IdleCpu(benchmark::State &state) {
    toolkit();
    rux::t_ruxapplication *app = rux::ruxapplication_get();
    object_attr_setlong(rux::rux_control(), gensym("eventinterval"), 2);
    double used = 0, wall = 0;
    for (auto _ : state) {
        const double cpu0 = cpu_ms(), wall0 = systimer_gettime();
        // Scheduled before the loop starts, since runDispatchLoop blocks; the callback runs inside
        // it about five seconds later and makes it return.
        juce::Timer::callAfterDelay(5000, [] { juce::MessageManager::getInstance()->stopDispatchLoop(); });
        juce::MessageManager::getInstance()->runDispatchLoop();
        used += cpu_ms() - cpu0;
        wall += systimer_gettime() - wall0;
    }
    rux::eventwindow_destroy(app);
    // 50 ms of CPU over 5000 ms gives 1 percent. Several busy threads can push the figure above
    // 100.
    state.counters["cpu_percent_of_a_core"] = wall > 0 ? 100.0 * used / wall : 0;
}
BENCHMARK(BM_IdleCpu)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
