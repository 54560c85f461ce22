// Scheduler costs: timer jitter at 1 ms, setting a clock among 10,000 pending ones, defer and
// qelem_set.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "rux_oldclass.h"
#include "rux_qelem.h"
#include "rux_sched.h"
#include "rux_symbol.h"
#include "platform/threads/plat_clock.h"
#include "platform/threads/plat_timer.h"
#include "system/scheduling/clock.h"
#include "system/scheduling/qelem.h"
#include "system/scheduling/sched.h"

namespace {

// ---- timer jitter ----

constexpr int kTicks = 10000;
// Written by index from the timer callback; the benchmark reads it only once g_count has reached
// kTicks.
std::vector<uint64_t> g_stamps;
std::atomic<int> g_count{0};

// Each tick notes how late the timer thread woke for its deadline.
void stamp(uintptr_t) {
    // The load and the later store are not one atomic increment, so the count relies on ticks not
    // overlapping. The release store comes after the stamp is written, so a waiter that acquires
    // the count also sees the stamps before it.
    int i = g_count.load(std::memory_order_relaxed);
    // The waiter looks only every 5 ms, so ticks can still arrive after the last wanted one; they
    // are counted but must not write past the vector.
    if (i < kTicks) g_stamps[i] = static_cast<uint64_t>(plat::timer_lateness_ns());
    g_count.store(i + 1, std::memory_order_release);
}

void BM_TimerJitter1ms(benchmark::State &state) {
    for (auto _ : state) {
        // The vector must have its full size before the timer starts, since the callback writes
        // into it without growing it.
        g_stamps.assign(kTicks, 0);
        g_count = 0;
        uint32_t id = plat::timer_start(1, stamp, 0);
        while (g_count.load(std::memory_order_acquire) < kTicks) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        plat::timer_kill(id);
        std::vector<double> offset(kTicks);
        // The signed cast brings back a negative lateness that was stored as unsigned; dividing by
        // 1e3 turns nanoseconds into microseconds.
        for (int k = 0; k < kTicks; ++k) offset[k] = static_cast<double>(static_cast<int64_t>(g_stamps[k])) / 1e3;  // us
        std::sort(offset.begin(), offset.end());
        state.counters["p50_us"] = offset[kTicks / 2];
        // With 10,000 sorted values this is index 9900, and the median above is index 5000.
        state.counters["p99_us"] = offset[kTicks * 99 / 100];
        state.counters["max_us"] = offset.back();
    }
}
// A single iteration already spans 10,000 ticks of 1 ms, about ten seconds.
BENCHMARK(BM_TimerJitter1ms)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- setting a clock among many ----

void nothing(void *) {}

void BM_ClockSetAmong10000(benchmark::State &state) {
    // The list benchmark below uses the same seed and range, so both start from the same 10,000
    // times.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> when(1e6, 2e6);
    std::vector<t_clock *> pending;
    for (int i = 0; i < 10000; ++i) {
        pending.push_back(clock_new(nullptr, nothing));
        clock_fset(pending.back(), when(rng));
    }
    t_clock *probe = clock_new(nullptr, nothing);
    for (auto _ : state) clock_fset(probe, when(rng));  // each set takes it out and puts it back
    for (t_clock *c : pending) freeobject(c);
    freeobject(probe);
}
BENCHMARK(BM_ClockSetAmong10000);

// The same insertion into a sorted singly linked list, the list's original form, for scale.
struct Node {
    Node *next;
    double due;
};

void BM_SortedListInsertAmong10000(benchmark::State &state) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> when(1e6, 2e6);
    // Sized once and never grown, so the links between its elements stay valid.
    std::vector<Node> nodes(10000);
    Node *head = nullptr;
    for (Node &n : nodes) {
        n.due = when(rng);
        // Walking the address of the link rather than the node makes insertion at the head no
        // special case. The <= in the walk puts a node behind those with an equal time.
        Node **p = &head;
        while (*p && (*p)->due <= n.due) p = &(*p)->next;
        n.next = *p;
        *p = &n;
    }
    Node probe{nullptr, 0};
    for (auto _ : state) {
        Node **p = &head;
        while (*p && *p != &probe) p = &(*p)->next;
        // In the first round the probe is not yet linked: the walk ends at null and nothing is
        // taken out.
        if (*p) *p = probe.next;
        probe.due = when(rng);
        p = &head;
        while (*p && (*p)->due <= probe.due) p = &(*p)->next;
        probe.next = *p;
        *p = &probe;
        benchmark::DoNotOptimize(head);
    }
}
BENCHMARK(BM_SortedListInsertAmong10000);

// ---- defer and qelem_set ----

void call_nothing(void *, t_symbol *, short, t_atom *) {}

void drain() {
    t_atom_long old = 0;
    // The throttle is raised so that one run can clear the backlog, and the former value, received
    // in old, is put back afterwards.
    sched_setqueuethrottle(1 << 30, &old);
    rux::sched_runqueue();
    sched_setqueuethrottle(old, nullptr);
}

void BM_DeferAtOnce(benchmark::State &state) {
    t_symbol *s = gensym("bench");
    for (auto _ : state) defer(nullptr, call_nothing, s, 0, nullptr);
}
BENCHMARK(BM_DeferAtOnce);

void BM_DeferLowQueued(benchmark::State &state) {
    t_symbol *s = gensym("bench");
    t_atom av[2] = {};
    int n = 0;
    for (auto _ : state) {
        defer_low(nullptr, call_nothing, s, 2, av);
        // Emptying every 1,000 calls, with the timing paused, bounds the queue and leaves the
        // calls' execution out of the figure.
        if (++n == 1000) {
            state.PauseTiming();
            drain();
            n = 0;
            state.ResumeTiming();
        }
    }
    // Runs what the last partial batch left: after 2,500 rounds, 500 calls.
    drain();
}
BENCHMARK(BM_DeferLowQueued);

void BM_QelemSetThenUnset(benchmark::State &state) {
    t_qelem *q = qelem_new(nullptr, nothing);
    for (auto _ : state) {
        // Each set is undone at once, so every round starts with the element unqueued and its
        // function is not run here.
        qelem_set(q);
        qelem_unset(q);
    }
    qelem_free(q);
}
BENCHMARK(BM_QelemSetThenUnset);

void BM_QelemSetAlreadyQueued(benchmark::State &state) {
    t_qelem *q = qelem_new(nullptr, nothing);
    // Set once before timing, and nothing in the loop runs the queue, so each timed call meets an
    // element already set.
    qelem_set(q);
    for (auto _ : state) qelem_set(q);
    qelem_free(q);
}
BENCHMARK(BM_QelemSetAlreadyQueued);

}  // namespace
