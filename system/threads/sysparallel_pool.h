// The worker pools of the parallel tasks: one pool for priority 4, one for priority 8
// (time-critical, whose threads run at raised priority) and one for every other priority.
// A pool has 64 slots, each with a thread made on first use and kept for the life of the
// process, and serves one task at a time.
#pragma once

#include "rux_sysparallel.h"
#include "rux_systhread.h"

namespace rux {

// Runs the task's workers: slots 0 to count-2 on the pool's threads, the last worker on the
// calling thread, and returns when all have finished. -1 without running anything when the
// pool is busy with another task.
long sysparallel_pool_execute(t_sysparallel_task *task);

// How many threads the pool that serves this priority has made so far.
int sysparallel_pool_threadcount(char priority);

// The function that makes pool threads (systhread_create with the default stack when null).
// Tests replace it to see what happens when no thread can be made.
using PoolThreadMaker = long (*)(t_systhread_proc proc, void *arg, t_systhread *thread);
void sysparallel_pool_setthreadmaker(PoolThreadMaker maker);

}  // namespace rux
