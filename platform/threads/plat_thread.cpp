/*
 * Wraps pthreads and Linux system calls to start detached threads and to serve the calling thread.
 * Its stack bounds are queried once and kept in thread-local storage, and the free stack is
 * measured from the stack pointer down to the kept low end. A requested stack size is raised to a
 * workable minimum and rounded to pages before the thread is created.
 */
#include "plat_thread.h"

#include <limits.h>
#include <link.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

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

// The thread-local storage of the program and the libraries loaded with it, which the C library
// places on every new thread's stack: a requested stack smaller than that could not even start.
size_t static_tls_size() {
    static const size_t total = [] {
        size_t sum = 0;
        dl_iterate_phdr(
            [](dl_phdr_info *info, size_t, void *data) {
                // Memory size plus alignment leaves room for padding: a 100-byte segment aligned
                // to 16 counts as 116.
                for (int i = 0; i < info->dlpi_phnum; ++i)
                    if (info->dlpi_phdr[i].p_type == PT_TLS)
                        *static_cast<size_t *>(data) += info->dlpi_phdr[i].p_memsz + info->dlpi_phdr[i].p_align;
                return 0;
            },
            &sum);
        return sum;
    }();
    return total;
}

size_t round_stacksize(size_t size) {
    long page = sysconf(_SC_PAGESIZE);
    size_t p = page > 0 ? static_cast<size_t>(page) : 4096;
    const size_t least = static_cast<size_t>(PTHREAD_STACK_MIN) + static_tls_size();
    if (size < least) size = least;
    // With 4096-byte pages, a size of 20000 that already meets the minimum becomes 20480.
    return (size + p - 1) / p * p;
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
    // A stack pointer outside the bounds means the code runs on another stack, such as an
    // alternate signal stack, where the distance to low would mean nothing.
    if (sp <= low || sp > high) return SIZE_MAX;
    return static_cast<size_t>(sp - low);
}

int thread_start(void *(*fn)(void *), void *arg, size_t stacksize) {
    pthread_attr_t attr;
    int err = pthread_attr_init(&attr);
    if (err) return err;
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // Size 0 skips this call, so the attribute keeps its default.
    if (stacksize) err = pthread_attr_setstacksize(&attr, round_stacksize(stacksize));
    pthread_t thread;
    if (!err) err = pthread_create(&thread, &attr, fn, arg);
    pthread_attr_destroy(&attr);
    return err;
}

void thread_exit() { pthread_exit(nullptr); }

void thread_yield() { sched_yield(); }

void thread_sleep_ms(uint32_t ms) {
    if (ms == 0) {
        sched_yield();
        return;
    }
    timespec ts;
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    // An interrupted nanosleep writes the remaining time back into ts, so the loop sleeps only the
    // rest.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

bool thread_raisepriority() {
    // A thread's nice value is its own on Linux; lowering it needs the right to do so.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(thread_currentid()), -20) == 0;
}

unsigned processor_count() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask counts only processors this process may use; the online count stands in
    // when the mask cannot be read.
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        int n = CPU_COUNT(&set);
        if (n > 0) return static_cast<unsigned>(n);
    }
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<unsigned>(n) : 1u;
}

}  // namespace plat
