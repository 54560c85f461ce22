// The three worker pools and a task's run over them. A run claims its pool for its whole length,
// posts worker i to slot i (making the slot's thread on first use), computes the last worker on
// the calling thread and waits until the posted ones are done. Pool threads and the waiting
// caller poll for a short while before they sleep on their condition, so calculations that
// follow each other closely cost no wake-up; the mutexes and conditions are the runtime's.
#include <atomic>
#include <chrono>
#include <vector>

#include "pxm_parallel_internal.h"
#include "rux_post.h"
#include "rux_sched.h"

namespace pxm {

namespace {

enum SlotState { kIdle = 0, kPosted = 1, kDone = 2 };

constexpr auto kSpin = std::chrono::microseconds(50);

struct Pool;

struct alignas(64) Slot {
    Pool *pool = nullptr;
    std::atomic<t_systhread> thread{0};  // written only by the run that holds the pool
    t_systhread_mutex mutex = nullptr;
    t_systhread_cond cond = nullptr;
    t_pxm_parallel_worker *job = nullptr;
    std::atomic<int> state{kIdle};
};

struct Pool {
    Slot slots[kParallelMaxWorkers];
    std::atomic<int> pending{0};  // posted jobs not yet done
    std::atomic<bool> claimed{false};
    t_systhread_mutex mutex = nullptr;
    t_systhread_cond cond = nullptr;
};

long default_maker(t_systhread_proc proc, void *arg, t_systhread *thread) {
    return systhread_create(proc, arg, 0, 0, 0, thread);
}

std::atomic<ParallelThreadMaker> g_maker{default_maker};

// Made once and never destroyed: pool threads wait on them until the process ends.
Pool *pools() {
    static Pool *const all = [] {
        Pool *p = new Pool[3];
        for (int i = 0; i < 3; ++i) {
            systhread_mutex_new(&p[i].mutex);
            systhread_cond_new(&p[i].cond);
            for (Slot &s : p[i].slots) {
                s.pool = &p[i];
                systhread_mutex_new(&s.mutex);
                systhread_cond_new(&s.cond);
            }
        }
        return p;
    }();
    return all;
}

Pool &pool_for(char priority) { return pools()[parallel_pool_index(priority)]; }

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Polls the condition for a short while; true when it came true.
template <class Pred> bool spin_until(Pred pred) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (pred()) return true;
            cpu_relax();
        }
        if (std::chrono::steady_clock::now() - start > kSpin) return pred();
    }
}

void *pool_thread(void *arg) {
    Slot &slot = *static_cast<Slot *>(arg);
    Pool &pool = *slot.pool;
    auto posted = [&slot] { return slot.state.load(std::memory_order_acquire) == kPosted; };
    for (;;) {
        if (!spin_until(posted)) {
            systhread_mutex_lock(slot.mutex);
            while (!posted()) systhread_cond_wait(slot.cond, slot.mutex);
            systhread_mutex_unlock(slot.mutex);
        }
        t_pxm_parallel_worker *job = slot.job;
        parallel_worker_run(job);
        slot.job = nullptr;
        // Done before the count falls: the caller may post again as soon as it reads 0.
        slot.state.store(kDone, std::memory_order_release);
        if (pool.pending.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            systhread_mutex_lock(pool.mutex);
            systhread_cond_broadcast(pool.cond);
            systhread_mutex_unlock(pool.mutex);
        }
    }
    return nullptr;
}

// Makes the slot's thread when it has none; false when it cannot be made.
bool slot_thread(Slot &slot) {
    if (slot.thread.load(std::memory_order_relaxed)) return true;
    t_systhread id = 0;
    const long err = g_maker.load()(pool_thread, &slot, &id);
    if (err || !id) {
        error("pxm_parallel: cannot start a worker thread (error %ld); the calling thread runs its share", err);
        return false;
    }
    slot.thread.store(id, std::memory_order_relaxed);
    return true;
}

void post_job(Pool &pool, Slot &slot, t_pxm_parallel_worker *w) {
    pool.pending.fetch_add(1, std::memory_order_acq_rel);
    systhread_mutex_lock(slot.mutex);
    slot.job = w;
    slot.state.store(kPosted, std::memory_order_release);
    systhread_cond_signal(slot.cond);
    systhread_mutex_unlock(slot.mutex);
}

void join(Pool &pool) {
    auto done = [&pool] { return pool.pending.load(std::memory_order_acquire) == 0; };
    if (spin_until(done)) return;
    systhread_mutex_lock(pool.mutex);
    while (!done()) systhread_cond_wait(pool.cond, pool.mutex);
    systhread_mutex_unlock(pool.mutex);
}

}  // namespace

void parallel_worker_run(t_pxm_parallel_worker *w) {
    if (!w || !w->workerproc) return;
    const bool timed = w->task && w->task->benchmark;
    if (timed) w->begintime = systimer_gettime();
    w->workerproc(w);
    if (timed) w->endtime = systimer_gettime();
}

int parallel_pool_index(char priority) {
    if (priority == 4) return 0;
    if (priority == 8) return 1;
    return 2;
}

std::vector<t_systhread> parallel_pool_threads(int pool) {
    std::vector<t_systhread> out;
    if (pool < 0 || pool > 2) return out;
    for (const Slot &s : pools()[pool].slots)
        if (t_systhread id = s.thread.load(std::memory_order_relaxed)) out.push_back(id);
    return out;
}

void parallel_set_threadmaker(ParallelThreadMaker maker) { g_maker.store(maker ? maker : default_maker); }

long parallel_task_execute(t_pxm_parallel_task *task) {
    if (!task) return -1;
    Pool &pool = pool_for(task->priority);
    const int32_t n = task->workercount;
    task->begintime = task->benchmark ? systimer_gettime() : 0;
    if (n > 1 && pool.claimed.exchange(true, std::memory_order_acq_rel)) {
        // Another run holds the pool: its count says how far it is. This run goes on alone.
        error("our pool count isn't zero (%d), must be calling from the wrong thread...living dangerously",
              pool.pending.load(std::memory_order_relaxed));
        for (int32_t i = 0; i < n; ++i) parallel_worker_run(task->slots[i]);
    } else if (n > 1) {
        t_pxm_parallel_worker *unposted[kParallelMaxWorkers];
        int32_t left = 0;
        for (int32_t i = 0; i < n - 1; ++i) {
            Slot &slot = pool.slots[i];
            if (slot_thread(slot)) post_job(pool, slot, task->slots[i]);
            else unposted[left++] = task->slots[i];
        }
        for (int32_t i = 0; i < left; ++i) parallel_worker_run(unposted[i]);
        parallel_worker_run(task->slots[n - 1]);
        join(pool);
        pool.claimed.store(false, std::memory_order_release);
    } else if (n == 1) {
        parallel_worker_run(task->slots[0]);
    }
    task->endtime = task->benchmark ? systimer_gettime() : 0;
    return 0;
}

}  // namespace pxm
