/*
 * Sets the parallel defaults from the online processors and hands out one reference-counted task.
 * g_lock guards the start flag and the global reference, while the alive count is atomic because a
 * last holder may free a task without the lock. A task keeps the worker count it was made with, so
 * a changed setting takes effect only after parallel_global_discard and the next acquire.
 */
#include "matrix/core/pxm_parallel_least.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "matrix/core/pxm_settings.h"

namespace pxm {

namespace {

std::mutex g_lock;
ParallelTaskRef g_global;
std::atomic<long> g_alive{0};
bool g_started = false;

ParallelTask *task_new(int32_t count) {
    g_alive.fetch_add(1, std::memory_order_relaxed);
    return new ParallelTask{count};
}

void task_free(ParallelTask *t) {
    delete t;
    g_alive.fetch_sub(1, std::memory_order_relaxed);
}

}  // namespace

int32_t parallel_processorcount() {
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int32_t>(std::min(n, 1024L)) : 1;
}

void parallel_init() {
    std::lock_guard<std::mutex> lock(g_lock);
    // A second call must not overwrite settings changed since the first.
    if (g_started) return;
    g_started = true;
    const int32_t n = parallel_processorcount();
    settings().parallelthreads.store(n, std::memory_order_relaxed);
    settings().parallel.store(n > 1 ? 1 : 0, std::memory_order_relaxed);
}

ParallelTaskRef parallel_global_acquire() {
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_global) {
        int32_t count = settings().parallelthreads.load(std::memory_order_relaxed);
        if (count <= 0) count = parallel_processorcount();
        // The custom deleter keeps the alive count right whoever lets go last. A setting of 12
        // gives 8 workers.
        g_global = ParallelTaskRef(task_new(std::min(count, 8)), task_free);
    }
    return g_global;
}

void parallel_global_discard() {
    ParallelTaskRef old;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        old.swap(g_global);
    }
    // `old` lets go here, outside the lock; a calculation still holding it keeps it alive.
}

long parallel_tasks_alive() { return g_alive.load(std::memory_order_relaxed); }

}  // namespace pxm
