/*
 * Builds a pthread mutex of the recursive type, so a thread must unlock once per successful lock.
 */
#include "platform/plat_mutex.h"

namespace plat {

RecursiveMutex::RecursiveMutex() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_, &attr);
    pthread_mutexattr_destroy(&attr);
}

RecursiveMutex::~RecursiveMutex() { pthread_mutex_destroy(&m_); }

}  // namespace plat
