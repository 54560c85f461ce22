// The periodic timer: a timer with a long period stops at once, before its first tick.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "platform/threads/plat_timer.h"

namespace {

// The first two tests share this count, and each resets it before starting its timer. It is atomic
// because a test polls it while the callback adds to it.
std::atomic<int> g_ticks{0};
void tick(uintptr_t) { ++g_ticks; }

TEST(PlatTimer, ALongPeriodDoesNotHoldUpStopping) {
    g_ticks = 0;
    uint32_t id = plat::timer_start(60000, tick, 0);
    ASSERT_NE(id, 0u);
    const auto start = std::chrono::steady_clock::now();
    // Stopping that waited out the period would take a minute, so the two-second bound below tells
    // the cases apart with room for a slow machine.
    plat::timer_kill(id);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(g_ticks.load(), 0);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count(), 2000);
}

TEST(PlatTimer, ShortPeriodsTick) {
    g_ticks = 0;
    uint32_t id = plat::timer_start(1, tick, 0);
    ASSERT_NE(id, 0u);
    while (g_ticks.load() < 5) {
    }
    plat::timer_kill(id);
    const int after = g_ticks.load();
    EXPECT_GE(after, 5);
}

}  // namespace

namespace {

plat::WakeDeadline g_deadline;
std::atomic<int> g_demanded{0};
void demanded(uintptr_t) { ++g_demanded; }

TEST(PlatTimer, AnOnDemandTimerRunsOnlyWhenArmed) {
    g_demanded = 0;
    int64_t origin = 0;
    uint32_t id = plat::timer_start_ondemand(1, g_deadline, demanded, 0, &origin);
    ASSERT_NE(id, 0u);
    EXPECT_GT(origin, 0);
    g_deadline.arm(0);
    while (g_demanded.load() < 1) {
    }
    // The loop above ends as soon as the callback has counted, perhaps before it returns, so the
    // deadline must already be cleared by then.
    EXPECT_EQ(g_deadline.when(), plat::WakeDeadline::kNever) << "taken before the callback";
    plat::timer_kill(id);
    // One arming gives one call, although the period is 1.
    EXPECT_EQ(g_demanded.load(), 1);
}

}  // namespace
