// The scheduler timer: a timer thread that, in overdrive, runs the poll at the ticks of the
// scheduler interval when a clock or a MIDI packet is due, and sleeps otherwise. While it runs
// the scheduler time is read from the monotonic clock, as a tick at that moment would have set
// it. Callbacks of a stopped timer carry an old generation and do nothing.
#include <atomic>
#include <cmath>
#include <mutex>

#include "rux_critical.h"
#include "rux_sched.h"
#include "platform/threads/plat_clock.h"
#include "platform/threads/plat_timer.h"
#include "sched.h"
#include "sched_level.h"
#include "sched_wake.h"

namespace rux {

namespace {

// Start, stop and period changes come from the main thread, a takeover engine and the timer
// thread itself; this lock keeps them from crossing. Callbacks never wait for it.
std::recursive_mutex &timer_mutex() {
    static auto *m = new std::recursive_mutex;
    return *m;
}

double g_interval = 0;       // the interval setting
double g_period = 0;         // the period of the running timer event, 0 when none
double g_starttime = 0;
uint32_t g_timerid = 0;
uint32_t g_generation = 0;
char g_running = 0;
SysTimerNow g_nowfn = nullptr;

std::atomic<uint64_t> g_wakes{0};

void callback_trampoline(uintptr_t generation) {
    g_wakes.fetch_add(1, std::memory_order_relaxed);
    systimer_callback(generation);
}

}  // namespace

double systimer_now() {
    SysTimerNow fn = relaxed_load(&g_nowfn);
    return fn ? fn() : plat::clock_monotonic_ms();
}

void systimer_setnowfunction(SysTimerNow fn) { relaxed_store(&g_nowfn, fn); }
SysTimerNow systimer_nowfunction() { return relaxed_load(&g_nowfn); }
uint64_t systimer_wakecount() { return g_wakes.load(std::memory_order_relaxed); }
void systimer_setstarttime(double t) { relaxed_store(&g_starttime, t); }
double systimer_starttime() { return relaxed_load(&g_starttime); }

double sched_interval() { return relaxed_load(&g_interval); }

void sched_setinterval(double ms) {
    relaxed_store(&g_interval, ms < 1.0 ? 1.0 : ms);
    // A changed interval takes effect at the timer's next tick.
    sched_timerwake().arm(0);
}

bool systimer_running() { return relaxed_load(&g_running) != 0; }

double systimer_period() {
    std::lock_guard<std::recursive_mutex> lock(timer_mutex());
    return g_period;
}

uint32_t systimer_generation() { return relaxed_load(&g_generation); }

void systimer_start() {
    std::lock_guard<std::recursive_mutex> lock(timer_mutex());
    if (g_timerid) return;
    if (sched_interval() == 0) sched_setinterval(1.0);
    if (relaxed_load(&g_starttime) == 0) relaxed_store(&g_starttime, systimer_now());
    relaxed_store(&g_running, static_cast<char>(1));
    systimer_setperiod();
    sched_timerwake().arm(0);
}

void systimer_setperiod() {
    std::unique_lock<std::recursive_mutex> lock(timer_mutex(), std::try_to_lock);
    // Another thread is starting or stopping the timer: the next tick looks again.
    if (!lock.owns_lock() || !relaxed_load(&g_running)) return;
    double interval = sched_interval();
    if (interval == g_period) return;
    if (g_timerid) plat::timer_kill(g_timerid);
    g_timerid = 0;
    g_period = interval;
    double whole = std::trunc(interval);
    uint32_t delay = whole < 1.0 ? 1u : (whole > 1.0e6 ? 1000000u : static_cast<uint32_t>(whole));
    int64_t origin = 0;
    g_timerid = plat::timer_start_ondemand(delay, sched_timerwake(), callback_trampoline, relaxed_load(&g_generation),
                                           &origin);
    sched_setrestgrid(kTimerGrid, g_timerid ? static_cast<double>(origin) / 1.0e6 : 0, g_timerid ? delay : 0);
}

void systimer_callback(uintptr_t generation) {
    if (generation != relaxed_load(&g_generation)) return;
    sched_setschedulertime(systimer_now() - relaxed_load(&g_starttime));
    if (sched_overdrive() && !relaxed_load(&g_sched_pollbusy)) sched_timerpoll();
    systimer_setperiod();
    // The next tick with work: a clock or a packet that the poll left, or one set meanwhile.
    sched_timerwake().arm(sched_polldue());
}

void sched_timerpoll() {
    if (critical_tryenter(nullptr) != 0) return;
    relaxed_store(&g_sched_pollbusy, static_cast<char>(1));
    sched_poll();
    critical_exit(nullptr);
    relaxed_store(&g_sched_pollbusy, static_cast<char>(0));
}

void systimer_stop() {
    std::lock_guard<std::recursive_mutex> lock(timer_mutex());
    if (!relaxed_load(&g_running)) return;
    // The generation moves first, so that a callback already under way does nothing more.
    __atomic_add_fetch(&g_generation, 1, __ATOMIC_RELAXED);
    if (g_timerid) plat::timer_kill(g_timerid);
    g_period = 0;
    g_timerid = 0;
    sched_setrestgrid(kTimerGrid, 0, 0);
    relaxed_store(&g_running, static_cast<char>(0));
}

}  // namespace rux

extern "C" RUX_API double systimer_gettime(void) {
    return rux::systimer_now() - rux::relaxed_load(&rux::g_starttime);
}
