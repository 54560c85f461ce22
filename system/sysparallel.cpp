// Parallel tasks and their workers.
#include <algorithm>

#include "rux_post.h"
#include "rux_sysmem.h"
#include "rux_sysparallel.h"
#include "platform/plat_thread.h"
#include "system/sysparallel_pool.h"
#include "system/systime.h"

namespace {

// Manages a parallel task and its table of workers in cleared sysmem memory, and passes execution
// to the worker pool. Each worker points back to its task and carries its own copy of the data
// pointer and the worker proc, so the setters update both places. When the task's benchmark field
// is set, worker runs are stamped with the monotonic clock; otherwise their times are 0.
double bench_now(const t_sysparallel_task *task) {
    return task && task->benchmark ? rux::systime_monotonic_ms() : 0.0;
}

void free_workers(t_sysparallel_task *task) {
    if (!task->workers) return;
    // Walks the full table, not workercount entries, so a partly built task is covered too.
    // Unfilled slots are null, which relies on sysmem_freeptr taking null.
    for (int i = 0; i < SYSPARALLEL_MAX_WORKERS; ++i) sysmem_freeptr(task->workers[i]);
    sysmem_freeptr(task->workers);
    task->workers = nullptr;
}

}  // namespace

extern "C" {

RUX_API long sysparallel_processorcount(void) { return static_cast<long>(plat::processor_count()); }

RUX_API t_sysparallel_worker *sysparallel_worker_new(void *data, t_sysparallel_workerproc workerproc,
                                                     t_sysparallel_task *task) {
    // The worker is not entered in the task's table here; sysparallel_task_new does that for its
    // own workers and numbers them.
    if (!workerproc || !task) return nullptr;
    auto *worker = reinterpret_cast<t_sysparallel_worker *>(sysmem_newptrclear(sizeof(t_sysparallel_worker)));
    if (!worker) return nullptr;
    worker->data = data;
    worker->workerproc = workerproc;
    worker->task = task;
    return worker;
}

RUX_API void sysparallel_worker_execute(t_sysparallel_worker *worker) {
    // Runs on the calling thread. Without a worker proc it returns early and leaves the old times
    // in place.
    if (!worker || !worker->workerproc) return;
    worker->begintime = bench_now(worker->task);
    worker->workerproc(worker);
    worker->endtime = bench_now(worker->task);
}

RUX_API t_sysparallel_task *sysparallel_task_new(void *data, t_sysparallel_workerproc workerproc,
                                                 long workercount) {
    if (!workerproc) return nullptr;
    // Zero or a negative count asks for one worker per processor: 0 on an 8-processor machine
    // gives 8, unless SYSPARALLEL_MAX_WORKERS is lower.
    long count = workercount > 0 ? workercount : sysparallel_processorcount();
    count = std::min<long>(std::max<long>(count, 1), SYSPARALLEL_MAX_WORKERS);
    auto *task = reinterpret_cast<t_sysparallel_task *>(sysmem_newptrclear(sizeof(t_sysparallel_task)));
    if (!task) return nullptr;
    task->data = data;
    task->workerproc = workerproc;
    task->workercount = static_cast<int32_t>(count);
    // The table has room for the maximum whatever the count, because free_workers visits that many
    // slots.
    task->workers = reinterpret_cast<t_sysparallel_worker **>(
        sysmem_newptrclear(SYSPARALLEL_MAX_WORKERS * sizeof(t_sysparallel_worker *)));
    bool complete = task->workers != nullptr;
    for (long i = 0; complete && i < count; ++i) {
        t_sysparallel_worker *worker = sysparallel_worker_new(data, workerproc, task);
        if (!worker) complete = false;
        else {
            worker->id = static_cast<int32_t>(i);
            task->workers[i] = worker;
        }
    }
    if (!complete) {
        // Frees the workers made so far along with the table and the task.
        sysparallel_task_free(task);
        return nullptr;
    }
    return task;
}

RUX_API long sysparallel_task_execute(t_sysparallel_task *task) {
    if (!task || !task->workers) return -1;
    return rux::sysparallel_pool_execute(task);
}

RUX_API void sysparallel_task_cancel(t_sysparallel_task *task) {
    // Only raises a flag and returns without waiting for the workers. The store is atomic because
    // other threads may read the flag meanwhile; being relaxed, it orders no other data.
    if (task) __atomic_store_n(&task->cancel, 1, __ATOMIC_RELAXED);
}

RUX_API void sysparallel_task_data(t_sysparallel_task *task, void *data) {
    if (!task) return;
    // These are plain writes, so call this while no worker of the task is running.
    task->data = data;
    if (!task->workers) return;
    for (int i = 0; i < task->workercount; ++i)
        if (task->workers[i]) task->workers[i]->data = data;
}

RUX_API void sysparallel_task_workerproc(t_sysparallel_task *task, t_sysparallel_workerproc workerproc) {
    if (!task) return;
    task->workerproc = workerproc;
    if (!task->workers) return;
    // sysparallel_worker_execute calls the worker's own copy, so changing the task alone would
    // have no effect on existing workers.
    for (int i = 0; i < task->workercount; ++i)
        if (task->workers[i]) task->workers[i]->workerproc = workerproc;
}

RUX_API void sysparallel_task_free(t_sysparallel_task *task) {
    if (!task) return;
    // The workers go first, since their table is reached through the task.
    free_workers(task);
    sysmem_freeptr(task);
}

RUX_API void sysparallel_task_benchprint(t_sysparallel_task *task) {
    if (!task) return;
    post("SYSPARALLEL BENCH");
    post("PROCESSOR COUNT: %d", static_cast<int>(sysparallel_processorcount()));
    post("WORKER COUNT: %d", static_cast<int>(task->workercount));
    post("TOTAL TASK TIME:  %f", task->endtime - task->begintime);
    double sum = 0;
    for (int i = 0; i < task->workercount; ++i) {
        t_sysparallel_worker *worker = task->workers ? task->workers[i] : nullptr;
        if (!worker) {
            post("error trying to print worker[%d]", i);
            continue;
        }
        double t = worker->endtime - worker->begintime;
        sum += t;
        post("WORKER[%d] TIME:  %f", i, t);
    }
    // The test keeps a count of 0 from dividing by zero.
    if (task->workercount > 0) post("AVERAGE WORKER TIME: %f", sum / task->workercount);
}

}  // extern "C"
