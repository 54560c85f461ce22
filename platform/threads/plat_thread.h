// Threads of the platform: identity, stack bounds, start, end and priority of the calling
// thread, and the processor count.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

// The kernel's 32-bit id of the calling thread (never 0).
uint32_t thread_currentid();

// Bounds of the calling thread's stack: [low, high). The stack grows down from high.
// Answers false when the platform cannot tell.
bool thread_stackbounds(const char **low, const char **high);

// An address inside the caller's current stack frame. On x86-64 the stack pointer itself, which
// costs the caller no frame pointer.
inline const char *thread_stackpointer() {
#if defined(__x86_64__)
    const char *sp;
    asm volatile("mov %%rsp, %0" : "=r"(sp));
    return sp;
#else
    return static_cast<const char *>(__builtin_frame_address(0));
#endif
}

// Free stack bytes left below the caller's frame, or SIZE_MAX when the bounds are unknown.
size_t thread_stackleft();

// Starts a detached thread that runs fn(arg). A stack size of 0 takes the platform's default;
// any other size is rounded up to whole pages and to the platform's minimum. Answers 0, or
// the platform's error code when no thread could be made.
int thread_start(void *(*fn)(void *), void *arg, size_t stacksize);

// Ends the calling thread. Its C++ frames are unwound (destructors run) on the way out.
[[noreturn]] void thread_exit();

// Gives the rest of the calling thread's time slice to others.
void thread_yield();

// Sleeps the calling thread for the given milliseconds (0 yields).
void thread_sleep_ms(uint32_t ms);

// Tells the processor that the caller is polling (a pause between polls).
inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Raises the calling thread to the highest priority that an ordinary process may ask for.
// Best effort: answers false when the platform refuses, and nothing changes then.
bool thread_raisepriority();

// The number of processors this process may run on (at least 1).
unsigned processor_count();

}  // namespace plat
