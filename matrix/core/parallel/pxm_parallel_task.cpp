// The runtime classes "parallel_task" and "parallel_worker" (namespace "nobox"), the library's
// start of parallel processing, and the global task of split calculations.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>

#include "matrix/core/attributes/pxm_attr_class.h"
#include "pxm_parallel_internal.h"
#include "matrix/core/pxm_settings.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysparallel.h"

namespace pxm {

namespace {

// Provides the task and worker objects that parallel runs are made of, and keeps the one task that
// split calculations share. parallel_init has to come first: it registers the classes, without
// which task_new returns null, and sets the thread count and the parallel switch. A task creates
// its workers and reaches them through a list and through slots indexed by id; each worker holds
// its own copy of the data and procedure, so the setters write to the task and to its workers. The
// shared task is made on demand and handed out as a counted reference.
t_class *g_task_class = nullptr;
t_class *g_worker_class = nullptr;
// Raised once a task is allocated and lowered in task_free, so a task that fails halfway through
// construction is balanced too.
std::atomic<long> g_alive{0};

// Guards the g_global reference itself, not the task it points to; exclusive use of the task is up
// to the calculation that runs it.
std::mutex g_global_lock;
ParallelTaskRef g_global;

void *worker_new(void *data, t_pxm_parallel_workerproc proc, t_pxm_parallel_task *task) {
    auto *w = g_worker_class ? static_cast<t_pxm_parallel_worker *>(object_alloc(g_worker_class)) : nullptr;
    if (!w) return nullptr;
    w->data = data;
    w->workerproc = proc;
    w->task = task;
    w->id = 0;
    w->begintime = w->endtime = 0;
    return w;
}

// Nothing to release: the data and the task are only pointed to, not owned by the worker.
void worker_free(t_pxm_parallel_worker *) {}

long worker_execute(t_pxm_parallel_worker *w) {
    parallel_worker_run(w);
    return 0;
}

void *task_new(void *data, t_pxm_parallel_workerproc proc, intptr_t workercount) {
    if (!proc || !g_task_class) return nullptr;
    auto *t = static_cast<t_pxm_parallel_task *>(object_alloc(g_task_class));
    if (!t) return nullptr;
    g_alive.fetch_add(1, std::memory_order_relaxed);
    int32_t n = static_cast<int32_t>(workercount);
    if (n <= 0) n = parallel_processorcount();
    // A request for 12 workers becomes 8, the size of the slots array; a request of 0 on a
    // four-processor machine becomes 4.
    n = std::min(n, kParallelMaxWorkers);
    t->data = data;
    t->workerproc = proc;
    t->workercount = n;
    t->priority = t->benchmark = 0;
    t->iteration = 0;
    t->begintime = t->endtime = 0;
    t->cancel = 0;
    // Cleared before any worker exists, so a partly built task has null slots rather than stray
    // pointers.
    std::fill(std::begin(t->slots), std::end(t->slots), nullptr);
    t->workers = linklist_new();
    bool ok = t->workers != nullptr;
    for (int32_t i = 0; ok && i < n; ++i) {
        auto *w = static_cast<t_pxm_parallel_worker *>(worker_new(data, proc, t));
        ok = w && linklist_append(t->workers, w) >= 0;
        if (!ok) {
            // This worker did not get into the list, so freeing the list would miss it; the
            // earlier ones go with the task below.
            if (w) object_free(w);
            break;
        }
        w->id = i;
        t->slots[i] = w;
    }
    if (!ok) {
        object_free(t);
        return nullptr;
    }
    return t;
}

void task_free(t_pxm_parallel_task *t) {
    if (!t) return;
    if (t->workers) object_free(t->workers);
    t->workers = nullptr;
    g_alive.fetch_sub(1, std::memory_order_relaxed);
}

long task_execute(t_pxm_parallel_task *t) {
    parallel_task_execute(t);
    return 0;
}

// Only raises a flag, atomically because workers may be running on other threads. It interrupts
// nothing: a procedure that is to stop early has to read the flag itself.
long task_cancel(t_pxm_parallel_task *t) {
    if (t) __atomic_store_n(&t->cancel, 1, __ATOMIC_RELAXED);
    return 0;
}

long task_workerproc(t_pxm_parallel_task *t, t_pxm_parallel_workerproc proc) {
    parallel_task_setworkerproc(t, proc);
    return 0;
}

long task_data(t_pxm_parallel_task *t, void *data) {
    parallel_task_setdata(t, data);
    return 0;
}

// Ties an attribute to a field by its byte offset in the object; when the attribute cannot be
// made, the class simply goes without it.
void add_attr(t_class *c, const char *name, const char *type, size_t offset) {
    if (t_object *a = attr_offset_new(name, gensym(type), 0, nullptr, nullptr, static_cast<long>(offset)))
        class_addattr(c, a);
}

void init_classes() {
    t_symbol *nobox = gensym("nobox");
    t_class *task = class_new("parallel_task", as_method(task_new), as_method(task_free),
                              static_cast<long>(sizeof(t_pxm_parallel_task)), nullptr, A_CANT, 0);
    if (task) {
        class_obexoffset_set(task, offsetof(t_pxm_parallel_task, obex));
        class_addmethod(task, as_method(task_execute), "execute", 0);
        class_addmethod(task, as_method(task_cancel), "cancel", 0);
        class_addmethod(task, as_method(task_workerproc), "workerproc", A_CANT, 0);
        class_addmethod(task, as_method(task_data), "data", A_CANT, 0);
        add_attr(task, "priority", "char", offsetof(t_pxm_parallel_task, priority));
        add_attr(task, "benchmark", "char", offsetof(t_pxm_parallel_task, benchmark));
        add_attr(task, "iteration", "long", offsetof(t_pxm_parallel_task, iteration));
        add_attr(task, "begintime", "float64", offsetof(t_pxm_parallel_task, begintime));
        add_attr(task, "endtime", "float64", offsetof(t_pxm_parallel_task, endtime));
        class_register(nobox, task);
        // Set after registration, so task_new refuses to build a task until the class is complete.
        g_task_class = task;
    }
    t_class *worker = class_new("parallel_worker", as_method(worker_new), as_method(worker_free),
                                static_cast<long>(sizeof(t_pxm_parallel_worker)), nullptr, A_CANT, 0);
    if (worker) {
        class_obexoffset_set(worker, offsetof(t_pxm_parallel_worker, obex));
        class_addmethod(worker, as_method(worker_execute), "execute", 0);
        add_attr(worker, "id", "long", offsetof(t_pxm_parallel_worker, id));
        add_attr(worker, "begintime", "float64", offsetof(t_pxm_parallel_worker, begintime));
        add_attr(worker, "endtime", "float64", offsetof(t_pxm_parallel_worker, endtime));
        class_register(nobox, worker);
        g_worker_class = worker;
    }
}

void global_free(t_pxm_parallel_task *t) { object_free(t); }

}  // namespace

int32_t parallel_processorcount() { return static_cast<int32_t>(std::max(sysparallel_processorcount(), 1L)); }

void parallel_init() {
    static std::once_flag once;
    std::call_once(once, [] {
        init_classes();
        const int32_t n = parallel_processorcount();
        settings().parallelthreads.store(n, std::memory_order_relaxed);
        // With one processor the switch stays off and calculations run on their own thread; with
        // four, the thread count is 4 and the switch is on.
        settings().parallel.store(n > 1 ? 1 : 0, std::memory_order_relaxed);
    });
}

t_pxm_parallel_task *parallel_task_new(void *data, t_pxm_parallel_workerproc proc, long workercount) {
    return static_cast<t_pxm_parallel_task *>(task_new(data, proc, workercount));
}

// Workers run from their own copy, so changing only the task's field would leave them on the old
// data. Call it between runs, not while workers are reading.
void parallel_task_setdata(t_pxm_parallel_task *t, void *data) {
    if (!t) return;
    t->data = data;
    for (int32_t i = 0; i < t->workercount; ++i)
        if (t->slots[i]) t->slots[i]->data = data;
}

// A null procedure is accepted here, unlike in task_new; parallel_worker_run then returns without
// doing anything.
void parallel_task_setworkerproc(t_pxm_parallel_task *t, t_pxm_parallel_workerproc proc) {
    if (!t) return;
    t->workerproc = proc;
    for (int32_t i = 0; i < t->workercount; ++i)
        if (t->slots[i]) t->slots[i]->workerproc = proc;
}

// May return null when no task can be made; the next call tries again. The reference is copied
// while the lock is held, so a discard at the same moment cannot free the task before the caller
// holds it.
ParallelTaskRef parallel_global_acquire() {
    std::lock_guard<std::mutex> lock(g_global_lock);
    if (!g_global) {
        // The share procedure is set by each calculation; any procedure makes the task.
        auto placeholder = [](t_pxm_parallel_worker *) -> long { return 0; };
        t_pxm_parallel_task *t = parallel_task_new(nullptr, placeholder,
                                                   settings().parallelthreads.load(std::memory_order_relaxed));
        if (t) g_global = ParallelTaskRef(t, global_free);
    }
    return g_global;
}

// The next acquire builds a new task from the thread count set by then.
void parallel_global_discard() {
    ParallelTaskRef old;
    {
        std::lock_guard<std::mutex> lock(g_global_lock);
        old.swap(g_global);
    }
    // `old` lets go here, outside the lock; a calculation still holding the task keeps it.
}

long parallel_tasks_alive() { return g_alive.load(std::memory_order_relaxed); }

}  // namespace pxm
