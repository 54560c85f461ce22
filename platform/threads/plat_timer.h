// A periodic timer on its own thread: the callback runs once per period, the deadlines kept on
// CLOCK_MONOTONIC with absolute sleeps so that late ticks do not shift the ones after them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace plat {

using TimerCallback = void (*)(uintptr_t user);

// Starts a periodic timer (period at least 1 ms); answers its id (never 0), or 0 when no
// thread could be made.
uint32_t timer_start(uint32_t period_ms, TimerCallback callback, uintptr_t user);

// Inside a timer callback: how late the thread woke for this tick, in nanoseconds.
int64_t timer_lateness_ns();

// The time at which an on-demand timer should next run its callback: any thread may move it
// earlier, and the timer sleeping toward it wakes at once to sleep toward the new time. Moving
// it later is left to the timer's own callback, which finds it taken (never) when it runs.
class WakeDeadline {
public:
    static constexpr int64_t kNever = INT64_MAX;

    // Moves the deadline to `ns` (CLOCK_MONOTONIC nanoseconds; 0 or any past time means the
    // next tick) when that is earlier than the one set. Costs one atomic load when it is not.
    void arm(int64_t ns) {
        int64_t current = when_.load(std::memory_order_acquire);
        while (ns < current)
            if (when_.compare_exchange_weak(current, ns, std::memory_order_acq_rel)) {
                wake();
                return;
            }
    }
    int64_t when() const { return when_.load(std::memory_order_acquire); }

    // The timer's side: takes the deadline away and answers it.
    int64_t take() { return when_.exchange(kNever, std::memory_order_acq_rel); }
    // Wakes whatever timer sleeps on this deadline (also used to stop one).
    void wake() {
        { std::lock_guard<std::mutex> lock(mutex_); }
        changed_.notify_all();
    }
    std::mutex &mutex() { return mutex_; }
    std::condition_variable &changed() { return changed_; }

private:
    std::atomic<int64_t> when_{kNever};
    std::mutex mutex_;
    std::condition_variable changed_;
};

// Starts a timer that runs its callback at ticks of its period (counted from its start, at
// least 1 ms) only when the deadline asks for one: at the first tick at or after the deadline's
// time, the deadline is taken and the callback runs; it may arm the deadline again. At rest
// the timer's thread sleeps without waking. The deadline must outlive the timer. Answers its
// id (never 0), or 0 when no thread could be made; timer_kill stops it. `origin_ns`, when
// given, receives the time of tick 0 (CLOCK_MONOTONIC ns): ticks come at whole periods after it.
uint32_t timer_start_ondemand(uint32_t period_ms, WakeDeadline &deadline, TimerCallback callback, uintptr_t user,
                              int64_t *origin_ns = nullptr);

// Stops the timer. From any other thread it waits until the timer thread has ended (at most
// about 20 ms, whatever the period); from the
// timer's own callback it only tells the thread to end after the callback returns. A callback
// already under way on another thread finishes first. Unknown ids are ignored.
void timer_kill(uint32_t id);

}  // namespace plat
