// Parallel tasks and their workers: objects of the "nobox" classes "sysparallel_task" and
// "sysparallel_worker".
#include <cstddef>
#include <algorithm>
#include <mutex>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_mess.h"
#include "rux_post.h"
#include "rux_sched.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "rux_sysparallel.h"
#include "rux_zeroanswer.h"
#include "platform/threads/plat_thread.h"
#include "sysparallel_pool.h"

namespace {

// Makes parallel tasks and workers as objects of two registered classes and runs them through the
// thread pool. Both constructors call ensure_classes before they allocate, because these pointers
// are null until the classes are registered. A task owns its worker table and the workers in it;
// each worker points back to the task and keeps its own copy of the data and the worker proc.
// Execution goes to sysparallel_pool_execute, which runs the last worker on the calling thread,
// gives the others to pool threads and returns when they are done.
t_class *g_task_class = nullptr;
t_class *g_worker_class = nullptr;

// Ties an attribute straight to a struct field by its byte offset, with no accessor functions, so
// the type name must agree with the field's real type.
void add_offset_attr(t_class *c, const char *name, const char *type, size_t offset) {
    class_addattr(c, attr_offset_new(name, gensym(type), 0, nullptr, nullptr, static_cast<long>(offset)));
}

void register_classes() {
    // The free method named here is what object_free relies on to release a task's workers.
    t_class *task = class_new("sysparallel_task", reinterpret_cast<t_method>(sysparallel_task_new),
                              reinterpret_cast<t_method>(sysparallel_task_free),
                              static_cast<long>(sizeof(t_sysparallel_task)), nullptr, A_CANT, 0);
    class_addmethod(task, reinterpret_cast<t_method>(sysparallel_task_execute), "execute", 0);
    class_addmethod(task, reinterpret_cast<t_method>(sysparallel_task_cancel), "cancel", 0);
    class_addmethod(task, reinterpret_cast<t_method>(sysparallel_task_workerproc), "workerproc", A_CANT, 0);
    class_addmethod(task, reinterpret_cast<t_method>(sysparallel_task_data), "data", A_CANT, 0);
    add_offset_attr(task, "priority", "char", offsetof(t_sysparallel_task, priority));
    add_offset_attr(task, "benchmark", "char", offsetof(t_sysparallel_task, benchmark));
    add_offset_attr(task, "iteration", "long", offsetof(t_sysparallel_task, iteration));
    add_offset_attr(task, "begintime", "float64", offsetof(t_sysparallel_task, begintime));
    add_offset_attr(task, "endtime", "float64", offsetof(t_sysparallel_task, endtime));
    class_register(gensym("nobox"), task);

    t_class *worker = class_new("sysparallel_worker", reinterpret_cast<t_method>(sysparallel_worker_new),
                                // A worker owns nothing: its free method is the empty operation.
                                reinterpret_cast<t_method>(sysparallel_worker_free),
                                static_cast<long>(sizeof(t_sysparallel_worker)), nullptr, A_CANT, 0);
    class_addmethod(worker, reinterpret_cast<t_method>(sysparallel_worker_execute), "execute", 0);
    add_offset_attr(worker, "id", "long", offsetof(t_sysparallel_worker, id));
    add_offset_attr(worker, "begintime", "float64", offsetof(t_sysparallel_worker, begintime));
    add_offset_attr(worker, "endtime", "float64", offsetof(t_sysparallel_worker, endtime));
    class_register(gensym("nobox"), worker);

    // Plain pointers are enough: call_once makes these writes visible to each thread that returns
    // from ensure_classes.
    g_task_class = task;
    g_worker_class = worker;
}

// Registers the classes on first use, from whichever thread comes first.
void ensure_classes() {
    // Threads that arrive during the registration wait in call_once until it is finished.
    static std::once_flag once;
    std::call_once(once, register_classes);
}

// Uses the same timer as the pool's stamps on the task, so worker and task times can be compared.
double bench_now(const t_sysparallel_task *task) { return task && task->benchmark ? systimer_gettime() : 0.0; }

}  // namespace

