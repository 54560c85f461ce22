// Thread internals shared with the scheduler and the tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rux_systhread.h"

namespace rux {

// Measures the calling thread's stack for systhread_checkstack; done best near the top of the
// thread (the first check does it otherwise).
void systhread_preparestackcheck();

// The safety margin that systhread_checkstack keeps on the calling thread's stack.
size_t systhread_stackmargin();

// The stack address below which systhread_checkstack answers true on the calling thread. Hot
// callers compare their frame with it and ask systhread_checkstack only below it.
uintptr_t systhread_stacklimit();

}  // namespace rux

namespace rux {

// The number of threads waiting on a condition (released ones that have not yet returned
// included).
long systhread_cond_waiting(t_systhread_cond cond);

}  // namespace rux
