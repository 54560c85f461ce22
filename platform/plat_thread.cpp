#include "platform/plat_thread.h"

#include <fcntl.h>
#include <limits.h>
#include <link.h>
#include <pthread.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

extern "C" void *__libc_stack_end;

namespace plat {

namespace {

struct StackBounds {
    bool known = false;
    const char *low = nullptr;
    const char *high = nullptr;
};

// The kernel's query of one memory area by address (Linux 6.11 on), declared here because older
// system headers lack it; a kernel without it refuses the request and the C library answers.
struct MapQuery {
    uint64_t size;
    uint64_t query_flags;
    uint64_t query_addr;
    uint64_t vma_start;
    uint64_t vma_end;
    uint64_t vma_flags;
    uint64_t vma_page_size;
    uint64_t vma_offset;
    uint64_t inode;
    uint32_t dev_major;
    uint32_t dev_minor;
    uint32_t vma_name_size;
    uint32_t build_id_size;
    uint64_t vma_name_addr;
    uint64_t build_id_addr;
};
constexpr unsigned long kMapQuery = _IOWR('f', 17, MapQuery);
constexpr uint64_t kMapQueryCoveringOrNext = 0x10;

bool map_query(int fd, uintptr_t addr, uint64_t flags, uintptr_t *start, uintptr_t *end) {
    MapQuery q{};
    q.size = sizeof(q);
    q.query_flags = flags;
    q.query_addr = addr;
    if (ioctl(fd, kMapQuery, &q) != 0) return false;
    *start = static_cast<uintptr_t>(q.vma_start);
    *end = static_cast<uintptr_t>(q.vma_end);
    return true;
}

// The main thread's stack as the C library reports it (the page above the first frame of the
// program down to the stack limit, cut at the area below), found by asking the kernel about two
// addresses instead of having the C library read the whole text map of the process, which costs
// a few hundred microseconds at start in a program with many libraries. Answers false whenever it
// cannot reach exactly the C library's answer, which then decides.
bool main_stack_bounds(StackBounds &b) {
    if (syscall(SYS_gettid) != getpid()) return false;
    rlimit rl{};
    if (getrlimit(RLIMIT_STACK, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) return false;
    const long page_size = sysconf(_SC_PAGESIZE);
    if (page_size <= 0) return false;
    const uintptr_t page = static_cast<uintptr_t>(page_size);
    const uintptr_t first = reinterpret_cast<uintptr_t>(__libc_stack_end);
    const uintptr_t top = (first & ~(page - 1)) + page;
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool known = false;
    uintptr_t from = 0, to = 0;
    if (map_query(fd, first, 0, &from, &to) && from <= first && first < to && to >= top &&
        rl.rlim_cur > to - top) {
        const uintptr_t size = (static_cast<uintptr_t>(rl.rlim_cur) - (to - top)) & ~(page - 1);
        // The C library cuts the size at the end of the area just below the stack: when the
        // first area at or above the low end is the stack itself, nothing lies in between.
        uintptr_t next_from = 0, next_to = 0;
        if (size > 0 && size <= top &&
            map_query(fd, top - size, kMapQueryCoveringOrNext, &next_from, &next_to) && next_from == from) {
            b.known = true;
            b.low = reinterpret_cast<const char *>(top - size);
            b.high = reinterpret_cast<const char *>(top);
            known = true;
        }
    }
    close(fd);
    return known;
}

StackBounds query_bounds() {
    StackBounds b;
    if (main_stack_bounds(b)) return b;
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
    if (sp <= low || sp > high) return SIZE_MAX;
    return static_cast<size_t>(sp - low);
}

int thread_start(void *(*fn)(void *), void *arg, size_t stacksize) {
    pthread_attr_t attr;
    int err = pthread_attr_init(&attr);
    if (err) return err;
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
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
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        int n = CPU_COUNT(&set);
        if (n > 0) return static_cast<unsigned>(n);
    }
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<unsigned>(n) : 1u;
}

}  // namespace plat
