// Mutexes: the critical regions of the kernel under the thread interface's names.
#include <atomic>

#include "rux_critical.h"
#include "rux_systhread.h"

extern "C" {

RUX_API long systhread_mutex_new(t_systhread_mutex *mutex) {
    if (!mutex) return 1;
    critical_new(mutex);
    return *mutex ? 0 : 1;
}

RUX_API long systhread_mutex_free(t_systhread_mutex mutex) {
    critical_free(mutex);
    return 0;
}

RUX_API long systhread_mutex_lock(t_systhread_mutex mutex) {
    critical_enter(mutex);
    return 0;
}

RUX_API long systhread_mutex_unlock(t_systhread_mutex mutex) {
    critical_exit(mutex);
    return 0;
}

RUX_API long systhread_mutex_trylock(t_systhread_mutex mutex) { return critical_tryenter(mutex); }

RUX_API long systhread_mutex_newlock(t_systhread_mutex *slot) {
    if (!slot) return 1;
    auto *atomic_slot = reinterpret_cast<std::atomic<t_systhread_mutex> *>(slot);
    t_systhread_mutex current = atomic_slot->load(std::memory_order_acquire);
    if (!current) {
        // Several threads may ask for the first lock at once: the global lock lets one make it
        // and the others find it made. The slot is only ever read by the losers, so callers
        // may go on reading it without atomics.
        critical_enter(nullptr);
        current = atomic_slot->load(std::memory_order_acquire);
        if (!current) {
            critical_new(&current);
            if (current) atomic_slot->store(current, std::memory_order_release);
        }
        critical_exit(nullptr);
        if (!current) return 1;
    }
    critical_enter(current);
    return 0;
}

}  // extern "C"
