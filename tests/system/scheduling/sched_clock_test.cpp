// Clocks and the poll: order, times seen by callbacks, throttle, stop key, MIDI stamps, dump
// and purge.
#include <cmath>
#include <thread>

#include "rux_post.h"
#include "rux_sched.h"
#include "rux_symbol.h"
#include "app/ouchstring.h"
#include "app/control/sched_control.h"
#include "kernel/kernel_test_util.h"
#include "system/scheduling/clock.h"
#include "system/scheduling/sched_level.h"
#include "system/scheduling/sched_testutil.h"
#include "system/info/sysinfo_keys.h"

namespace {

using ruxtest::calls;
using ruxtest::labels;
using ruxtest::Probe;
using ruxtest::record_probe;
using ruxtest::SchedTest;

using ClockTest = SchedTest;

// Setting b a second time takes it from its old place and puts it behind a, which is due at the
// same time. The single step of 12 ms makes the three due in one poll, so the order comes from the
// clock list and not from the stepping.
TEST_F(ClockTest, ClocksDueTogetherFireInTheOrderTheyWereSet) {
    Probe a{"a"}, b{"b"}, c{"c"};
    t_clock *ca = clock_new(&a, record_probe);
    t_clock *cb = clock_new(&b, record_probe);
    t_clock *cc = clock_new(&c, record_probe);
    clock_fdelay(cb, 10);
    clock_fdelay(ca, 10);
    clock_fdelay(cc, 5);
    clock_fdelay(cb, 10);  // re-set: moves behind a
    harness.run(1, 12);
    EXPECT_EQ(labels(), (std::vector<std::string>{"c", "a", "b"}));
    freeobject(ca);
    freeobject(cb);
    freeobject(cc);
}

TEST_F(ClockTest, UnsetClockNeverFiresAndUnsettingTwiceIsHarmless) {
    Probe a{"a"};
    t_clock *c = clock_new(&a, record_probe);
    // This clock has not been set yet, so unsetting has to cope with one that isn't in the list.
    clock_unset(c);
    clock_fdelay(c, 1);
    clock_unset(c);
    clock_unset(c);
    harness.run(3, 5);
    EXPECT_TRUE(calls().empty());
    freeobject(c);
}

// Both are set at 100 ms. The clock due at 95 sorts before the one due at 100, so "frac" runs
// first although it was set second.
TEST_F(ClockTest, NegativeDelaysFireInTheNextPoll) {
    harness.run(1, 100);
    Probe whole{"whole"}, frac{"frac"};
    t_clock *cw = clock_new(&whole, record_probe);
    t_clock *cf = clock_new(&frac, record_probe);
    clock_delay(cw, -5);   // clamped to 0: sees the time of setting
    clock_fdelay(cf, -5);  // not clamped: sees 5 ms before the time of setting
    harness.run(1, 1);
    ASSERT_EQ(calls().size(), 2u);
    EXPECT_EQ(calls()[0].label, "frac");
    EXPECT_DOUBLE_EQ(calls()[0].time, 95);
    EXPECT_EQ(calls()[1].label, "whole");
    EXPECT_DOUBLE_EQ(calls()[1].time, 100);
    freeobject(cw);
    freeobject(cf);
}

// A callback normally sees the time its clock was set for, even if the poll comes late. That holds
// for a delay of 24.5 ms; from 25 ms on it sees the poll's own time, so a clock for 50 polled at
// 75 sees 75.
TEST_F(ClockTest, ALateClockSeesItsBaseTimeOnlyWithinTheSlop) {
    struct Case {
        double late;
        double seen;
    } cases[] = {{10, 50}, {24.5, 50}, {25, 75}, {30, 80}};
    for (const Case &k : cases) {
        // Each case starts from a clean scheduler, because the time set by the case before would
        // already lie past 50.
        rux::SchedHarness::reset();
        harness.advance(0);
        calls().clear();
        Probe p{"p"};
        t_clock *c = clock_new(&p, record_probe);
        clock_fset(c, 50);
        rux::sched_setschedulertime(50 + k.late);
        rux::sched_poll();
        ASSERT_EQ(calls().size(), 1u) << k.late;
        EXPECT_DOUBLE_EQ(calls()[0].time, k.seen) << k.late;
        EXPECT_DOUBLE_EQ(ruxtest::logical_now(), 50 + k.late);  // restored after the poll
        freeobject(c);
    }
}

// The clock is due at 100 + 20 = 120, so the poll at 119 finds nothing and the one at 121 fires
// it. The callback still sees 100, the time without the offset.
TEST_F(ClockTest, OffsetDelaysTheDueTimeButNotTheTimeSeen) {
    Probe p{"p"};
    t_clock *c = clock_new(&p, record_probe);
    clock_fset2(c, 100, 20);
    rux::sched_setschedulertime(119);
    rux::sched_poll();
    EXPECT_TRUE(calls().empty());
    rux::sched_setschedulertime(121);
    rux::sched_poll();
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_DOUBLE_EQ(calls()[0].time, 100);
    freeobject(c);
}

// With the default throttle of 30, the 100 clocks need four polls, and a fifth finds nothing left.
// Clocks not reached keep their place, so the order of setting holds across polls.
TEST_F(ClockTest, APollFiresAtMostThePollThrottle) {
    std::vector<Probe> probes(100);
    std::vector<t_clock *> clocks;
    for (size_t i = 0; i < probes.size(); ++i) {
        probes[i].label = std::to_string(i);
        clocks.push_back(clock_new(&probes[i], record_probe));
        clock_fdelay(clocks.back(), 1);
    }
    rux::sched_setschedulertime(5);
    for (size_t expected : {30u, 60u, 90u, 100u, 100u}) {
        rux::sched_poll();
        EXPECT_EQ(calls().size(), expected);
    }
    for (size_t i = 0; i < probes.size(); ++i) EXPECT_EQ(calls()[i].label, probes[i].label);
    for (t_clock *c : clocks) freeobject(c);
}

// A clock that sets itself again for now keeps a poll busy until the throttle ends it.
void rearm_now(void *arg) {
    calls().push_back({"rearm", 0});
    clock_fdelay(static_cast<t_clock *>(*static_cast<t_clock **>(arg)), 0);
}

TEST_F(ClockTest, AClockReArmedForNowFiresInALaterPassOfTheSamePoll) {
    // The callback needs the clock, which doesn't exist yet when its argument is passed. So it
    // gets the address of this variable, which is filled in before the first poll.
    t_clock *self = nullptr;
    t_clock *c = clock_new(&self, rearm_now);
    self = c;
    clock_fdelay(c, 0);
    t_atom_long old = 0;
    // The clock is due again as soon as it has fired, so the throttle is what ends the poll, after
    // exactly 7 calls.
    sched_setpollthrottle(7, &old);
    EXPECT_EQ(old, 30);
    rux::sched_poll();
    EXPECT_EQ(calls().size(), 7u);
    // A negative throttle would never count down; it runs nothing.
    sched_setpollthrottle(-5, nullptr);
    rux::sched_poll();
    EXPECT_EQ(calls().size(), 7u);
    sched_setpollthrottle(-1, &old);  // -1 only reads
    EXPECT_EQ(old, -5);
    freeobject(c);
}

// Comparisons with NaN are false, so a search by time can't place such a clock properly and might
// stop at it. It's expected to fire first and leave the list, so that the clock behind it still
// runs.
TEST_F(ClockTest, ADelayThatIsNotANumberDoesNotHoldUpTheList) {
    Probe bad{"nan"}, good{"good"};
    t_clock *cb = clock_new(&bad, record_probe);
    t_clock *cg = clock_new(&good, record_probe);
    clock_fdelay(cg, 2);
    clock_fdelay(cb, std::nan(""));
    harness.run(1, 5);
    EXPECT_EQ(labels(), (std::vector<std::string>{"nan", "good"}));
    freeobject(cb);
    freeobject(cg);
}

rux::SysKeyState stop_keys() {
    rux::SysKeyState s;
    s.ctrl = s.period = s.any = true;
    return s;
}

// The key is looked at before clocks fire: p is due at 1 ms, yet the 5 ms step doesn't run it. The
// clock due at 50 is dropped for good and stays silent even after resuming.
TEST_F(ClockTest, StopKeyDropsEveryClockAndStopsPollingUntilResume) {
    rux::ouchstring_clearhistory();
    Probe p{"p"}, q{"q"};
    t_clock *cp = clock_new(&p, record_probe);
    t_clock *cq = clock_new(&q, record_probe);
    clock_fdelay(cp, 1);
    clock_fdelay(cq, 50);
    rux::sysinfo_setkeysource(stop_keys);
    harness.run(1, 5);
    // The source is removed before resuming, since keys still held down would stop the scheduler
    // again.
    rux::sysinfo_setkeysource(nullptr);
    ASSERT_EQ(rux::ouchstring_history().size(), 1u);
    EXPECT_EQ(rux::ouchstring_history()[0], "Choose Resume to restart the scheduler.");
    EXPECT_TRUE(rux::schedctl_stopped());
    EXPECT_TRUE(rux::sched_globalclocks().empty());
    // New clocks can be set, but nothing fires until "resume".
    clock_fdelay(cp, 1);
    harness.run(20, 5);
    EXPECT_TRUE(calls().empty());
    // The clock set while stopped is long overdue by now and fires in the first poll after this.
    rux::schedctl_resume();
    harness.run(1, 1);
    EXPECT_EQ(labels(), (std::vector<std::string>{"p"}));
    freeobject(cp);
    freeobject(cq);
}

// Setting a pending clock again moves it and doesn't add a second call. The count of 2 therefore
// shows that the clock fired once for each delay, with the stop keys held both times.
TEST_F(ClockTest, StopKeyIsIgnoredWhileSuspendedOrDisabled) {
    Probe p{"p"};
    t_clock *c = clock_new(&p, record_probe);
    rux::sysinfo_setkeysource(stop_keys);
    sched_suspend();
    clock_fdelay(c, 1);
    harness.run(1, 2);
    sched_resume();
    rux::sched_setstopdisable(true);
    clock_fdelay(c, 1);
    harness.run(1, 2);
    rux::sysinfo_setkeysource(nullptr);
    EXPECT_EQ(calls().size(), 2u);
    EXPECT_FALSE(rux::schedctl_stopped());
    freeobject(c);
}

// The members are static because the input record holds plain function pointers. The two lists are
// therefore shared between tests, and each test fills or clears them before polling.
struct FakeMidi {
    static std::vector<double> &stamps() {
        static std::vector<double> s;
        return s;
    }
    static std::vector<double> &parsed() {
        static std::vector<double> p;
        return p;
    }
    static bool possible() { return true; }
    // Returns false when no stamp is left, which tells the poll that there are no more packets.
    // Stamps are handed out from the front, in the order they were given.
    static bool take(void **packet, double *stamp) {
        if (stamps().empty()) return false;
        *packet = nullptr;
        *stamp = stamps().front();
        stamps().erase(stamps().begin());
        return true;
    }
    static void parse(void *, double time) { parsed().push_back(time); }
};

// At 3000 ms, a stamp 2000 ms old is replaced by the poll time, while those 500 and 1000 ms old
// are kept. An age of exactly 1000 ms still counts as recent.
TEST_F(ClockTest, OldMidiPacketsAreParsedAtThePollTime) {
    static const rux::SchedMidiInput input{FakeMidi::possible, FakeMidi::take, FakeMidi::parse};
    rux::sched_setmidiinput(&input);
    FakeMidi::parsed().clear();
    FakeMidi::stamps() = {3000 - 2000, 3000 - 500, 3000 - 1000};
    rux::sched_setschedulertime(3000);
    rux::sched_poll();
    rux::sched_setmidiinput(nullptr);
    EXPECT_EQ(FakeMidi::parsed(), (std::vector<double>{3000, 2500, 2000}));
}

// The throttle of 2 allows two passes. The first takes a packet and the clock, the second another
// packet, and the third packet stays behind. If packets were emptied first, all three would have
// been parsed.
TEST_F(ClockTest, OnePassTakesOnePacketAndThenOneClock) {
    static const rux::SchedMidiInput input{FakeMidi::possible, FakeMidi::take, FakeMidi::parse};
    rux::sched_setmidiinput(&input);
    FakeMidi::parsed().clear();
    FakeMidi::stamps() = {10, 10, 10};
    Probe p{"p"};
    t_clock *c = clock_new(&p, record_probe);
    clock_fset(c, 5);
    sched_setpollthrottle(2, nullptr);
    rux::sched_setschedulertime(10);
    rux::sched_poll();
    rux::sched_setmidiinput(nullptr);
    EXPECT_EQ(FakeMidi::parsed().size(), 2u);
    EXPECT_EQ(calls().size(), 1u);
    freeobject(c);
}

// The first time in a row is when the clock is due, the second the time without its offset: 30
// with an offset of 2.5 shows as 32.50 and 30.00. Rows go by due time, so the clock set second
// comes first.
TEST_F(ClockTest, DumpListsTheClocksInFiringOrder) {
    Probe p{"p"};
    t_clock *a = clock_new(&p, record_probe);
    t_clock *b = clock_new(&p, record_probe);
    clock_fset2(a, 30, 2.5);
    clock_fset(b, 12.25);
    ruxtest::ConsoleCapture console;
    rux::schedctl_takedump();
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"time 0.0000", "  1: t    12.25    12.25     0",
                                                          "  2: t    32.50    30.00     0"}));
    freeobject(a);
    freeobject(b);
}