extern "C" {

RUX_API long sysparallel_processorcount(void) { return static_cast<long>(plat::processor_count()); }

RUX_API t_sysparallel_worker *sysparallel_worker_new(void *data, t_sysparallel_workerproc workerproc,
                                                     t_sysparallel_task *task) {
    if (!workerproc || !task) return nullptr;
    // Must come before g_worker_class is read on the next line.
    ensure_classes();
    auto *worker = static_cast<t_sysparallel_worker *>(object_alloc(g_worker_class));
    if (!worker) return nullptr;
    worker->data = data;
    worker->workerproc = workerproc;
    worker->task = task;
    // Stays 0 for a worker made directly; sysparallel_task_new replaces it with the worker's
    // index.
    worker->id = 0;
    worker->begintime = 0;
    worker->endtime = 0;
    return worker;
}

RUX_API void sysparallel_worker_execute(t_sysparallel_worker *worker) {
    // The pool calls this on its own threads and on the caller's, so the worker proc must not
    // assume a particular thread.
    if (!worker || !worker->workerproc) return;
    worker->begintime = bench_now(worker->task);
    worker->workerproc(worker);
    worker->endtime = bench_now(worker->task);
}

RUX_API t_sysparallel_task *sysparallel_task_new(void *data, t_sysparallel_workerproc workerproc,
                                                 long workercount) {
    if (!workerproc) return nullptr;
    ensure_classes();
    // Zero or a negative count means one worker per processor. The next line keeps the result
    // between 1 and SYSPARALLEL_MAX_WORKERS, so even a reported processor count of 0 yields one
    // worker.
    long count = workercount > 0 ? workercount : sysparallel_processorcount();
    count = std::min<long>(std::max<long>(count, 1), SYSPARALLEL_MAX_WORKERS);
    auto *task = static_cast<t_sysparallel_task *>(object_alloc(g_task_class));
    if (!task) return nullptr;
    task->data = data;
    task->workerproc = workerproc;
    task->workercount = static_cast<int32_t>(count);
    // Allocated cleared and at full size, so slots past count are null when sysparallel_task_free
    // walks the table.
    task->workers = reinterpret_cast<t_sysparallel_worker **>(
        sysmem_newptrclear(SYSPARALLEL_MAX_WORKERS * sizeof(t_sysparallel_worker *)));
    bool complete = task->workers != nullptr;
    for (long i = 0; complete && i < count; ++i) {
        t_sysparallel_worker *worker = sysparallel_worker_new(data, workerproc, task);
        if (!worker) {
            complete = false;
        } else {
            worker->id = static_cast<int32_t>(i);
            task->workers[i] = worker;
        }
    }
    if (!complete) {
        // The class's free method releases the workers made so far; it also copes with a table
        // that could not be allocated.
        object_free(task);
        return nullptr;
    }
    return task;
}

RUX_API long sysparallel_task_execute(t_sysparallel_task *task) {
    // The pool adds a second reason for -1: another task with several workers is already using the
    // pool chosen by this task's priority. A worker that executes a task of its own priority from
    // inside such a run gets -1 as well.
    if (!task || !task->workers) return -1;
    return rux::sysparallel_pool_execute(task);
}

RUX_API void sysparallel_task_cancel(t_sysparallel_task *task) {
    // The pool does not look at this flag, so handed-over workers still run; a worker proc has to
    // read it to stop early. The store is atomic because the workers may be on other threads.
    if (task) __atomic_store_n(&task->cancel, 1, __ATOMIC_RELAXED);
}

RUX_API void sysparallel_task_data(t_sysparallel_task *task, void *data) {
    if (!task) return;
    // The task and its workers hold separate copies, so both are updated. The writes are
    // unsynchronized and belong between executions, not during one.
    task->data = data;
    if (!task->workers) return;
    for (int i = 0; i < task->workercount; ++i)
        if (task->workers[i]) task->workers[i]->data = data;
}

RUX_API void sysparallel_task_workerproc(t_sysparallel_task *task, t_sysparallel_workerproc workerproc) {
    if (!task) return;
    task->workerproc = workerproc;
    if (!task->workers) return;
    // Workers are run through their own workerproc, so existing ones would go on calling the old
    // proc without this loop.
    for (int i = 0; i < task->workercount; ++i)
        if (task->workers[i]) task->workers[i]->workerproc = workerproc;
}

RUX_API void sysparallel_task_free(t_sysparallel_task *task) {
    // Serves as the class's free method: it releases what the task owns and leaves the task's own
    // memory to object_free. A null table means there is nothing to release, as after a failed
    // allocation or an earlier call.
    if (!task || !task->workers) return;
    // Covers the full table rather than workercount, so the result does not depend on how far
    // construction got.
    for (int i = 0; i < SYSPARALLEL_MAX_WORKERS; ++i)
        if (task->workers[i]) object_free(task->workers[i]);
    sysmem_freeptr(task->workers);
    task->workers = nullptr;
}

RUX_API void sysparallel_task_benchprint(t_sysparallel_task *task) {
    if (!task) return;
    post("SYSPARALLEL BENCH");
    post("PROCESSOR COUNT: %d", static_cast<int>(sysparallel_processorcount()));
    post("WORKER COUNT: %d", static_cast<int>(task->workercount));
    // The times are differences of stamps that are 0 unless benchmark was set before the run.
    post("TOTAL TASK TIME:  %f", task->endtime - task->begintime);
    double sum = 0;
    for (int i = 0; i < task->workercount; ++i) {
        // Without a table each index posts the error line instead of a time.
        t_sysparallel_worker *worker = task->workers ? task->workers[i] : nullptr;
        if (!worker) {
            post("error trying to print worker[%d]", i);
            continue;
        }
        double t = worker->endtime - worker->begintime;
        sum += t;
        post("WORKER[%d] TIME:  %f", i, t);
    }
    // Worker times of 4 and 6 average 5, while the total above can be close to 6 because the
    // workers overlap.
    if (task->workercount > 0) post("AVERAGE WORKER TIME: %f", sum / task->workercount);
}

}  // extern "C"
