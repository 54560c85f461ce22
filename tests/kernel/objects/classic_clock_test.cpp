// The classic clock calls over the scheduler.
#include <gtest/gtest.h>

#include "rux.h"
#include "app/startup/main_idletick.h"

namespace {

// Runs a clock through the scheduler harness and checks how often it fires, then checks the
// default volume, the version, the lockout flag and the event number. The callback counts in
// g_fired, which the test resets before it makes the clock.
int g_fired = 0;
double g_fired_at = -1;

void fire(void *) {
    ++g_fired;
    g_fired_at = static_cast<double>(gettime());
}

TEST(ClassicClock, NegativeDelaysCountAsZeroAndTimesAreWhole) {
    rux::SchedHarness harness;
    g_fired = 0;
    t_clock *c = clock_new(nullptr, reinterpret_cast<t_clock_fun>(fire));
    harness.run(1, 10);
    long start = gettime();
    EXPECT_EQ(getschedtime(), start);
    clock_xdelay(c, -5);
    harness.run(1, 1);
    EXPECT_EQ(g_fired, 1);
    clock_xset(c, start + 50);
    harness.run(10, 4);
    EXPECT_EQ(g_fired, 1);
    // The clock is still waiting for start + 50, so unsetting it must leave the count at 1.
    clock_xunset(c);
    harness.run(10, 4);
    EXPECT_EQ(g_fired, 1) << "unset before it was due";
    clock_xset(c, gettime() + 3);
    harness.run(2, 2);
    EXPECT_EQ(g_fired, 2);
    EXPECT_EQ(getexttime(), 0);
    EXPECT_EQ(clock_getextfmt(), 0);
    freeobject(c);
}

}  // namespace

namespace {

TEST(Classic, DefvolumeIsTheFirstFolderOfTheDefaultList) {
    auto **list = static_cast<t_pathlistnode **>(gensym("__pathlist_default__")->thing);
    short first = 0;
    if (list && path_getnext(list, &first) == 0)
        EXPECT_EQ(defvolume(), first);
    else
        EXPECT_EQ(defvolume(), 0);
}

TEST(Classic, VersionLockoutAndEventNumbers) {
    // The mask keeps the low twelve bits; higher bits may differ.
    EXPECT_EQ(ruxversion() & 0x0fff, 0x0508);
    char old = lockout_set(1);
    // lockout_set answers the former value, so this call restores the old state and also shows
    // that 1 was set.
    EXPECT_EQ(lockout_set(old), 1);
    long before = evnum_get();
    evnum_incr();
    EXPECT_EQ(evnum_get(), before + 1);
}

}  // namespace
