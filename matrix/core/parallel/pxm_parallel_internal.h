// Parallel processing inside the library: the runtime classes "parallel_task" and
// "parallel_worker" in the "nobox" namespace, the three worker pools (one for priority 4, one for
// priority 8, one for every other priority; eight slots each, threads made on first use and
// kept), and the global task that split matrix calculations share.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "rux_linklist.h"
#include "rux_object.h"
#include "rux_systhread.h"

namespace pxm {

constexpr int32_t kParallelMaxWorkers = 8;

struct t_pxm_parallel_worker;
using t_pxm_parallel_workerproc = long (*)(t_pxm_parallel_worker *worker);

struct t_pxm_parallel_task {
    t_object ob;
    void *obex;
    void *data;
    t_pxm_parallel_workerproc workerproc;
    int32_t workercount;  // 1 to 8
    t_linklist *workers;  // ids 0 .. workercount-1
    char priority;        // picks the pool
    char benchmark;       // take time stamps
    int32_t iteration;    // stored for the worker procedures
    double begintime;     // milliseconds
    double endtime;
    int32_t cancel;       // set by "cancel"; nothing here reads it
    t_pxm_parallel_worker *slots[kParallelMaxWorkers];  // the workers again, by id
};

struct t_pxm_parallel_worker {
    t_object ob;
    void *obex;
    void *data;
    t_pxm_parallel_workerproc workerproc;
    t_pxm_parallel_task *task;
    int32_t id;
    double begintime;
    double endtime;
};

// Once, from class registration: both classes, the pools, the worker count set to the processor
// count and "parallel" switched on when there is more than one processor.
void parallel_init();
// The processor count (at least 1).
int32_t parallel_processorcount();

// A task (null when the procedure is null or memory runs out); the count 0 or less is the
// processor count, at most 8.
t_pxm_parallel_task *parallel_task_new(void *data, t_pxm_parallel_workerproc proc, long workercount);
// Runs every worker and returns when all are done: the last on the calling thread, the others on
// the threads of the task's pool. A pool busy with another run is reported and the workers then
// run in turn on the calling thread.
long parallel_task_execute(t_pxm_parallel_task *task);
// One worker's procedure, with its begin and end times while the task's benchmark is on.
void parallel_worker_run(t_pxm_parallel_worker *worker);
void parallel_task_setdata(t_pxm_parallel_task *task, void *data);
void parallel_task_setworkerproc(t_pxm_parallel_task *task, t_pxm_parallel_workerproc proc);

// The global task, shared by split calculations: made from the worker-count setting when there is
// none; freed when it has been discarded and its last holder lets go.
using ParallelTaskRef = std::shared_ptr<t_pxm_parallel_task>;
ParallelTaskRef parallel_global_acquire();
// Forgets the global task ("parallelthreads"); a calculation still holding it keeps it.
void parallel_global_discard();
// Tasks not yet freed, for tests.
long parallel_tasks_alive();

// For tests: the pool a priority selects (0, 1 or 2) and the ids of its threads made so far.
int parallel_pool_index(char priority);
std::vector<t_systhread> parallel_pool_threads(int pool);
// For tests: how pool threads are made (null: systhread_create).
using ParallelThreadMaker = long (*)(t_systhread_proc proc, void *arg, t_systhread *thread);
void parallel_set_threadmaker(ParallelThreadMaker maker);

}  // namespace pxm
