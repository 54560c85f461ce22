// The interrupt-level flags of the scheduler: a caller is at interrupt level while the timer
// thread or a takeover engine runs a poll (the busy flag) or while an outside audio engine
// calls in at interrupt level (inISR).
#pragma once

#include "rux_export.h"

extern "C" {
RUX_API extern char inISR;
}

namespace rux {

// The timer-poll busy flag.
extern char g_sched_pollbusy;

inline bool sched_atinterruptlevel() { return g_sched_pollbusy || inISR; }

}  // namespace rux
