#include "platform/plat_thread.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace plat {

namespace {

struct StackBounds {
    bool known = false;
    const char *low = nullptr;
    const char *high = nullptr;
};

StackBounds query_bounds() {
    StackBounds b;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return b;
    void *addr = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &addr, &size) == 0 && addr && size) {
        b.known = true;
        b.low = static_cast<const char *>(addr);
        b.high = b.low + size;
    }
    pthread_attr_destroy(&attr);
    return b;
}

}  // namespace

uint32_t thread_currentid() {
    thread_local uint32_t id = static_cast<uint32_t>(syscall(SYS_gettid));
    return id;
}

bool thread_stackbounds(const char **low, const char **high) {
    // The bounds of a thread never change, so each thread asks once.
    thread_local StackBounds bounds = query_bounds();
    if (!bounds.known) return false;
    if (low) *low = bounds.low;
    if (high) *high = bounds.high;
    return true;
}

size_t thread_stackleft() {
    const char *low = nullptr;
    const char *high = nullptr;
    if (!thread_stackbounds(&low, &high)) return SIZE_MAX;
    const char *sp = thread_stackpointer();
    if (sp <= low || sp > high) return SIZE_MAX;
    return static_cast<size_t>(sp - low);
}

}  // namespace plat
