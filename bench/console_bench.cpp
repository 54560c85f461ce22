// The console: posting 60-character lines with object_post from one thread and from four (goal
// 300 ns a post on one thread, beside a mutex-guarded std::deque<std::string> of the same texts),
// a drain of 10,000 entries into rows without a display (goal 20 ms: it holds up the main
// thread), into an empty list and into one already holding the 10,000 rows it keeps, and echoing
// 100,000 lines to /dev/null (reported).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

#include "bench/bench_toolkit.h"
#include "rux.h"
#include "tools/console.h"
#include "tools/console/jruxwindow.h"
#include "tools/console/jruxwindow_internal.h"
#include "tools/console/ruxviewer.h"

namespace {

const std::string kLine(60, 'x');
constexpr int kPerRun = 9000;  // below the ring's 10,000: nothing is dropped

// The console and its list need the toolkit, as in the program.
void ensure_console() {
    benchtool::toolkit();
    if (!rux::jruxwindow_get()) jruxwindow_show();
}

// Empties the ring without making rows, as a drain would before the next run.
void empty_ring(const benchmark::State &) {
    ensure_console();
    rux::jruxwindow_freering(rux::console_get());
}

void BM_ObjectPost(benchmark::State &state) {
    for (auto _ : state) object_post(nullptr, "%s", kLine.c_str());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ObjectPost)->Setup(empty_ring)->Iterations(kPerRun)->Repetitions(20)->ReportAggregatesOnly(true);
BENCHMARK(BM_ObjectPost)
    ->Setup(empty_ring)
    ->Threads(4)
    ->Iterations(kPerRun / 4)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

// The floor: the same texts into a deque under a mutex.
std::mutex g_lock;
std::deque<std::string> g_deque;

void clear_deque(const benchmark::State &) { g_deque.clear(); }

void BM_MutexDeque(benchmark::State &state) {
    for (auto _ : state) {
        std::lock_guard<std::mutex> hold(g_lock);
        g_deque.push_back(kLine);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MutexDeque)->Setup(clear_deque)->Iterations(kPerRun)->Repetitions(20)->ReportAggregatesOnly(true);
BENCHMARK(BM_MutexDeque)
    ->Setup(clear_deque)
    ->Threads(4)
    ->Iterations(kPerRun / 4)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

// 10,000 entries drained into rows; arg 1 starts from a list that already holds 10,000 rows, so
// that the oldest go as the new ones come (a program that posts without end).
void BM_Drain(benchmark::State &state) {
    ensure_console();
    rux::t_ruxviewer *viewer = rux::ruxviewer_get();
    for (auto _ : state) {
        state.PauseTiming();
        rux::ruxviewer_clearrows(viewer);
        if (state.range(0)) {
            for (int i = 0; i < 10000; ++i) object_poststring(nullptr, 0, 7, kLine.c_str());
            rux::jruxwindow_drain();
        }
        for (int i = 0; i < 10000; ++i) object_poststring(nullptr, 0, 7, kLine.c_str());
        state.ResumeTiming();
        rux::jruxwindow_drain();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Drain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

// Every line echoed to standard output, here /dev/null.
void BM_Echo100000(benchmark::State &state) {
    ensure_console();
    std::fflush(stdout);
    const int saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    rux::console_setecho(true);
    for (auto _ : state) {
        for (int i = 0; i < 100000; ++i) {
            if (i % kPerRun == 0) {
                state.PauseTiming();
                rux::jruxwindow_freering(rux::console_get());
                state.ResumeTiming();
            }
            object_post(nullptr, "%s", kLine.c_str());
        }
    }
    rux::console_setecho(false);
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(null);
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_Echo100000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
