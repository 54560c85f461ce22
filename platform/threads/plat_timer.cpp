#include "plat_timer.h"

#include <pthread.h>
#include <sys/prctl.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "plat_clock.h"

namespace plat {

namespace {

struct Timer {
    std::atomic<bool> stop{false};
    std::thread thread;
    WakeDeadline *deadline = nullptr;  // an on-demand timer's
};

struct Registry {
    std::mutex mutex;
    std::map<uint32_t, std::shared_ptr<Timer>> timers;
    uint32_t next_id = 1;
};

// Never destroyed: a timer thread may still look at it while the process exits.
Registry &registry() {
    static auto *r = new Registry;
    return *r;
}

thread_local Timer *t_current = nullptr;
thread_local int64_t t_lateness = 0;

constexpr int64_t kNsPerMs = 1000000;
// A long period is slept in pieces of at most this, so that stopping never waits longer.
constexpr int64_t kLongestSleepNs = 20 * kNsPerMs;

void add_ns(timespec &ts, int64_t ns) {
    ts.tv_nsec += ns % 1000000000;
    ts.tv_sec += ns / 1000000000;
    if (ts.tv_nsec >= 1000000000) {
        ts.tv_nsec -= 1000000000;
        ++ts.tv_sec;
    }
}

bool before(const timespec &a, const timespec &b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// A thread names itself through the kernel's own call; naming it from the thread that started
// it would open and write its entry in /proc.
void name_this_thread() { pthread_setname_np(pthread_self(), "rux-timer"); }

void run(std::shared_ptr<Timer> timer, int64_t period_ns, TimerCallback callback, uintptr_t user) {
    name_this_thread();
    t_current = timer.get();
    // The kernel may defer a sleeping thread's wake-up by its timer slack (50 us by default);
    // a 1 ms timer wants the least.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    add_ns(next, period_ns);
    while (!timer->stop.load(std::memory_order_acquire)) {
        timespec now;
        for (;;) {
            clock_gettime(CLOCK_MONOTONIC, &now);
            if (!before(now, next) || timer->stop.load(std::memory_order_acquire)) break;
            timespec wake = now;
            add_ns(wake, kLongestSleepNs);
            if (before(next, wake)) wake = next;
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr);
        }
        if (timer->stop.load(std::memory_order_acquire)) break;
        clock_gettime(CLOCK_MONOTONIC, &now);
        t_lateness = (now.tv_sec - next.tv_sec) * 1000000000LL + (now.tv_nsec - next.tv_nsec);
        callback(user);
        add_ns(next, period_ns);
        // After a stall (a long callback, a suspended process) skip the missed ticks instead
        // of firing them back to back.
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (before(next, now)) {
            next = now;
            add_ns(next, period_ns);
        }
    }
    t_current = nullptr;
}

int64_t now_ns() { return static_cast<int64_t>(clock_monotonic_ns()); }

// Sleeps on the deadline's condition until its time comes round on the tick grid, runs the
// callback, and sleeps again; with no deadline set it sleeps until one is.
void run_ondemand(std::shared_ptr<Timer> timer, int64_t period_ns, TimerCallback callback, uintptr_t user,
                  int64_t origin) {
    name_this_thread();
    t_current = timer.get();
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    WakeDeadline &deadline = *timer->deadline;
    std::unique_lock<std::mutex> lock(deadline.mutex());
    while (!timer->stop.load(std::memory_order_acquire)) {
        const int64_t when = deadline.when();
        if (when == WakeDeadline::kNever) {
            deadline.changed().wait(lock);
            continue;
        }
        // The latest tick that has come (the first one a period after the start, as a periodic
        // timer's); the deadline is due once a tick at or after it has.
        const int64_t now = now_ns();
        const int64_t last = origin + (now - origin) / period_ns * period_ns;
        if (when > last || last == origin) {
            int64_t tick = when <= origin ? origin : origin + (when - origin + period_ns - 1) / period_ns * period_ns;
            if (tick == origin) tick += period_ns;
            deadline.changed().wait_until(lock, std::chrono::steady_clock::time_point(std::chrono::nanoseconds(tick)));
            continue;
        }
        const int64_t tick = last;
        deadline.take();
        lock.unlock();
        t_lateness = now - tick;
        callback(user);
        lock.lock();
    }
    t_current = nullptr;
}

uint32_t start(std::shared_ptr<Timer> timer, uint32_t period_ms, TimerCallback callback, uintptr_t user,
               int64_t *origin_ns = nullptr) {
    if (period_ms < 1) period_ms = 1;
    const int64_t period_ns = static_cast<int64_t>(period_ms) * kNsPerMs;
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    uint32_t id = r.next_id++;
    if (r.next_id == 0) r.next_id = 1;
    try {
        if (timer->deadline) {
            const int64_t origin = now_ns();
            if (origin_ns) *origin_ns = origin;
            timer->thread = std::thread(run_ondemand, timer, period_ns, callback, user, origin);
        } else {
            timer->thread = std::thread(run, timer, period_ns, callback, user);
        }
    } catch (...) {
        return 0;
    }
    r.timers[id] = timer;
    return id;
}

}  // namespace

int64_t timer_lateness_ns() { return t_lateness; }

uint32_t timer_start(uint32_t period_ms, TimerCallback callback, uintptr_t user) {
    return start(std::make_shared<Timer>(), period_ms, callback, user);
}

uint32_t timer_start_ondemand(uint32_t period_ms, WakeDeadline &deadline, TimerCallback callback, uintptr_t user,
                              int64_t *origin_ns) {
    auto timer = std::make_shared<Timer>();
    timer->deadline = &deadline;
    return start(std::move(timer), period_ms, callback, user, origin_ns);
}

void timer_kill(uint32_t id) {
    std::shared_ptr<Timer> timer;
    {
        Registry &r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.timers.find(id);
        if (it == r.timers.end()) return;
        timer = it->second;
        r.timers.erase(it);
    }
    timer->stop.store(true, std::memory_order_release);
    if (timer->deadline) timer->deadline->wake();
    if (timer.get() == t_current)
        timer->thread.detach();
    else if (timer->thread.joinable())
        timer->thread.join();
}

}  // namespace plat
