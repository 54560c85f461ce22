// Parallel tasks: how long from the call until every worker runs, and a whole empty task.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>

#include "rux.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Dispatch {
    Clock::time_point called;
    std::atomic<int64_t> last_start_ns{0};  // the latest start of a worker, from `called`
};

long note_start(t_sysparallel_worker *w) {
    auto *d = static_cast<Dispatch *>(w->data);
    int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - d->called).count();
    int64_t prev = d->last_start_ns.load(std::memory_order_relaxed);
    while (prev < ns && !d->last_start_ns.compare_exchange_weak(prev, ns, std::memory_order_relaxed)) {
    }
    return 0;
}

long nothing(t_sysparallel_worker *) { return 0; }

// Time from sysparallel_task_execute's call until the last of its workers has started.
void BM_TaskDispatchLatency(benchmark::State &state) {
    Dispatch d;
    t_sysparallel_task *task = sysparallel_task_new(&d, note_start, static_cast<long>(state.range(0)));
    task->priority = static_cast<char>(state.range(1));
    sysparallel_task_execute(task);  // the pool's threads exist from here on
    double worst_us = 0;
    for (auto _ : state) {
        d.last_start_ns.store(0, std::memory_order_relaxed);
        d.called = Clock::now();
        if (sysparallel_task_execute(task) != 0) state.SkipWithError("pool busy");
        double us = static_cast<double>(d.last_start_ns.load()) / 1000.0;
        if (us > worst_us) worst_us = us;
        state.SetIterationTime(us / 1e6);
    }
    state.counters["worst_us"] = worst_us;
    sysparallel_task_free(task);
}
BENCHMARK(BM_TaskDispatchLatency)
    ->ArgNames({"workers", "priority"})
    ->Args({2, 0})
    ->Args({4, 0})
    ->Args({8, 0})
    ->Args({8, 8})
    ->Args({16, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// A whole task whose workers do nothing: dispatch, run and the wait for the last worker.
void BM_TaskRoundTrip(benchmark::State &state) {
    t_sysparallel_task *task = sysparallel_task_new(nullptr, nothing, static_cast<long>(state.range(0)));
    sysparallel_task_execute(task);
    for (auto _ : state) benchmark::DoNotOptimize(sysparallel_task_execute(task));
    sysparallel_task_free(task);
}
BENCHMARK(BM_TaskRoundTrip)->ArgName("workers")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

// The locks under everything else.
void BM_MutexLockUnlock(benchmark::State &state) {
    t_systhread_mutex m = nullptr;
    systhread_mutex_new(&m);
    for (auto _ : state) {
        systhread_mutex_lock(m);
        systhread_mutex_unlock(m);
    }
    systhread_mutex_free(m);
}
BENCHMARK(BM_MutexLockUnlock);

void BM_Checkstack(benchmark::State &state) {
    for (auto _ : state) benchmark::DoNotOptimize(systhread_checkstack());
}
BENCHMARK(BM_Checkstack);

}  // namespace