TEST_F(ClockTest, ClocksOfAFreedPurgeOwnerNeverRun) {
    t_object *owner = ruxtest::new_owner();
    Probe p{"owned"}, q{"other"};
    t_clock *owned = clock_new(&p, record_probe);
    t_clock *other = clock_new(&q, record_probe);
    auto setowner = reinterpret_cast<void (*)(t_clock *, void *)>(gensym("clock_setowner")->thing);
    ASSERT_NE(setowner, nullptr);
    setowner(owned, owner);
    // Setting an owner changes a flag on the owner's class, not just on the clock.
    EXPECT_TRUE(object_class(owner)->flags & CLASS_FLAG_DO_NOT_PURGE);
    clock_fdelay(owned, 5);
    clock_fdelay(other, 5);
    // Both clocks are due at 5 ms and the owner goes before the poll. Its clock is taken out of
    // the list but remains a valid object, freed below.
    freeobject(owner);
    harness.run(1, 10);
    EXPECT_EQ(labels(), (std::vector<std::string>{"other"}));
    freeobject(owned);
    freeobject(other);
}

// Both ways of handing in an owner check that the pointer leads to an object, and post a message
// if it doesn't. The address of a plain int serves as the wrong pointer.
TEST_F(ClockTest, APurgeOwnerThatIsNoObjectIsReported) {
    ruxtest::ConsoleCapture console;
    t_clock *c = clock_new(nullptr, nullptr);
    int not_an_object = 0;
    rux::clock_setowner(c, &not_an_object);
    EXPECT_TRUE(console.contains("trying to set purgebit on non object"));
    console.clear();
    rux::sched_purgeclocks(&not_an_object);
    EXPECT_TRUE(console.contains("trying to get purgebit on non object"));
    freeobject(c);
}

