// Scheduler objects: private time bases with their own clock list.
#pragma once

#include "rux_sched.h"
#include "clock.h"

namespace rux {

ClockList &scheduler_list(t_scheduler *s);
double scheduler_time(t_scheduler *s);

}  // namespace rux
