// Classes of the scheduler's small records (clocks, deferred calls, scheduled calls, scheduler
// objects): tiny classes that nothing looks up by name.
#pragma once

#include "rux_class.h"

namespace rux {

// A tiny class with the free method and object size; null when memory is exhausted.
t_class *sched_tinyclass(const char *name, t_method freefun, long size);

}  // namespace rux
