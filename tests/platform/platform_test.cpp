// The platform layer: thread identity, stack bounds and the monotonic clock.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <future>
#include <set>

#include "platform/threads/plat_clock.h"
#include "platform/threads/plat_thread.h"

namespace {

TEST(PlatThread, IdsDifferBetweenThreadsAndStayTheSame) {
    uint32_t here = plat::thread_currentid();
    EXPECT_NE(here, 0u);
    EXPECT_EQ(here, plat::thread_currentid());
    uint32_t there = std::async(std::launch::async, [] { return plat::thread_currentid(); }).get();
    EXPECT_NE(there, 0u);
    EXPECT_NE(there, here);
}

void check_stack_of_calling_thread() {
    const char *low = nullptr, *high = nullptr;
    ASSERT_TRUE(plat::thread_stackbounds(&low, &high));
    int local = 0;
    const char *addr = reinterpret_cast<const char *>(&local);
#if !defined(RUX_ASAN)
    // AddressSanitizer may keep locals on a fake stack of its own.
    EXPECT_GT(addr, low);
    EXPECT_LT(addr, high);
#endif
    (void)addr;
    size_t left = plat::thread_stackleft();
    EXPECT_GT(left, 0u);
    EXPECT_LT(left, static_cast<size_t>(high - low));
}

TEST(PlatThread, StackBoundsHoldTheCallersFrame) {
    check_stack_of_calling_thread();
    std::async(std::launch::async, check_stack_of_calling_thread).get();
}

// The main thread's bounds are found without the C library's reading of the process's map;
// they are the C library's own to the byte, and so are another thread's.
void expect_bounds_of_the_c_library() {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
    void *addr = nullptr;
    size_t size = 0;
    ASSERT_EQ(pthread_attr_getstack(&attr, &addr, &size), 0);
    pthread_attr_destroy(&attr);
    const char *low = nullptr, *high = nullptr;
    ASSERT_TRUE(plat::thread_stackbounds(&low, &high));
    EXPECT_EQ(static_cast<const void *>(low), addr);
    EXPECT_EQ(static_cast<size_t>(high - low), size);
}

TEST(PlatThread, StackBoundsAreTheCLibrarysOnTheMainThreadAndOthers) {
    ASSERT_EQ(syscall(SYS_gettid), getpid()) << "tests run on the main thread";
    expect_bounds_of_the_c_library();
    std::async(std::launch::async, expect_bounds_of_the_c_library).get();
}

TEST(PlatThread, StackLeftShrinksWithDepth) {
    size_t outer = plat::thread_stackleft();
    size_t inner = [] {
        volatile char pad[4096];
        pad[0] = 1;
        (void)pad[0];
        return plat::thread_stackleft();
    }();
    EXPECT_LT(inner, outer);
}

TEST(PlatClock, IsMonotonicAndInMilliseconds) {
    double a = plat::clock_monotonic_ms();
    uint64_t na = plat::clock_monotonic_ns();
    double b = plat::clock_monotonic_ms();
    EXPECT_LE(a, b);
    EXPECT_NEAR(static_cast<double>(na) / 1e6, a, 1000.0);
}

}  // namespace
