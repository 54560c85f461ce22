// Parallel matrix processing, in its least form until the worker pools land: the default
// settings from the processor count, and the global task that split calculations share. A
// calculation holds the task while it runs, so changing the worker count ("parallelthreads")
// replaces the task for later calculations without freeing one that is in use.
#pragma once

#include <cstdint>
#include <memory>

namespace pxm {

struct ParallelTask {
    int32_t workercount;
};
using ParallelTaskRef = std::shared_ptr<ParallelTask>;

// Once, from class registration: the worker count becomes the processor count and "parallel"
// is switched on when there is more than one processor.
void parallel_init();
// The processor count (at least 1).
int32_t parallel_processorcount();
// The global task, made from the worker-count setting (0: the processor count; at most 8)
// when there is none.
ParallelTaskRef parallel_global_acquire();
// Forgets the global task; it is freed when its last holder lets go.
void parallel_global_discard();
// Tasks not yet freed, for tests.
long parallel_tasks_alive();

}  // namespace pxm
