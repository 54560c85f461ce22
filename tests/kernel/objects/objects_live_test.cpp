// The registry of live objects.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <thread>
#include <vector>

#include "kernel/objects/object_internal.h"

namespace {

TEST(ObjectsLive, FollowsInsertionsAndErasuresExactly) {
    // Fake, 16-byte aligned addresses far from real objects.
    std::vector<uintptr_t> addresses;
    // A step of 48 is a multiple of 16, so each address keeps the alignment.
    for (uintptr_t i = 0; i < 20000; ++i) addresses.push_back(0x7f0000000000ull + i * 48);
    std::set<uintptr_t> live;
    // The fixed seed repeats the same operations in every run, so a failure can be reproduced.
    std::mt19937 random(7);
    for (int round = 0; round < 200000; ++round) {
        uintptr_t a = addresses[random() % addresses.size()];
        auto *p = reinterpret_cast<const void *>(a);
        // Two draws in three insert. With about ten draws for each address, many insert a live
        // address or erase an absent one; the std::set ignores both, and the registry has to
        // agree.
        if (random() % 3) {
            rux::objects_live_insert(p);
            live.insert(a);
        } else {
            rux::objects_live_erase(p);
            live.erase(a);
        }
    }
    for (uintptr_t a : addresses) ASSERT_EQ(rux::object_isalive(reinterpret_cast<const void *>(a)), live.count(a) == 1) << a;
    // The registry is shared by the process, so the fake addresses are taken out again.
    for (uintptr_t a : live) rux::objects_live_erase(reinterpret_cast<const void *>(a));
    EXPECT_FALSE(rux::object_isalive(nullptr));
}

TEST(ObjectsLive, NeighboursUnalignedAndFarAddressesAreKeptApart) {
    // Neighbouring words, an address that is not word-aligned, one at a window's edge, and ones
    // beyond the reach of the address bitmap.
    const uintptr_t cases[] = {0x5e0000001000ull, 0x5e0000001008ull, 0x5e0000001004ull, 0x5e0000fffff8ull,
                               0x5e0001000000ull, 0x1000000000000ull, 0xffff800000001000ull};
    // Only one address is live at a time, and all seven are queried: with 0x5e0000001000 inserted,
    // neither ...1004 nor ...1008 may answer.
    for (uintptr_t a : cases) {
        SCOPED_TRACE(a);
        auto *p = reinterpret_cast<const void *>(a);
        rux::objects_live_insert(p);
        for (uintptr_t other : cases)
            EXPECT_EQ(rux::object_isalive(reinterpret_cast<const void *>(other)), other == a) << other;
        rux::objects_live_erase(p);
        EXPECT_FALSE(rux::object_isalive(p));
    }
}

TEST(ObjectsLive, ThreadsInsertAndEraseTheirOwnPointers) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 20000; ++i) {
                // The shift gives each thread a range of 4 GiB, of which it uses 320000 bytes, so
                // no two threads touch the same pointer.
                auto *p = reinterpret_cast<const void *>(0x6f0000000000ull + (static_cast<uintptr_t>(t) << 32) + i * 16);
                rux::objects_live_insert(p);
                // Aborts because a fatal gtest assertion would only return from this lambda and
                // let the test go on.
                if (!rux::object_isalive(p)) std::abort();
                // Odd entries go at once and even ones stay, so the table fills while other
                // threads work on it. The second loop removes the even ones.
                if (i % 2) rux::objects_live_erase(p);
            }
            for (int i = 0; i < 20000; i += 2)
                rux::objects_live_erase(reinterpret_cast<const void *>(0x6f0000000000ull + (static_cast<uintptr_t>(t) << 32) + i * 16));
        });
    for (auto &th : threads) th.join();
}

}  // namespace
