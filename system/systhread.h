// Thread internals shared with the scheduler and the tests.
#pragma once

#include <cstddef>

#include "rux_systhread.h"

namespace rux {

// Measures the calling thread's stack for systhread_checkstack; done best near the top of the
// thread (the first check does it otherwise).
void systhread_preparestackcheck();

// The safety margin that systhread_checkstack keeps on the calling thread's stack.
size_t systhread_stackmargin();

}  // namespace rux

namespace rux {

// The number of threads waiting on a condition (released ones that have not yet returned
// included).
long systhread_cond_waiting(t_systhread_cond cond);

}  // namespace rux
