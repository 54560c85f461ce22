// The library's random generators: the minimal-standard step, seeding, repeatable sequences and
// the tick-count seed.
#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "pxm_rand.h"
#include "matrix/core/math/pxm_rand_internal.h"

namespace {

uint32_t no_ticks() { return 0; }
uint32_t some_ticks() { return 12345; }

TEST(Random, TheStepIsTheMinimalStandardGenerator) {
    EXPECT_EQ(pxm::rand_step(1), 16807);
    // The generator's published check: the 10,000th state from 1.
    int32_t s = 1;
    for (int i = 0; i < 10000; ++i) s = pxm::rand_step(s);
    EXPECT_EQ(s, 1043618065);
    // 2147483646 is the modulus 2147483647 less one, which is -1 modulo it, so one step gives
    // -16807, or 2147483647 - 16807 once brought into range.
    EXPECT_EQ(pxm::rand_step(2147483646), 2147483647 - 16807);
}

TEST(Random, SeedsAreNegatedAndTheTickCountStandsInForZero) {
    EXPECT_EQ(pxm_rand_setseed(5), -5);
    EXPECT_EQ(pxm_rand_setseed(-5), -5);
    pxm::rand_set_tickcount(no_ticks);
    // When the tick count is zero as well, the seed falls back to -777, so the state does not
    // start at zero.
    EXPECT_EQ(pxm_rand_setseed(0), -777);
    pxm::rand_set_tickcount(some_ticks);
    EXPECT_EQ(pxm_rand_setseed(0), -12345);
    pxm::rand_set_tickcount(nullptr);
}

TEST(Random, OneSeedGivesOneSequence) {
    std::vector<int32_t> runs[2];
    for (std::vector<int32_t> &run : runs) {
        pxm_rand_setseed(20240501);
        for (int i = 0; i < 200; ++i) run.push_back(pxm_rand_generator2());
    }
    EXPECT_EQ(runs[0], runs[1]);
    // Both generators repeat the same sequence after a seed.
    pxm_rand_setseed(20240501);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(pxm_rand_generator1(), runs[0][i]) << i;
    for (int32_t v : runs[0]) {
        EXPECT_GE(v, 1);
        EXPECT_LE(v, 2147483646);
    }
    EXPECT_GT(std::set<int32_t>(runs[0].begin(), runs[0].end()).size(), 190u);
}

TEST(Random, TheFirstDrawAfterASeedComesFromTheShuffleTable) {
    // Seed 1: the table holds states 9 to 40 of the step from 1, and the draw is one of them.
    pxm_rand_setseed(1);
    std::set<int32_t> table;
    int32_t s = 1;
    // The steps for j = 39 down to 32 are run and dropped, eight in all; j = 31 keeps the ninth
    // state and j = 0 the fortieth, which makes 32 candidates.
    for (int j = 39; j >= 0; --j) {
        s = pxm::rand_step(s);
        if (j < 32) table.insert(s);
    }
    const int32_t v = pxm_rand_generator1();
    EXPECT_NE(v, 0);
    EXPECT_EQ(table.count(v), 1u);
}

TEST(Random, ExtremeSeedsStillDraw) {
    // INT32_MIN has no positive counterpart in 32 bits. The other two equal the step's modulus in
    // size, so they reduce to zero, a state that multiplying cannot leave.
    for (int32_t seed : {INT32_MIN, INT32_MAX, -2147483647}) {
        pxm_rand_setseed(seed);
        const int32_t v = pxm_rand_generator2();
        EXPECT_GE(v, 1) << seed;
        EXPECT_LE(v, 2147483646) << seed;
    }
}

TEST(Random, ConcurrentDrawsStayInRange) {
    std::atomic<bool> bad{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                const int32_t v = pxm_rand();
                // Zero is accepted here, while the tests of pxm_rand_generator2 above start at 1.
                // The flag is atomic because four threads may set it.
                if (v < 0 || v > 2147483646) bad = true;
            }
        });
    for (std::thread &t : threads) t.join();
    EXPECT_FALSE(bad);
}

}  // namespace
