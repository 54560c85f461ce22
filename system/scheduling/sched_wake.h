// When the main tick and the overdrive poll have work: the deadlines their on-demand timers
// sleep toward, moved earlier by whatever makes work (a queued qelem or deferred call, a set
// clock, a sysqelem, a MIDI packet, the debugger's step deadline), and worked out again from the
// state itself after each tick and each poll. The timers keep their periods: work is taken up
// at the next tick of the period, never between, and a program at rest wakes for nothing.
#pragma once

#include <cstdint>

#include "platform/threads/plat_timer.h"

namespace rux {

// The deadline of the event timer (main ticks) and of the scheduler timer (overdrive polls).
plat::WakeDeadline &sched_mainwake();
plat::WakeDeadline &sched_timerwake();

// ---- what makes work
// Something waits in the main-thread queue.
void sched_wakemain();
// A clock of the global list is due at `due` (scheduler time, ms): the main tick polls it, or
// in overdrive the timer thread.
void sched_wakeforclock(double due);
// A MIDI packet arrived.
void sched_wakeformidi();
// Both sides look at their work again (overdrive switched, the scheduler resumed).
void sched_wakeboth();
// The main tick has something to do at the first tick later than this time (the scheduler
// timer's clock, ms, as systimer_gettime reads it).
void sched_wakemainafter(double ms);
// The main tick has something to do at this time of the monotonic clock (ms).
void sched_wakemainmonotonic(double ms);

// ---- when the work is due (CLOCK_MONOTONIC nanoseconds; 0 for at once, kNever for none)
// The main tick's: the queue, the sysqelems, and without overdrive the clocks and MIDI.
int64_t sched_maindue();
// The overdrive poll's: the clocks and MIDI.
int64_t sched_polldue();

// The monotonic time (ns) of a scheduler time, or 0 when it cannot be known (a replaced clock).
int64_t sched_monotonicof(double scheduler_ms);

}  // namespace rux
