// The deadlines of the main tick and the overdrive poll, and the work that sets them.
#include "sched_wake.h"

#include <cmath>

#include "kernel/objects/critical.h"
#include "kernel/messages/msgstack.h"
#include "platform/threads/plat_clock.h"
#include "clock.h"
#include "qelem.h"
#include "sched.h"
#include "sched_level.h"
#include "system/midi/sysmidi.h"
#include "sysqelem.h"

namespace rux {

namespace {

using plat::WakeDeadline;

// Never destroyed: producers on other threads may arm them while the process exits.
WakeDeadline &mainwake() {
    static auto *d = new WakeDeadline;
    return *d;
}
WakeDeadline &timerwake() {
    static auto *d = new WakeDeadline;
    return *d;
}

// Monotonic nanoseconds of a time in ms on the monotonic clock, rounded up (a time never
// comes a tick early); `after` asks for a time strictly later.
int64_t ns_of(double monotonic_ms, bool after = false) {
    if (!(monotonic_ms > 0)) return 0;
    const double ns = std::ceil(monotonic_ms * 1.0e6);
    if (ns >= 9.0e18) return WakeDeadline::kNever;
    return static_cast<int64_t>(ns) + (after ? 1 : 0);
}

// Whether the scheduler runs on the monotonic clock (a harness replaces it and drives the
// ticks by hand).
bool onmonotonic() { return systimer_nowfunction() == nullptr; }

int64_t earlier(int64_t a, int64_t b) { return a < b ? a : b; }

// What the poll has to do, wherever it runs: MIDI at once, else the first clock's due time.
int64_t polldue() {
    if (sched_stopped()) return WakeDeadline::kNever;
    if (sysmidi_hasdrivers() && sysmidi_ringhasdata()) return 0;
    double due = 0;
    bool any = false;
    {
        CriticalGuard guard(sched_clocklock());
        if (t_clock *head = sched_globalclocks().head()) {
            due = head->due;
            any = true;
        }
    }
    if (!any) return WakeDeadline::kNever;
    return sched_monotonicof(due);
}

}  // namespace

WakeDeadline &sched_mainwake() { return mainwake(); }
WakeDeadline &sched_timerwake() { return timerwake(); }

int64_t sched_monotonicof(double scheduler_ms) {
    if (!onmonotonic()) return WakeDeadline::kNever;
    if (std::isnan(scheduler_ms) || scheduler_ms == -INFINITY) return 0;
    return ns_of(scheduler_ms + systimer_starttime());
}

void sched_wakemain() { mainwake().arm(0); }

void sched_wakemainafter(double ms) {
    if (onmonotonic()) mainwake().arm(ns_of(ms + systimer_starttime(), true));
}

void sched_wakemainmonotonic(double ms) { mainwake().arm(ns_of(ms)); }

void sched_wakeforclock(double due) {
    const int64_t when = sched_monotonicof(due);
    (sched_overdrive() ? timerwake() : mainwake()).arm(when);
}

void sched_wakeformidi() { (sched_overdrive() ? timerwake() : mainwake()).arm(0); }

void sched_wakeboth() {
    mainwake().arm(0);
    timerwake().arm(0);
}

int64_t sched_maindue() {
    int64_t due = WakeDeadline::kNever;
    const bool held = msgstack_flag(msgstack_hold);
    // While the debugger holds execution the tick runs neither the queue nor the poll.
    if (!held) {
        if (qelem_queuelength(1) > 0) return 0;
        if (!sched_overdrive()) due = polldue();
    }
    const double sysqelems = sysqelem_nextrun();
    if (sysqelems >= 0 && onmonotonic()) due = earlier(due, ns_of(sysqelems + systimer_starttime(), true));
    if (const double step = msg_stack_deadline(); step > 0) due = earlier(due, ns_of(step));
    return due;
}

int64_t sched_polldue() { return sched_overdrive() ? polldue() : WakeDeadline::kNever; }

}  // namespace rux
