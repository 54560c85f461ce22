// Critical regions and the global-region rule.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "rux.h"

namespace {

// Checks that a critical region shuts out other threads, lets its holder enter again and protects
// shared data. The probe asks from a new thread, because the holder's own attempt would succeed,
// and leaves the region again if it got in. It waits for the answer: 0 means entered, 1 means held
// by another thread.
short tryenter_elsewhere(t_critical region) {
    return std::async(std::launch::async, [region] {
               short r = critical_tryenter(region);
               if (r == 0) critical_exit(region);
               return r;
           }).get();
}

TEST(Critical, TryenterAnswersAtOnceWhenAnotherThreadHoldsIt) {
    t_critical c = nullptr;
    critical_new(&c);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(tryenter_elsewhere(c), 0) << "free region";
    critical_enter(c);
    EXPECT_EQ(tryenter_elsewhere(c), 1);
    EXPECT_EQ(critical_tryenter(c), 0) << "the holder enters again";
    // The thread entered twice, so it has to leave twice before another thread can get in.
    critical_exit(c);
    critical_exit(c);
    EXPECT_EQ(tryenter_elsewhere(c), 0);
    critical_free(c);
}

TEST(Critical, TryenterOnAFreeRegionHoldsIt) {
    t_critical c = nullptr;
    critical_new(&c);
    ASSERT_EQ(critical_tryenter(c), 0);
    EXPECT_EQ(tryenter_elsewhere(c), 1);
    critical_exit(c);
    critical_free(c);
}

TEST(Critical, NullAndMinusOneSelectTheGlobalRegion) {
    const t_critical selectors[] = {nullptr, RUX_CRITICAL_GLOBAL};
    for (t_critical held : selectors) {
        critical_enter(held);
        // Whichever selector holds the region, both are refused elsewhere, which shows that they
        // name the same one.
        for (t_critical other : selectors) EXPECT_EQ(tryenter_elsewhere(other), 1);
        critical_exit(held);
        for (t_critical other : selectors) EXPECT_EQ(tryenter_elsewhere(other), 0);
    }
}

TEST(Critical, NullSlotAndNullRegionAreHarmless) {
    critical_new(nullptr);
    critical_free(nullptr);
    critical_free(RUX_CRITICAL_GLOBAL);
    critical_enter(nullptr);  // the global region still works afterwards
    critical_exit(nullptr);
}

TEST(Critical, GuardsCountersAcrossThreads) {
    t_critical c = nullptr;
    critical_new(&c);
    // A plain long, so only the region keeps increments from being lost: 4 threads times 20000
    // rounds make 80000.
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                critical_enter(c);
                ++counter;
                critical_exit(c);
            }
        });
    for (auto &th : threads) th.join();
    EXPECT_EQ(counter, 80000);
    critical_free(c);
}

}  // namespace
