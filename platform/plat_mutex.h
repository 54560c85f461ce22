// A re-entrant lock with a non-blocking try, the shape of the critical regions the kernel
// is built on.
#pragma once

#include <pthread.h>

namespace plat {

class RecursiveMutex {
public:
    RecursiveMutex();
    ~RecursiveMutex();
    RecursiveMutex(const RecursiveMutex &) = delete;
    RecursiveMutex &operator=(const RecursiveMutex &) = delete;

    void lock() { pthread_mutex_lock(&m_); }
    // True when the calling thread now holds the lock (also when it held it already).
    bool try_lock() { return pthread_mutex_trylock(&m_) == 0; }
    void unlock() { pthread_mutex_unlock(&m_); }

private:
    pthread_mutex_t m_;
};

}  // namespace plat
