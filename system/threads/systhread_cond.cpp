// Conditions. Waiters queue in arrival order, each on its own wake-up, so a signal releases
// exactly the longest waiting thread, a broadcast exactly those waiting at that moment, and
// no waiter ever returns without having been released.
#include <condition_variable>
#include <mutex>
#include <new>

#include "rux_critical.h"
#include "systhread.h"

struct t_systhread_cond_rec {
    struct Waiter {
        std::condition_variable cv;
        bool released = false;
        Waiter *next = nullptr;
    };

    std::mutex m;
    Waiter *head = nullptr;
    Waiter *tail = nullptr;
    long waiting = 0;

    // With m held.
    void release_first() {
        Waiter *w = head;
        head = w->next;
        if (!head) tail = nullptr;
        w->released = true;
        // Notified under m: the waiter cannot return, and its record cannot go away, before
        // m is released.
        w->cv.notify_one();
    }
};

namespace rux {

long systhread_cond_waiting(t_systhread_cond cond) {
    if (!cond) return 0;
    std::lock_guard<std::mutex> lock(cond->m);
    return cond->waiting;
}

}  // namespace rux

extern "C" {

RUX_API long systhread_cond_new(t_systhread_cond *cond) {
    if (!cond) return -1;
    *cond = new (std::nothrow) t_systhread_cond_rec;
    return *cond ? 0 : -1;
}

RUX_API long systhread_cond_free(t_systhread_cond cond) {
    delete cond;
    return 0;
}

RUX_API long systhread_cond_wait(t_systhread_cond cond, t_systhread_mutex mutex) {
    if (!cond) return -1;
    t_systhread_cond_rec::Waiter self;
    {
        std::unique_lock<std::mutex> lock(cond->m);
        // Queued before the mutex is left, so a signal sent right after cannot be missed.
        if (cond->tail)
            cond->tail->next = &self;
        else
            cond->head = &self;
        cond->tail = &self;
        ++cond->waiting;
        critical_exit(mutex);
        self.cv.wait(lock, [&] { return self.released; });
        --cond->waiting;
    }
    critical_enter(mutex);
    return 0;
}

RUX_API long systhread_cond_signal(t_systhread_cond cond) {
    if (!cond) return -1;
    std::lock_guard<std::mutex> lock(cond->m);
    if (cond->head) cond->release_first();
    return 0;
}

RUX_API long systhread_cond_broadcast(t_systhread_cond cond) {
    if (!cond) return -1;
    std::lock_guard<std::mutex> lock(cond->m);
    while (cond->head) cond->release_first();
    return 0;
}

}  // extern "C"
