#include "sysparallel_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "rux_post.h"
#include "platform/threads/plat_clock.h"
#include "platform/threads/plat_thread.h"
#include "rux_sched.h"

namespace {

enum SlotState { kIdle = 0, kHandedOver = 1, kDone = 2 };

// Pool threads that finish a worker, and a caller waiting for its pool threads, poll this
// long before they sleep: tasks that follow each other closely then cost no wake-up.
constexpr uint64_t kSpinNs = 50 * 1000;

struct Pool;

// Each slot on its own cache lines, so that threads polling their slots do not disturb
// each other.
struct alignas(64) Slot {
    Pool *pool = nullptr;
    std::mutex m;
    std::condition_variable cv;  // sleeping until a handover
    t_systhread thread = 0;      // 0 until the slot's thread is made
    t_sysparallel_worker *worker = nullptr;
    std::atomic<int> state{kIdle};  // written under m; polled without it
};

struct Pool {
    std::mutex m;
    std::condition_variable cv;    // the running count fell to 0
    std::atomic<int> running{0};   // workers handed over and not yet done
    bool claimed = false;          // under m: a task is handing work to this pool's threads
    bool critical = false;
    std::atomic<int> threads{0};
    Slot slots[SYSPARALLEL_MAX_WORKERS];
};

long default_maker(t_systhread_proc proc, void *arg, t_systhread *thread) {
    return systhread_create(proc, arg, 0, 0, 0, thread);
}

std::atomic<rux::PoolThreadMaker> g_maker{default_maker};

Pool *pools() {
    // Never destroyed: the pool threads wait on them until the process ends.
    static Pool *all = [] {
        Pool *p = new Pool[3];
        p[1].critical = true;
        for (int i = 0; i < 3; ++i)
            for (Slot &s : p[i].slots) s.pool = &p[i];
        return p;
    }();
    return all;
}

Pool &pool_for(char priority) {
    if (priority == SYSPARALLEL_PRIORITY_TASK_LOCAL) return pools()[0];
    if (priority == SYSPARALLEL_PRIORITY_TASK_CRITICAL) return pools()[1];
    return pools()[2];
}

// Polls the condition for a short while; true when it came true.
template <class Pred>
bool spin_until(Pred pred) {
    uint64_t start = plat::clock_monotonic_ns();
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (pred()) return true;
            plat::cpu_relax();
        }
        if (plat::clock_monotonic_ns() - start > kSpinNs) return pred();
    }
}

void *sysparallel_poolthread(void *arg) {
    Slot &slot = *static_cast<Slot *>(arg);
    Pool &pool = *slot.pool;
    if (pool.critical) plat::thread_raisepriority();
    auto handed_over = [&] { return slot.state.load(std::memory_order_acquire) == kHandedOver; };
    for (;;) {
        if (!spin_until(handed_over)) {
            std::unique_lock<std::mutex> lock(slot.m);
            slot.cv.wait(lock, handed_over);
        }
        sysparallel_worker_execute(slot.worker);
        slot.worker = nullptr;
        // Done before the count falls: the next task may hand over as soon as it is 0.
        slot.state.store(kDone, std::memory_order_release);
        if (pool.running.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            std::lock_guard<std::mutex> lock(pool.m);
            pool.cv.notify_all();
        }
    }
    return nullptr;
}

// Makes the slot's thread when it has none. False when none can be made.
bool slot_ensure_thread(Slot &slot) {
    if (slot.thread) return true;
    std::lock_guard<std::mutex> lock(slot.m);
    t_systhread id = 0;
    long err = g_maker.load()(sysparallel_poolthread, &slot, &id);
    if (err || !id) {
        error("sysparallel: cannot start a worker thread (error %ld); the calling thread runs its worker", err);
        return false;
    }
    slot.thread = id;
    slot.pool->threads.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void slot_handover(Slot &slot, t_sysparallel_worker *worker) {
    {
        std::lock_guard<std::mutex> lock(slot.m);
        slot.worker = worker;
        slot.state.store(kHandedOver, std::memory_order_release);
    }
    slot.cv.notify_one();
}

}  // namespace

namespace rux {

long sysparallel_pool_execute(t_sysparallel_task *task) {
    Pool &pool = pool_for(task->priority);
    int count = task->workercount < 0 ? 0 : std::min<int>(task->workercount, SYSPARALLEL_MAX_WORKERS);
    {
        // Claimed under the pool's lock, so two tasks can never share a pool.
        std::lock_guard<std::mutex> lock(pool.m);
        if (pool.claimed) return -1;
        if (count > 1) pool.claimed = true;
    }
    task->begintime = task->benchmark ? systimer_gettime() : 0;
    for (int i = 0; i < count - 1; ++i) {
        t_sysparallel_worker *worker = task->workers[i];
        if (!worker) continue;
        Slot &slot = pool.slots[i];
        if (!slot_ensure_thread(slot)) {
            sysparallel_worker_execute(worker);
            continue;
        }
        pool.running.fetch_add(1, std::memory_order_relaxed);
        slot_handover(slot, worker);
    }
    if (count > 0 && task->workers[count - 1]) sysparallel_worker_execute(task->workers[count - 1]);
    if (count > 1) {
        auto all_done = [&] { return pool.running.load(std::memory_order_acquire) == 0; };
        spin_until(all_done);
        std::unique_lock<std::mutex> lock(pool.m);
        pool.cv.wait(lock, all_done);
        pool.claimed = false;
    }
    task->endtime = task->benchmark ? systimer_gettime() : 0;
    return 0;
}

int sysparallel_pool_threadcount(char priority) {
    return pool_for(priority).threads.load(std::memory_order_relaxed);
}

void sysparallel_pool_setthreadmaker(PoolThreadMaker maker) { g_maker.store(maker ? maker : default_maker); }

}  // namespace rux
