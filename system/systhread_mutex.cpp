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
        t_systhread_mutex made = nullptr;
        critical_new(&made);
        if (!made) return 1;
        // Several threads may make the first lock at once: one wins, the others lock its mutex.
        if (atomic_slot->compare_exchange_strong(current, made, std::memory_order_acq_rel)) {
            current = made;
        } else {
            critical_free(made);
        }
    }
    critical_enter(current);
    return 0;
}

}  // extern "C"
