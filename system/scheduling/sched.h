// The scheduler's internals shared by the clock list, the poll, the timer, the queue, the
// control object's messages and the main tick.
#pragma once

#include <cstdint>

#include "rux_sched.h"
#include "rux_critical.h"

namespace rux {

// ---- times (milliseconds) ----
// The logical time: what clocks and callbacks see. It lives in the takeover record, whose
// engine writes it directly during a takeover. Between ticks (or, in overdrive, between
// polls) it reads as a tick at the last whole period of the timer that brings them would have
// set it: ticks come only when there is work, and work made meanwhile still counts from the
// present. A time written between ticks holds until the next period begins.
double sched_logicaltime();
void sched_setlogicaltime(double t);
// The scheduler time: while the scheduler timer runs, the monotonic clock since the timer's
// start; otherwise what was last written (a harness, a takeover, a timer callback).
double sched_schedulertime();
void sched_setschedulertime(double t);

// The period grids of the on-demand timers that bring main ticks and overdrive polls: tick 0
// at `origin` (monotonic ms), then every `period` ms; a period of 0 while none runs.
enum SchedGrid { kEventGrid = 0, kTimerGrid = 1 };
void sched_setrestgrid(SchedGrid grid, double origin, double period);
// Set by the main tick while it runs.
void sched_settickactive(bool on);

// ---- settings ----
int32_t sched_pollthrottle();
double sched_slop();
void sched_setslop(double ms);
// Stop-key disable (preference "disableschedstop").
void sched_setstopdisable(bool on);
// Stopped: set by the stop key and a stack overflow, cleared by "resume".
bool sched_stopped();
void sched_setstopped(bool on);
bool sched_takeoverinforce();

// ---- the poll ----
void sched_poll();
void sched_synctime();
void sched_dopoll();
void sched_printclocks();
// Empties the global clock list without calling anything (stop key, stack overflow).
void sched_dropclocks();
void sched_takeover_init();
void sched_shutdown();
t_sched_takeover *sched_takeover_record();

// Incoming MIDI for the poll. The MIDI layer installs these when it starts; until then no
// MIDI input is possible. `take` answers one packet and its time stamp, `parse` parses a
// packet at a time.
struct SchedMidiInput {
    bool (*possible)();
    bool (*take)(void **packet, double *stamp);
    void (*parse)(void *packet, double time);
};
void sched_setmidiinput(const SchedMidiInput *input);

// The event number of the calling thread's kind. The kernel's classic interface owns the
// exported counters; the scheduler advances them through this call.
void sched_evnum_incr();

// ---- the clock lock and purges ----
t_critical sched_clocklock();
void sched_makeclocklock();
void sched_purgeclocks(void *object);
void sched_purgequeue(void *object);

// ---- the timer ----
double systimer_now();
void systimer_start();
void systimer_stop();
void systimer_setperiod();
void systimer_callback(uintptr_t generation);
void sched_timerpoll();
void sched_takeover_poll();
double sched_interval();
void sched_setinterval(double ms);
bool systimer_running();
// The period of the running timer event, 0 when none.
double systimer_period();
uint32_t systimer_generation();

// Tests and the headless harness replace the monotonic clock (null restores it).
using SysTimerNow = double (*)();
void systimer_setnowfunction(SysTimerNow fn);
SysTimerNow systimer_nowfunction();
// How many times the scheduler timer's thread has woken to run its callback.
uint64_t systimer_wakecount();
// The timer's start time, so that a harness can begin at a known scheduler time.
void systimer_setstarttime(double t);
double systimer_starttime();

// ---- the queue ----
bool sched_runqueue();
int32_t sched_queuethrottle();
void sysqelem_initclass();
void sysqelem_run();
double sysqelem_refreshperiod();
void sysqelem_setrefreshperiod(double ms);
// Forgets when the last sysqelem run ended (harness reset).
void sysqelem_resettime();

}  // namespace rux

namespace rux {
// A double truncated toward zero into 32 bits; values out of range saturate, NaN gives 0.
inline int32_t sched_trunc32(double t) {
    if (!(t == t)) return 0;
    if (t >= 2147483647.0) return INT32_MAX;
    if (t <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(t);
}
}  // namespace rux
