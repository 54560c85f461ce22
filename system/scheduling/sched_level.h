// The scheduler's process-wide flags and the thread and level queries built on them.
//
// A caller is at interrupt level while the timer thread or a takeover engine runs a poll (the
// busy flag) or while an outside audio engine calls in at interrupt level (inISR). The flags are
// single bytes shared across threads; they are read and written with relaxed atomic operations,
// which cost nothing on this machine and keep the readers well defined.
#pragma once

#include <cstdint>

#include "rux_export.h"

extern "C" {
RUX_API extern char inISR;
}

namespace rux {

template <typename T>
inline T relaxed_load(const T *p) {
    T v;
    __atomic_load(p, &v, __ATOMIC_RELAXED);
    return v;
}

template <typename T>
inline void relaxed_store(T *p, T v) {
    __atomic_store(p, &v, __ATOMIC_RELAXED);
}

// The timer-poll busy flag.
extern char g_sched_pollbusy;
// Overdrive: the poll runs on the timer thread instead of the main tick.
extern char g_sched_overdrive;
// Set for the duration of sched_dopoll.
extern char g_sched_inpoll;
// Set while a queue service runs.
extern char g_sched_inqueue;
// The thread that last ran an overdrive poll (0 until one has run), and the low end of its
// stack, for the stack checks of sends made from its polls.
extern uint32_t g_sched_threadid;
extern const char *g_sched_stacklimit;

inline bool sched_atinterruptlevel() { return relaxed_load(&g_sched_pollbusy) || relaxed_load(&inISR); }
inline bool sched_overdrive() { return relaxed_load(&g_sched_overdrive) != 0; }

// True on the thread recorded by start-up as the main thread.
bool sched_onmainthread();

}  // namespace rux