// A clock belongs to the scheduler that is set when it is made. This one counts from 1000, and
// although the system scheduler moves on by 6000 ms, the object's own time stays at 1000 and the
// clock due at 1005 doesn't fire.
TEST_F(ClockTest, ClocksOfASchedulerObjectCountFromItsTimeAndNeverFire) {
    t_scheduler *s = scheduler_new();
    scheduler_settime(s, 1000);
    t_scheduler *old = scheduler_set(s);
    EXPECT_EQ(old, nullptr);
    Probe p{"p"};
    t_clock *c = clock_new(&p, record_probe);
    EXPECT_EQ(rux_clock_gettime(), 1000);
    clock_fdelay(c, 5);
    EXPECT_TRUE(rux::sched_globalclocks().empty());
    // Setting null goes back to the system scheduler, and the call returns the one set before, as
    // it returned null for the system scheduler above.
    EXPECT_EQ(scheduler_set(nullptr), s);
    harness.run(3, 2000);
    EXPECT_TRUE(calls().empty());
    double t = 0;
    scheduler_gettime(s, &t);
    EXPECT_DOUBLE_EQ(t, 1000);
    scheduler_settime(nullptr, 42);  // the logical time
    EXPECT_DOUBLE_EQ(ruxtest::logical_now(), 42);
    freeobject(s);
    // The clock outlived its scheduler object: it joins the system scheduler.
    clock_fdelay(c, 1);
    harness.run(1, 2);
    EXPECT_EQ(calls().size(), 1u);
    freeobject(c);
}

// The callback notes the state while the poll is running. The checks before and after it show that
// the flag is set for the poll and cleared again at its end.
TEST_F(ClockTest, InPollIsTrueInsideAPollOnly) {
    static long seen = -1;
    t_clock *c = clock_new(nullptr, [](void *) { seen = sched_isinpoll(); });
    clock_fdelay(c, 0);
    EXPECT_EQ(sched_isinpoll(), 0);
    rux::sched_poll();
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(sched_isinpoll(), 0);
    EXPECT_EQ(isr(), 0);
    freeobject(c);
}

TEST_F(ClockTest, InPollSeenFromAnotherThreadWhileTheMainThreadPolls) {
    static long other = -1;
    t_clock *c = clock_new(nullptr, [](void *) {
        std::thread t([] { other = sched_isinpoll(); });
        // Joining inside the callback keeps the poll open until the other thread has its answer.
        // That answer is 1, so the state is visible to other threads and not kept per thread.
        t.join();
    });
    clock_fdelay(c, 0);
    rux::sched_poll();
    EXPECT_EQ(other, 1);
    freeobject(c);
}

}  // namespace
