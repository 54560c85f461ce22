// The scheduler timer thread: scheduler time, generations, period changes, overdrive polls on
// the timer thread, and takeover.
#include <atomic>
#include <chrono>
#include <thread>

#include "rux_sched.h"
#include "rux_symbol.h"
#include "app/control/sched_control.h"
#include "platform/threads/plat_thread.h"
#include "system/scheduling/sched.h"
#include "system/scheduling/sched_level.h"
#include "system/scheduling/sched_testutil.h"

namespace {

using namespace std::chrono_literals;

// Waits (at most a few seconds) until the condition holds.
template <typename Pred>
bool eventually(Pred pred) {
    // Sleeping 1 ms between 4000 tries gives at least four seconds; sleeps may overrun, so the
    // limit is not exact.
    for (int i = 0; i < 4000; ++i) {
        if (pred()) return true;
        std::this_thread::sleep_for(1ms);
    }
    // One last look, since the condition may have come true during the final sleep.
    return pred();
}

// Uses the real timer without the harness, so it must be running on entry with a 1 ms period; the
// tests that stop it or change the period put both back.
TEST(SchedTimer, SchedulerTimeFollowsTheMonotonicClock) {
    ASSERT_TRUE(rux::systimer_running());
    double start = rux::sched_schedulertime();
    EXPECT_TRUE(eventually([&] { return rux::sched_schedulertime() >= start + 20; }));
    EXPECT_DOUBLE_EQ(rux::systimer_period(), 1.0);
}

TEST(SchedTimer, AChangedIntervalTakesEffectAtTheNextTick) {
    rux::schedctl_interval(25);  // outside 1..20: ignored
    EXPECT_DOUBLE_EQ(rux::schedctl_getinterval(), 1.0);
    rux::schedctl_interval(4);
    // The period in use changes at the timer's own tick, not in the call, so the test has to wait
    // for it.
    EXPECT_TRUE(eventually([] { return rux::systimer_period() == 4.0; }));
    rux::schedctl_interval(1);
    EXPECT_TRUE(eventually([] { return rux::systimer_period() == 1.0; }));
}

TEST(SchedTimer, StartGivesStartStopsAndDoesNothingWhenRunning) {
    uint32_t generation = rux::systimer_generation();
    rux::systimer_start();  // already running: nothing
    EXPECT_EQ(rux::systimer_generation(), generation);
    // The start function is published as a plain pointer in the symbol's thing, so it must be cast
    // back to its type before the call.
    auto start = reinterpret_cast<void (*)()>(gensym("sched_start")->thing);
    ASSERT_NE(start, nullptr);
    rux::systimer_stop();
    EXPECT_FALSE(rux::systimer_running());
    // Stopping raises the generation by one, which marks callbacks started before the stop as old.
    EXPECT_EQ(rux::systimer_generation(), generation + 1);
    EXPECT_DOUBLE_EQ(rux::systimer_period(), 0);
    start();
    EXPECT_TRUE(rux::systimer_running());
}

using SchedTimerHarness = ruxtest::SchedTest;

TEST_F(SchedTimerHarness, CallbacksOfAnOlderGenerationDoNothing) {
    harness.advance(5);
    EXPECT_DOUBLE_EQ(rux::sched_schedulertime(), 5);
    harness.move(10);
    // The clock stands at 15, but this callback carries the previous generation, so scheduler time
    // stays at 5 until the current one arrives.
    rux::systimer_callback(rux::systimer_generation() - 1);
    EXPECT_DOUBLE_EQ(rux::sched_schedulertime(), 5);
    rux::systimer_callback(rux::systimer_generation());
    EXPECT_DOUBLE_EQ(rux::sched_schedulertime(), 15);
    EXPECT_DOUBLE_EQ(systimer_gettime(), 15);
}

// Atomics, because the timer thread writes them while the test thread reads; 0 stands for not
// fired yet.
std::atomic<uint32_t> g_fired_on{0};
std::atomic<long> g_isr{-1};
std::atomic<long> g_inpoll{-1};

void note_thread(void *) {
    g_isr = isr();
    g_inpoll = sched_isinpoll();
    // Stored last: the test waits on this value, and once it is nonzero the other two are already
    // set.
    g_fired_on = plat::thread_currentid();
}

TEST(SchedTimer, InOverdriveTheTimerThreadPollsWithoutATick) {
    g_fired_on = 0;
    t_clock *c = clock_new(nullptr, note_thread);
    sched_setoverdrive(1);
    clock_fdelay(c, 2);
    bool fired = eventually([] { return g_fired_on.load() != 0; });
    sched_setoverdrive(0);
    EXPECT_TRUE(fired);
    EXPECT_NE(g_fired_on.load(), plat::thread_currentid());
    EXPECT_EQ(g_isr.load(), 1);
    EXPECT_EQ(g_inpoll.load(), 1);
    // On the main thread the same queries answer false meanwhile.
    EXPECT_EQ(isr(), 0);
    freeobject(c);
}

std::atomic<int> g_fires{0};
void count_fire(void *) { ++g_fires; }

TEST(SchedTimer, InOverdriveTheTimerThreadSleepsUntilAClockIsDue) {
    g_fires = 0;
    t_clock *c = clock_new(nullptr, count_fire);
    sched_setoverdrive(1);
    // Switching looks at the work once; then nothing is due.
    std::this_thread::sleep_for(20ms);
    const uint64_t resting = rux::systimer_wakecount();
    std::this_thread::sleep_for(100ms);
    // With wake counts of 10, 11 and 13 at the three readings, the rest cost one wake and the
    // clock two; waking once a millisecond would cost about 100 in the rest alone.
    const uint64_t atrest = rux::systimer_wakecount() - resting;
    clock_fdelay(c, 30);
    const bool fired = eventually([] { return g_fires.load() == 1; });
    const uint64_t forclock = rux::systimer_wakecount() - resting - atrest;
    sched_setoverdrive(0);
    freeobject(c);
    EXPECT_LE(atrest, 1u) << "the timer thread woke with nothing to do";
    EXPECT_TRUE(fired);
    EXPECT_LE(forclock, 3u) << "a clock 30 ms away takes one wake, not one a millisecond";
}

TEST(SchedTimer, ATakeoverStopsTheTimerInOverdriveAndPollsAtTheEnginesTime) {
    auto *record = static_cast<t_sched_takeover *>(gensym("__takeover")->thing);
    ASSERT_NE(record, nullptr);
    EXPECT_DOUBLE_EQ(record->samps_per_ms, 44.1);
    EXPECT_DOUBLE_EQ(record->ms_per_samp, 1 / 44.1);
    EXPECT_EQ(record->busy, &rux::g_sched_pollbusy);

    sched_setoverdrive(1);
    record->set(1);
    EXPECT_FALSE(rux::systimer_running());
    // There is no fixture here, so the shared list has to be emptied by hand.
    ruxtest::calls().clear();
    ruxtest::Probe p{"engine"};
    t_clock *c = clock_new(&p, ruxtest::record_probe);
    // Due at 4990 and polled at an engine time of 5000: the call runs late but sees its own due
    // time.
    clock_fset(c, 4990);
    std::thread engine([&] {
        record->time = 5000;
        record->poll();
    });
    engine.join();
    ASSERT_EQ(ruxtest::calls().size(), 1u);
    EXPECT_DOUBLE_EQ(ruxtest::calls()[0].time, 4990);

    // Without overdrive the engine's polls run nothing.
    clock_fset(c, 4995);
    // At 4995 the clock is already due by the engine's time of 5000, so the unchanged count after
    // the idle poll comes from overdrive being off, not from the time.
    sched_setoverdrive(0);
    EXPECT_TRUE(rux::systimer_running());  // overdrive off restarts the timer
    std::thread idle([&] { record->poll(); });
    idle.join();
    EXPECT_EQ(ruxtest::calls().size(), 1u);
    clock_unset(c);
    record->set(0);
    EXPECT_FALSE(rux::sched_takeoverinforce());
    EXPECT_TRUE(rux::systimer_running());
    freeobject(c);
}

}  // namespace
