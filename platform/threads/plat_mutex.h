// A re-entrant lock with a non-blocking try, the shape of the critical regions the kernel
// is built on.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace plat {

// The owning thread enters again by counting alone, so nested regions (a free that frees what
// it holds, a list walked inside a locked region) cost no atomic operation; a first entry is
// one uncontended plain mutex. Leaving a lock the calling thread does not hold does nothing.
class RecursiveMutex {
public:
    RecursiveMutex() = default;
    RecursiveMutex(const RecursiveMutex &) = delete;
    RecursiveMutex &operator=(const RecursiveMutex &) = delete;

    void lock() {
        const uintptr_t me = self();
        if (owner_.load(std::memory_order_relaxed) == me) {
            ++depth_;
            return;
        }
        m_.lock();
        owner_.store(me, std::memory_order_relaxed);
        depth_ = 1;
    }
    // True when the calling thread now holds the lock (also when it held it already).
    bool try_lock() {
        const uintptr_t me = self();
        if (owner_.load(std::memory_order_relaxed) == me) {
            ++depth_;
            return true;
        }
        if (!m_.try_lock()) return false;
        owner_.store(me, std::memory_order_relaxed);
        depth_ = 1;
        return true;
    }
    void unlock() {
        if (owner_.load(std::memory_order_relaxed) != self()) return;
        if (--depth_ == 0) {
            owner_.store(0, std::memory_order_relaxed);
            m_.unlock();
        }
    }

private:
    // Only the thread itself ever stores its own id, so a relaxed read that sees it is exact.
    static uintptr_t self() { return static_cast<uintptr_t>(pthread_self()); }
    std::mutex m_;
    std::atomic<uintptr_t> owner_{0};
    unsigned depth_ = 0;
};

}  // namespace plat
